/*
 * Builds configuration pages offline from a small comma-separated settings table, drives their
 * widgets and checks that values, events and control records agree with the device model. Fixture
 * does the set-up in the order a page needs: settings are created from the file, adjusted to look
 * like a device's answers and handed to the manager, and then the page is built. The tests find
 * controls by object name, change them or the model, and move values across with CollectValues,
 * StoreListChoice or ShowValues. The last test follows a similar path over the product files, with
 * its own objects instead of a Fixture.
 */
#include "forms/config/form_configure.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

#include "forms/config/configure_manager.h"
#include "forms/config/configure_page_checks.h"
#include "model/device.h"
#include "model/vantor_device_data_file.h"
#include "tests/qtsupport/widget_test_support.h"

namespace {

// The rows come from memory. The load is checked with EXPECT_EQ because ASSERT_EQ does not compile
// in a function that returns a value.
VantorDeviceDataFile TabFile(const QByteArray& rows) {
  VantorDeviceDataFile file;
  file.SetupDataFile(QString(), VantorDeviceDataFile::TabFileTitles(), QStringLiteral(","));
  EXPECT_EQ(file.LoadData(rows), VantorDeviceDataFile::LOAD_OK);
  return file;
}

// The tests depend on these rows. Options are separated by '|' and counted from 0, so BEPVOL's
// High is option 3 and its button is BEPVOL_3. Changing a range, value or group here changes what
// several tests expect.
const QByteArray kPage =
    "BEPGRD,Configure.Beeper,Beep on Good Read,CHECK,Good Read,0,1,1, ,N,N,beep.htm\n"
    "BEPCNT,Configure.Beeper,Number of Beeps,EDIT,Good Read,1,9,1, ,N,N,beep.htm\n"
    "BEPFIX,Configure.Beeper,Fixed Tone,CHECK,Good Read,1,1,1, ,N,N,beep.htm\n"
    "BEPVOL,Configure.Beeper,Beeper Volume,RADIO1,None,0,3,High,Off|Low|Medium|High,N,N,beep.htm\n"
    "232PAR,Configure.Beeper,Parity,COMBOBOX,Line Settings,0,4,Even,None|Even|Odd|Mark|Space,N,Y,comm.htm\n"
    "PARITY,Configure.Beeper,Parity Letter,RADIO1,None,0,2,Odd,None|Even|Odd,N,N,comm.htm\n"
    "BEPDFT,Configure.Beeper,Default Beeper Settings,DEFCMD,None,0,0, , ,N,N,beep.htm\n";

// Fixture does not delete the page, which comes from the manager. Members are destroyed in reverse
// order, so the manager goes before the device and the file it was set up with.
struct Fixture {
  VantorDeviceDataFile file = TabFile(kPage);
  std::unique_ptr<Device> device = std::make_unique<Device>();
  ConfigureManager manager;
  FormConfigure* page = nullptr;

  // `answered` changes the settings as a device's answers would have left them, before the page is built.
  explicit Fixture(const std::function<void(Fixture&)>& answered = {}) {
    device->DetermineNumberOfTables(true);  // offline: nine tables
    device->CreateSettingsFromFile(file);
    // A radio setting whose values are letters, as a device may answer for a parity.
    DeviceSetting& letters = device->m_ObArraySettings[device->GetSettingsTableIndex(QStringLiteral("PARITY"))];
    // One value for each of None, Even and Odd, in the same order: "O" is at position 2 and so
    // selects PARITY_2.
    letters.m_strarrayList = {"N", "E", "O"};
    letters.SetCurrentValue(*device, QStringLiteral("O"));
    // The hook gets a half-built fixture: the device and Setting() can be used, but page is still
    // null. It runs after the PARITY letters are set, so it can replace them too.
    if (answered) answered(*this);
    manager.SetupDeviceFile(*device, file);
    manager.SyncDeviceToFile(*device);
    // The seven rows of kPage share the path Configure.Beeper and so give a single form, which is
    // form 0.
    EXPECT_EQ(manager.CreateConfigureForms(), 1);
    page = manager.get_Form(0);
  }
  template <typename T>
  T* Find(const char* name) const {
    // Name and type must both match, otherwise the result is null. Controls are named after the
    // mnemonic, with the option's position added for a radio button (BEPVOL_1) and "_label" for a
    // text box's label.
    return page->Content()->findChild<T*>(QLatin1String(name));
  }
  DeviceSetting& Setting(const char* mnemonic) const {
    // The mnemonic must be one of kPage's, because the index goes straight into the array.
    return device->m_ObArraySettings[device->GetSettingsTableIndex(QLatin1String(mnemonic))];
  }
};

TEST(FormConfigure, ShowsTheModelsValues) {
  Fixture f;
  EXPECT_EQ(f.page->windowTitle(), "Configure.Beeper");
  EXPECT_EQ(f.manager.GetTreeStringArray(), QStringList{"Configure.Beeper"});
  EXPECT_TRUE(f.Find<QCheckBox>("BEPGRD")->isChecked());
  EXPECT_FALSE(f.Find<QCheckBox>("BEPFIX")->isEnabled());  // minimum equals maximum
  EXPECT_EQ(f.Find<QLineEdit>("BEPCNT")->text(), "1");
  EXPECT_TRUE(f.Find<QRadioButton>("BEPVOL_3")->isChecked());
  EXPECT_FALSE(f.Find<QRadioButton>("BEPVOL_0")->isChecked());
  // Letters compare as text: the button of "O" is checked.
  EXPECT_TRUE(f.Find<QRadioButton>("PARITY_2")->isChecked());
  EXPECT_FALSE(f.Find<QRadioButton>("PARITY_0")->isChecked());
  auto* list = f.Find<QComboBox>("232PAR");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->count(), 5);
  EXPECT_EQ(list->itemText(0), "Even");  // sorted
  EXPECT_EQ(list->currentText(), "Even");
  EXPECT_EQ(f.page->DataFormatterButton(), nullptr);

  const ControlInfo* info = f.page->InfoOf(f.Find<QLineEdit>("BEPCNT"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->m_nCtrlType, CTRL_TEXT_BOX);
  // The text joins the group, Good Read, and the label, Number of Beeps. The tree node name below
  // is the last part of Configure.Beeper.
  EXPECT_EQ(info->m_strText, "Good Read Number of Beeps");
  EXPECT_EQ(info->m_strTreeNodeName, "Beeper");
  EXPECT_EQ(info->m_strHelpId, "beep.htm");
  EXPECT_EQ(f.device->m_ObArraySettings[info->m_nSettingsTableIndex].m_strCmd, "BEPCNT");
  const ControlInfo* button = f.page->InfoOf(f.Find<QPushButton>("BEPDFT"));
  ASSERT_TRUE(button);
  EXPECT_EQ(button->m_strButtonType, "DEFCMD");
  EXPECT_EQ(f.page->InfoOf(f.Find<QRadioButton>("BEPVOL_2"))->m_nGroupIndex, 2);
}

// The texts for the device are built from a plan's records without windows; the built page must hold the same ones.
TEST(FormConfigure, HoldsTheRecordsItsPlanGives) {
  Fixture f;
  const std::vector<ControlInfo> built = RecordsOf(f.manager);
  const std::vector<ControlInfo> planned = ControlRecordsOf(f.page->Plan());
  // The sizes must match before the loop below indexes both vectors. The lower bound keeps two
  // empty or nearly empty vectors from passing as equal.
  ASSERT_EQ(built.size(), planned.size());
  ASSERT_GT(built.size(), 10U);
  const auto fields = [](const ControlInfo& r) {
    // A field is compared only if it is listed here, so one added to ControlInfo has to be added
    // to this tuple as well.
    return std::tuple(r.m_nCtrlType, r.m_nSettingsTableIndex, r.m_nGroupIndex, r.m_strText, r.m_strButtonType,
                      r.m_strHelpId, r.m_strTreeNodeName);
  };
  for (size_t i = 0; i < built.size(); ++i) EXPECT_EQ(fields(built[i]), fields(planned[i])) << "record " << i;
  const auto headings = std::count_if(built.begin(), built.end(),
                                      [](const ControlInfo& r) { return r.m_nCtrlType == CTRL_STATIC_HEADER; });
  // Three rows share the group Good Read and give one heading between them; rows whose group is
  // None give no heading.
  EXPECT_EQ(headings, 2);  // "Good Read" and "Line Settings"
}

TEST(FormConfigure, SwitchesAnsweredAsListsAndNumbersWithLeadingZeros) {
  Fixture f([](Fixture& read) {
    // A switch answered as the list "0|1" (minimum = maximum = 0), a fixed one answered as the single value "1".
    DeviceSetting& good = read.Setting("BEPGRD");
    good.m_strarrayList = {"0", "1"};
    // Equal limits would otherwise mean a fixed switch, as for BEPFIX in kPage. The two listed
    // values are what keep this one enabled.
    good.m_nMin = good.m_nMax = 0;
    DeviceSetting& fixed = read.Setting("BEPFIX");
    fixed.m_strarrayList = {"1"};
    fixed.m_nMin = fixed.m_nMax = 0;
    // Numbered options with values answered with leading zeros.
    DeviceSetting& parity = read.Setting("232PAR");
    parity.m_strarrayList = {"0", "1", "2", "3", "4"};
    // Taken as a number, "002" is 2 and selects Odd, the option at position 2. Compared as text it
    // would match none of the listed values.
    parity.SetCurrentValue(*read.device, QStringLiteral("002"));
    read.Setting("BEPVOL").SetCurrentValue(*read.device, QStringLiteral("01"));
  });
  f.page->show();
  auto* good = f.Find<QCheckBox>("BEPGRD");
  EXPECT_TRUE(good->isEnabled());
  EXPECT_FALSE(f.Find<QCheckBox>("BEPFIX")->isEnabled());
  // The click goes near the left edge, where the check mark's square is, and not to the middle of
  // the widget.
  QTest::mouseClick(good, Qt::LeftButton, {}, QPoint(8, good->height() / 2));
  EXPECT_FALSE(good->isChecked());
  f.manager.CollectValues(*f.device);
  EXPECT_EQ(f.Setting("BEPGRD").GetCurrentValue(*f.device), "0");
  EXPECT_EQ(f.Find<QComboBox>("232PAR")->currentText(), "Odd");
  EXPECT_TRUE(f.Find<QRadioButton>("BEPVOL_1")->isChecked());
  EXPECT_FALSE(f.Find<QRadioButton>("BEPVOL_0")->isChecked());
  widgettest::GrabToPng(*f.page, QStringLiteral("config_answered_lists"));
}

TEST(FormConfigure, ATextBoxThatTakesNoTypingIsDrawnDisabled) {
  const struct {
    const char* name;
    int min, max;
    const char* value;
    bool takesInput;
  } cases[] = {
      {"answered with a range", 1, 9, "1", true},
      {"not answered", 0, 0, "", false},
      {"answered without a range", 0, 0, "3", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The limits and the value must be in place before the page is built, so each case builds a
    // fixture of its own.
    Fixture f([&](Fixture& read) {
      DeviceSetting& count = read.Setting("BEPCNT");
      count.m_nMin = c.min;
      count.m_nMax = c.max;
      count.SetCurrentValue(*read.device, QString::fromLatin1(c.value));
    });
    f.page->show();
    auto* box = f.Find<QLineEdit>("BEPCNT");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->isEnabled(), c.takesInput);
    EXPECT_EQ(f.Find<QLabel>("BEPCNT_label")->isEnabled(), c.takesInput);
    // What is typed reaches the model only where the box takes it.
    QTest::mouseClick(box, Qt::LeftButton);
    // End moves the cursor behind the existing text, so the digit is appended wherever the click
    // put the cursor.
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClicks(box, "5");
    f.manager.CollectValues(*f.device);
    // In the first case "1" becomes "15", which shows that the limits 1 to 9 do not cut the typed
    // text here. The other two keep "" and "3".
    EXPECT_EQ(f.Setting("BEPCNT").GetCurrentValue(*f.device),
              c.takesInput ? QString::fromLatin1(c.value) + u'5' : QString::fromLatin1(c.value));
    if (!c.takesInput) widgettest::GrabToPng(*f.page, QStringLiteral("config_unanswered_text_box"));
  }
}

TEST(FormConfigure, ReportsUserActionsWithTheControlAsSender) {
  Fixture f;
  f.page->show();
  QSignalSpy spy(f.page, &FormConfigure::PageEvent);
  using Event = std::pair<QWidget*, int>;
  // Reads the newest signal, so it may be called only once something has been recorded; the
  // ASSERT_EQ on the count below makes sure of that.
  const auto last = [&] { return Event(spy.last().at(0).value<QWidget*>(), spy.last().at(1).toInt()); };

  auto* check = f.Find<QCheckBox>("BEPGRD");
  QTest::mouseClick(check, Qt::LeftButton);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(last(), Event(check, EV_BUTTON_CLICK));

  // Pressing a radio button checks it, clears the others of its box and reports.
  auto* low = f.Find<QRadioButton>("BEPVOL_1");
  // Press and release are sent separately to show that the button is already checked, and the
  // event sent, before the mouse button comes up.
  QTest::mousePress(low, Qt::LeftButton);
  EXPECT_TRUE(low->isChecked());
  EXPECT_FALSE(f.Find<QRadioButton>("BEPVOL_3")->isChecked());
  EXPECT_EQ(last(), Event(low, EV_BUTTON_CLICK));
  QTest::mouseRelease(low, Qt::LeftButton);

  auto* box = f.Find<QLineEdit>("BEPCNT");
  box->setFocus();
  // Lets pending focus events arrive before the last signal is examined.
  QApplication::processEvents();
  EXPECT_EQ(last(), Event(box, EV_TEXT_BOX_FOCUSED));
  QTest::keyClick(box, Qt::Key_End);
  QTest::keyClicks(box, QStringLiteral("5"));
  EXPECT_EQ(last(), Event(box, EV_BUTTON_CLICK));
  // The focus is still in the text box here, so the change is reported without the user leaving
  // it.
  f.page->RaiseLeaveFocusEvent();
  EXPECT_EQ(last(), Event(box, EV_TEXT_BOX_CHANGED));
  check->setFocus();
  QApplication::processEvents();
  // The check box reports nothing for merely getting the focus: the newest event still names the
  // text box.
  EXPECT_EQ(last(), Event(box, EV_TEXT_BOX_CHANGED));

  auto* list = f.Find<QComboBox>("232PAR");
  list->setFocus();
  // The list is sorted, so one step down from Even selects Mark.
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(last(), Event(list, EV_COMBOBOX_CHANGED));

  auto* defaults = f.Find<QPushButton>("BEPDFT");
  QTest::mouseClick(defaults, Qt::LeftButton);
  EXPECT_EQ(last(), Event(defaults, EV_BUTTON_CLICK));

  // The page's own updates tell nobody.
  const int before = int(spy.count());
  // The controls were changed above, so showing the model's values may set them back. The signal
  // count must stay the same even then.
  f.page->ShowValues(*f.device);
  EXPECT_EQ(spy.count(), before);
}

TEST(FormConfigure, ValuesGoBackIntoTheModel) {
  Fixture f;
  f.Find<QCheckBox>("BEPGRD")->setChecked(false);
  f.Find<QLineEdit>("BEPCNT")->setText(QStringLiteral("4"));
  f.Find<QRadioButton>("BEPVOL_1")->setChecked(true);
  f.Find<QRadioButton>("PARITY_0")->setChecked(true);
  f.manager.CollectValues(*f.device);
  EXPECT_EQ(f.Setting("BEPGRD").GetCurrentValue(*f.device), "0");
  EXPECT_EQ(f.Setting("BEPCNT").GetCurrentValue(*f.device), "4");
  EXPECT_EQ(f.Setting("BEPVOL").GetCurrentValue(*f.device), "1");
  // Position 0 is stored as its listed value "N", while BEPVOL above stores position 1 as "1".
  EXPECT_EQ(f.Setting("PARITY").GetCurrentValue(*f.device), "N");

  // A list's choice is stored as the option value of the chosen label.
  auto* list = f.Find<QComboBox>("232PAR");
  // The row is looked up by its label because the list is sorted and its rows do not follow the
  // option numbers: Even is option 1 but row 0.
  list->setCurrentIndex(list->findText(QStringLiteral("Space")));
  EXPECT_TRUE(f.page->StoreListChoice(list, *f.device));
  // The stored value is neither the label nor the position 4. Table 5, checked next, is within the
  // nine tables that Fixture asks for.
  EXPECT_EQ(f.Setting("232PAR").GetCurrentValue(*f.device), "S");
  // A setting the same for all tables changes in every table.
  EXPECT_EQ(f.Setting("232PAR").ValueIn(5), "S");

  // And the model's values come back into the controls.
  f.Setting("BEPCNT").SetCurrentValue(*f.device, QStringLiteral("9"));
  f.manager.ShowValues(*f.device);
  EXPECT_EQ(f.Find<QLineEdit>("BEPCNT")->text(), "9");
}

TEST(FormConfigure, DefaultAllRadioButtonsChecksOneAndClearsItsBox) {
  Fixture f;
  // DefaultAllRadioButtons takes a position in Controls(), not an option number, so the widget is
  // searched for first. The index stays -1 if it is not found.
  int index = -1;
  const auto& controls = f.page->Controls();
  for (int i = 0; i < int(controls.size()); ++i) {
    if (controls[i].widget == f.Find<QRadioButton>("BEPVOL_0")) index = i;
  }
  ASSERT_GE(index, 0);
  f.page->DefaultAllRadioButtons(index);
  EXPECT_TRUE(f.Find<QRadioButton>("BEPVOL_0")->isChecked());
  EXPECT_FALSE(f.Find<QRadioButton>("BEPVOL_3")->isChecked());
  EXPECT_TRUE(f.Find<QRadioButton>("PARITY_2")->isChecked());  // another box keeps its button
}

// Every page of every product: built, looked at, and checked for controls that cannot show their text whole.
TEST(FormConfigure, EveryPageOfEveryProductOffline) {
  for (const QString& id : DataSetProductIds()) {
    VantorDeviceDataFile file;
    file.SetupDataFile(VantorDeviceDataFile::TabFilePath(DataSetHome(), id), VantorDeviceDataFile::TabFileTitles(),
                       QStringLiteral(","));
    // Without an argument, LoadData reads the file whose path was set above. A failed ASSERT ends
    // the whole test, so later products are not tried.
    ASSERT_EQ(file.LoadData(), VantorDeviceDataFile::LOAD_OK);
    Device device;
    device.CreateSettingsFromFile(file);
    ConfigureManager manager;
    manager.SetupDeviceFile(device, file);
    manager.SyncDeviceToFile(device);
    ASSERT_GT(manager.CreateConfigureForms(), 0) << id.toStdString();
    ExpectPagesWhole(manager, QStringLiteral("config_") + id);
  }
}

}  // namespace
