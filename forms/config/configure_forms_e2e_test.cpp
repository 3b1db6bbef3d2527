// The configuration windows end to end against the simulated devices, as a technician uses them: connect, read every
// setting, build the pages, change settings on them, add a prefix and a data format through the wizards, write, and
// find every change on the device.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

#include "forms/config/configure_manager.h"
#include "forms/config/configure_page_checks.h"
#include "forms/formatter/control_char_selection_dlg.h"
#include "forms/formatter/data_format_cmd_dlg.h"
#include "forms/formatter/form_data_formatter.h"
#include "forms/formatter/format_command_dlg.h"
#include "forms/formatter/formatter_support.h"
#include "model/device.h"
#include "tests/e2e/device_model_e2e_support.h"
#include "tests/qtsupport/widget_test_support.h"

using namespace device_test;

namespace {

using widgettest::ClickEnabled;
using widgettest::LastShown;
using widgettest::Named;

// Fixture that connects a model to a simulated device while Qt events keep running on the test
// thread. The pump hook is installed after the base set-up and removed before the base tear-down,
// so it is active just for the test body.
class ConfigureFormsE2E : public DeviceModelE2EFixture {
 protected:
  void SetUp() override {
    DeviceModelE2EFixture::SetUp();
    SetPumpHook([] { QCoreApplication::processEvents(); });
  }
  void TearDown() override {
    SetPumpHook({});
    DeviceModelE2EFixture::TearDown();
  }

  // Connects and reads every setting as the program does, keeping the table file for the pages.
  std::unique_ptr<Device> ConnectAndRead(SimulatedDevice& device) {
    // The table file is chosen by the product ID, which is known only after connecting. A failed
    // connection or read gives nullptr and leaves the previous table file in place, so callers
    // must assert the result.
    std::unique_ptr<Device> model = Connect(device);
    if (!model || !ReadAll(*model)) return nullptr;
    m_tabFile = TabFile(model->GetDeviceName().GetProdIDString());
    return model;
  }

  // A ConfigureManager keeps a pointer to this object, so it lives in the fixture and outlasts the
  // managers in the test bodies. Another ConnectAndRead overwrites it, which is why each manager
  // serves one connection.
  VantorDeviceDataFile m_tabFile;
};

// The control named `name` on any page.
template <typename T>
T* Control(const ConfigureManager& manager, const char* name) {
  // Pages are searched in build order and the first match wins. A miss records a failure without
  // ending the test, so callers still have to check for nullptr.
  for (int i = 0; i < manager.m_nCountOfFormsBuilt; ++i) {
    if (T* found = manager.get_Form(i)->Content()->findChild<T*>(QLatin1String(name))) return found;
  }
  ADD_FAILURE() << "no control " << name;
  return nullptr;
}

TEST_F(ConfigureFormsE2E, PagesOfEveryPersonalityReadFromTheDevice) {
  const std::shared_ptr<devsim::MenuDevice> devices[] = {
      std::make_shared<devsim::LinearScanner>(), std::make_shared<devsim::OlderImager>(),
      std::make_shared<devsim::NewerImager>(),
      std::make_shared<devsim::CordlessBase>(std::vector<std::string>{"SCN-A"}, 4)};
  for (const auto& personality : devices) {
    // Puts the personality's name into each failure message of this pass.
    SCOPED_TRACE(personality->Name());
    SimulatedDevice device(personality);
    std::unique_ptr<Device> model = ConnectAndRead(device);
    ASSERT_TRUE(model);
    ConfigureManager manager;
    manager.SetupDeviceFile(*model, m_tabFile);
    // Must run before the pages are built, since it brings the file's option labels into the
    // model, and the lists are compared with those labels below.
    manager.SyncDeviceToFile(*model);
    const int pages = manager.CreateConfigureForms();
    ASSERT_GT(pages, 0);
    const QString id = model->GetDeviceName().GetProdIDString();
    for (int i = 0; i < pages; ++i) ExpectPlanSound(manager.get_Form(i)->Plan(), "online " + id.toStdString());
    ExpectPagesWhole(manager, QStringLiteral("online_") + id);
    // Every list and radio setting shows the device's value.
    for (int i = 0; i < pages; ++i) {
      for (const FormConfigure::GeneratedControl& c : manager.get_Form(i)->Controls()) {
        if (c.info.m_nSettingsTableIndex < 0) continue;  // a group's frame
        const DeviceSetting& setting = model->m_ObArraySettings[c.info.m_nSettingsTableIndex];
        if (c.info.m_nCtrlType == CTRL_COMBO_BOX) {
          // The values and the labels are parallel lists: the position of the device's value gives
          // the label to expect. For SCNLED, for example, the value OFF goes with the label Low.
          const int at = int(setting.m_strarrayList.indexOf(setting.GetCurrentValue(*model)));
          ASSERT_GE(at, 0) << setting.m_strCmd.toStdString();
          EXPECT_EQ(static_cast<QComboBox*>(c.widget)->currentText(), setting.m_strarrayFileList.value(at))
              << setting.m_strCmd.toStdString();
        }
        if (c.info.m_nCtrlType == CTRL_GROUP_BOX) {
          const auto buttons = c.widget->findChildren<QRadioButton*>();
          // Zero checked buttons would mean that the device's value matched none of the options.
          const int checked =
              int(std::count_if(buttons.begin(), buttons.end(), [](auto* b) { return b->isChecked(); }));
          EXPECT_EQ(checked, 1) << setting.m_strCmd.toStdString();
        }
      }
    }
    // The session is closed while this pass's simulated device still exists; the next pass opens
    // its own.
    ASSERT_EQ(h->CloseReaderSession(), 1);
  }
}

// Follows changes along two routes. Page controls go through CollectValues into the model and from
// there into the entry text; prefixes and formats go through the formatter dialog. One
// WriteSettings call sends both, and the simulator's store is then compared with the expected
// values.
TEST_F(ConfigureFormsE2E, ChangesOnThePagesAndInTheFormatterReachTheDevice) {
  SimulatedDevice device(std::make_shared<devsim::NewerImager>());
  std::unique_ptr<Device> model = ConnectAndRead(device);
  ASSERT_TRUE(model);
  ConfigureManager manager;
  manager.SetupDeviceFile(*model, m_tabFile);
  manager.SyncDeviceToFile(*model);
  ASSERT_GT(manager.CreateConfigureForms(), 0);
  // What the main window does with a list's choice.
  for (int i = 0; i < manager.m_nCountOfFormsBuilt; ++i) {
    FormConfigure* page = manager.get_Form(i);
    // The page is captured by value because the loop variable is gone when the signal arrives; the
    // model is captured by reference and outlives the manager's pages.
    QObject::connect(page, &FormConfigure::PageEvent, [&, page](QWidget* sender, int code) {
      if (code == EV_COMBOBOX_CHANGED) page->StoreListChoice(static_cast<QComboBox*>(sender), *model);
    });
  }

  // A check box, a list and a text value.
  auto* beep = Control<QCheckBox>(manager, "BEPGRD");
  // The box has to start checked, so that one click turns it off and the written value is 0.
  ASSERT_TRUE(beep && beep->isChecked());
  beep->click();
  auto* light = Control<QComboBox>(manager, "SCNLED");
  ASSERT_TRUE(light);
  EXPECT_EQ(light->currentText(), "High");
  light->setCurrentIndex(light->findText(QStringLiteral("Low")));
  // Changing the index in code does not emit activated, which Qt reserves for a user's choice, so
  // the test emits it.
  emit light->activated(light->currentIndex());
  auto* reread = Control<QLineEdit>(manager, "TRGRRD");
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->text(), "750");
  reread->setText(QStringLiteral("900"));
  // Without this step the typed text would stay in its control and the old value would be written.
  manager.CollectValues(*model);

  // The data formatter on the current table's lists.
  const int table = model->GetCurrentTable();
  DataFormatterStates states;
  model->GetPrefixCommands(states.prefix, states.suffix, states.codeId, states.aimId);
  model->GetFormatterCommands(states.format, states.auxFormat);
  QStringList terminals;
  model->GetTerminalIDs(terminals);
  // Keeps the terminal list from being empty when the device reports no terminals.
  if (terminals.isEmpty()) terminals = QStringList{QStringLiteral("Any Terminal")};
  // The dialog gets the lists of the current table. After OK only the on and off states are read
  // back from it; no later line copies entries.
  FormDataFormatter formatter(Device::GetPrefixSuffixCodeIDString(), Device::PrefixSuffixLists()[table],
                              Device::FormatListsOfTables()[table], model->m_ObArrayAuxPrefixSuffix,
                              model->m_ObArrayAuxFormat, model->m_strarraySymbolName, terminals, states,
                              model->IsAuxPortPresent());
  formatter.show();
  // Looked up on each use, because Next changes the current page and a stored pointer would stay
  // on the old one.
  const auto page = [&] { return formatter.Wizard().Current(); };
  const auto next = [&] { ClickEnabled(page()->m_BtnNext); };

  // A prefix for Code 39: "AB" and a picked STX.
  ClickEnabled(Named<QPushButton>(&formatter, "addButton"));
  auto* symbologies = Named<QComboBox>(page(), "symbologyList");
  symbologies->setCurrentIndex(symbologies->findText(QStringLiteral("Code 39")));
  next();
  // The page in between is passed with its defaults.
  next();
  QTest::keyClicks(Named<QLineEdit>(page(), "dataBox"), QStringLiteral("AB"));
  ClickEnabled(Named<QPushButton>(page(), "controlCharactersButton"));
  // The click returns with the dialog open, so its controls can be worked from here.
  auto* picker = LastShown<ControlCharSelectionDlg>(page());
  ASSERT_TRUE(picker);
  auto* codes = Named<QListWidget>(picker, "controlCharacterList");
  // Rows count from 0 and follow the character codes here: row 2 is STX, code 2.
  codes->setCurrentRow(2);
  emit codes->itemDoubleClicked(codes->item(2));
  ClickEnabled(Named<QPushButton>(picker, "okButton"));
  // The box shows the control character as a five-character token; on the device it is the single
  // byte 02.
  EXPECT_EQ(Named<QLineEdit>(page(), "dataBox")->text(), "AB[STX]");
  next();
  Named<QCheckBox>(&formatter, "prefixOn")->setChecked(true);
  // setChecked does not emit clicked, so the signal is sent by hand to reach the code that reacts
  // to it.
  Named<QCheckBox>(&formatter, "prefixOn")->clicked(true);

  // A data format: for one terminal, Code 128, twelve characters, the first alternate, composed with the list.
  Named<QTabWidget>(&formatter, "tabs")->setCurrentIndex(FormDataFormatter::DataFormatTab);
  ClickEnabled(Named<QPushButton>(&formatter, "addFormatButton"));
  // The click toggles the any-terminal choice off, so that the single terminal picked next counts.
  Named<QCheckBox>(page(), "anyTerminal")->click();
  auto* terminalList = Named<QComboBox>(page(), "terminalList");
  terminalList->setCurrentIndex(terminalList->findText(QStringLiteral("USB Serial Emulation")));
  emit terminalList->activated(terminalList->currentIndex());
  next();
  auto* formatSymbology = Named<QComboBox>(page(), "symbologyList");
  formatSymbology->setCurrentIndex(formatSymbology->findText(QStringLiteral("Code 128 / ISBT 128")));
  emit formatSymbology->activated(formatSymbology->currentIndex());
  next();
  // As with the terminal, the any-length choice goes off before a length is typed; 12 is stored as
  // four digits, 0012.
  Named<QCheckBox>(page(), "anyLength")->click();
  QTest::keyClicks(Named<QLineEdit>(page(), "lengthBox"), QStringLiteral("12"));
  next();
  Named<QRadioButton>(page(), "slot1")->click();
  next();
  ClickEnabled(Named<QPushButton>(page(), "selectCommandButton"));
  auto* list = LastShown<FormatCommandDlg>(page());
  ASSERT_TRUE(list);
  Named<QListWidget>(list, "commandList")->setCurrentRow(1);  // F2
  ClickEnabled(Named<QPushButton>(list, "okButton"));
  // The command's own dialog is opened by the list's OK button, so it is looked up below the list
  // and not below the page.
  auto* command = LastShown<DataFormatCmdDlg>(list);
  ASSERT_TRUE(command);
  // The two boxes become the command's arguments: 5 is stored as 05 and A as its hex code 41,
  // which gives F20541.
  QTest::keyClicks(Named<QLineEdit>(command, "box1"), QStringLiteral("5"));
  QTest::keyClicks(Named<QLineEdit>(command, "box2"), QStringLiteral("A"));
  ClickEnabled(Named<QPushButton>(command, "okButton"));
  widgettest::GrabToPng(*page(), QStringLiteral("online_formatter_sequence"));
  next();
  Named<QRadioButton>(Named<QGroupBox>(&formatter, "formatterState"), "state1")->click();
  widgettest::GrabToPng(formatter, QStringLiteral("online_formatter_window"));
  ClickEnabled(Named<QPushButton>(&formatter, "okButton"));
  // The states read next count as the user's choice only if the dialog was accepted.
  ASSERT_EQ(formatter.result(), QDialog::Accepted);
  model->SetPrefixCommands(formatter.PrefixOn(), formatter.SuffixOn(), formatter.CodeIDState(), formatter.AimIDState());
  model->SetFormatterCommands(formatter.FormatState(), formatter.GetAuxFormatState());

  // Written as the main window writes one table: the changed entries, then the formatter's commands.
  QString text;
  for (const char* mnemonic : {"BEPGRD", "SCNLED", "TRGRRD"}) {
    const QString value = model->FindSetting(QLatin1String(mnemonic))->GetCurrentValue(*model);
    QString error;
    ASSERT_TRUE(Device::AppendWriteEntry(text, QLatin1String(mnemonic), value, &error)) << error.toStdString();
  }
  // The check box gives 0, the label Low gives the device value OFF, and the edited text is taken
  // as typed.
  EXPECT_EQ(text, "BEPGRD0;SCNLEDOFF;TRGRRD900;");
  RecordingProgressReporter writing(4);
  QStringList range, unknown, silent;
  // The text names just the three page settings, yet the prefix and format checks below expect
  // this same call to have sent the formatter's commands too.
  EXPECT_TRUE(model->WriteSettings(text, range, unknown, silent, &writing)) << model->LastError().toStdString();
  // The three lists collect the entries the device did not accept; they are joined in the message
  // to show which ones.
  EXPECT_TRUE(range.isEmpty() && unknown.isEmpty() && silent.isEmpty())
      << (range + unknown + silent).join(u' ').toStdString();
  ASSERT_EQ(h->CloseReaderSession(), 1);
  // The simulator is stopped before this thread reads its store.
  device.sim.Stop();

  devsim::SettingsStore& store = device.Store();
  // The result of Find is dereferenced unchecked, so the mnemonic must exist in the store.
  const auto value = [&](const char* mnemonic) { return store.Value(*store.Find(mnemonic)); };
  EXPECT_EQ(value("BEPGRD"), "0");
  EXPECT_EQ(value("SCNLED"), "OFF");
  EXPECT_EQ(value("TRGRRD"), "900");
  EXPECT_EQ(value("PRE_EN"), "1");
  EXPECT_EQ(value("DFM_EN"), "1");
  // Code 39 is code ID 62; "AB" and STX in hex.
  EXPECT_NE(value("PREBK2").find("62414202"), std::string::npos) << value("PREBK2");
  // Slot 1, terminal 002, code ID 6A, length 0012, F2 with 05 and "A".
  EXPECT_NE(value("DFMBK3").find("10026A0012F20541"), std::string::npos) << value("DFMBK3");
}

}  // namespace
