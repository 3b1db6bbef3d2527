/*
 * Sends commands to the device from an editable box and a column of buttons, and can draw a
 * command as a bar code. A sending button, or Enter in the box, goes through DeviceWorkGate to a
 * handler that sends the text over m_link and records it in m_history. The handlers share the box:
 * StoreCmd reads the text from it, so a handler shows a command before storing it. The constructor
 * loads the history and position, closeEvent saves them, and the destructor deletes the bar-code
 * bitmaps.
 */
#include "terminal/command_center.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>

#include <functional>
#include <optional>

#include "model/device_link.h"
#include "model/text/control_text.h"
#include "services/application_settings.h"
#include "services/device_work_gate.h"
#include "terminal/aztec_bitmap.h"
#include "terminal/latin1_validator.h"
#include "terminal/terminal_message.h"

namespace {

// The height for the full column: button k starts at 56 + 32k, so the seventh starts at 248 and
// ends at 271 of 280.
constexpr QSize kClientSize(186, 280);
constexpr int kButtonX = 8;
constexpr QSize kButtonSize(168, 23);
constexpr int kFirstButtonY = 56;
constexpr int kButtonPitch = 32;
// Taken off the height when the optional button is hidden, leaving 250; the last button then
// starts at 216 and ends at 239.
constexpr int kOptionalHeight = 30;

// Ends in a separator because the setting's name is appended directly.
const QString kLayout = QStringLiteral("LayoutSettings\\ScanData\\");

// The text as the 8-bit bytes the device link takes; nothing for a character beyond Latin-1.
std::optional<QByteArray> ToDeviceBytes(const QString& text) {
  for (const QChar c : text) {
    // One such character refuses the whole text, since toLatin1 would quietly put another
    // character in its place. An e with an acute accent, U+00E9, passes; the euro sign, U+20AC,
    // does not.
    if (c.unicode() > 0xFF) return std::nullopt;
  }
  return text.toLatin1();
}

// Raw bytes as the device link's raw channel reads them: a zero byte, which would end the text early, in the
// channel's own escaped form.
QByteArray ForRawChannel(const QByteArray& bytes) {
  // The bytes A, zero, B come out as the five characters A\00B. Other bytes, the backslash among
  // them, pass through unchanged.
  QByteArray out;
  out.reserve(bytes.size());
  for (const char b : bytes) {
    if (b == '\0') {
      out += "\\00";
    } else {
      out += b;
    }
  }
  return out;
}

struct ButtonSpec {
  const char* text;
  const char* help;
};
// The order must agree with the indices used on m_buttons, because the constructor pairs caption,
// help topic and button by position.
constexpr ButtonSpec kButtons[] = {
    {"Send  Command", "serial_command_window.htm#send_command"},
    {"Send Non Menu Command", "serial_command_window.htm#send_non_menu_command"},
    {"Send Raw Command", "serial_command_window.htm#send_raw_command"},
    {"Display All Settings", "serial_command_window.htm#display_all_settings"},
    {"Display Setting Ranges", "serial_command_window.htm#display_setting_ranges"},
    {"Display Firmware Revision", "serial_command_window.htm#display_firmware_revision"},
    {"Build Command Bar Code", "serial_command_window.htm#build_command_bar_code"},
};

}  // namespace

CommandCenter::CommandCenter(QWidget* parent, DeviceLink* link)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_link(link != nullptr ? *link : FacadeDeviceLink::Instance()) {
  setObjectName(QStringLiteral("CommandCenter"));
  setWindowTitle(QStringLiteral("Command Center"));
  setFixedSize(kClientSize);
  setProperty("helpTopic", QStringLiteral("serial_command_window.htm"));

  m_lblEnterCommand = new QLabel(QStringLiteral("Enter Command:"), this);
  m_lblEnterCommand->setGeometry(kButtonX, 6, kButtonSize.width(), 16);
  m_cmbComm = new QComboBox(this);
  m_cmbComm->setObjectName(QStringLiteral("m_cmbComm"));
  m_cmbComm->setEditable(true);
  m_cmbComm->setInsertPolicy(QComboBox::NoInsert);  // the history is kept by StoreCmd
  m_cmbComm->setGeometry(kButtonX, 24, kButtonSize.width(), 24);
  m_cmbComm->lineEdit()->setValidator(new Latin1Validator(m_cmbComm));
  // Turns off the line edit's own menu and makes it emit customContextMenuRequested, which
  // ShowContextMenu answers.
  m_cmbComm->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
  m_cmbComm->setProperty("helpTopic", QStringLiteral("serial_command_window.htm"));
  m_lblEnterCommand->setBuddy(m_cmbComm);

  for (int k = 0; k < static_cast<int>(m_buttons.size()); ++k) {
    auto* button = new QPushButton(QString::fromLatin1(kButtons[k].text), this);
    button->setObjectName(QStringLiteral("button%1").arg(k));
    button->setGeometry(QRect(QPoint(kButtonX, kFirstButtonY + k * kButtonPitch), kButtonSize));
    button->setAutoDefault(false);
    button->setProperty("helpTopic", QString::fromLatin1(kButtons[k].help));
    m_buttons[static_cast<std::size_t>(k)] = button;
  }
  m_buttons[BuildBarCodeButton]->setEnabled(false);  // until the main window says where to show it

  // The buttons that send talk to the device: one command at a time with the program's other device work.
  const auto device = [this](QPushButton* button, std::function<void()> command) {
    connect(button, &QPushButton::clicked, this, [this, button, command = std::move(command)] {
      DeviceWorkGate::Instance().Run(button->text(), this, command);
    });
  };
  device(m_buttons[SendCommand], [this] { OnSendCommand(); });
  device(m_buttons[SendNonMenu], [this] { OnSendNonMenuCommand(); });
  device(m_buttons[SendRaw], [this] { OnSendRawCommand(); });
  device(m_buttons[DisplayAll], [this] { OnDisplay(QStringLiteral("?.")); });
  device(m_buttons[DisplayRanges], [this] { OnDisplay(QStringLiteral("*.")); });
  device(m_buttons[DisplayRevision], [this] { OnDisplay(QStringLiteral("REV?.")); });
  connect(m_buttons[BuildBarCodeButton], &QPushButton::clicked, this, &CommandCenter::OnBuildBarCode);
  // Enter sends; the box's own handling would pass the key on to the line a second time.
  m_cmbComm->lineEdit()->installEventFilter(this);
  // Notes that the text has changed since loading; the context menu's Undo depends on it.
  connect(m_cmbComm, &QComboBox::editTextChanged, this, [this] { m_bCommTextFlag = true; });
  connect(m_cmbComm->lineEdit(), &QWidget::customContextMenuRequested, this, &CommandCenter::ShowContextMenu);

  // Load: the optional button, the position, the history.
  ArrangeOptionalButton();
  SetCommandWindowDimensions(false);
  LoadingCmdFromReg();
  m_cmbComm->setEditText(QString());
  // Cleared last, because setting the text above can itself raise the signal that sets the flag.
  m_bCommTextFlag = false;
}

CommandCenter::~CommandCenter() {
  // The files last as long as the window, so a path handed to the viewer stays readable until
  // then.
  for (const QString& file : m_barCodeFiles) QFile::remove(file);
}

bool CommandCenter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_cmbComm->lineEdit() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Key_Return is the main key and Key_Enter the one on the keypad.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // As the Send button does.
      DeviceWorkGate::Instance().Run(m_buttons[SendCommand]->text(), this, [this] { OnSendCommand(); });
      // Handled: the line edit and the combo box do not see the key.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CommandCenter::ArrangeOptionalButton() {
  // Only the exact value 1 keeps the button; a setting that is absent or has another value hides
  // it.
  if (CApplicationSettings::ReadSetting(QStringLiteral("ScanData\\SettingRanges")).value_or(QString()) ==
      QStringLiteral("1")) {
    return;
  }
  m_buttons[DisplayRanges]->hide();
  // The bar-code button has to move first, while the revision button is still in its old place. In
  // the other order both would land on the hidden button's position.
  m_buttons[BuildBarCodeButton]->move(m_buttons[DisplayRevision]->pos());
  m_buttons[DisplayRevision]->move(m_buttons[DisplayRanges]->pos());
  setFixedSize(kClientSize.width(), kClientSize.height() - kOptionalHeight);
}

void CommandCenter::SetBarCodeViewer(BarCodeViewer viewer) {
  m_barCodeViewer = std::move(viewer);
  // An empty viewer disables the button again, so a click cannot build a symbol that has nowhere
  // to be shown.
  m_buttons[BuildBarCodeButton]->setEnabled(static_cast<bool>(m_barCodeViewer));
}

// --- sending -------------------------------------------------------------------------------------------------------

void CommandCenter::ExecuteCommand(const QString& text) {
  // Sends the text as it stands; completing a typed command is the work of OnSendCommand, and the
  // display commands arrive complete.
  if (text.isEmpty()) return;
  const auto bytes = ToDeviceBytes(text);
  if (!bytes) return;
  if (!m_link.SendCommand(DeviceLink::CommandKind::Menu, *bytes)) SayNotSent();
}

void CommandCenter::SayNotSent() {
  // A command that did not go out must not vanish without a word.
  terminal::ShowMessage(this, CApplicationSettings::GetStringLiteral("CMN_RECONNNECT_DEVICE"));
}

void CommandCenter::ExecuteRawCommand(const QString& text, bool commentsAllowed) {
  // The remark goes first, then the display form becomes real bytes, and only then are zero bytes
  // escaped for the channel. Escaping any earlier would miss zeros that the conversion produces.
  const auto bytes = DisplayFormatToXmitFormat(StripRemark(text, commentsAllowed));
  // Text that cannot be converted, or with nothing left once the remark is gone, is not sent.
  if (!bytes || bytes->isEmpty()) return;
  if (!m_link.SendCommand(DeviceLink::CommandKind::Raw, ForRawChannel(*bytes))) SayNotSent();
}

void CommandCenter::ShowText(const QString& text) {
  m_cmbComm->setEditText(text);
}

void CommandCenter::OnSendCommand() {
  // Trimmed before the test, so that a box holding only spaces counts as empty.
  const QString typed = m_cmbComm->currentText().trimmed();
  if (typed.isEmpty()) {
    terminal::ShowMessage(this, CApplicationSettings::GetStringLiteral("SCN_ENTER_COMMAND"));
    m_cmbComm->setEditText(QString());
    return;
  }
  m_strCmd = CompleteMenuCommand(typed);
  // Shown before sending and storing, so that the history receives the completed command and not
  // what was typed.
  ShowText(m_strCmd);
  ExecuteCommand(m_strCmd);
  StoreCmd();
  ShowText(m_strCmd);
}

void CommandCenter::OnSendNonMenuCommand() {
  const QString typed = m_cmbComm->currentText().trimmed();
  if (typed.isEmpty()) {
    terminal::ShowMessage(this, CApplicationSettings::GetStringLiteral("SCN_ENTER_COMMAND"));
    m_cmbComm->setEditText(QString());
    return;
  }
  // Only trimmed: unlike a menu command it is not completed.
  m_strCmd = typed;
  const auto bytes = ToDeviceBytes(m_strCmd);
  const bool sent = bytes && m_link.SendCommand(DeviceLink::CommandKind::NonMenu, *bytes);
  StoreCmd();
  ShowText(m_strCmd);
  if (sent) {
    // Emitted after storing, so that a receiver finds the box and the history already up to date.
    emit CommandEvent(this, kNonMenuCommandSent);
  } else if (bytes) {
    SayNotSent();
  }
}

void CommandCenter::OnSendRawCommand() {
  // Exactly as typed: the device link's raw channel reads its own backslash escapes.
  m_strCmd = m_cmbComm->currentText();
  if (m_strCmd.isEmpty()) {
    terminal::ShowMessage(this, CApplicationSettings::GetStringLiteral("SCN_ENTER_COMMAND"));
    return;
  }
  const auto bytes = ToDeviceBytes(m_strCmd);
  // Goes out without ForRawChannel, whose escaping is for bytes already converted, while here the
  // typed escapes are still in the text.
  const bool sent = bytes && m_link.SendCommand(DeviceLink::CommandKind::Raw, *bytes);
  StoreCmd();
  ShowText(m_strCmd);
  if (sent) {
    emit CommandEvent(this, kRawCommandSent);
  } else if (bytes) {
    SayNotSent();
  }
}

void CommandCenter::OnDisplay(const QString& command) {
  // The query has to be in the box before StoreCmd, which is how it enters the history like a
  // typed command.
  ShowText(command);
  ExecuteCommand(command);
  StoreCmd();
}

void CommandCenter::OnBuildBarCode() {
  BuildBarCode(m_cmbComm->currentText());
  // BuildBarCode completes its own copy of the command, so the box and the history keep the text
  // as typed.
  StoreCmd();
}

void CommandCenter::BuildBarCode(const QString& text) {
  const QString command = CompleteMenuCommand(text);
  if (command.isEmpty() || !m_barCodeViewer) return;
  const auto bytes = ToDeviceBytes(command);
  if (!bytes) return;
  const QString path = CApplicationSettings::GetTemporaryFileName();
  if (path.isEmpty()) return;
  // Noted before the encoder runs, so that whatever a failed attempt leaves on disk is also
  // removed with the window.
  m_barCodeFiles << path;
  const aztec::Result result = aztec_bitmap::Write(*bytes, kBarCodeModuleSize, path);
  if (result.status != aztec::Status::Written) {
    terminal::ShowMessage(this, aztec_bitmap::FailureText(result, bytes->size()), QMessageBox::Warning);
    return;
  }
  // The viewer gets the completed command, the same text that the symbol holds.
  m_barCodeViewer(path, command);
}

// --- history and position ------------------------------------------------------------------------------------------

bool CommandCenter::StoreCmd() {
  const QString text = m_cmbComm->currentText();
  // When the history does not take the text, the list is left alone and the caller is told so by
  // false.
  if (!m_history.Store(text)) return false;
  RefreshList();
  m_cmbComm->setEditText(text);
  return true;
}

void CommandCenter::RefreshList() {
  // Saved because clear also empties the edit line; it is put back at the end.
  const QString text = m_cmbComm->currentText();
  // Without it the refilling would raise editTextChanged and count as typing.
  const QSignalBlocker block(m_cmbComm);
  m_cmbComm->clear();
  m_cmbComm->addItems(m_history.entries);
  // Adding items to an empty combo box selects the first one and copies it into the edit line.
  // Undoing that selection empties the line, so the text is restored after this step.
  m_cmbComm->setCurrentIndex(-1);
  m_cmbComm->setEditText(text);
}

bool CommandCenter::StoreCmdsInToReg() {
  m_history.Save();
  return true;
}

bool CommandCenter::LoadingCmdFromReg() {
  m_history.Load();
  RefreshList();
  return false;
}

void CommandCenter::SaveCommandWindowDimensions() {
  const CApplicationSettings::WriteBatch save;  // one replacement of the settings file
  // x and y include the window frame, as move expects, so a saved position comes back without
  // shifting by the title bar's size.
  CApplicationSettings::WriteSetting(kLayout + QStringLiteral("CommandWindowLeft"), x());
  CApplicationSettings::WriteSetting(kLayout + QStringLiteral("CommandWindowTop"), y());
}

void CommandCenter::SetCommandWindowDimensions(bool fromLocalMachine) {
  int values[2] = {x(), y()};
  const char* const names[2] = {"CommandWindowLeft", "CommandWindowTop"};
  for (int k = 0; k < 2; ++k) {
    const auto stored = CApplicationSettings::ReadSetting(kLayout + QString::fromLatin1(names[k]), fromLocalMachine);
    // Leaves before anything has moved: the position is applied only if both values are stored and
    // readable, so a left edge without a top has no effect.
    if (!stored) return;  // never stored: the designer position stays
    bool ok = false;
    // Surrounding spaces are accepted, so " 120 " reads as 120; "12a" does not and brings the
    // message below.
    values[k] = stored->trimmed().toInt(&ok);
    if (!ok) {
      terminal::ShowMessage(
          this, CApplicationSettings::GetStringLiteral("SCN_DIM_NOT_IN_REG") +
                    QStringLiteral("%1 is not a number (\"%2\")").arg(QString::fromLatin1(names[k]), *stored));
      return;
    }
  }
  move(values[0], values[1]);
}

void CommandCenter::closeEvent(QCloseEvent* event) {
  // Closing this window alone records it as hidden. While the application is closing the stored
  // value is left untouched.
  if (!m_bApplicationClosing) CApplicationSettings::WriteSetting(kLayout + QStringLiteral("CommandWindowVisible"), 0);
  SaveCommandWindowDimensions();
  StoreCmdsInToReg();
  // Emitted once the position and history are saved, so that a receiver can rely on the stored
  // values.
  emit CommandCenterClosed();
  event->accept();
}

// --- the command box's context menu --------------------------------------------------------------------------------

QMenu* CommandCenter::CreateContextMenu() {
  // The entries act on the line edit inside the combo box, and their states are fixed at this
  // moment, so a new menu is made for each request.
  QLineEdit* edit = m_cmbComm->lineEdit();
  auto* menu = new QMenu(this);
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  const bool selected = edit->hasSelectedText();
  // Needs both a change since loading and something the line edit can undo.
  menu->addAction(QStringLiteral("&Undo"), edit, &QLineEdit::undo)
      ->setEnabled(m_bCommTextFlag && edit->isUndoAvailable());
  menu->addAction(QStringLiteral("&Cut"), edit, &QLineEdit::cut)->setEnabled(selected);
  menu->addAction(QStringLiteral("&Copy"), edit, &QLineEdit::copy)->setEnabled(selected);
  // The clipboard may have no data object at all, hence the null test before its text is asked
  // for.
  menu->addAction(QStringLiteral("&Paste"), edit, &QLineEdit::paste)->setEnabled(clip != nullptr && clip->hasText());
  // Delete takes the selection away, not the whole command.
  menu->addAction(QStringLiteral("&Delete"), edit, &QLineEdit::del)->setEnabled(selected);
  menu->addAction(QStringLiteral("Select &All"), edit, &QLineEdit::selectAll)->setEnabled(!edit->text().isEmpty());
  return menu;
}

void CommandCenter::ShowContextMenu(const QPoint& at) {
  // Although the menu has this window as parent, it is deleted here; otherwise one menu for each
  // right-click would stay until the window is destroyed.
  std::unique_ptr<QMenu> menu(CreateContextMenu());
  // Returns only when the menu has closed. The position comes in the line edit's own coordinates
  // and has to be turned into screen coordinates.
  menu->exec(m_cmbComm->lineEdit()->mapToGlobal(at));
}
