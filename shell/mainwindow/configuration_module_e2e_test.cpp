// The Configure module end to end against the simulated device: values edited on the pages and written, with what
// the device refuses listed; typed values refused; page buttons; configuration files saved and opened again; the
// configuration printed to PDF; the cloning bar code read back from the printed page.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <functional>

#include "devicelink/handler/device_handler.h"
#include "devicelink/session/device_session.h"
#include "forms/config/form_configure_progress_bar.h"
#include "forms/config/write_command_errors_dlg.h"
#include "forms/file_description_dlg.h"
#include "forms/formatter/data_formatter_property_sheet.h"
#include "forms/formatter/data_formatter_wizard.h"
#include "forms/formatter/form_data_formatter.h"
#include "model/dcf/configuration_file.h"
#include "model/vantor_device.h"
#include "platform/zxing_test_decoder.h"
#include "shell/application_home.h"
#include "shell/mainwindow/configuration_orchestrator.h"
#include "shell/mainwindow/main_window_modules.h"
#include "shell/mainwindow/module_test_fixture.h"
#include "terminal/cloning_bar_code_dlg.h"
#include "terminal/terminal_test_support.h"

namespace {

using module_test::ModuleTest;
using terminal_test::PdfPrintOptions;
using terminal_test::RunTool;

constexpr std::uint8_t kEnq = 0x05;

// The newer imager, whose firmware has lost one setting: it still answers its value, but a write of it is answered
// as a command it does not have.
class ForgetfulImager : public devsim::NewerImager {
 public:
  std::atomic<bool> forgetting{true};  // DECMIR is lost

 protected:
  bool AnswerOwnPart(const std::string& address, const devsim::MenuPart& part, char terminator,
                     devsim::ReplyBuilder& reply) override {
    if (forgetting && part.kind == devsim::MenuPart::Kind::Write && part.tag == "DECMIR") {
      reply.Add(part.text, kEnq);
      return true;
    }
    return NewerImager::AnswerOwnPart(address, part, terminator, reply);
  }
};

// The base station, which refuses to switch to one of its tables.
class StubbornBase : public devsim::CordlessBase {
 public:
  StubbornBase() : CordlessBase(std::vector<std::string>{}) {}
  // Table 2 is refused once while this is set.
  std::atomic<bool> refusing{false};

 protected:
  bool AnswerOwnPart(const std::string& address, const devsim::MenuPart& part, char terminator,
                     devsim::ReplyBuilder& reply) override {
    if (address.empty() && part.kind == devsim::MenuPart::Kind::Write && part.tag == "CURTBL" && part.value == "2" &&
        refusing.exchange(false)) {
      reply.Add(part.text, 0x15);
      return true;
    }
    return CordlessBase::AnswerOwnPart(address, part, terminator, reply);
  }
};

class TestCloneDialog : public CloningBarCodeDlg {
 public:
  using CloningBarCodeDlg::CloningBarCodeDlg;
  QString pdf;

 protected:
  std::unique_ptr<CPrintOptions> CreatePrintOptions() override { return std::make_unique<PdfPrintOptions>(pdf, this); }
};

// The first page of a PDF at 300 dots per inch, as a scanner aimed at its top-left sees it.
QImage RenderPage(const QString& pdf, const QString& name) {
  const QString prefix = QDir(widgettest::GrabDir()).filePath(name);
  RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("300"),
                                       QStringLiteral("-singlefile"), pdf, prefix});
  const QImage page(prefix + QStringLiteral(".png"));
  return page.copy(0, 0, page.width() / 2, page.height() / 3);
}

class ConfigurationModuleTest : public ModuleTest {
 public:
  ConfigurationOrchestrator& Configuration() { return window->Modules().Configuration(); }

  // Every modal dialog of the module is shown, pictured and answered by `answer`.
  void RunDialogsWith(std::function<int(QWidget&)> answer) {
    Configuration().SetDialogRunner([this, answer = std::move(answer)](QWidget& dialog) {
      dialog.show();
      QApplication::processEvents();
      ++dialogsShown;
      return answer(dialog);
    });
  }
  // A check box's value through its click, as the user gives it.
  static void Toggle(QCheckBox* box) {
    ASSERT_NE(box, nullptr);
    box->click();
  }
  static void Type(QLineEdit* box, const QString& text) {
    ASSERT_NE(box, nullptr);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
  }
  void TriggerWrite() { window->Menus().Item(MENU_DEVICE, device_item::WRITE_NEW_SETTINGS)->trigger(); }

  // A configuration of the VX5600 made from its settings table rather than read from a device, named `name`,
  // changed by `edit` and saved to `path`.
  static void SaveTableConfiguration(const QString& path, const DeviceName& name,
                                     const std::function<void(VantorDevice&)>& edit = {}) {
    VantorDeviceDataFile tab(VantorDeviceDataFile::TabFilePath(ApplicationHome(), QStringLiteral("VX5600")),
                             VantorDeviceDataFile::TabFileTitles(), QStringLiteral(","));
    ASSERT_EQ(tab.LoadData(), VantorDeviceDataFile::LOAD_OK);
    VantorDevice model;
    model.GetDeviceName() = name;
    model.DetermineNumberOfTables(true);
    model.CreateSettingsFromFile(tab);
    if (edit) edit(model);
    ASSERT_TRUE(dcf::SaveConfiguration(path, ConfigurationFileInfo(), model));
  }
  static DeviceName Product(const QString& prodId) {
    DeviceName name;
    name.SetProdID(prodId);
    return name;
  }
  // Sets one setting's value in the model a test saves.
  static std::function<void(VantorDevice&)> WithValue(const char* mnemonic, const char* value) {
    return [mnemonic, value](VantorDevice& model) {
      DeviceSetting* setting = model.FindSetting(QString::fromLatin1(mnemonic));
      ASSERT_NE(setting, nullptr) << mnemonic;
      setting->SetValueIn(0, QString::fromLatin1(value));
    };
  }

  int dialogsShown = 0;
};

TEST_F(ConfigurationModuleTest, ValuesEditedOnThreePagesReachTheDeviceAndItsRefusalsAreListed) {
  auto device = PlugIn<ForgetfulImager>();
  Prefer(true);
  Start();
  ASSERT_TRUE(window->Connection().IsDeviceConnected());

  FormConfigure* beeper = ShowPage(QStringLiteral("Configure.Beeper and LED"));
  ASSERT_NE(beeper, nullptr);
  ASSERT_EQ(Value("BEPGRD"), "1");
  Toggle(Control<QCheckBox>(beeper, QStringLiteral("BEPGRD")));
  EXPECT_TRUE(window->HasUnsavedConfiguration());
  Grab(QStringLiteral("configure_page_edited"));

  FormConfigure* trigger = ShowPage(QStringLiteral("Configure.Trigger"));
  ASSERT_NE(trigger, nullptr);
  Type(Control<QLineEdit>(trigger, QStringLiteral("TRGRRD")), QStringLiteral("1200"));

  FormConfigure* decoding = ShowPage(QStringLiteral("Configure.Decoding"));
  ASSERT_NE(decoding, nullptr) << "the text box gave up its focus";
  QRadioButton* inverse = Control<QRadioButton>(decoding, QStringLiteral("DECNEG_1"));
  ASSERT_NE(inverse, nullptr);
  QTest::mouseClick(inverse, Qt::LeftButton);
  Toggle(Control<QCheckBox>(decoding, QStringLiteral("DECMIR")));  // the setting the device has lost

  FormConfigure* power = ShowPage(QStringLiteral("Configure.Power"));
  ASSERT_NE(power, nullptr);
  Type(Control<QLineEdit>(power, QStringLiteral("PWRMSG")), QString(300, u'M'));  // longer than the device takes

  QStringList commandErrors;
  QStringList rangeErrors;
  RunDialogsWith([&](QWidget& dialog) {
    auto* errors = qobject_cast<WriteCommandErrorsDlg*>(&dialog);
    if (errors == nullptr) return int(QDialog::Rejected);
    commandErrors = errors->m_strarrayCommandList;
    rangeErrors = errors->m_strarrayRangeList;
    widgettest::GrabToPng(dialog, QStringLiteral("configure_write_errors"));
    return int(QDialog::Accepted);
  });
  boxes.clear();
  TriggerWrite();

  EXPECT_EQ(boxes.value(0), Text("CONF_WRITE_ALL_CHANGE_TO_DEVICE_FAIL"));
  EXPECT_EQ(dialogsShown, 1);
  EXPECT_EQ(commandErrors, QStringList({QStringLiteral("Group Table  0"), QStringLiteral("----------------"),
                                        QStringLiteral("Options Read Mirrored Codes")}));
  EXPECT_EQ(rangeErrors, QStringList({QStringLiteral("Group Table  0"), QStringLiteral("----------------"),
                                      QStringLiteral("Power-Up Message Power-Up Message")}));
  const std::string sent = Received();
  for (const char* entry : {"BEPGRD0;", "TRGRRD1200;", "DECNEG1;", "DECMIR1;"}) {
    EXPECT_NE(sent.find(entry), std::string::npos) << entry;
  }
  EXPECT_EQ(sent.find("DECNEG1;DECNEG"), std::string::npos);  // one entry for the radio group

  // The window connected again and read the device: the written values are the device's now.
  ASSERT_TRUE(window->Connection().IsDeviceConnected());
  EXPECT_EQ(Value("BEPGRD"), "0");
  EXPECT_EQ(Value("TRGRRD"), "1200");
  EXPECT_EQ(Value("DECNEG"), "1");
  EXPECT_EQ(Value("DECMIR"), "0");
  EXPECT_EQ(Value("PWRMSG"), "READY");
  EXPECT_FALSE(window->HasUnsavedConfiguration());
  FormConfigure* again = ShowPage(QStringLiteral("Configure.Trigger"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Control<QLineEdit>(again, QStringLiteral("TRGRRD"))->text(), "1200");
  Grab(QStringLiteral("configure_after_write"));

  // A write the device takes whole says so.
  device->forgetting = false;
  boxes.clear();
  Type(Control<QLineEdit>(again, QStringLiteral("TRGRRD")), QStringLiteral("900"));
  TriggerWrite();
  EXPECT_EQ(boxes.value(0), Text("CONF_DEVICE_SETTING_WRITE_SUCCESS"));
  EXPECT_EQ(Value("TRGRRD"), "900");
}

TEST_F(ConfigurationModuleTest, ADataFormatterLeftWithCancelKeepsItsNewEntryAsAnUnsavedChange) {
  auto device = PlugIn<devsim::NewerImager>();
  Prefer(true);
  Start();
  ASSERT_TRUE(window->Connection().IsDeviceConnected());
  const int table = std::clamp(window->Connection().GetDevice()->GetCurrentTable(), 0, Device::kMaxTables - 1);
  const qsizetype before = Device::PrefixSuffixLists()[table].size();
  bool addEntry = true;
  // The user adds a prefix through the wizard, or changes nothing, and leaves with Cancel.
  RunDialogsWith([&](QWidget& dialog) {
    auto* formatter = qobject_cast<FormDataFormatter*>(&dialog);
    if (formatter == nullptr) return int(QDialog::Rejected);
    if (addEntry) {
      widgettest::ClickEnabled(widgettest::Named<QPushButton>(formatter, "addButton"));
      for (int page = 0; page < 3; ++page) widgettest::ClickEnabled(formatter->Wizard().Current()->m_BtnNext);
    }
    widgettest::ClickEnabled(widgettest::Named<QPushButton>(formatter, "cancelButton"));
    return formatter->result();
  });
  window->SetUnsavedConfiguration(false);
  window->Menus().Button(TB_DATA_FORMATTER)->trigger();
  EXPECT_EQ(dialogsShown, 1);
  EXPECT_EQ(Device::PrefixSuffixLists()[table].size(), before + 1);
  EXPECT_TRUE(window->HasUnsavedConfiguration());

  addEntry = false;
  window->SetUnsavedConfiguration(false);
  window->Menus().Button(TB_DATA_FORMATTER)->trigger();
  EXPECT_EQ(dialogsShown, 2);
  EXPECT_FALSE(window->HasUnsavedConfiguration());
}

TEST_F(ConfigurationModuleTest, AConfigurationMadeForAnotherDeviceIsWrittenOnlyWhenTheUserAgrees) {
  PlugIn<devsim::NewerImager>();
  Prefer(true);
  Start();
  ASSERT_TRUE(window->Connection().IsDeviceConnected());
  const DeviceName connected = window->Connection().GetDevice()->GetDeviceName();
  ASSERT_TRUE(window->SelectNodePath(QStringLiteral("Configure")));

  struct Case {
    const char* name;
    QString baseNumber;  // of the firmware the file was made for
    QString prodId;
    const char* question;
    const char* delay;  // the file's reread delay, not the device's
  } cases[] = {
      {"other firmware", QStringLiteral("99990000"), connected.GetProdIDString(), "CONF_DEVICE_INCOMP_MENU_COMM",
       "1100"},
      {"other product", connected.GetBaseNumberString(), QStringLiteral("VX5610"), "CONF_DEVICE_PROD_INCOMP_MENU_COMM",
       "1300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = sandbox.Path(QString::fromLatin1(c.name) + QStringLiteral(".dcf"));
    ASSERT_NO_FATAL_FAILURE(
        SaveTableConfiguration(path,
                               DeviceName::FromStored(c.baseNumber, connected.GetRevNumber(),
                                                      connected.GetDeviceIndex(), connected.GetDeviceID(), c.prodId),
                               WithValue("TRGRRD", c.delay)));
    files = {FileChoice{path, 1}};
    window->Menus().Item(MENU_FILE, file_item::OPEN)->trigger();
    ASSERT_EQ(window->CurrentOpenFile(), path) << boxes.join(u'|').toStdString();

    // No: no setting reaches the device.
    sim->Log().Clear();
    boxes.clear();
    answers = {QMessageBox::No};
    TriggerWrite();
    EXPECT_EQ(boxes, QStringList{Text(c.question)});
    EXPECT_EQ(Received().find(';'), std::string::npos) << Received();
    EXPECT_EQ(window->CurrentOpenFile(), path);

    // Yes: the file's values are written.
    boxes.clear();
    answers = {QMessageBox::Yes};
    TriggerWrite();
    EXPECT_EQ(boxes.value(0), Text(c.question));
    EXPECT_NE(Received().find("TRGRRD" + std::string(c.delay) + ';'), std::string::npos) << Received();
    EXPECT_EQ(Value("TRGRRD"), c.delay) << "read back from the device";
  }
}

TEST_F(ConfigurationModuleTest, ATypedValueTheSettingCannotTakeKeepsItsPageUntilItIsCorrected) {
  PlugIn<devsim::NewerImager>();
  Prefer(true);
  Start();
  FormConfigure* trigger = ShowPage(QStringLiteral("Configure.Trigger"));
  ASSERT_NE(trigger, nullptr);
  QLineEdit* box = Control<QLineEdit>(trigger, QStringLiteral("TRG_ON"));  // 0 .. 255

  struct Case {
    const char* typed;
    QString message;
  } cases[] = {
      {"", Text("CONF_ENTER_VALUE_IN_BOX")},
      {"300", QStringLiteral("Please enter a value between 0  and  255 ")},
      {"2x", QStringLiteral("Please enter a value between 0  and  255 ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Type(box, QString::fromLatin1(c.typed));
    if (QString::fromLatin1(c.typed).isEmpty()) box->clear();
    boxes.clear();
    EXPECT_FALSE(window->SelectNodePath(QStringLiteral("Configure.Power")));
    EXPECT_EQ(boxes, QStringList{c.message});
    EXPECT_EQ(window->SelectedNodePath(), QStringLiteral("Configure.Trigger"));
    // The refusal is given once; the corrected value lets the next choice go.
    Type(box, QStringLiteral("40"));
    boxes.clear();
    EXPECT_TRUE(window->SelectNodePath(QStringLiteral("Configure.Power")));
    EXPECT_TRUE(boxes.isEmpty());
    ASSERT_TRUE(window->SelectNodePath(QStringLiteral("Configure.Trigger")));
  }
  Type(box, QStringLiteral("300"));
  window->Menus().Item(MENU_FILE, file_item::SAVE)->trigger();  // refused before the menu command runs
  EXPECT_TRUE(prompts.empty());
  Grab(QStringLiteral("configure_refused_value"));
}

TEST_F(ConfigurationModuleTest, PageButtonsResetSendAndAskTheDevice) {
  PlugIn<devsim::NewerImager>();
  Prefer(true);
  Start();
  // The device's answers hold no command buttons; a configuration made from the product's settings table does.
  const QString offline = sandbox.Path(QStringLiteral("offline.dcf"));
  ASSERT_NO_FATAL_FAILURE(SaveTableConfiguration(offline, Product(QStringLiteral("VX5600"))));
  ASSERT_NE(ShowPage(QStringLiteral("Configure.Trigger")), nullptr);
  files = {FileChoice{offline, 1}};
  window->Menus().Item(MENU_FILE, file_item::OPEN)->trigger();
  ASSERT_EQ(window->CurrentOpenFile(), offline) << boxes.join(u'|').toStdString();

  FormConfigure* beeper = ShowPage(QStringLiteral("Configure.Beeper and LED"));
  ASSERT_NE(beeper, nullptr);
  Toggle(Control<QCheckBox>(beeper, QStringLiteral("BEPGRD")));
  Toggle(Control<QCheckBox>(beeper, QStringLiteral("LEDGRD")));
  window->SetUnsavedConfiguration(false);

  // "Reset to Factory Defaults" answered No changes nothing.
  FormConfigure* utilities = ShowPage(QStringLiteral("Configure.Utilities"));
  ASSERT_NE(utilities, nullptr);
  ASSERT_NE(Control<QPushButton>(utilities, QStringLiteral("DEFALT")), nullptr);
  answers = {QMessageBox::No};
  boxes.clear();
  Control<QPushButton>(utilities, QStringLiteral("DEFALT"))->click();
  EXPECT_EQ(boxes, QStringList{Text("CONF_RESET_DEVICE_SETTING")});
  EXPECT_EQ(Value("BEPGRD"), "0");
  EXPECT_FALSE(window->HasUnsavedConfiguration());
  Grab(QStringLiteral("configure_utilities_page"));

  // The beeper's default button resets the beeper settings only.
  beeper = ShowPage(QStringLiteral("Configure.Beeper and LED"));
  Control<QPushButton>(beeper, QStringLiteral("BEPDFT"))->click();
  EXPECT_EQ(Value("BEPGRD"), "1");
  EXPECT_TRUE(Control<QCheckBox>(beeper, QStringLiteral("BEPGRD"))->isChecked());
  EXPECT_EQ(Value("LEDGRD"), "0");
  EXPECT_TRUE(window->HasUnsavedConfiguration());

  // A button whose answer is shown asks the connected device.
  utilities = ShowPage(QStringLiteral("Configure.Utilities"));
  boxes.clear();
  Control<QPushButton>(utilities, QStringLiteral("REV_KD"))->click();
  EXPECT_EQ(boxes, QStringList{QStringLiteral("Device Information Firmware Part Number : Firmware KD51205600-021")});
  // A command the device refuses, does not have or answers without a status byte says so with the button's name.
  struct Case {
    const char* answer;
    const char* message;
  } cases[] = {{"PAPLDC\x15.", "CONF_COMMAND_OUT_OF_RANGE"},
               {"PAPLDC\x05.", "CONF_COMMAND_NOT_PRESENT"},
               {".", "CONF_COMMAND_NO_REPONSE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    sim->Rules().Add(devsim::Rule::Exact("\x16M\rPAPLDC.").Answer(c.answer).Times(1));
    boxes.clear();
    Control<QPushButton>(utilities, QStringLiteral("PAPLDC"))->click();
    EXPECT_EQ(boxes, QStringList{Text(c.message) + QStringLiteral("PAPLDC = Plug and Play Laptop Direct Connect")});
  }
  boxes.clear();
  Control<QPushButton>(utilities, QStringLiteral("PAPLDC"))->click();  // taken: nothing to say
  EXPECT_TRUE(boxes.isEmpty());

  // Yes resets every setting of the table.
  answers = {QMessageBox::Yes};
  Control<QPushButton>(utilities, QStringLiteral("DEFALT"))->click();
  EXPECT_EQ(Value("LEDGRD"), "1");
}

TEST_F(ConfigurationModuleTest, AConfigurationOpenedFromAFileStaysWhenAConnectionFindsNoDevice) {
  Prefer(false);  // nothing is behind the port
  Start();
  const QString path = sandbox.Path(QStringLiteral("bench.dcf"));
  // BEPGRD 0 is not the default, so the file's own value shows.
  ASSERT_NO_FATAL_FAILURE(SaveTableConfiguration(path, Product(QStringLiteral("VX5600")), WithValue("BEPGRD", "0")));
  ASSERT_TRUE(window->SelectNodePath(QStringLiteral("Configure")));
  files = {FileChoice{path, 1}};
  window->Menus().Item(MENU_FILE, file_item::OPEN)->trigger();
  ASSERT_EQ(window->CurrentOpenFile(), path) << boxes.join(u'|').toStdString();
  const Device* opened = window->Connection().GetDevice();
  const int pages = window->Tree()->topLevelItem(1)->childCount();
  ASSERT_GT(pages, 0);
  ASSERT_EQ(Value("BEPGRD"), "0");

  boxes.clear();
  window->Connection().ConnectDevice();
  EXPECT_EQ(boxes, QStringList{Text("IDS_CONNECT_FAIL")});
  EXPECT_FALSE(window->Connection().IsDeviceConnected());
  EXPECT_EQ(window->Connection().GetDevice(), opened);
  EXPECT_EQ(window->Connection().GetDevice()->GetDeviceName().GetProdIDString(), "VX5600");
  EXPECT_EQ(window->CurrentOpenFile(), path);
  EXPECT_EQ(window->Tree()->topLevelItem(1)->childCount(), pages);
  FormConfigure* beeper = ShowPage(QStringLiteral("Configure.Beeper and LED"));
  ASSERT_NE(beeper, nullptr);
  ASSERT_NE(Control<QCheckBox>(beeper, QStringLiteral("BEPGRD")), nullptr);
  EXPECT_FALSE(Control<QCheckBox>(beeper, QStringLiteral("BEPGRD"))->isChecked());
  Grab(QStringLiteral("configure_file_kept_without_device"));
}

TEST_F(ConfigurationModuleTest, ASavedConfigurationOpensAgainWithItsValues) {
  PlugIn<devsim::NewerImager>();
  Prefer(true);
  Start();
  FormConfigure* trigger = ShowPage(QStringLiteral("Configure.Trigger"));
  ASSERT_NE(trigger, nullptr);
  Type(Control<QLineEdit>(trigger, QStringLiteral("TRGRRD")), QStringLiteral("1500"));

  // File > Save of an untitled configuration asks for a name; the description goes into the file.
  RunDialogsWith([](QWidget& dialog) {
    if (auto* description = qobject_cast<FileDescriptionDlg*>(&dialog)) {
      description->FileDescTxtBox()->setPlainText(QStringLiteral("Line 3 scanners"));
      return int(QDialog::Accepted);
    }
    return int(QDialog::Rejected);
  });
  window->Menus().Item(MENU_EDIT, edit_item::FILE_DESCRIPTION)->trigger();
  const QString saved = sandbox.Path(QStringLiteral("line3.dcf"));
  // An old, longer file of that name is replaced whole.
  SettingsSandbox::WriteFile(saved, QByteArray(1 << 20, 'x'));
  files = {FileChoice{saved, 1}};
  window->Menus().Item(MENU_FILE, file_item::SAVE)->trigger();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_FALSE(prompts[0].open);
  EXPECT_EQ(window->CurrentOpenFile(), saved);
  EXPECT_FALSE(window->HasUnsavedConfiguration());
  EXPECT_EQ(window->DocumentArea()->currentSubWindow()->windowTitle(), saved + QStringLiteral(" - Configure.Trigger"));
  EXPECT_LT(QFileInfo(saved).size(), 1 << 20);

  // A save that cannot be written keeps the file and the warning.
  Type(Control<QLineEdit>(trigger, QStringLiteral("TRGRRD")), QStringLiteral("1600"));
  const QByteArray before = SettingsSandbox::ReadFile(saved);
  files = {FileChoice{sandbox.Path(QStringLiteral("no such folder/other.dcf")), 1}};
  boxes.clear();
  window->Menus().Item(MENU_FILE, file_item::SAVE_AS)->trigger();
  EXPECT_EQ(boxes.value(0), Text("CONF_UNABLE_TO_SAVE_FILE"));
  EXPECT_EQ(boxes.size(), 2) << "and why";
  EXPECT_TRUE(window->HasUnsavedConfiguration());
  EXPECT_EQ(window->CurrentOpenFile(), saved);
  EXPECT_EQ(SettingsSandbox::ReadFile(saved), before);

  // A damaged file changes nothing of what is shown, the warning included.
  const QString damaged = sandbox.Path(QStringLiteral("damaged.dcf"));
  SettingsSandbox::WriteFile(damaged, before.left(before.size() / 2));
  files = {FileChoice{damaged, 1}};
  answers = {QMessageBox::No};
  boxes.clear();
  window->Menus().Item(MENU_FILE, file_item::OPEN)->trigger();
  EXPECT_EQ(boxes, QStringList({Text("CONF_SAVE_CHG_TO") + saved, Text("CONF_UNABLE_TO_OPEN_FILE")}));
  EXPECT_TRUE(window->HasUnsavedConfiguration());
  EXPECT_EQ(Value("TRGRRD"), "1600");
  EXPECT_EQ(window->CurrentOpenFile(), saved);

  // The file, under a name in capitals, opens again; the changes since are dropped on No.
  const QString copy = sandbox.Path(QStringLiteral("LINE3-COPY.DCF"));
  ASSERT_TRUE(QFile::copy(saved, copy));
  files = {FileChoice{copy, 1}};
  answers = {QMessageBox::No};
  boxes.clear();
  window->Menus().Button(TB_OPEN)->trigger();
  EXPECT_EQ(boxes, QStringList{Text("CONF_SAVE_CHG_TO") + saved});
  EXPECT_EQ(window->CurrentOpenFile(), copy);
  EXPECT_FALSE(window->HasUnsavedConfiguration());
  EXPECT_EQ(Value("TRGRRD"), "1500");
  EXPECT_EQ(Configuration().FileInfo().m_strFileDescription, QStringLiteral("Line 3 scanners"));
  trigger = ShowPage(QStringLiteral("Configure.Trigger"));
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(Control<QLineEdit>(trigger, QStringLiteral("TRGRRD"))->text(), "1500");
  EXPECT_TRUE(window->Connection().IsDeviceConnected()) << "reading a file leaves the connection";
  Grab(QStringLiteral("configure_file_opened"));

  // A name of another kind is not opened.
  files = {FileChoice{sandbox.Path(QStringLiteral("notes.ini")), 1}};
  boxes.clear();
  window->Menus().Item(MENU_FILE, file_item::OPEN)->trigger();
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_EQ(window->CurrentOpenFile(), copy);
}

TEST_F(ConfigurationModuleTest, ThePrintedConfigurationListsEveryRowWithItsRange) {
  PlugIn<devsim::NewerImager>();
  Prefer(true);
  Start();
  const QString pdf = sandbox.Path(QStringLiteral("configuration.pdf"));
  window->Modules().SetPrinting(std::make_unique<module_test::PdfPrinting>(pdf, window.get()));
  FormConfigure* trigger = ShowPage(QStringLiteral("Configure.Trigger"));
  ASSERT_NE(trigger, nullptr);
  Type(Control<QLineEdit>(trigger, QStringLiteral("TRGRRD")), QStringLiteral("1234"));
  window->Menus().Item(MENU_FILE, file_item::PRINT_CONFIGURATION)->trigger();
  const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  const auto hasRow = [&](const QString& name, const QString& value, const QString& range) {
    for (const QString& line : text.split(u'\n')) {
      const QStringList cells = line.split(QRegularExpression(QStringLiteral("\\s{2,}")), Qt::SkipEmptyParts);
      if (cells.value(0).trimmed() == name && cells.value(1).trimmed() == value && cells.value(2).trimmed() == range) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(hasRow(QStringLiteral("Reread Reread Delay (ms)"), QStringLiteral("1234"), QStringLiteral("0-5000")))
      << text.toStdString();
  widgettest::SaveToPng(RenderPage(pdf, QStringLiteral("configure_printed_page")), QStringLiteral("configure_printed"));
  EXPECT_TRUE(hasRow(QStringLiteral("Good Read Beep on Good Read"), QStringLiteral("1"), QStringLiteral("0-1")));
  EXPECT_TRUE(hasRow(QStringLiteral("Beeper Volume"), QStringLiteral("3"), QStringLiteral("0, 1, 2, 3")));
}

TEST_F(ConfigurationModuleTest, TheCloningBarCodeCarriesTheConfigurationAsPrinted) {
  PlugIn<devsim::NewerImager>();
  Prefer(true);
  Start();
  FormConfigure* beeper = ShowPage(QStringLiteral("Configure.Beeper and LED"));
  ASSERT_NE(beeper, nullptr);
  Toggle(Control<QCheckBox>(beeper, QStringLiteral("BEPGRD")));
  Type(Control<QLineEdit>(beeper, QStringLiteral("BEPCNT")), QStringLiteral("3"));
  Configuration().GetAllConfigureControlSettings();
  const QString expected = Configuration().CreateCloneCodeString().text;
  EXPECT_EQ(expected.left(7), QStringLiteral("DEFALT;"));
  EXPECT_TRUE(expected.contains(QStringLiteral("BEPGRD0;")));
  EXPECT_TRUE(expected.contains(QStringLiteral("BEPCNT3")));
  EXPECT_TRUE(expected.endsWith(u'.'));

  const QString pdf = sandbox.Path(QStringLiteral("clone.pdf"));
  Configuration().SetCloningDialogFactory(
      [&](const QString& picture, const QString& folder, const QString& product, const QString& file, QWidget* parent) {
        auto dialog = std::make_unique<TestCloneDialog>(picture, folder, product, file, parent);
        dialog->pdf = pdf;
        return dialog;
      });
  std::optional<zxing_test::Decoded> shown;
  RunDialogsWith([&](QWidget& dialog) {
    auto* clone = qobject_cast<CloningBarCodeDlg*>(&dialog);
    if (clone == nullptr) return int(QDialog::Rejected);
    shown = zxing_test::Decode(clone->m_bmImage);
    widgettest::GrabToPng(dialog, QStringLiteral("configure_cloning_bar_code"));
    clone->findChild<QPushButton*>(QStringLiteral("printButton"))->click();
    return clone->result();
  });
  window->Menus().Item(MENU_FILE, file_item::PRINT_CLONING_BAR_CODE)->trigger();
  ASSERT_EQ(dialogsShown, 1);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(QString::fromLatin1(shown->bytes), expected);
  const auto printed = zxing_test::Decode(RenderPage(pdf, QStringLiteral("configure_cloning_bar_code_printed")));
  ASSERT_TRUE(printed.has_value());
  EXPECT_EQ(QString::fromLatin1(printed->bytes), expected);
  EXPECT_TRUE(QDir(CApplicationSettings::GetWritableFolder(QStringLiteral("temp")))
                  .entryList({QStringLiteral("CloneCode*")}, QDir::Files)
                  .isEmpty());
}

TEST_F(ConfigurationModuleTest, ALinearScannerGetsNoCloningBarCode) {
  PlugIn<devsim::LinearScanner>();
  Prefer(true);
  Start();
  ASSERT_NE(ShowPage(QStringLiteral("Configure.") + window->Tree()->topLevelItem(1)->child(0)->text(0)), nullptr);
  RunDialogsWith([](QWidget&) { return int(QDialog::Rejected); });
  boxes.clear();
  Configuration().PrintCloningBarCode();
  EXPECT_EQ(boxes, QStringList{Text("CONF_FAILE_LINEAR_BARCODE")});
  EXPECT_EQ(dialogsShown, 0);
}

TEST_F(ConfigurationModuleTest, WritingAllTablesStopsAtATableTheDeviceDoesNotSelect) {
  auto base = PlugIn<StubbornBase>();
  Prefer(true);
  Start();
  ASSERT_TRUE(window->Connection().IsDeviceConnected());
  ASSERT_GT(window->Connection().GetDevice()->GetNumberOfTables(), 3);
  RunDialogsWith([](QWidget&) { return int(QDialog::Accepted); });
  sim->Log().Clear();
  boxes.clear();
  base->refusing = true;
  window->Menus().Item(MENU_DEVICE, device_item::WRITE_ALL_TABLES)->trigger();
  EXPECT_EQ(boxes.value(0), Text("CONF_DEVICE_SET_TABLE_FAIL"));
  const std::string sent = Received();
  EXPECT_NE(sent.find("CURTBL0"), std::string::npos);
  EXPECT_NE(sent.find("CURTBL1"), std::string::npos);
  const std::size_t refused = sent.find("CURTBL2.");
  ASSERT_NE(refused, std::string::npos);
  // From the refusal to the new connection's first question: the menu updates resumed, no setting written.
  const std::string afterRefusal = sent.substr(refused, sent.find('?', refused) - refused);
  EXPECT_EQ(afterRefusal.find(';'), std::string::npos) << afterRefusal;
  EXPECT_EQ(sent.substr(0, refused).find("CURTBL3"), std::string::npos);
  EXPECT_TRUE(window->Connection().IsDeviceConnected());
}

TEST_F(ConfigurationModuleTest, AWriteToADeviceThatFellSilentStopsAtTheDialogsCancelButton) {
  PlugIn<devsim::NewerImager>();
  Prefer(true);
  Start();
  ASSERT_TRUE(window->Connection().IsDeviceConnected());
  FormConfigure* trigger = ShowPage(QStringLiteral("Configure.Trigger"));
  ASSERT_NE(trigger, nullptr);
  Type(Control<QLineEdit>(trigger, QStringLiteral("TRGRRD")), QStringLiteral("1200"));
  RunDialogsWith([](QWidget&) { return int(QDialog::Accepted); });

  // Unanswered, the write would wait out a limit far beyond the deadline below for each exchange.
  CDeviceSession* session = CDeviceHandler::m_pDeviceSession;
  ASSERT_NE(session, nullptr);
  const int limit = session->GetResponseTimeout();
  session->SetResponseTimeout(120000);
  // The device answers the write's first question, then falls silent.
  sim->Faults().Arm(devsim::Fault::Silence().Skip(1).Always());
  // The user clicks the write dialog's Cancel button while it waits; the device answers again for the reconnection.
  bool clicked = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (clicked) return;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<FormConfigureProgressBar*>(top);
      if (dialog == nullptr || !dialog->isVisible() || dialog->CancelButton() == nullptr) continue;
      if (!CDeviceHandler::GetInstance()->IsBusy()) return;
      widgettest::GrabToPng(*dialog, QStringLiteral("configure_write_cancel"));
      clicked = true;
      sim->Faults().Clear();
      QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
      return;
    }
  });
  watch.start(20);
  QElapsedTimer elapsed;
  elapsed.start();
  TriggerWrite();
  watch.stop();
  session->SetResponseTimeout(limit);
  EXPECT_TRUE(clicked);
  EXPECT_LT(elapsed.elapsed(), 60000);
  // The device, answering again, is read again.
  EXPECT_TRUE(window->Connection().IsDeviceConnected());
  EXPECT_EQ(window->StatusPanelText(5), Text("CMN_SB_SYNCHRONIZED"));
}

class TableSelectorTest : public ConfigurationModuleTest {
 public:
  // The toolbar button of `index` clicked as the user does.
  void ClickToolbar(int index) {
    auto* toolbar = window->findChild<QToolBar*>(QStringLiteral("MainToolbar"));
    ASSERT_NE(toolbar, nullptr);
    QWidget* button = toolbar->widgetForAction(window->Menus().Button(index));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // A table chosen from the selector's list, opened with a click, as the user does.
  void ChooseTable(int table) {
    QComboBox* selector = window->TableSelector();
    // The toolbar lays its widgets out when the events are served, as on the screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return selector->isVisible() && selector->isEnabled(); }, 30000));
    QTest::mouseClick(selector, Qt::LeftButton);
    QAbstractItemView* list = selector->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    // The open list is walked with the arrow keys and the choice committed with Enter.
    for (int row = selector->currentIndex(); row < table; ++row) QTest::keyClick(list, Qt::Key_Down);
    for (int row = selector->currentIndex(); row > table; --row) QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    QApplication::processEvents();
  }
  QString Shown(const char* mnemonic) {
    FormConfigure* page = ShowPage(QStringLiteral("Configure.Beeper and LED"));
    QLineEdit* box = Control<QLineEdit>(page, QString::fromLatin1(mnemonic));
    return box != nullptr ? box->text() : QStringLiteral("<no box>");
  }
};

TEST_F(TableSelectorTest, AChosenTableIsSelectedShownAndWrittenInTheTableItWasTypedFor) {
  auto base = PlugIn<devsim::CordlessBase>(std::vector<std::string>{});
  base->MakeTablesDistinct();  // BEPCNT is the table's number + 1
  Prefer(true);
  Start();
  ASSERT_TRUE(window->Connection().IsDeviceConnected());
  ASSERT_EQ(Shown("BEPCNT"), "1");
  QComboBox* selector = window->TableSelector();
  EXPECT_EQ(selector->currentText(), "Group Table 0");

  sim->Log().Clear();
  ChooseTable(2);
  EXPECT_NE(Received().find("CURTBL2."), std::string::npos) << Received();
  EXPECT_EQ(selector->currentText(), "Group Table 2");
  EXPECT_EQ(window->Connection().GetDevice()->GetCurrentTable(), 2);
  EXPECT_EQ(Shown("BEPCNT"), "3");
  Grab("configure_table_2_chosen");

  RunDialogsWith([](QWidget&) { return int(QDialog::Accepted); });
  const devsim::SettingsStore& store = base->Unit().Store();
  const devsim::StoredSetting& count = *store.Find("BEPCNT");
  // Two writes in a row: the second comes after the reconnection that read the first back.
  for (const char* typed : {"7", "5"}) {
    SCOPED_TRACE(typed);
    Type(Control<QLineEdit>(ShowPage(QStringLiteral("Configure.Beeper and LED")), QStringLiteral("BEPCNT")),
         QString::fromLatin1(typed));
    boxes.clear();
    ClickToolbar(TB_WRITE_NEW_SETTINGS);
    EXPECT_EQ(boxes.value(0), Text("CONF_DEVICE_SETTING_WRITE_SUCCESS"));
    EXPECT_EQ(store.ValueIn(count, 2), typed);
    EXPECT_EQ(store.ValueIn(count, 0), "1");
    EXPECT_EQ(store.ValueIn(count, 1), "2");
    ASSERT_TRUE(window->Connection().IsDeviceConnected());
    // Read back from the table the station is on now, and named so.
    EXPECT_EQ(selector->currentText(), "Group Table 2");
    EXPECT_EQ(window->Connection().GetDevice()->GetCurrentTable(), 2);
    EXPECT_EQ(Shown("BEPCNT"), typed);
  }
  Grab("configure_table_2_written");
}

TEST_F(TableSelectorTest, AStationThatDoesNotConfirmItsTableSelectionIsReadAndTheTechnicianIsTold) {
  auto base = PlugIn<devsim::CordlessBase>(std::vector<std::string>{}, 4);
  base->MakeTablesDistinct();
  Prefer(true);
  Start();
  ASSERT_TRUE(window->Connection().IsDeviceConnected());
  EXPECT_EQ(window->StatusPanelText(1).trimmed(), "");
  // Each unanswered selection is waited for until the answer's time limit; here a short one.
  CDeviceSession* session = CDeviceHandler::m_pDeviceSession;
  ASSERT_NE(session, nullptr);
  const int limit = session->GetResponseTimeout();
  session->SetResponseTimeout(800);

  // A choice of the user is taken without the confirmation, and the technician is told.
  base->SetTableSelectionAcknowledged(false);
  ASSERT_NE(ShowPage(QStringLiteral("Configure.Beeper and LED")), nullptr);
  ChooseTable(1);
  EXPECT_EQ(window->TableSelector()->currentText(), "Group Table 1");
  EXPECT_EQ(Shown("BEPCNT"), "2");
  EXPECT_EQ(window->StatusPanelText(1), Text("CONF_DEVICE_TABLE_NOT_CONFIRMED"));

  // A station that confirms again clears the note at the next connection.
  base->SetTableSelectionAcknowledged(true);
  ClickToolbar(TB_CONNECT);
  ASSERT_TRUE(window->Connection().IsDeviceConnected());
  EXPECT_EQ(window->StatusPanelText(1).trimmed(), "");

  // Read without a single confirmation: every table as the station holds it, and said once.
  base->SetTableSelectionAcknowledged(false);
  ClickToolbar(TB_CONNECT);
  ASSERT_TRUE(window->Connection().IsDeviceConnected());
  EXPECT_EQ(window->StatusPanelText(5), Text("CMN_SB_SYNCHRONIZED"));
  EXPECT_EQ(window->StatusPanelText(1), Text("CONF_DEVICE_TABLE_NOT_CONFIRMED"));
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(window->Connection().GetDevice()->FindSetting(QStringLiteral("BEPCNT"))->ValueIn(t),
              QString::number(t + 1))
        << t;
  }
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
  Grab("configure_table_not_confirmed");
  session->SetResponseTimeout(limit);
}

}  // namespace
