/*
 * Shows scanned text in an editable window, which is either the lasting scan-data window or a
 * window on one text file. Received text goes through m_appender into m_pendingText, and a timer
 * moves it into the document in batches; operations that need the complete text flush it first.
 * Changes by the program are bracketed by InsertProgrammatically, so that only other changes count
 * as unsaved edits. Closing hides the scan-data window but offers to save an edited file window.
 * Font, placement and the control character option are kept in the application settings.
 */
#include "terminal/scan_data_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <memory>
#include <optional>

#include "model/device_link.h"
#include "platform/atomic_file.h"
#include "services/application_settings.h"
#include "services/print_options.h"
#include "terminal/scan_font_dialog.h"
#include "terminal/terminal_message.h"

namespace {

const QString kFontName = QStringLiteral("ScanData\\FontName");
const QString kFontSize = QStringLiteral("ScanData\\FontSize");
const QString kFontStyle = QStringLiteral("ScanData\\FontStyle");
const QString kFontColor = QStringLiteral("ScanData\\FontColor");
const QString kExpandControlChars = QStringLiteral("ScanData\\ExpandControlChars");
const QString kLayout = QStringLiteral("LayoutSettings\\ScanData\\");
// Must stay below kLayout: objects in one file are initialised from top to bottom, and this one is
// built from it.
const QString kWindowVisible = kLayout + QStringLiteral("ScanDataWindowVisible");

// Designer layout of the window.
constexpr QRect kBoxRect(8, 8, 440, 288);
constexpr QSize kButtonSize(75, 23);
constexpr int kButtonRowX[] = {8, 88, 176};

// Font style bits as stored.
constexpr int kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8;
// A stored colour of exactly this value is read as opaque blue.
constexpr int kStoredBlue = 255;

// Surrounding blanks are accepted. Empty text, trailing letters as in "12pt" and values too large
// for an int all give nullopt, so callers can tell a bad setting from a stored 0.
std::optional<int> ToInt(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? std::optional<int>(value) : std::nullopt;
}

void SetHelpTopic(QWidget* widget, const char* topic) {
  widget->setProperty("helpTopic", QString::fromLatin1(topic));
}

}  // namespace

ScanDataForm::ScanDataForm(Kind kind, const QString& filePath, QWidget* parent, DeviceLink* link)
    : QWidget(parent), m_link(link != nullptr ? *link : FacadeDeviceLink::Instance()) {
  setObjectName(QStringLiteral("ScanDataForm"));
  constexpr QSize kClientSize(454, 339);
  resize(kClientSize);
  SetHelpTopic(this, "scan_data_window.htm");

  m_rtbScanData = new QPlainTextEdit(this);
  m_rtbScanData->setObjectName(QStringLiteral("m_rtbScanData"));
  m_rtbScanData->setGeometry(kBoxRect);
  m_rtbScanData->setContextMenuPolicy(Qt::CustomContextMenu);
  QFont designer(QStringLiteral("Microsoft Sans Serif"));
  designer.setPointSizeF(11.25);
  m_rtbScanData->setFont(designer);
  SetHelpTopic(m_rtbScanData, "scan_data_window.htm");

  m_btnFont = new QPushButton(QStringLiteral("F&ont..."), this);
  m_btnFont->setObjectName(QStringLiteral("m_btnFont"));
  m_btnClear = new QPushButton(QStringLiteral("&Clear"), this);
  m_btnClear->setObjectName(QStringLiteral("m_btnClear"));
  m_chkScanDataCheckBox = new QCheckBox(QStringLiteral("Expand Control Chars"), this);
  m_chkScanDataCheckBox->setObjectName(QStringLiteral("m_chkScanDataCheckBox"));
  SetHelpTopic(m_btnFont, "scan_data_window.htm#font");
  SetHelpTopic(m_btnClear, "scan_data_window.htm#clear");
  SetHelpTopic(m_chkScanDataCheckBox, "scan_data_window.htm#expand_control_chars");
  // QRect::bottom() is the last row inside the rectangle, here 8 + 288 - 1 = 295, hence the + 1.
  // With the gap of 4 the row starts at 300.
  const int buttonY = kBoxRect.bottom() + 1 + 4;
  m_btnFont->setGeometry(QRect(QPoint(kButtonRowX[0], buttonY), kButtonSize));
  m_btnClear->setGeometry(QRect(QPoint(kButtonRowX[1], buttonY), kButtonSize));
  m_chkScanDataCheckBox->adjustSize();
  m_chkScanDataCheckBox->move(kButtonRowX[2], buttonY + (kButtonSize.height() - m_chkScanDataCheckBox->height()) / 2);

  m_appendTimer = new QTimer(this);
  // Fires once for each batch; ConvertTextAndAppend starts it again when new text arrives.
  m_appendTimer->setSingleShot(true);
  m_appendTimer->setInterval(kAppendIntervalMs);
  connect(m_appendTimer, &QTimer::timeout, this, &ScanDataForm::FlushPendingText);

  connect(m_btnFont, &QPushButton::clicked, this, &ScanDataForm::OnFontButton);
  connect(m_btnClear, &QPushButton::clicked, this, &ScanDataForm::ClearAllData);
  // Connected before the stored settings are applied below, so that ticking the box from a stored
  // value also reaches the device link.
  connect(m_chkScanDataCheckBox, &QCheckBox::toggled, this, &ScanDataForm::OnExpandChanged);
  connect(m_rtbScanData->document(), &QTextDocument::contentsChange, this, &ScanDataForm::OnContentsChange);
  connect(m_rtbScanData, &QWidget::customContextMenuRequested, this, &ScanDataForm::ShowContextMenu);

  // Load: remember the layout's proportions, then take title, place and font.
  m_nHeight = height();
  m_nWidth = width();
  // With the designer sizes this is 339 - 288 - 23 - 5 = 23. resizeEvent uses it to place the
  // buttons and to size the text box.
  m_nVerticalGap = m_nHeight - m_rtbScanData->height() - kButtonSize.height() - 5;

  if (kind == Kind::ScanData) {
    m_bIsScanDataWindow = true;
    m_bScanDataFlag = true;
    setWindowTitle(CApplicationSettings::GetStringLiteral("SCN_DATA_WINDOW"));
    // Only this kind of window takes its placement and the control character option from the
    // settings; a file window keeps the designer size.
    SetScanWindowDimensions(false);
  } else {
    m_strFilePath = filePath;
    m_strFileName = QFileInfo(filePath).fileName();
    setWindowTitle(m_strFileName);
    m_NewWndMenuItem = new QAction(m_strFileName, this);
    m_NewWndMenuItem->setCheckable(true);
    m_NewWndMenuItem->setChecked(true);
    connect(m_NewWndMenuItem, &QAction::triggered, this, [this] {
      QWidget* frame = Frame();
      frame->show();
      if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub != nullptr && sub->mdiArea() != nullptr) {
        sub->mdiArea()->setActiveSubWindow(sub);
      } else {
        frame->activateWindow();
      }
      // Triggering a checkable action flips its check mark first, so picking the entry of a window
      // already checked would clear it. This puts the mark back.
      m_NewWndMenuItem->setChecked(true);
    });
  }
  m_bScanDataTextFlag = false;
  m_bSaveDataFlag = true;
  SetFontToView();
}

ScanDataForm::~ScanDataForm() {
  delete m_NewWndMenuItem;
}

// Inside an MDI area the sub-window carries position, size and visibility, so those operations
// must go to it and not to the form. While the parent is no sub-window, as before the form is put
// into one, the form is its own frame.
QWidget* ScanDataForm::Frame() {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return sub;
  return this;
}

// --- received text -------------------------------------------------------------------------------------------------

void ScanDataForm::ConvertTextAndAppend(const QString& text) {
  // The check box is read when the text arrives. Ticking it later does not change text that is
  // already pending or shown.
  m_pendingText += m_appender.Feed(text, m_chkScanDataCheckBox->isChecked());
  // A running timer is not restarted. Otherwise a steady stream of scans would keep pushing the
  // timeout back and nothing would appear.
  if (!m_appendTimer->isActive()) m_appendTimer->start();
}

void ScanDataForm::FlushPendingText() {
  // Needed for the direct calls, which come before the timeout; the batch is then already written.
  m_appendTimer->stop();
  if (m_pendingText.isEmpty()) return;
  const QString text = std::move(m_pendingText);
  // A moved-from string is valid but its content is not specified, so it is emptied explicitly.
  m_pendingText.clear();

  QTextCursor userCursor = m_rtbScanData->textCursor();
  // Noted before the insertion. With a selection, the caret and the view stay where they are, so
  // the user can go on to copy it while scans keep coming.
  const bool keepSelection = userCursor.hasSelection();
  InsertProgrammatically([&] {
    // A separate cursor does the writing, so the user's selection is neither replaced nor dropped.
    QTextCursor end(m_rtbScanData->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    // Trimmed within the same bracket, so the removal is neither an edit nor undoable. File
    // windows are not trimmed, since a later save would lose the dropped lines.
    if (m_bIsScanDataWindow) TrimToMaxLength();
  });
  if (!keepSelection) {
    // The caret follows the text; the keyboard focus stays wherever the user has it.
    m_rtbScanData->moveCursor(QTextCursor::End);
    m_rtbScanData->ensureCursorVisible();
  }
}

void ScanDataForm::TrimToMaxLength() {
  QTextDocument* document = m_rtbScanData->document();
  // characterCount() includes the closing paragraph separator that every document has, so an empty
  // document gives 0 here.
  const int length = document->characterCount() - 1;
  if (length <= kMaxLength) return;
  // Drop whole lines from the start, down to nine tenths of the room, so that trimming is rare.
  QTextCursor cut(document);
  // If the limit were 1000, a text of 1040 characters would be cut at 1040 - 900 = 140. Dividing
  // before multiplying keeps the intermediate value small.
  cut.setPosition(length - kMaxLength / 10 * 9, QTextCursor::KeepAnchor);
  // A cut in the middle of a line is extended to its end and over the line break, so that the
  // remaining text begins with a whole line.
  if (!cut.atBlockStart()) {
    cut.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cut.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
  }
  cut.removeSelectedText();
}

// Runs a change with OnContentsChange muted and undo switched off, which also empties the undo
// history. Calls must not be nested: the inner one would clear the flag while the outer change is
// still running.
void ScanDataForm::InsertProgrammatically(const std::function<void()>& change) {
  // Changes made by the program are no user edits and are not undone: the undo history holds the user's edits
  // since the last of them.
  QTextDocument* document = m_rtbScanData->document();
  m_bProgrammaticChange = true;
  document->setUndoRedoEnabled(false);
  change();
  document->setUndoRedoEnabled(true);
  m_bProgrammaticChange = false;
  // The history is empty now, so the next UndoOrRedo has to start with an undo.
  m_UndoRedoFlag = false;
}

void ScanDataForm::OnContentsChange(int /*position*/, int removed, int added) {
  // Undo and redo arrive here too, so text brought back to its saved state still counts as
  // changed. The two flags below are set as opposites: unsaved edits exist, and everything is
  // saved.
  if (m_bProgrammaticChange || (removed == 0 && added == 0)) return;
  m_bScanDataTextFlag = true;
  m_bSaveDataFlag = false;
}

// --- Expand Control Chars and fonts --------------------------------------------------------------------------------

void ScanDataForm::OnExpandChanged(bool on) {
  // The link is told on every change of the box, in either kind of window, and the choice is
  // stored as 0 or 1 for the next start.
  m_link.ShowControlCharacterNames(on);
  CApplicationSettings::WriteSetting(kExpandControlChars, on ? 1 : 0);
}

QColor ScanDataForm::TextColor() const {
  return m_rtbScanData->palette().color(QPalette::Text);
}

void ScanDataForm::SetTextColor(const QColor& color) {
  QPalette palette = m_rtbScanData->palette();
  // Both groups are set, or the colour would change whenever the window lost the focus. The
  // disabled group keeps its own colour.
  palette.setColor(QPalette::Active, QPalette::Text, color);
  palette.setColor(QPalette::Inactive, QPalette::Text, color);
  m_rtbScanData->setPalette(palette);
}

// Both parameters are input and output: they preset the dialog and are overwritten only when it is
// accepted.
bool ScanDataForm::ChooseFont(QFont& font, QColor& color) {
  ScanFontDialog dialog(font, color, this);
  if (dialog.exec() != QDialog::Accepted) return false;
  font = dialog.SelectedFont();
  color = dialog.SelectedColor();
  return true;
}

void ScanDataForm::OnFontButton() {
  QFont font = m_rtbScanData->font();
  QColor color = TextColor();
  // Set before the dialog opens, so even after a cancel, printing uses the font of the text box
  // instead of the default in PrintFont.
  m_fntChildFont = font;
  if (ChooseFont(font, color)) {
    m_rtbScanData->setFont(font);
    m_fntChildFont = font;
    SetTextColor(color);
  }
  // Runs after a cancel as well, which stores the font now in use, and SetFontToView will then
  // load it as a chosen one.
  SaveFontForView();
}

bool ScanDataForm::SetFontToView() {
  const auto name = CApplicationSettings::ReadSetting(kFontName);
  if (!name || name->isEmpty()) return true;  // nothing chosen yet: the designer font stays
  // A missing size turns into empty text and so into nullopt, which is refused below. Style and
  // colour have defaults instead: no style, and -16777216, which is 0xFF000000 or opaque black.
  const auto size = ToInt(CApplicationSettings::ReadSetting(kFontSize).value_or(QString()));
  const auto style = ToInt(CApplicationSettings::ReadSetting(kFontStyle).value_or(QStringLiteral("0")));
  const auto argb = ToInt(CApplicationSettings::ReadSetting(kFontColor).value_or(QStringLiteral("-16777216")));
  if (!size || *size <= 0 || !style || !argb) {
    terminal::ShowMessage(this, tr("The stored font of the scan-data window cannot be used: %1, %2 points.")
                                    .arg(*name, CApplicationSettings::ReadSetting(kFontSize).value_or(QString())));
    // The designer font stays in use and the stored values are left as they are.
    return true;
  }
  QFont font(*name);
  font.setPointSize(*size);
  font.setBold((*style & kBold) != 0);
  font.setItalic((*style & kItalic) != 0);
  font.setUnderline((*style & kUnderline) != 0);
  font.setStrikeOut((*style & kStrikeOut) != 0);
  m_rtbScanData->setFont(font);
  // Read as ARGB, 255 is 0x000000FF, blue with an alpha of 0 and thus invisible. That is why it is
  // replaced by opaque blue.
  SetTextColor(*argb == kStoredBlue ? QColor(0, 0, 255) : QColor::fromRgba(static_cast<QRgb>(*argb)));
  return true;
}

bool ScanDataForm::SaveFontForView() {
  const QFont font = m_rtbScanData->font();
  int style = 0;
  if (font.bold()) style |= kBold;
  if (font.italic()) style |= kItalic;
  if (font.underline()) style |= kUnderline;
  if (font.strikeOut()) style |= kStrikeOut;
  const CApplicationSettings::WriteBatch save;  // one replacement of the settings file
  CApplicationSettings::WriteSetting(kFontName, font.family());
  // The fraction is cut off: the designer size of 11.25 is stored as 11.
  CApplicationSettings::WriteSetting(kFontSize, static_cast<int>(font.pointSizeF()));
  CApplicationSettings::WriteSetting(kFontStyle, style);
  // An opaque colour has its top bit set and is stored as a negative number: blue, 0xFF0000FF,
  // becomes -16776961. The cast in SetFontToView turns it back.
  CApplicationSettings::WriteSetting(kFontColor, static_cast<int>(TextColor().rgba()));
  return true;
}

// --- layout --------------------------------------------------------------------------------------------------------

void ScanDataForm::SetScanWindowDimensions(bool fromLocalMachine) {
  // The order matters: the loop moves the window once index 1 is read and resizes it once index 3
  // is read, each time using the value before it too.
  static const char* const kNames[] = {"ScanDataWindowLeft", "ScanDataWindowTop", "ScanDataWindowWidth",
                                       "ScanDataWindowHeight"};
  int values[4] = {};
  for (int k = 0; k < 4; ++k) {
    const QString path = kLayout + QString::fromLatin1(kNames[k]);
    const auto stored = CApplicationSettings::ReadSetting(path, fromLocalMachine);
    // This also skips the move or resize of that step. With no stored top the window is not moved,
    // even if a left value exists; with a stored top alone it moves to x = 0.
    if (!stored) continue;  // missing: 0
    const auto value = ToInt(*stored);
    if (!value) {
      terminal::ShowMessage(this, CApplicationSettings::GetStringLiteral("SCN_DIM_NOT_IN_REG") +
                                      tr("%1 is not a number (\"%2\")").arg(QString::fromLatin1(kNames[k]), *stored));
      // Stops everything that follows, including the control character option. With 100, 50 and
      // "abc" the window has already moved to (100, 50) but keeps its size.
      return;
    }
    values[k] = *value;
    QWidget* frame = Frame();
    if (k == 1) frame->move(values[0], values[1]);
    // A size never stored reads as 0; the window keeps its designer size instead of vanishing.
    if (k == 3 && values[2] > 0 && values[3] > 0) frame->resize(values[2], values[3]);
  }
  const auto expand = CApplicationSettings::ReadSetting(kExpandControlChars, fromLocalMachine);
  // A missing or unreadable value counts as off.
  const bool on = expand && ToInt(*expand).value_or(0) > 0;
  // setChecked signals only a change. If the box is already ticked no signal would come, so the
  // handler is called directly; otherwise setChecked reaches it through toggled.
  if (on && m_chkScanDataCheckBox->isChecked()) {
    OnExpandChanged(true);  // tell the device link again
  } else {
    m_chkScanDataCheckBox->setChecked(on);
  }
}

void ScanDataForm::SaveScanWindowDimensions() {
  const CApplicationSettings::WriteBatch save;  // one replacement of the settings file
  // Taken from the frame, the same widget that SetScanWindowDimensions moves and resizes.
  const QRect geometry = Frame()->geometry();
  CApplicationSettings::WriteSetting(kLayout + QStringLiteral("ScanDataWindowLeft"), geometry.x());
  CApplicationSettings::WriteSetting(kLayout + QStringLiteral("ScanDataWindowTop"), geometry.y());
  CApplicationSettings::WriteSetting(kLayout + QStringLiteral("ScanDataWindowWidth"), geometry.width());
  CApplicationSettings::WriteSetting(kLayout + QStringLiteral("ScanDataWindowHeight"), geometry.height());
}

void ScanDataForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_nHeight == 0) return;  // still being built
  // The rows are placed again only when the height differs, so a first event at the designer
  // height leaves them alone. At a height of 439 the buttons go to 439 - 23 - 8 = 408 and the text
  // box becomes 439 - 23 - 23 - 10 = 383 high.
  if (height() != m_nHeight) {
    const int y = height() - m_nVerticalGap - 8;
    m_btnFont->move(m_btnFont->x(), y);
    m_btnClear->move(m_btnClear->x(), y);
    m_chkScanDataCheckBox->move(m_chkScanDataCheckBox->x(),
                                y + (kButtonSize.height() - m_chkScanDataCheckBox->height()) / 2);
    m_rtbScanData->resize(m_rtbScanData->width(), std::max(0, height() - m_nVerticalGap - kButtonSize.height() - 10));
    m_nHeight = height();
  }
  // The width follows on every event; max keeps a very narrow window from asking for a negative
  // size.
  m_rtbScanData->resize(std::max(0, width() - 20), m_rtbScanData->height());
  m_nWidth = width();
}

void ScanDataForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The parent sub-window may not exist yet in the constructor, so the connection is made on
  // showing. The flag prevents a second connection, which would run the handler twice for each
  // change.
  if (m_bFrameConnected) return;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    connect(sub, &QMdiSubWindow::windowStateChanged, this, &ScanDataForm::OnFrameStateChanged);
    m_bFrameConnected = true;
  }
}

void ScanDataForm::OnFrameStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState) {
  const bool wasActive = oldState.testFlag(Qt::WindowActive);
  const bool isActive = newState.testFlag(Qt::WindowActive);
  // The signal also comes for minimising and maximising, so only a real change of the active bit
  // counts. Losing it disables the commands only while m_bScanModuleCurrent is set.
  if (isActive && !wasActive) EnableOrDisable(true);
  if (!isActive && wasActive && m_bScanModuleCurrent) EnableOrDisable(false);
}

void ScanDataForm::EnableOrDisable(bool enable) {
  const auto set = [](QAction* action, bool on) {
    // Commands that were not supplied are null and are skipped.
    if (action != nullptr) action->setEnabled(on);
  };
  if (m_NewWndMenuItem) m_NewWndMenuItem->setChecked(enable);
  for (QAction* action :
       {m_commands.save, m_commands.saveAs, m_commands.printSetup, m_commands.printPreview, m_commands.print,
        m_commands.cut, m_commands.copy, m_commands.paste, m_commands.toolbarSave, m_commands.toolbarPrint}) {
    set(action, enable);
  }
  if (m_commands.cut != nullptr) m_commands.cut->setVisible(true);
  if (m_commands.clearAllData != nullptr) m_commands.clearAllData->setVisible(enable);
  // Zooming does not apply to text, so these stay off whichever way the window changes.
  for (QAction* action : {m_commands.zoomIn, m_commands.zoomOut, m_commands.toolbarZoomIn, m_commands.toolbarZoomOut}) {
    set(action, false);
  }
}

// --- closing -------------------------------------------------------------------------------------------------------

void ScanDataForm::closeEvent(QCloseEvent* event) {
  if (m_bScanDataFlag) {
    // The scan-data window lives as long as the program: closing hides it with its text.
    event->ignore();
    // Pending text is written now, so the hidden window already holds everything received.
    FlushPendingText();
    Frame()->hide();
    // While the application is closing the stored visibility is left as it was; otherwise the
    // window is recorded as hidden.
    if (!m_bApplicationClosing) CApplicationSettings::WriteSetting(kWindowVisible, 0);
    SaveScanWindowDimensions();
    emit ScanWindowHidden();
    return;
  }
  // Only unsaved edits lead to the question. Any answer other than Yes closes the window and drops
  // them.
  if (m_bScanDataTextFlag) {
    const auto answer =
        terminal::ShowMessage(this, CApplicationSettings::GetStringLiteral("SCN_SAVE_CHANGE_MSG") + windowTitle(),
                              QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes) {
      QString error;
      if (!SaveTextFile(m_strFilePath, &error)) {
        // Nothing is lost: the window stays open with its text.
        terminal::ShowMessage(this, error, QMessageBox::Warning);
        event->ignore();
        return;
      }
    }
  }
  // Deleting an action takes it out of the menus that show it, so the entry goes as soon as the
  // close is accepted.
  delete m_NewWndMenuItem;
  event->accept();
}

// --- the document --------------------------------------------------------------------------------------------------

QString ScanDataForm::Text() {
  // Saving and printing read the text through here, so text still waiting for the timer is
  // included.
  FlushPendingText();
  return m_rtbScanData->toPlainText();
}

bool ScanDataForm::LoadTextFile(const QString& path, QString* error) {
  std::string bytes;
  std::string reason;
  // Read completely before anything is changed: on failure the present text, path and flags stay
  // as they are.
  if (!platform::ReadWholeFile(QFile::encodeName(path).toStdString(), kMaxFileSize, bytes, &reason)) {
    if (error != nullptr) *error = QString::fromLocal8Bit(reason.c_str());
    return false;
  }
  // Latin-1 maps each byte to the character with the same number, so no byte is refused.
  // SaveTextFile relies on the same range.
  QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  // The pairs go first. Replacing single carriage returns first would turn each pair into two line
  // breaks. "a\r\nb\rc" becomes "a\nb\nc".
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  // Text that arrived for the old content is dropped along with the appender's state, or it would
  // be added to the loaded file.
  m_pendingText.clear();
  m_appendTimer->stop();
  m_appender.Reset();
  InsertProgrammatically([&] { m_rtbScanData->setPlainText(text); });
  m_strFilePath = path;
  m_bScanDataTextFlag = false;
  m_bSaveDataFlag = true;
  return true;
}

bool ScanDataForm::SaveTextFile(const QString& path, QString* error) {
  const QString text = Text();
  for (const QChar c : text) {
    // Checked before anything is written, because toLatin1 would replace such a character without
    // reporting it. The file on disk is untouched when this fails.
    if (c.unicode() > 0xFF) {
      if (error != nullptr) {
        *error = tr("The text holds the character \"%1\", which a text file of this program cannot hold. Remove it "
                    "and save again.")
                     .arg(c);
      }
      return false;
    }
  }
  // Lines end as the device ends them.
  QByteArray bytes = text.toLatin1();
  bytes.replace("\n", "\r\n");
  std::string reason;
  if (!platform::WriteFileAtomically(QFile::encodeName(path).toStdString(),
                                     std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &reason)) {
    if (error != nullptr) *error = QString::fromLocal8Bit(reason.c_str());
    return false;
  }
  // Cleared only after a successful write, so after a failure closing still asks about the edits.
  m_bScanDataTextFlag = false;
  m_bSaveDataFlag = true;
  return true;
}

// --- printing ----------------------------------------------------------------------------------------------------

QFont ScanDataForm::PrintFont() const {
  // m_fntChildFont gets a value when the Font button is used; until then printing uses this
  // default.
  return m_fntChildFont.value_or(QFont(QStringLiteral("Arial"), 12));
}

bool ScanDataForm::Print(CPrintOptions& service) {
  return service.PrintText(Text(), PrintFont(), QBrush(TextColor()));
}

void ScanDataForm::PrintPreview(CPrintOptions& service) {
  service.TextPreview(Text(), PrintFont(), QBrush(TextColor()));
}

// --- edit commands -------------------------------------------------------------------------------------------------

void ScanDataForm::UndoOrRedo() {
  // One command serves both directions: the first call undoes, the next redoes, and so on. The
  // flag tells which is due.
  if (m_UndoRedoFlag) {
    m_rtbScanData->redo();
  } else {
    m_rtbScanData->undo();
  }
  m_UndoRedoFlag = !m_UndoRedoFlag;
}

void ScanDataForm::CutSelection() {
  // Flushing empties the undo history, so it is done before the cut, which then stays undoable
  // until more text is written.
  FlushPendingText();
  m_rtbScanData->cut();
}

void ScanDataForm::CopySelection() {
  m_rtbScanData->copy();
}

void ScanDataForm::PasteText() {
  // Done before inserting, so that the paste can be undone. If there was pending text and no
  // selection, this also moves the caret to the end, and the paste lands there.
  FlushPendingText();
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (data != nullptr && data->hasText()) m_rtbScanData->insertPlainText(data->text());
}

void ScanDataForm::DeleteSelection() {
  QTextCursor cursor = m_rtbScanData->textCursor();
  if (!cursor.hasSelection()) return;
  cursor.removeSelectedText();
  m_rtbScanData->setTextCursor(cursor);
}

void ScanDataForm::SelectAllText() {
  // Text written after the selection was made would not be part of it, so it goes in first.
  FlushPendingText();
  m_rtbScanData->selectAll();
}

void ScanDataForm::ClearAllData() {
  // The waiting text, the timer and the appender's state go too, or scans from before the clearing
  // would reappear. The clearing itself is not bracketed, so it counts as an unsaved edit.
  m_pendingText.clear();
  m_appendTimer->stop();
  m_appender.Reset();
  m_rtbScanData->clear();
}

QMenu* ScanDataForm::CreateContextMenu() {
  auto* menu = new QMenu(this);
  const bool selected = m_rtbScanData->textCursor().hasSelection();
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  const bool clipboardText = clip != nullptr && clip->hasText();
  // Pending text counts, since SelectAllText flushes it before selecting.
  const bool hasText = !m_rtbScanData->document()->isEmpty() || !m_pendingText.isEmpty();
  // Enabled by the unsaved-edits flag and not by the undo history, so it is greyed after a save.
  menu->addAction(QStringLiteral("&Undo"), this, &ScanDataForm::UndoOrRedo)->setEnabled(m_bScanDataTextFlag);
  menu->addAction(QStringLiteral("&Cut"), this, &ScanDataForm::CutSelection)->setEnabled(selected);
  menu->addAction(QStringLiteral("&Copy"), this, &ScanDataForm::CopySelection)->setEnabled(selected);
  menu->addAction(QStringLiteral("&Paste"), this, &ScanDataForm::PasteText)->setEnabled(clipboardText);
  menu->addAction(QStringLiteral("&Delete"), this, &ScanDataForm::DeleteSelection)->setEnabled(selected);
  menu->addAction(QStringLiteral("Select &All"), this, &ScanDataForm::SelectAllText)->setEnabled(hasText);
  return menu;
}

void ScanDataForm::ShowContextMenu(const QPoint& at) {
  // The menu has the form as its parent, but is deleted here after use so that menus do not pile
  // up until the form goes.
  std::unique_ptr<QMenu> menu(CreateContextMenu());
  // For a scroll area the requested position is relative to the viewport, so the viewport has to
  // convert it.
  menu->exec(m_rtbScanData->viewport()->mapToGlobal(at));
}
