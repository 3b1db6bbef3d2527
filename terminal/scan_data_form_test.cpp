/*
 * Exercises ScanDataForm as real widgets, with the font dialog, the message boxes, the settings
 * and the device replaced by things a test controls. Received text goes in through
 * ConvertTextAndAppend and waits there until the timer fires, or until Text() or
 * FlushPendingText() shows it, so a test picks its way of reading by whether the wait matters.
 * Stored settings are written before a form is built, because the form reads them as it is
 * constructed. Prompts end up in the fixture's messages list, and private buttons are reached
 * through their object names.
 */
#include "terminal/scan_data_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "model/scripted_device_link.h"
#include "services/application_settings.h"
#include "services/print_options.h"
#include "terminal/scan_font_dialog.h"
#include "terminal/terminal_test_support.h"

using namespace Qt::Literals::StringLiterals;
using terminal_test::TerminalTest;

namespace {

// The font dialog answered by the test.
class TestForm : public ScanDataForm {
 public:
  using ScanDataForm::ScanDataForm;
  // False plays a cancelled dialog; the chosen values below are then never handed back.
  bool choose = true;
  QFont chosenFont;
  QColor chosenColor;
  // Recorded before choose is looked at, so a test can check what the form proposed even when the
  // dialog is cancelled.
  QFont offeredFont;
  QColor offeredColor;

 protected:
  bool ChooseFont(QFont& font, QColor& color) override {
    offeredFont = font;
    offeredColor = color;
    if (!choose) return false;
    font = chosenFont;
    color = chosenColor;
    return true;
  }
};

// The last backslash separates section and value: "ScanData\\FontName" is FontName in [ScanData].
// A value that is absent comes back as a marker, so it can't be mistaken for one stored empty.
QString Setting(const char* path) {
  return CApplicationSettings::ReadSetting(QString::fromLatin1(path)).value_or(u"<missing>"_s);
}

// Opened without text mode, so CR LF pairs arrive as they are in the file. A file that can't be
// opened gives the same empty result as an empty file.
QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Types the text as key presses carrying it, as a keyboard of any layout does.
void Type(QWidget* widget, const QString& text) {
  // Events are sent straight to the widget, so it needs neither focus nor an active window.
  // Because they pass through its normal key handling, the form sees a user edit and not a change
  // of its own.
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
  }
}

// A short write counts as failure. The file is closed when it goes out of scope, so the bytes are
// on disk before the caller opens the path again.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

using ScanDataFormTest = TerminalTest;

TEST_F(ScanDataFormTest, LaysOutTheWindowAndFollowsItsSize) {
  TestForm form(ScanDataForm::Kind::ScanData);
  EXPECT_EQ(form.windowTitle(), "Scan Data Window");
  EXPECT_TRUE(form.m_bIsScanDataWindow);
  EXPECT_TRUE(form.m_bScanDataFlag);
  EXPECT_EQ(form.size(), QSize(454, 339));
  EXPECT_EQ(form.m_rtbScanData->geometry(), QRect(8, 8, 440, 288));
  auto* font = form.findChild<QPushButton*>(u"m_btnFont"_s);
  auto* clear = form.findChild<QPushButton*>(u"m_btnClear"_s);
  ASSERT_TRUE(font && clear);
  EXPECT_EQ(font->text(), "F&ont...");
  EXPECT_EQ(clear->text(), "&Clear");
  EXPECT_EQ(form.m_chkScanDataCheckBox->text(), "Expand Control Chars");
  EXPECT_EQ(font->x(), 8);
  EXPECT_EQ(clear->x(), 88);
  EXPECT_EQ(form.m_chkScanDataCheckBox->x(), 176);
  form.show();
  widgettest::GrabToPng(form, u"scan_data_form"_s);

  // The buttons keep their distance from the bottom and the box fills the rest.
  form.resize(600, 500);
  // The gap is 339 - 288 - 23 - 5 = 23, the same sum as the form's m_nVerticalGap, with 23 as the
  // button height. At height 500 the buttons then sit at 500 - 23 - 8 = 469 and the box is 500 -
  // 23 - 23 - 10 = 444 high. Starting at 8, the box ends at 451, above the buttons.
  const int gap = 339 - 288 - 23 - 5;
  EXPECT_EQ(font->y(), 500 - gap - 8);
  EXPECT_EQ(form.m_rtbScanData->height(), 500 - gap - 23 - 10);
  EXPECT_EQ(form.m_rtbScanData->width(), 580);
  EXPECT_LT(form.m_rtbScanData->geometry().bottom(), font->y());
  form.m_rtbScanData->setPlainText(u"0123456789\nREVINF\x06.\n"_s);
  widgettest::GrabToPng(form, u"scan_data_form_resized"_s);
}

TEST_F(ScanDataFormTest, ReceivedBlocksAreShownTogetherWithoutTakingTheFocus) {
  TestForm form(ScanDataForm::Kind::ScanData);
  form.show();
  QWidget other;
  auto* typing = new QLineEdit(&other);
  other.show();
  other.activateWindow();
  typing->setFocus();
  // Activation is asynchronous. Without this wait the focus checks at the end could fail although
  // the form had taken nothing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

  const QString ack(QChar(0x06));
  form.ConvertTextAndAppend(u"0123456789\r\n"_s);
  form.ConvertTextAndAppend(u"REVINF12"_s + ack + u"."_s);
  // The third block has no line break before it, yet it is expected on a line of its own: the 0x06
  // and the one character after it end a line.
  form.ConvertTextAndAppend(u"BEP"_s);
  // Gathered, not laid out block by block: nothing is in the box until the interval has passed.
  EXPECT_TRUE(form.m_rtbScanData->document()->isEmpty());
  // The macro runs the event loop while it waits, which is what lets the append timer fire.
  QTRY_COMPARE_WITH_TIMEOUT(form.m_rtbScanData->toPlainText(), u"0123456789\nREVINF12"_s + ack + u".\nBEP"_s, 30000);
  // The cursor is left at the end of the text, after the newest block.
  EXPECT_EQ(form.m_rtbScanData->textCursor().position(), form.m_rtbScanData->toPlainText().size());
  EXPECT_TRUE(typing->hasFocus());
  EXPECT_EQ(QApplication::activeWindow(), &other);
  // Received text is no user edit.
  EXPECT_FALSE(form.m_bScanDataTextFlag);
}

TEST_F(ScanDataFormTest, KeepsTheNewestTextWithinTheMaximumLength) {
  TestForm form(ScanDataForm::Kind::ScanData);
  const QString line = QString(99, u'x') + u"\r\n"_s;  // 100 characters shown per line
  // That makes 10050 blocks: 10049 lines of 100 characters plus "last", or 1004904 characters,
  // just over the limit of 1000000, so trimming has to happen.
  const int lines = ScanDataForm::kMaxLength / 100 + 50;
  for (int k = 0; k < lines; ++k) form.ConvertTextAndAppend(k == lines - 1 ? u"last"_s : line);
  const QString text = form.Text();
  EXPECT_LE(text.size(), ScanDataForm::kMaxLength);
  // Trimming may drop more than the excess, but at least 800000 characters must remain.
  EXPECT_GE(text.size(), ScanDataForm::kMaxLength / 10 * 8);
  EXPECT_TRUE(text.endsWith(u"x\nlast"_s));
  // A cut in the middle of a line would leave fewer than 99 x before the first break.
  EXPECT_TRUE(text.startsWith(QString(99, u'x') + u"\n"_s)) << "whole lines are dropped";
}

TEST_F(ScanDataFormTest, EditCommandsActOnTheSelection) {
  TestForm form(ScanDataForm::Kind::ScanData);
  form.ConvertTextAndAppend(u"first second third"_s);
  // The selection below needs the text in the box, so it can't wait for the timer.
  form.FlushPendingText();
  QTextCursor cursor = form.m_rtbScanData->textCursor();
  // Positions 6 to 13 cover "second " with its trailing blank, so deleting them leaves a single
  // blank between the other two words.
  cursor.setPosition(6);
  cursor.setPosition(13, QTextCursor::KeepAnchor);
  form.m_rtbScanData->setTextCursor(cursor);

  // Built before anything here is cut or copied, since text on the clipboard would enable Paste as
  // well. The caller owns the menu, hence the unique_ptr.
  std::unique_ptr<QMenu> menu(form.CreateContextMenu());
  QStringList enabled;
  for (QAction* action : menu->actions()) {
    if (action->isEnabled()) enabled << action->text();
  }
  EXPECT_EQ(enabled, QStringList({u"&Cut"_s, u"&Copy"_s, u"&Delete"_s, u"Select &All"_s}))
      << "Undo waits for a user edit, Paste for text on the clipboard";

  form.DeleteSelection();
  EXPECT_EQ(form.Text(), "first third") << "Delete removes the selection, not the whole text";
  EXPECT_TRUE(form.m_bScanDataTextFlag);

  cursor = form.m_rtbScanData->textCursor();
  cursor.setPosition(0);
  cursor.setPosition(5, QTextCursor::KeepAnchor);
  form.m_rtbScanData->setTextCursor(cursor);
  form.CutSelection();
  EXPECT_EQ(QApplication::clipboard()->text(), "first");
  EXPECT_EQ(form.Text(), " third");
  // Cutting left the cursor at the start; the paste is meant to land behind " third".
  form.m_rtbScanData->moveCursor(QTextCursor::End);
  form.PasteText();
  EXPECT_EQ(form.Text(), " thirdfirst");

  // Undo and redo alternate.
  form.UndoOrRedo();
  EXPECT_EQ(form.Text(), " third");
  form.UndoOrRedo();
  EXPECT_EQ(form.Text(), " thirdfirst");

  form.findChild<QPushButton*>(u"m_btnClear"_s)->click();
  EXPECT_EQ(form.Text(), "");
}

TEST_F(ScanDataFormTest, FontAndColourAreKeptInTheSettings) {
  // A stored colour of 255 is opaque blue.
  WriteSystemSettings("[ScanData]\r\nFontName=\"DejaVu Sans Mono\"\r\nFontSize=14\r\nFontStyle=3\r\nFontColor=255\r\n");
  {
    // The style value 3 gives bold and italic together, while further down an underlined font
    // alone is stored as 4.
    TestForm form(ScanDataForm::Kind::ScanData);
    const QFont font = form.m_rtbScanData->font();
    EXPECT_EQ(font.family(), "DejaVu Sans Mono");
    EXPECT_EQ(font.pointSize(), 14);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    EXPECT_EQ(form.m_rtbScanData->palette().color(QPalette::Text), QColor(0, 0, 255, 255));

    // The user's choice: size stored in whole points, colour as its ARGB value.
    QFont chosen(u"DejaVu Serif"_s);
    // The fraction is cut off, not rounded: 12.75 is stored as 12, where rounding would give 13.
    chosen.setPointSizeF(12.75);
    chosen.setUnderline(true);
    form.chosenFont = chosen;
    form.chosenColor = QColor(0x12, 0x34, 0x56, 0xFF);
    form.findChild<QPushButton*>(u"m_btnFont"_s)->click();
    EXPECT_EQ(form.offeredColor, QColor(0, 0, 255));
    ASSERT_TRUE(form.m_fntChildFont.has_value());
    EXPECT_EQ(form.m_fntChildFont->family(), "DejaVu Serif");
  }
  EXPECT_EQ(Setting("ScanData\\FontName"), "DejaVu Serif");
  EXPECT_EQ(Setting("ScanData\\FontSize"), "12");
  EXPECT_EQ(Setting("ScanData\\FontStyle"), "4");
  // The colour is stored as a signed 32-bit number, so an opaque one comes out negative:
  // 0xFF123456 becomes -15584170.
  EXPECT_EQ(Setting("ScanData\\FontColor"), QString::number(static_cast<qint32>(0xFF123456u)));

  // The first form is gone by now, so what this one shows can only come from the settings.
  TestForm again(ScanDataForm::Kind::ScanData);
  EXPECT_EQ(again.m_rtbScanData->font().family(), "DejaVu Serif");
  EXPECT_EQ(again.m_rtbScanData->palette().color(QPalette::Text), QColor(0x12, 0x34, 0x56));
  // Cancelling the dialog keeps the font and still stores it.
  again.choose = false;
  again.findChild<QPushButton*>(u"m_btnFont"_s)->click();
  EXPECT_EQ(again.m_rtbScanData->font().family(), "DejaVu Serif");
  EXPECT_TRUE(messages.empty());

  // The font was chosen by family alone and may name no style, so the dialog fills the style name
  // in itself. If it did not, the chooser could settle on another style of the family, which the
  // italic, bold and stretch checks would reveal.
  ScanFontDialog dialog(again.m_rtbScanData->font(), QColor(0x12, 0x34, 0x56));
  dialog.show();
  // What the box shows comes back unchanged when the user just presses OK.
  EXPECT_EQ(dialog.SelectedFont().family(), "DejaVu Serif");
  EXPECT_FALSE(dialog.SelectedFont().italic());
  EXPECT_FALSE(dialog.SelectedFont().bold());
  EXPECT_EQ(dialog.SelectedFont().stretch(), again.m_rtbScanData->font().stretch());
  widgettest::GrabToPng(dialog, u"scan_font_dialog"_s);
}

TEST_F(ScanDataFormTest, ClosingTheScanDataWindowHidesItWithItsText) {
  WriteSystemSettings(
      "[LayoutSettings\\ScanData]\r\nScanDataWindowLeft=40\r\nScanDataWindowTop=30\r\nScanDataWindowWidth=500\r\n"
      "ScanDataWindowHeight=400\r\nScanDataWindowVisible=1\r\n");
  TestForm form(ScanDataForm::Kind::ScanData);
  EXPECT_EQ(form.size(), QSize(500, 400));
  form.show();
  form.ConvertTextAndAppend(u"kept"_s);
  QSignalSpy hidden(&form, &ScanDataForm::ScanWindowHidden);
  form.move(70, 60);
  // close() returns false because the form refuses the close event and hides itself instead.
  EXPECT_FALSE(form.close());
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(hidden.count(), 1);
  EXPECT_EQ(Setting("LayoutSettings\\ScanData\\ScanDataWindowVisible"), "0");
  // Compared with geometry() and not with 70, because move() places the window frame while
  // geometry() leaves the frame out.
  EXPECT_EQ(Setting("LayoutSettings\\ScanData\\ScanDataWindowLeft"), QString::number(form.geometry().x()));
  EXPECT_EQ(Setting("LayoutSettings\\ScanData\\ScanDataWindowWidth"), "500");
  form.show();
  EXPECT_EQ(form.Text(), "kept");
  EXPECT_FALSE(form.m_bScanDataTextFlag);

  // While the application closes, the window's visibility is left as it was.
  CApplicationSettings::WriteSetting(u"LayoutSettings\\ScanData\\ScanDataWindowVisible"_s, 1);
  form.SetApplicationClosing(true);
  form.close();
  EXPECT_EQ(Setting("LayoutSettings\\ScanData\\ScanDataWindowVisible"), "1");
  EXPECT_TRUE(messages.empty());
}

TEST_F(ScanDataFormTest, ALayoutValueThatIsNoNumberStopsTheRestore) {
  WriteSystemSettings(
      "[LayoutSettings\\ScanData]\r\nScanDataWindowLeft=12\r\nScanDataWindowTop=wide\r\nScanDataWindowWidth=500\r\n");
  TestForm form(ScanDataForm::Kind::ScanData);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].text.startsWith(u"Dimensions may not Found in Registry: "_s));
  // The width is a valid number, but it comes after the bad top value and must not be applied, so
  // the built-in size stays.
  EXPECT_EQ(form.size(), QSize(454, 339));
}

TEST_F(ScanDataFormTest, TextDocumentsAreLatin1AndPromptOnlyAfterAUserEdit) {
  const QString path = HomePath(u"scan.txt"_s);
  // Each byte stands for the character of the same code: E9 is é and FF is ÿ. The last line has no
  // line end, and saving must not add one.
  ASSERT_TRUE(WriteBytes(path, QByteArray("caf\xE9 12\r\nline two\r\n\xFF")));
  auto form = std::make_unique<TestForm>(ScanDataForm::Kind::TextDocument, path);
  ASSERT_TRUE(form->LoadTextFile(path));
  EXPECT_EQ(form->windowTitle(), "scan.txt");
  EXPECT_EQ(form->m_strFileName, "scan.txt");
  ASSERT_TRUE(form->m_NewWndMenuItem);
  EXPECT_EQ(form->m_NewWndMenuItem->text(), "scan.txt");
  EXPECT_EQ(form->Text(), u"caf\u00E9 12\nline two\n\u00FF"_s);

  // Loading was no edit: closing does not ask.
  EXPECT_TRUE(form->close());
  EXPECT_TRUE(messages.empty());

  form = std::make_unique<TestForm>(ScanDataForm::Kind::TextDocument, path);
  ASSERT_TRUE(form->LoadTextFile(path));
  QPointer<QAction> entry = form->m_NewWndMenuItem;
  form->m_rtbScanData->moveCursor(QTextCursor::End);
  Type(form->m_rtbScanData, u"\u00E8x"_s);
  EXPECT_TRUE(form->m_bScanDataTextFlag);
  answers = {QMessageBox::No};
  EXPECT_TRUE(form->close());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, u"     Do you want to save the changes of scan.txt"_s);
  EXPECT_EQ(messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(ReadBytes(path), QByteArray("caf\xE9 12\r\nline two\r\n\xFF"));
  // The unique_ptr still holds the form here, so it is closing, not destruction, that has to
  // delete the action.
  EXPECT_FALSE(entry) << "the Window-menu entry goes with the window";

  // Yes writes the text back, 8-bit with the lines ended as before.
  form = std::make_unique<TestForm>(ScanDataForm::Kind::TextDocument, path);
  ASSERT_TRUE(form->LoadTextFile(path));
  form->m_rtbScanData->moveCursor(QTextCursor::End);
  Type(form->m_rtbScanData, u"\u00E8x"_s);
  // No answer is set for this close, so the test relies on the prompt yielding Yes by itself.
  EXPECT_TRUE(form->close());
  EXPECT_EQ(ReadBytes(path), QByteArray("caf\xE9 12\r\nline two\r\n\xFF\xE8x"));

  // A character the file cannot hold is refused; the window stays open with its text.
  form = std::make_unique<TestForm>(ScanDataForm::Kind::TextDocument, path);
  ASSERT_TRUE(form->LoadTextFile(path));
  // U+20AC lies above FF and so has no single byte in the file. An insertion made from outside the
  // form counts as an edit too.
  form->m_rtbScanData->insertPlainText(u"\u20AC"_s);
  messages.clear();
  EXPECT_FALSE(form->close());
  // The first message is the question whether to save, the second the refusal that names the
  // character. A failed save cancels the close and leaves the file as it was.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[1].text.contains(u"\u20AC"_s));
  EXPECT_EQ(ReadBytes(path), QByteArray("caf\xE9 12\r\nline two\r\n\xFF\xE8x"));
}

TEST_F(ScanDataFormTest, PrintsItsTextInTheDisplayFont) {
  TestForm form(ScanDataForm::Kind::ScanData);
  EXPECT_EQ(form.PrintFont(), QFont(u"Arial"_s, 12)) << "before the font dialog was used";
  form.chosenFont = QFont(u"DejaVu Sans Mono"_s, 9);
  form.chosenColor = Qt::darkGreen;
  form.findChild<QPushButton*>(u"m_btnFont"_s)->click();
  EXPECT_EQ(form.PrintFont().family(), "DejaVu Sans Mono");
  form.ConvertTextAndAppend(u"0123456789\r\nscanned line two\r\n"_s);
  terminal_test::PdfPrintOptions service(HomePath(u"scan.pdf"_s));
  // The text was appended just before and no event loop has run since, so printing must show the
  // waiting text first.
  ASSERT_TRUE(form.Print(service));
  const QString printed = terminal_test::RunTool(u"pdftotext"_s, {u"-layout"_s, service.pdf, u"-"_s});
  EXPECT_TRUE(printed.contains(u"0123456789"_s));
  EXPECT_TRUE(printed.contains(u"scanned line two"_s));
}

TEST_F(ScanDataFormTest, MainWindowCommandsFollowTheWindow) {
  // The file is never created; the window has its menu entry from construction, without a load.
  TestForm form(ScanDataForm::Kind::TextDocument, HomePath(u"a.txt"_s));
  QAction save, saveAs, setup, preview, print, cut, copy, paste, clearAll, tbSave, tbPrint, zoomIn, zoomOut;
  ScanDataForm::MainWindowCommands commands;
  commands.save = &save;
  commands.saveAs = &saveAs;
  commands.printSetup = &setup;
  commands.printPreview = &preview;
  commands.print = &print;
  commands.cut = &cut;
  commands.copy = &copy;
  commands.paste = &paste;
  commands.clearAllData = &clearAll;
  commands.toolbarSave = &tbSave;
  commands.toolbarPrint = &tbPrint;
  commands.zoomIn = &zoomIn;
  commands.zoomOut = &zoomOut;
  // The two toolbar zoom commands stay null, which the form must accept.
  form.SetMainWindowCommands(commands);
  form.EnableOrDisable(false);
  for (QAction* a : {&save, &saveAs, &setup, &preview, &print, &cut, &copy, &paste, &tbSave, &tbPrint}) {
    EXPECT_FALSE(a->isEnabled());
  }
  // Clear All Data is hidden for an inactive window, whereas Cut and the others stay visible and
  // are only disabled.
  EXPECT_FALSE(clearAll.isVisible());
  EXPECT_TRUE(cut.isVisible());
  EXPECT_FALSE(form.m_NewWndMenuItem->isChecked());
  form.EnableOrDisable(true);
  for (QAction* a : {&save, &saveAs, &setup, &preview, &print, &cut, &copy, &paste, &tbSave, &tbPrint}) {
    EXPECT_TRUE(a->isEnabled());
  }
  EXPECT_TRUE(clearAll.isVisible());
  // The zoom commands stay disabled even while the window is the active one.
  EXPECT_FALSE(zoomIn.isEnabled());
  EXPECT_FALSE(zoomOut.isEnabled());
  EXPECT_TRUE(form.m_NewWndMenuItem->isChecked());
}

// In the main window's document area: activation switches the commands, and closing the scan-data window hides its
// frame with it.
TEST_F(ScanDataFormTest, FollowsItsDocumentFrame) {
  QMdiArea area;
  area.resize(900, 700);
  auto* scan = new TestForm(ScanDataForm::Kind::ScanData);
  auto* document = new TestForm(ScanDataForm::Kind::TextDocument, HomePath(u"b.txt"_s));
  QMdiSubWindow* scanFrame = area.addSubWindow(scan);
  QMdiSubWindow* documentFrame = area.addSubWindow(document);
  QAction save;
  ScanDataForm::MainWindowCommands commands;
  commands.save = &save;
  // Only the document gets the command, so Save going off when the other frame is activated is the
  // document's own reaction to losing activation.
  document->SetMainWindowCommands(commands);
  area.show();
  scanFrame->show();
  documentFrame->show();
  area.setActiveSubWindow(documentFrame);
  QTRY_VERIFY_WITH_TIMEOUT(save.isEnabled(), 30000);
  area.setActiveSubWindow(scanFrame);
  QTRY_VERIFY_WITH_TIMEOUT(!save.isEnabled(), 30000);
  EXPECT_FALSE(document->m_NewWndMenuItem->isChecked());

  // The frame passes the close on to its form, which refuses it, so the frame reports false and
  // has to be hidden along with the form.
  EXPECT_FALSE(scanFrame->close());
  EXPECT_FALSE(scanFrame->isVisible());
  EXPECT_EQ(area.subWindowList().size(), 2) << "hidden, not destroyed";
}

// Text from the simulated device through the facade, with and without expanded control characters.
TEST_F(ScanDataFormTest, ShowsWhatTheDeviceSends) {
  TestForm form(ScanDataForm::Kind::ScanData);  // outlives the session, which may still deliver text
  terminal_test::SimulatedSession session(std::make_shared<devsim::LinearScanner>());
  ASSERT_TRUE(session.IsOpen());
  session.textSink = [&](const QString& text) { form.ConvertTextAndAppend(text); };
  form.show();

  form.m_chkScanDataCheckBox->setChecked(true);
  EXPECT_EQ(Setting("ScanData\\ExpandControlChars"), "1");
  session.Device().sim.Push(devsim::ToBytes("0123456789\r\n"));
  // With names on, the line break still follows the names. Waiting for this text before switching
  // off also keeps each block under its own setting.
  QTRY_COMPARE_WITH_TIMEOUT(form.Text(), u"0123456789[ CR][ LF]\n"_s, 30000);

  form.m_chkScanDataCheckBox->setChecked(false);
  EXPECT_EQ(Setting("ScanData\\ExpandControlChars"), "0");
  session.Device().sim.Push(devsim::ToBytes("ABC\x06.\r\n"));
  // Text already shown keeps its names; the switch affects later text only. The two line ends
  // after the dot come from the 0x06 pair and from the CR LF that follows it.
  QTRY_COMPARE_WITH_TIMEOUT(form.Text(), u"0123456789[ CR][ LF]\nABC\x06.\n\n"_s, 30000);
  widgettest::GrabToPng(form, u"scan_data_form_device"_s);
}

// Expand Control Chars is told to the link the window was given.
TEST_F(ScanDataFormTest, TheSwitchIsToldToItsLink) {
  ScriptedDeviceLink link;
  ScanDataForm form(ScanDataForm::Kind::ScanData, QString(), nullptr, &link);
  // Drops whatever the form told the link while it was being built, so the log holds just the two
  // changes below.
  link.log.clear();
  form.m_chkScanDataCheckBox->setChecked(true);
  form.m_chkScanDataCheckBox->setChecked(false);
  EXPECT_EQ(link.log, QStringList({u"names:1"_s, u"names:0"_s}));
}

// The stored switch is applied at load and tells the device link.
TEST_F(ScanDataFormTest, TheStoredSwitchIsAppliedAtLoad) {
  // The form itself writes 0 or 1; a stored 2 shows that another non-zero value also counts as on.
  WriteSystemSettings("[ScanData]\r\nExpandControlChars=2\r\n");
  auto session = std::make_unique<terminal_test::SimulatedSession>(std::make_shared<devsim::LinearScanner>());
  ASSERT_TRUE(session->IsOpen());
  TestForm form(ScanDataForm::Kind::ScanData);
  EXPECT_TRUE(form.m_chkScanDataCheckBox->isChecked());
  session->textSink = [&](const QString& text) { form.ConvertTextAndAppend(text); };
  // The literal is split because A is a hex digit: written together, "\x1bA" would be read as one
  // escape and not as ESC followed by A.
  session->Device().sim.Push(
      devsim::ToBytes("\x1b"
                      "A"));
  QTRY_COMPARE_WITH_TIMEOUT(form.Text(), u"[ESC]A"_s, 30000);
  session.reset();  // before the form, which it delivers to
}

}  // namespace
