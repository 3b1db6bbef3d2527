/*
 * Turns menu, toolbar and page events into work on the device settings: editing, checking, saving,
 * reading, printing and sending them to the device. The device model sits in the middle. Values
 * typed on the pages are collected into it before it is saved, printed, written or switched to
 * another table, and pages are refilled or rebuilt from it afterwards. Device exchanges started
 * here run inside a DeviceWork scope, and a write is followed by a new connection once that scope
 * has ended. The unsaved flag and the current file name are shared by the save, open and exit
 * paths, while two validation flags tie the text box check to the question whether a page may be
 * left.
 */
#include "shell/mainwindow/configuration_orchestrator.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <exception>
#include <utility>

#include "forms/config/configure_manager.h"
#include "forms/config/form_configure.h"
#include "forms/config/form_configure_progress_bar.h"
#include "forms/config/write_command_errors_dlg.h"
#include "forms/file_description_dlg.h"
#include "forms/formatter/form_data_formatter.h"
#include "model/dcf/configuration_file.h"
#include "model/device.h"
#include "model/device_link.h"
#include "services/application_settings.h"
#include "services/message_format.h"
#include "services/print_options.h"
#include "shell/mainwindow/device_connection.h"
#include "shell/mainwindow/file_prompts.h"
#include "shell/mainwindow/main_menu.h"
#include "shell/mainwindow/module_commands.h"
#include "shell/mainwindow/module_window.h"
#include "shell/mainwindow/window_settings.h"
#include "shell/message_boxes.h"
#include "terminal/cloning_bar_code_dlg.h"
#include "terminal/rs232_bar_code_dlg.h"

namespace {

using namespace window_settings;

// ASCII control bytes found as the status of a menu answer. RunCommandButton takes ACK as success,
// NAK as a value out of range and ENQ as a command the device does not have.
constexpr char kAck = 0x06;
constexpr char kEnq = 0x05;
constexpr char kNak = 0x15;
// Doubles as a marker: while the current file name equals this text, saving asks for a path
// instead of writing to it.
constexpr char kUntitled[] = "Untitled";

// The status byte of a menu answer: the byte before its terminator; 0 when the answer is too short to hold one.
char StatusOf(const QByteArray& answer) {
  // An answer of "ABCDEF", 0x06 and "." has 8 bytes, so the byte at position 6 is returned. The 0
  // for a short answer matches none of the three codes above.
  return answer.size() >= 2 ? answer.at(answer.size() - 2) : '\0';
}

// "DCF" and "dcf" alike: the extension decides what a file is, not its letter case.
bool HasExtension(const QString& file, const char* extension) {
  return file.endsWith(QLatin1String(extension), Qt::CaseInsensitive);
}

// Every table's prefix/suffix and format lists, which all device objects share: a model made while a file is read
// clears them, so a read that fails puts them back.
class SharedFormatterLists {
 public:
  // Copies both lists, so the object has to be created before the model that clears them.
  SharedFormatterLists() : m_prefixSuffix(Device::PrefixSuffixLists()), m_format(Device::FormatListsOfTables()) {}
  // Called on the failure paths when a file is read. After a successful read it is left out, so
  // that the lists of the new configuration stay in force.
  void Restore() const {
    Device::PrefixSuffixLists() = m_prefixSuffix;
    Device::FormatListsOfTables() = m_format;
  }

 private:
  Device::PreSufLists m_prefixSuffix;
  Device::FormatLists m_format;
};

// Preview and printout both take their font from here, which keeps their text alike.
QFont PrintingFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(12);
  return font;
}

}  // namespace

// Binds each menu item, and the toolbar button that does the same work, to one handler. The
// handlers capture this object, so it has to be alive whenever one of the actions fires.
ConfigurationOrchestrator::ConfigurationOrchestrator(ModuleWindow& window, ModuleExplorer& explorer,
                                                     DeviceConnection& connection, ModuleCommands& commands,
                                                     CPrintOptions*& printing)
    : m_window(window), m_explorer(explorer), m_connection(connection), m_pPrintOption(printing) {
  MainMenu& menu = m_window.Menus();
  // This helper captures local names by reference and is used during construction alone; the
  // registered handlers must not capture it.
  const auto file = [&](int item) { return menu.Item(MENU_FILE, item); };
  const int configure = CONFIGURE_VIEW;
  for (QAction* open : {file(file_item::OPEN), menu.Button(TB_OPEN)}) {
    commands.Register(open, configure, [this] { OpenDeviceConfigurationFile(); });
  }
  for (QAction* save : {file(file_item::SAVE), menu.Button(TB_SAVE)}) {
    commands.Register(save, configure, [this] { SaveConfiguration(); });
  }
  commands.Register(file(file_item::SAVE_AS), configure, [this] { SaveConfigurationAs(); });
  commands.Register(file(file_item::PRINT_PREVIEW), configure, [this] { PrintConfiguration(true); });
  for (QAction* print : {file(file_item::PRINT_CONFIGURATION), menu.Button(TB_PRINT)}) {
    commands.Register(print, configure, [this] { PrintConfiguration(false); });
  }
  commands.Register(file(file_item::PRINT_CLONING_BAR_CODE), ModuleCommands::kAnyModule,
                    [this] { PrintCloningBarCode(); });
  commands.Register(file(file_item::PRINT_RS232_BAR_CODE), ModuleCommands::kAnyModule,
                    [this] { mnuPrintRS232Barcode_Click(); });
  // The print options are tested when the item is chosen, not when it is registered, so a null
  // pointer makes the command do nothing.
  commands.Register(file(file_item::PRINT_SETUP), ModuleCommands::kAnyModule, [this] {
    if (m_pPrintOption != nullptr) m_pPrintOption->DisplayPageSettings();
  });
  commands.Register(menu.Item(MENU_EDIT, edit_item::FILE_DESCRIPTION), ModuleCommands::kAnyModule,
                    [this] { EditFileDescription(); });
  // Cut, Copy and Paste act on the last text box that was edited or focused on a page. The pointer
  // turns null when that box is destroyed, hence the test in each handler.
  commands.Register(menu.Item(MENU_EDIT, edit_item::CUT), configure, [this] {
    if (m_pCurrentFocusedTxtBox) m_pCurrentFocusedTxtBox->cut();
  });
  commands.Register(menu.Item(MENU_EDIT, edit_item::COPY), configure, [this] {
    if (m_pCurrentFocusedTxtBox) m_pCurrentFocusedTxtBox->copy();
  });
  commands.Register(menu.Item(MENU_EDIT, edit_item::PASTE), configure, [this] {
    if (m_pCurrentFocusedTxtBox) m_pCurrentFocusedTxtBox->paste();
  });
  for (QAction* write : {menu.Item(MENU_DEVICE, device_item::WRITE_NEW_SETTINGS), menu.Button(TB_WRITE_NEW_SETTINGS)}) {
    commands.Register(write, ModuleCommands::kAnyModule, [this] { WriteSettingsToDeviceFromToolbar(); });
  }
  for (QAction* write : {menu.Item(MENU_DEVICE, device_item::WRITE_ALL_TABLES), menu.Button(TB_WRITE_ALL_TABLES)}) {
    commands.Register(write, ModuleCommands::kAnyModule, [this] { WriteAllTablesFromToolbar(); });
  }
  commands.Register(menu.Button(TB_DATA_FORMATTER), ModuleCommands::kAnyModule, [this] { OnDataFormatterWizard(); });
  // The three clipboard items are brought up to date just before the menu opens, and only while
  // the configuration view is the current module.
  connect(menu.Menu(MENU_EDIT), &QMenu::aboutToShow, this, [this] {
    if (m_window.CurrentModule() == CONFIGURE_VIEW) OnEditPopup();
  });
}

ConfigurationOrchestrator::~ConfigurationOrchestrator() = default;

// The selector's position is used directly as the table number, here and when the choice is put
// back.
void ConfigurationOrchestrator::OnTableChosen(int index) {
  // Changing the table is device work: it waits for work that runs, or is refused and the selector names the table
  // the pages show again.
  const QString name = m_explorer.TableSelector()->itemText(index);
  const auto outcome = m_window.RunDeviceCommand(name, [this, index] { GroupTableCmbBox_Changed(index); });
  if (outcome == DeviceWorkGate::Outcome::Refused || outcome == DeviceWorkGate::Outcome::Dropped) {
    // With signals blocked, putting the selector back is not announced as another table choice,
    // which would start the same work again.
    const QSignalBlocker block(m_explorer.TableSelector());
    m_explorer.TableSelector()->setCurrentIndex(Model().GetCurrentTable());
  }
}

// Returns true when the window may close. Cancel keeps it open, and so does a save that fails or
// whose file prompt is cancelled; No lets the changes go.
bool ConfigurationOrchestrator::ConfirmUnsavedAtExit() {
  if (!m_bUnsaved) return true;
  const auto answer =
      MessageBoxes::ShowTitled(&m_window.Frame(), Literal("CONF_SAVE_CHG_TO") + m_strCurrentOpenFile,
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Warning);
  if (answer == QMessageBox::Cancel) return false;
  if (answer == QMessageBox::Yes) return SaveForExit();
  return true;
}

// Gives the configuration the marker name and no pending changes, so the first save asks where to
// put it.
void ConfigurationOrchestrator::StartUntitled() {
  m_strCurrentOpenFile = QString::fromLatin1(kUntitled);
  SetUnsaved(false);
}

// Dereferences the device without a test, so callers need one to exist. Paths that may run without
// a device check GetDevice() first.
Device& ConfigurationOrchestrator::Model() const {
  return *m_connection.GetDevice();
}

// Climbs the parent chain, because a control may sit inside group boxes or other containers on its
// page. A null control, or one outside a page, gives null.
FormConfigure* ConfigurationOrchestrator::PageOf(const QWidget* control) {
  for (QObject* up = control != nullptr ? control->parent() : nullptr; up != nullptr; up = up->parent()) {
    if (auto* page = qobject_cast<FormConfigure*>(up)) return page;
  }
  return nullptr;
}

FormConfigure* ConfigurationOrchestrator::ActivePage() const {
  // The current subwindow is asked for rather than the active one: Qt still reports it while
  // another window, such as a message box, has the activation.
  QMdiSubWindow* active = m_window.DocumentArea()->currentSubWindow();
  return active != nullptr ? qobject_cast<FormConfigure*>(active->widget()) : nullptr;
}

// Before pages exist the result is an empty set of records, so the text and print builders have no
// controls to go through.
ControlRecords ConfigurationOrchestrator::Records() const {
  const ConfigureManager* pages = m_explorer.ConfMgr();
  return pages != nullptr ? RecordsOf(*pages) : ControlRecords();
}

// Modal dialogs go through here so that m_runDialog, when set, can answer in place of exec(). A
// widget that is not a QDialog counts as rejected.
int ConfigurationOrchestrator::RunDialog(QWidget& dialog) {
  if (m_runDialog) return m_runDialog(dialog);
  auto* modal = qobject_cast<QDialog*>(&dialog);
  return modal != nullptr ? modal->exec() : QDialog::Rejected;
}

void ConfigurationOrchestrator::SetUnsaved(bool unsaved) {
  m_bUnsaved = unsaved;
}

// --- page events -------------------------------------------------------------------------------------------------

void ConfigurationOrchestrator::ConfigureDelegatedEventHandler(QWidget* sender, int code) {
  // The sender is cast to the widget type the event code calls for, and an event from another type
  // is ignored. Button clicks are the exception, as the else branch below shows.
  switch (code) {
    case EV_BUTTON_CLICK:
      if (auto* button = qobject_cast<QPushButton*>(sender)) {
        HandleButtonClickOnConfigureForm(button);
      } else {
        // A clicked control that is not a push button carries no command; its click counts as an
        // edit of the configuration.
        MarkChanged();
      }
      break;
    case EV_DATA_WIZARD_CLICK:
      OnDataFormatterWizard();
      break;
    case EV_TEXT_BOX_CHANGED:
      if (auto* box = qobject_cast<QLineEdit*>(sender)) {
        // Remembered before the check, so the Edit menu works on this box whether or not its value
        // is accepted.
        m_pCurrentFocusedTxtBox = box;
        OnTextBoxTextChanged(box);
      }
      break;
    case EV_TEXT_BOX_FOCUSED:
      if (auto* box = qobject_cast<QLineEdit*>(sender)) m_pCurrentFocusedTxtBox = box;
      break;
    case EV_COMBOBOX_CHANGED:
      // A list offers fixed choices, so its selection is stored in the model at once, without the
      // range check that typed text goes through.
      if (auto* list = qobject_cast<QComboBox*>(sender)) OnFormConfigureComboBoxSelectionChanged(list);
      break;
    default:
      break;
  }
}

// Tells whether the page may be left. OnTextBoxTextChanged clears m_bContinueWrite when it refuses
// a value, and that is what turns the answer to false.
bool ConfigurationOrchestrator::KillFocus() {
  // The page's own node is selected again while a refused value is reported: that selection is not asked.
  if (m_bValidating) return true;
  FormConfigure* page = ActivePage();
  if (page == nullptr) return true;
  // A value refused as the box lost the focus has been reported once; it is not asked again.
  if (m_bContinueWrite) page->RaiseLeaveFocusEvent();
  if (!m_bContinueWrite) {
    // Set again at once, so one refusal blocks one attempt to leave; the next attempt raises the
    // check anew.
    m_bContinueWrite = true;
    return false;
  }
  return true;
}

// Brings the model up to date with the pages. It does nothing without pages or a device, so
// callers may use it before either exists.
void ConfigurationOrchestrator::GetAllConfigureControlSettings() {
  const ConfigureManager* pages = m_explorer.ConfMgr();
  if (pages == nullptr || m_connection.GetDevice() == nullptr) return;
  try {
    pages->CollectValues(Model());
  } catch (const std::exception& error) {
    // The exception ends here, and callers carry on with whatever the model holds at that point.
    MessageBoxes::ShowTitled(&m_window.Frame(), QString::fromLocal8Bit(error.what()));
  }
}

// The opposite direction of GetAllConfigureControlSettings: what the pages show is replaced by the
// model's values, so edits must be collected first if they are to be kept.
void ConfigurationOrchestrator::UpdateAllConfigureForms() {
  if (const ConfigureManager* pages = m_explorer.ConfMgr()) pages->ShowValues(Model());
}

void ConfigurationOrchestrator::OnFormConfigureComboBoxSelectionChanged(QComboBox* list) {
  if (FormConfigure* page = PageOf(list)) page->StoreListChoice(list, Model());
}

// Checks typed text against the limits of its setting, reports a refused value and brings the user
// back to the box. Read-only boxes are skipped, since the user cannot correct them, and so is the
// time while the window closes.
void ConfigurationOrchestrator::OnTextBoxTextChanged(QLineEdit* box) {
  if (m_window.IsClosing() || m_bValidating || box == nullptr || box->isReadOnly()) return;
  FormConfigure* page = PageOf(box);
  const ControlInfo* info = page != nullptr ? page->InfoOf(box) : nullptr;
  if (info == nullptr) return;
  // The index links the control to its entry in the settings table. Outside the table there are no
  // limits to check against, so the text is left alone.
  const int index = info->m_nSettingsTableIndex;
  if (index < 0 || index >= Model().m_ObArraySettings.size()) return;
  const DeviceSetting& setting = Model().m_ObArraySettings[index];
  const TypedValue check = CheckTypedValue(info->m_nCtrlType, setting, box->text());
  if (check == TypedValue::Accepted) return;

  // Raised before the message appears: the message box takes the focus from the text box, and a
  // check triggered by that would report the same value again.
  m_bValidating = true;
  if (check == TypedValue::Empty) {
    MessageBoxes::ShowTitled(&m_window.Frame(), Literal("CONF_ENTER_VALUE_IN_BOX"));
  } else {
    MessageBoxes::ShowTitled(&m_window.Frame(), RangeMessage(setting));
  }
  // The page's node is selected first so that the page is in front when the box gets the focus.
  // KillFocus lets this selection through because m_bValidating is still set.
  m_explorer.SelectNodePath(page->TreeName());
  // Selecting the whole text lets the next key replace the value that is out of range.
  if (check == TypedValue::OutOfRange) box->selectAll();
  box->setFocus();
  m_bValidating = false;
  // Tells KillFocus that a value was refused, so the page is not left yet.
  m_bContinueWrite = false;
}

// DEFCMD buttons put defaults into the model and the pages without a device exchange. COMMAND and
// MSGCMD buttons send their command to the device, and MSGCMD also shows the answer.
void ConfigurationOrchestrator::HandleButtonClickOnConfigureForm(QPushButton* button) {
  FormConfigure* page = PageOf(button);
  const ControlInfo* info = page != nullptr ? page->InfoOf(button) : nullptr;
  if (info == nullptr) return;
  const int index = info->m_nSettingsTableIndex;
  if (index < 0 || index >= Model().m_ObArraySettings.size()) return;
  // Kept because the change mark is set before the user is asked; answering No puts the former
  // state back.
  const bool wasUnsaved = m_bUnsaved;
  MarkChanged();
  // Edits on the pages are stored first. Without this, refilling the pages after a partial reset
  // would wipe typed values that the reset did not touch.
  GetAllConfigureControlSettings();
  Device& device = Model();
  // A copy, since the command may run later as queued device work, after the settings table has
  // changed.
  const QString command = device.m_ObArraySettings[index].m_strCmd;

  if (info->m_strButtonType == QLatin1String("DEFCMD")) {
    if (command == QLatin1String("DEFALT")) {
      const auto answer = MessageBoxes::ShowTitled(&m_window.Frame(), Literal("CONF_RESET_DEVICE_SETTING"),
                                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Question);
      if (answer != QMessageBox::Yes) {
        SetUnsaved(wasUnsaved);
        return;
      }
      device.DefaultDataEditCmds(false);
      // Each setting gets its own default through SetCurrentValue, while the PAPDFT branch below
      // leaves the reset to DefaultAllCurrentValues.
      for (DeviceSetting& setting : device.m_ObArraySettings) setting.SetCurrentValue(device, setting.m_strDefault);
    } else if (command == QLatin1String("PAPDFT")) {
      device.DefaultDataEditCmds(true);
      for (DeviceSetting& setting : device.m_ObArraySettings) setting.DefaultAllCurrentValues(device);
    } else {
      // The first three letters choose the group to reset. With a button command of ABCDFT the
      // family is ABC: a setting ABCENA gets its default, and ABDENA keeps its value.
      const QString family = command.left(3);
      for (DeviceSetting& setting : device.m_ObArraySettings) {
        if (setting.m_strCmd.startsWith(family)) setting.SetCurrentValue(device, setting.m_strDefault);
      }
    }
    // The defaults exist in the model alone until the pages are refilled from it.
    UpdateAllConfigureForms();
    return;
  }
  if (info->m_strButtonType == QLatin1String("COMMAND") || info->m_strButtonType == QLatin1String("MSGCMD")) {
    const bool showAnswer = info->m_strButtonType == QLatin1String("MSGCMD");
    // Device work, one at a time: a page rebuilt meanwhile (by a connection) takes the button along.
    m_window.RunDeviceCommand(info->m_strText, [this, page = QPointer<FormConfigure>(page),
                                                button = QPointer<QPushButton>(button), command, showAnswer] {
      if (page && button) RunCommandButton(*page, *button, command, showAnswer);
    });
  }
}

// Sends one command and judges it by the status byte of the answer. The caller has already found
// the button's record on this page, which the unchecked InfoOf call below relies on.
void ConfigurationOrchestrator::RunCommandButton(FormConfigure& page, QPushButton& button, const QString& command,
                                                 bool showAnswer) {
  // The label is copied before the exchange, so the messages afterwards do not depend on the
  // button's record.
  const QString label = page.InfoOf(&button)->m_strText;
  DeviceLink::Answer answer;
  {
    // The inner block ends the device work before the answer is reported and before ConnectDevice
    // starts work of its own.
    DeviceConnection::DeviceWork work(m_connection);
    DeviceLink& link = Model().Link();
    if (!link.IsDeviceConnected()) {
      MessageBoxes::ShowTitled(&m_window.Frame(), Literal("CONF_COMMAND_NOT_PROPER"));
      return;
    }
    // The full stop closes the command, so DEFCUS goes out as "DEFCUS.".
    answer = link.SendMenuCommand(command.toLatin1() + '.', false, false);
  }
  // A failed exchange gets status 0 and so ends in the no-response message below.
  const char status = answer.ok ? StatusOf(answer.bytes) : '\0';
  if (status != kAck) {
    // NAK and ENQ have their own texts. Any other status, including 0, is reported as no response.
    const char* key = status == kNak   ? "CONF_COMMAND_OUT_OF_RANGE"
                      : status == kEnq ? "CONF_COMMAND_NOT_PRESENT"
                                       : "CONF_COMMAND_NO_REPONSE";
    MessageBoxes::ShowTitled(&m_window.Frame(), Literal(key) + command + QStringLiteral(" = ") + label);
    return;
  }
  if (!showAnswer) {
    // After an acknowledged DEFCUS the device is connected anew instead of keeping the values the
    // model had before the command.
    if (command == QLatin1String("DEFCUS")) m_connection.ConnectDevice();
    return;
  }
  // The answer without its echo, status byte and terminator; an answer too short for them shows empty.
  const QString reply = QString::fromLatin1(answer.bytes);
  QString value;
  if (reply.startsWith(command)) {
    // For ABCDEF and a reply of "ABCDEF", "123", status byte and ".", the size is 11, and mid(6,
    // 11 - 6 - 2) gives "123". A reply of 7 characters is below 6 + 2 and gives an empty value.
    value = reply.size() >= command.size() + 2 ? reply.mid(command.size(), reply.size() - command.size() - 2) : "";
  } else {
    // Without a leading echo, the value is the text in front of the command: "123ABCDEF" gives
    // "123". When the command does not occur, indexOf returns -1, the limit to 0 makes that a
    // length of zero, and the value is empty.
    value = reply.left(std::max<qsizetype>(0, reply.indexOf(command)));
  }
  MessageBoxes::ShowTitled(&m_window.Frame(), label + QStringLiteral(" : ") + value);
}

// --- writing -------------------------------------------------------------------------------------------------------

bool ConfigurationOrchestrator::PrepareToWriteSettings() {
  // Decides whether a write may start: a device has to be reachable, and the user has to agree
  // when it does not match the configuration. False means that nothing may be sent.
  Device& device = Model();
  DeviceLink& link = device.Link();
  // Declared outside the search block and holding its own DeviceName, because the searching model
  // is destroyed at the end of that block while the name is compared further down.
  std::optional<DeviceName> found;
  if (!link.IsDeviceConnected()) {
    FormConfigureProgressBar search(1, true, &m_window.Frame());
    search.SetStepText(0, Literal("CMN_SEARCH_DEVICE"));
    search.Show();
    // The search uses the same port as this model, so the model's link lets go of it first.
    link.CloseDevice();
    link.CloseReaderSession();
    // The device is searched with a model of its own: the configuration to be written stays as it is.
    const SharedFormatterLists kept;
    const std::unique_ptr<Device> probe = CreateDevice(DeviceRuntimeClass::Device);
    // Creating the second model has cleared the shared lists; they are put back at once, before
    // the search can fail or return.
    kept.Restore();
    QString framing;
    if (probe->AutoDetect(device.GetCommPort(), 0, framing, nullptr)) found = probe->GetDeviceName();
    search.Close();
    if (!found) {
      MessageBoxes::ShowTitled(&m_window.Frame(), Literal("IDS_CONNECT_FAIL"));
      return false;
    }
  }
  // The device identified by the last connection, else the one the search found.
  const DeviceName* connected = m_connection.DocDeviceName() != nullptr ? m_connection.DocDeviceName()
                                : found                                 ? &*found
                                                                        : nullptr;
  // An incompatible revision is asked about first, and that answer is final: after Yes the product
  // is not asked about as well.
  if (connected != nullptr && !device.IsRevisionCompatible(*connected)) {
    const auto answer = MessageBoxes::ShowTitled(&m_window.Frame(), Literal("CONF_DEVICE_INCOMP_MENU_COMM"),
                                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning);
    return answer == QMessageBox::Yes;
  }
  // A device whose name is unknown is treated like a product mismatch, so the user decides instead
  // of the write starting unasked.
  if (connected == nullptr || DeviceName::IsProdIDMatch(device.GetDeviceName().GetProdIDString(),
                                                        connected->GetProdIDString()) == PRODUCT_ID_MISMATCH) {
    const auto answer = MessageBoxes::ShowTitled(&m_window.Frame(), Literal("CONF_DEVICE_PROD_INCOMP_MENU_COMM"),
                                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning);
    if (answer != QMessageBox::Yes) return false;
  }
  return true;
}

// Must succeed before a table's values are sent. On false the message has been shown already, and
// callers just stop.
bool ConfigurationOrchestrator::SelectTableForWrite(int table) {
  Device& device = Model();
  // A selection that is merely not acknowledged is written; one the device refused is not, since writing on would
  // put this table's values into whichever table the device has selected.
  if (device.SetCurrentTableIndex(table, false) && device.LastTableSelection() != Device::TableSelection::Refused) {
    return true;
  }
  MessageBoxes::ShowTitled(&m_window.Frame(), Literal("CONF_DEVICE_SET_TABLE_FAIL"));
  return false;
}

// Sends the model's values to the table the device has selected at that moment. The table argument
// serves the error heading alone, so the caller has to select that table beforehand.
bool ConfigurationOrchestrator::WriteAllSettingsToDevice(int table, ProgressReporter* dialog) {
  m_explorer.RememberSelectedNode();
  const ConfigureManager* pages = m_explorer.ConfMgr();
  if (pages == nullptr) return false;
  const ControlRecords records = Records();
  // One progress step is planned for each control record, not for each command in the text.
  if (dialog != nullptr) dialog->SetRange(0, static_cast<int>(records.size()));
  const SettingsText write = BuildWriteText(records, Model());
  QStringList outOfRange;
  QStringList unknown;
  QStringList noResponse;
  bool result = true;
  // With nothing to send there is no exchange, and the table counts as written unless values were
  // refused below.
  if (!write.text.isEmpty()) {
    result = Model().WriteSettings(write.text, outOfRange, unknown, noResponse, dialog);
  }
  if (!result) {
    m_bWriteFailed = true;
    const QString why = Model().LastError();
    // The same reason may come back for several tables; it is listed once.
    if (!why.isEmpty() && !m_strarrayWriteFailure.contains(why)) m_strarrayWriteFailure.append(why);
  }
  // A value that cannot travel inside a command was not sent: the device never got to refuse it.
  outOfRange += write.refused;
  // Refused values make the table fail even when the device accepted the rest, and that stops a
  // write of all tables after this one.
  if (!write.refused.isEmpty()) result = false;
  const QStringList heading{FormatMessageText(Literal("CMN_GRP_TBL") + QStringLiteral(" {0:D}"), {table}),
                            QStringLiteral("----------------")};
  // Every table's failures stay listed, each under its own heading, until they are shown.
  for (auto [list, target] :
       {std::pair{&outOfRange, &m_strarrayRangeError}, std::pair{&unknown, &m_strarrayCommandError},
        std::pair{&noResponse, &m_strarrayNoResponseError}}) {
    // A heading is added only above real entries, because DisplayWriteSettingsErrors takes a
    // non-empty list as a sign of failure.
    if (!list->isEmpty()) *target += heading + *list;
  }
  return result;
}

QString ConfigurationOrchestrator::GetDisplayString(const QString& command) const {
  // The leading :: reaches the free function, whose name is hidden inside the class by this
  // member.
  return ::GetDisplayString(Records(), Model(), command);
}

void ConfigurationOrchestrator::DisplayWriteSettingsErrors() {
  // Flag and reasons are taken and reset in one step, so a later write does not report them again,
  // whichever way this method returns.
  const bool failed = std::exchange(m_bWriteFailed, false);
  const QStringList why = std::exchange(m_strarrayWriteFailure, {});
  const bool listed =
      !m_strarrayRangeError.isEmpty() || !m_strarrayCommandError.isEmpty() || !m_strarrayNoResponseError.isEmpty();
  // Both are needed: a write can fail with a reason but no listed command, and values refused
  // before sending are listed without the flag being set.
  if (!failed && !listed) {
    MessageBoxes::ShowTitled(&m_window.Frame(), Literal("CONF_DEVICE_SETTING_WRITE_SUCCESS"));
    return;
  }
  // The failure message carries the reason the model gave, so the technician sees which step or answer failed.
  QString text = Literal("CONF_WRITE_ALL_CHANGE_TO_DEVICE_FAIL");
  if (!why.isEmpty()) text += QStringLiteral("\n\n") + why.join(u'\n');
  MessageBoxes::Show(&m_window.Frame(), text, QString());
  if (!listed) return;
  // The records are fetched once and used to turn each stored command into the text the user knows
  // from the pages.
  const ControlRecords records = Records();
  const auto shown = [&](const QStringList& list) {
    QStringList out;
    for (const QString& entry : list) out.append(::GetDisplayString(records, Model(), entry));
    return out;
  };
  WriteCommandErrorsDlg dialog(&m_window.Frame());
  dialog.m_strarrayCommandList = shown(m_strarrayCommandError);
  dialog.m_strarrayRangeList = shown(m_strarrayRangeError);
  dialog.m_strarrayNoResponseList = shown(m_strarrayNoResponseError);
  RunDialog(dialog);
  // Emptied after the dialog has closed, so the next write starts its lists anew. On the earlier
  // returns the three lists were empty already.
  m_strarrayRangeError.clear();
  m_strarrayCommandError.clear();
  m_strarrayNoResponseError.clear();
}

// Writes the table chosen in the selector: check the device, collect the pages, select the table,
// send, report, reconnect. When the device check or the table selection fails, the method ends
// without a new connection.
void ConfigurationOrchestrator::WriteSettingsToDeviceFromToolbar() {
  m_explorer.RememberSelectedNode();
  {
    DeviceConnection::DeviceWork work(m_connection);
    if (!PrepareToWriteSettings()) return;
    FormConfigureProgressBar dialog(2, &m_window.Frame());
    dialog.SetTitle(Literal("CONF_WRITE_NEW_SETTING"));
    dialog.SetStepText(0, Literal("CONF_GET_DEVICE_TABLE"));
    dialog.SetStepText(1, Literal("CONF_WRITE_TO_DEVICE"));
    // A device that has fallen silent would hold the write for every exchange's time limit: Cancel (or Escape)
    // stops it.
    dialog.OfferCancel(Literal("CMN_CANCEL"));
    dialog.Show();
    dialog.CenterOnScreen();
    dialog.HighlightItem(0);
    GetAllConfigureControlSettings();
    // Bytes left over from earlier exchanges are discarded, as they could otherwise be taken for
    // answers to this write.
    Model().Link().WaitAndPurgeInput(Device::Timing().longPurgeMs);
    int table = 0;
    if (Model().GetNumberOfTables() > 1) {
      // An empty selector reports -1, which becomes table 0. With a single table this step is
      // skipped and no selection is sent.
      table = std::max(0, m_explorer.TableSelector()->currentIndex());
      if (!SelectTableForWrite(table)) {
        dialog.Close();
        return;
      }
    }
    dialog.HighlightItem(1);
    // Menu command updates stay off for the duration of the write. There is no return between this
    // call and the matching enable, which has to stay so.
    Model().DisableMenuCommandUpdates();
    WriteAllSettingsToDevice(table, &dialog);
    Model().EnableMenuCommandUpdates();
    // Hidden before the result is shown, so that the progress window does not lie over the
    // messages.
    dialog.hide();
    DisplayWriteSettingsErrors();
    dialog.Close();
  }
  // The written values are read back by a new connection.
  m_connection.ConnectDevice();
}

// Writes the tables in ascending order and reports once at the end, with the failures gathered
// from each table that was tried.
void ConfigurationOrchestrator::WriteAllTablesFromToolbar() {
  m_explorer.RememberSelectedNode();
  {
    DeviceConnection::DeviceWork work(m_connection);
    if (!PrepareToWriteSettings()) return;
    // Collected once, before the loop. The pages show one table, and collecting after a switch
    // would store its values in another table.
    GetAllConfigureControlSettings();
    // A model that reports no tables is still written once, as table 0.
    const int tables = std::max(1, Model().GetNumberOfTables());
    FormConfigureProgressBar dialog(tables, &m_window.Frame());
    dialog.SetTitle(Literal("CONF_WRITE_ALL_TABLE"));
    for (int t = 0; t < tables; ++t) {
      dialog.SetStepText(t, FormatMessageText(Literal("CONF_WRITING_TO_TABLE") + QStringLiteral(" {0}"), {t}));
    }
    dialog.OfferCancel(Literal("CMN_CANCEL"));
    dialog.Show();
    dialog.CenterOnScreen();
    Model().DisableMenuCommandUpdates();
    // The loop ends on Cancel, on a table that cannot be selected or on a table that fails. Tables
    // written before that keep their new values in the device.
    for (int t = 0; t < tables && !dialog.IsCancelled(); ++t) {
      // The selection comes right before the write, because the text for each table is built from
      // the model after it has been switched to that table.
      if (!SelectTableForWrite(t)) break;
      dialog.HighlightItem(t);
      if (!WriteAllSettingsToDevice(t, &dialog)) break;
    }
    dialog.hide();
    Model().EnableMenuCommandUpdates();
    DisplayWriteSettingsErrors();
    dialog.Close();
  }
  m_connection.ConnectDevice();
}

// --- tables and the data formatter ---------------------------------------------------------------------------------

void ConfigurationOrchestrator::GroupTableCmbBox_Changed(int index) {
  m_explorer.TableSelector()->setEnabled(true);
  // The selected node is noted before the switch, since loading another table rebuilds the pages
  // and the tree.
  m_explorer.RememberSelectedNode();
  LoadNewTable(index);
}

void ConfigurationOrchestrator::LoadNewTable(int table) {
  // Values typed on the pages belong to the table the pages show, which is the model's current one.
  GetAllConfigureControlSettings();
  Device& device = Model();
  // The selector names the table the pages show, whatever happens below.
  const auto showCurrent = [this, &device] {
    const QSignalBlocker block(m_explorer.TableSelector());
    m_explorer.TableSelector()->setCurrentIndex(device.GetCurrentTable());
  };
  // Choosing the table already shown ends here: the typed values have been stored, and the device
  // is not addressed.
  if (table == device.GetCurrentTable()) return;
  bool selected = false;
  {
    DeviceConnection::DeviceWork work(m_connection);
    // The offline state is passed along with the table number. The work scope covers just this
    // call and is over before any message or rebuild.
    selected = device.SetCurrentTableIndex(table, device.GetDeviceName().IsOffline());
  }
  m_explorer.ShowUnconfirmedTableSelection();
  if (!selected) {
    // The pages still show the former table, so the selector goes back to it before the message
    // appears.
    showCurrent();
    MessageBoxes::ShowTitled(&m_window.Frame(), Literal("CONF_DEVICE_SET_TABLE_FAIL"));
    return;
  }
  LoadNewValues();
  showCurrent();
}

// Creates the pages again from the model's current table, behind a progress window, instead of
// refilling the existing ones.
bool ConfigurationOrchestrator::LoadNewValues() {
  FormConfigureProgressBar dialog(2, &m_window.Frame());
  dialog.SetTitle(Literal("CMN_REBUILD_CONF_TREE"));
  dialog.SetStepText(0, Literal("CMN_BUILD_CONF_FORM"));
  dialog.Show();
  dialog.CenterOnScreen();
  dialog.StepIt();
  m_explorer.CreateForms(&dialog, 0);
  dialog.Close();
  return true;
}

// Lets the user edit prefixes, suffixes and formats for the current table and the auxiliary port.
// The entry lists are handed to the dialog directly; the on/off states go back to the model only
// when it is accepted.
void ConfigurationOrchestrator::OnDataFormatterWizard() {
  Device* device = m_connection.GetDevice();
  if (device == nullptr) return;
  // Keeps the index inside the lists that exist per table: -1 becomes 0, and kMaxTables becomes
  // kMaxTables - 1.
  const int table = std::clamp(device->GetCurrentTable(), 0, Device::kMaxTables - 1);
  DataFormatterStates states;
  device->GetPrefixCommands(states.prefix, states.suffix, states.codeId, states.aimId);
  device->GetFormatterCommands(states.format, states.auxFormat);
  QStringList terminals;
  device->GetTerminalIDs(terminals);
  // The dialog gets at least one terminal to choose, even when the model names none.
  if (terminals.isEmpty()) terminals = QStringList{QStringLiteral("Any Terminal")};
  // These four copies are taken before the dialog opens, because it works on the lists themselves;
  // they are compared with the lists after Cancel.
  const QList<PreSufEntry> prefixSuffix = Device::PrefixSuffixLists()[table];
  const QList<FormatKeyEntry> format = Device::FormatListsOfTables()[table];
  const QList<PreSufEntry> auxPrefixSuffix = device->m_ObArrayAuxPrefixSuffix;
  const QList<FormatKeyEntry> auxFormat = device->m_ObArrayAuxFormat;
  FormDataFormatter formatter(
      Device::GetPrefixSuffixCodeIDString(), Device::PrefixSuffixLists()[table], Device::FormatListsOfTables()[table],
      device->m_ObArrayAuxPrefixSuffix, device->m_ObArrayAuxFormat, device->m_strarraySymbolName, terminals, states,
      device->IsAuxPortPresent(), QStringLiteral("Prefix/Suffix Data Formatter Control"), &m_window.Frame());
  if (RunDialog(formatter) != QDialog::Accepted) {
    // Cancel leaves the switches, but entries changed before it stay changed and are worth saving.
    if (Device::PrefixSuffixLists()[table] != prefixSuffix || Device::FormatListsOfTables()[table] != format ||
        device->m_ObArrayAuxPrefixSuffix != auxPrefixSuffix || device->m_ObArrayAuxFormat != auxFormat) {
      MarkChanged();
    }
    return;
  }
  device->SetPrefixCommands(formatter.PrefixOn(), formatter.SuffixOn(), formatter.CodeIDState(),
                            formatter.AimIDState());
  device->SetFormatterCommands(formatter.FormatState(), formatter.GetAuxFormatState());
  // The entries are part of the configuration: leaving without saving them asks first.
  MarkChanged();
}

// --- configuration files -------------------------------------------------------------------------------------------

bool ConfigurationOrchestrator::SaveConfiguration() {
  // An untitled configuration is sent to the file prompt. An empty name means there is nowhere to
  // save, and the result is false without a message.
  const QString file = m_strCurrentOpenFile;
  if (file == QLatin1String(kUntitled)) return SaveConfigurationAs();
  if (file.isEmpty()) return false;
  return SerializeDeviceConfData(true, file);
}

bool ConfigurationOrchestrator::SaveConfigurationAs() {
  FilePrompt prompt;
  prompt.open = false;
  prompt.filter = Literal("CMN_DEVICE_CONF_FILE");
  prompt.filterIndex = 4;
  prompt.proposedName = m_strCurrentOpenFile;
  const std::optional<FileChoice> choice = AskForFile(&m_window.Frame(), prompt);
  // A cancelled prompt counts as not saved, which keeps the window open at exit and stops another
  // file from replacing the changes.
  if (!choice) return false;
  return SerializeDeviceConfData(true, choice->path);
}

bool ConfigurationOrchestrator::SaveForExit() {
  if (m_strCurrentOpenFile == QLatin1String(kUntitled)) return SaveConfigurationAs();
  return SerializeDeviceConfData(true, m_strCurrentOpenFile);
}

// Stores when storing is true and reads otherwise. False means the configuration was not stored or
// not taken over.
bool ConfigurationOrchestrator::SerializeDeviceConfData(bool storing, const QString& file) {
  if (!storing) return ReadConfigurationFile(file);
  // Values still on the pages have to reach the model first, as the file is written from the
  // model.
  GetAllConfigureControlSettings();
  QString error;
  // Written aside and renamed: a failure leaves the old file, and the changes stay marked as unsaved.
  if (!dcf::SaveConfiguration(file, m_ConfigFileInfo, Model(), &error)) {
    MessageBoxes::Show(&m_window.Frame(), Literal("CONF_UNABLE_TO_SAVE_FILE"), QString());
    MessageBoxes::Show(&m_window.Frame(), error, QString());
    return false;
  }
  // Name and unsaved state change only after the file has been written. After Save As, the new
  // file is therefore the current one.
  m_strCurrentOpenFile = file;
  SetUnsaved(false);
  SetConfigureTextOnOpenSaveFile();
  return true;
}

bool ConfigurationOrchestrator::ReadConfigurationFile(const QString& file) {
  // Opening the file once beforehand gives the system's own reason, such as a denied access,
  // before the contents are looked at.
  QFile probe(file);
  if (!probe.open(QIODevice::ReadOnly)) {
    MessageBoxes::Show(&m_window.Frame(), probe.errorString(), m_window.Frame().windowTitle(), QMessageBox::Ok,
                       QMessageBox::Critical);
    return false;
  }
  probe.close();

  // The file is read, and its product's settings table loaded, beside what is shown; only a whole configuration
  // replaces it.
  const SharedFormatterLists shown;
  QString error;
  std::optional<dcf::LoadedConfiguration> loaded = dcf::LoadConfiguration(file, &error);
  if (!loaded) {
    shown.Restore();
    MessageBoxes::ShowTitled(&m_window.Frame(), Literal("CONF_UNABLE_TO_OPEN_FILE"));
    return false;
  }
  VantorDeviceDataFile tabFile;
  // The settings table is looked up by the product named in the file, while loaded still owns its
  // device; further down that device is moved away.
  if (!m_connection.LoadDeviceTabFile(loaded->device->GetDeviceName().GetProdIDString(), tabFile)) {
    shown.Restore();
    return false;
  }

  FormConfigureProgressBar dialog(2, &m_window.Frame());
  dialog.SetTitle(Literal("CONF_READ_CONF_FRM_FILE"));
  dialog.SetStepText(0, Literal("CMN_PRG_BAR_BUILD_TREE"));
  dialog.Show();
  dialog.CenterOnScreen();
  dialog.SetRange(0, 100);
  dialog.SetPos(20);
  dialog.HighlightItem(0);
  // Both loads have succeeded, so the shown configuration is replaced from here on, and no failure
  // return follows.
  m_ConfigFileInfo = std::move(loaded->info);
  // The box belongs to pages that are about to be rebuilt, so the Edit menu must not keep acting
  // on it.
  m_pCurrentFocusedTxtBox = nullptr;
  // Has to come before CreateForms, which builds the pages from the adopted model.
  m_connection.AdoptConfiguration(std::move(loaded->device), std::move(tabFile));
  m_strCurrentOpenFile = file;
  m_explorer.CreateForms(&dialog, 0);
  MainMenu::Enable(m_window.Menus().Button(TB_DATA_FORMATTER), true);
  dialog.Close();
  // Placed after the pages are built, so that a change mark set while they are filled does not
  // remain.
  SetUnsaved(false);
  m_explorer.FocusTree();
  SetConfigureTextOnOpenSaveFile();
  return true;
}

void ConfigurationOrchestrator::OpenDeviceConfigurationFile() {
  m_explorer.RememberSelectedNode();
  FilePrompt prompt;
  prompt.open = true;
  prompt.filter = Literal("CMN_DEVICE_CONF_FILE");
  prompt.filterIndex = 4;
  prompt.describeConfigurations = true;
  // True exactly while the file prompt is open, and reset before its result is looked at.
  m_bConfigureOpenFileCalled = true;
  const std::optional<FileChoice> choice = AskForFile(&m_window.Frame(), prompt);
  m_bConfigureOpenFileCalled = false;
  if (!choice) return;
  const QString& file = choice->path;
  // Other file types, and the file that is already open, are passed over without a message;
  // "A.DCF" is accepted like "a.dcf".
  if (!(HasExtension(file, "txt") || HasExtension(file, "dcf")) || file == m_strCurrentOpenFile) return;
  // Asked after a usable file has been chosen, so cancelling the prompt never raises this
  // question. No goes on and gives up the changes.
  if (m_bUnsaved) {
    const auto answer =
        MessageBoxes::ShowTitled(&m_window.Frame(), Literal("CONF_SAVE_CHG_TO") + m_strCurrentOpenFile,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Warning);
    if (answer == QMessageBox::Cancel) return;
    // Changes that could not be saved are not dropped for the file.
    if (answer == QMessageBox::Yes && !SaveConfiguration()) return;
  }
  SerializeDeviceConfData(false, file);
}

void ConfigurationOrchestrator::SetConfigureTextOnOpenSaveFile() {
  QMdiSubWindow* active = m_window.DocumentArea()->currentSubWindow();
  if (active == nullptr || qobject_cast<FormConfigure*>(active->widget()) == nullptr) return;
  // For a file unit.dcf the title becomes "unit.dcf - " followed by the path of the selected tree
  // node. Windows that do not hold a configuration page keep theirs.
  active->setWindowTitle(m_strCurrentOpenFile + QStringLiteral(" - ") + m_explorer.SelectedNodePath());
}

void ConfigurationOrchestrator::EditFileDescription() {
  FileDescriptionDlg dialog(&m_window.Frame());
  // The dialog starts with the present description, and Cancel leaves it as it was. An accepted
  // text reaches the file with the next save, which passes m_ConfigFileInfo along.
  dialog.FileDescTxtBox()->setPlainText(m_ConfigFileInfo.m_strFileDescription);
  if (RunDialog(dialog) != QDialog::Accepted) return;
  m_ConfigFileInfo.m_strFileDescription = dialog.FileDescTxtBox()->toPlainText();
}

// --- printing and bar codes ------------------------------------------------------------------------------------------

PrintRows ConfigurationOrchestrator::PreparePrintString() const {
  return ::PreparePrintString(Records(), Model());
}

void ConfigurationOrchestrator::PrintConfiguration(bool preview) {
  if (m_pPrintOption == nullptr) return;
  // The rows are made from the model, so values typed on the pages are stored before they are
  // built.
  GetAllConfigureControlSettings();
  const PrintRows rows = PreparePrintString();
  // Set before either call, so the print options know that the text comes from the configuration.
  m_pPrintOption->m_bFromConfigure = true;
  const QBrush brush(Qt::black);
  if (preview) {
    m_pPrintOption->ConfTextPreview(rows.names, rows.values, rows.ranges, PrintingFont(), brush);
  } else {
    m_pPrintOption->PrintConfText(rows.names, rows.values, rows.ranges, PrintingFont(), brush);
  }
}

SettingsText ConfigurationOrchestrator::CreateCloneCodeString() {
  return ::CreateCloneCodeString(Records(), Model());
}

// Owns the temporary picture: the path is chosen here, and the file is deleted once the dialog has
// closed.
void ConfigurationOrchestrator::PrintCloningBarCode() {
  const QString folder = CApplicationSettings::GetWritableFolder(QStringLiteral("temp"));
  const QString picture = QDir(folder).filePath(QStringLiteral("CloneCode.bmp"));
  OnFilePrintBarcode(picture, folder);
  // The picture may not exist, for instance when a linear device made the method return early.
  if (QFileInfo::exists(picture)) QFile::remove(picture);
}

void ConfigurationOrchestrator::OnFilePrintBarcode(const QString& picture, const QString& folder) {
  GetAllConfigureControlSettings();
  const Device& device = Model();
  // Linear devices are turned away before any bar code text is built.
  if (device.GetDeviceName().IsDeviceLinear()) {
    MessageBoxes::Show(&m_window.Frame(), Literal("CONF_FAILE_LINEAR_BARCODE"), QString());
    return;
  }
  try {
    const SettingsText clone = CreateCloneCodeString();
    // Refused values are named with their reasons, and the bar code is then still made from the
    // remaining text.
    if (!clone.refused.isEmpty()) MessageBoxes::ShowTitled(&m_window.Frame(), clone.reasons.join(u'\n'));
    const QString product = device.GetDeviceName().GetProdIDString();
    std::unique_ptr<CloningBarCodeDlg> dialog =
        m_cloningFactory
            ? m_cloningFactory(picture, folder, product, m_strCurrentOpenFile, &m_window.Frame())
            : std::make_unique<CloningBarCodeDlg>(picture, folder, product, m_strCurrentOpenFile, &m_window.Frame());
    // The text has to be in place before the dialog runs, as it is not passed to the constructor.
    dialog->m_strBarCode = clone.text;
    RunDialog(*dialog);
  } catch (const std::exception& error) {
    // An exception from building the text or from the dialog becomes a message, so
    // PrintCloningBarCode still gets to delete the picture.
    MessageBoxes::ShowTitled(&m_window.Frame(), QString::fromLocal8Bit(error.what()));
  }
}

void ConfigurationOrchestrator::mnuPrintRS232Barcode_Click() {
  std::unique_ptr<RS232BarCodeDlg> dialog =
      m_rs232Factory ? m_rs232Factory(&m_window.Frame()) : std::make_unique<RS232BarCodeDlg>(&m_window.Frame());
  // The abort code stands apart from an ordinary close: it alone brings up the load failure
  // message.
  if (RunDialog(*dialog) == RS232BarCodeDlg::kAbort) {
    MessageBoxes::ShowTitled(&m_window.Frame(), Literal("CONF_BARCODE_LOAD_FAIL"));
  }
}

// --- Edit and Window menus -----------------------------------------------------------------------------------------

void ConfigurationOrchestrator::OnEditPopup() {
  // False until a text box has been edited or focused, and again after that box is destroyed. All
  // three items follow this one state, whatever the box or the clipboard holds.
  const bool known = !m_pCurrentFocusedTxtBox.isNull();
  MainMenu& menu = m_window.Menus();
  for (int item : {edit_item::CUT, edit_item::COPY, edit_item::PASTE}) {
    MainMenu::Enable(menu.Item(MENU_EDIT, item), known);
  }
}
