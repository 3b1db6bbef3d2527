// The Scan Data module end to end against the simulated device: scanned text and a command's reply in the live
// window, the string sets on the function keys and the View menu, Escape, text and image files opened, edited, saved
// and printed, and the module's windows kept as they were across module switches.
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QWindow>

#include "imaging/child_form.h"
#include "platform/zxing_test_decoder.h"
#include "shell/mainwindow/imaging_module.h"
#include "shell/mainwindow/main_window_modules.h"
#include "shell/mainwindow/module_test_fixture.h"
#include "shell/mainwindow/scan_data_module.h"
#include "terminal/command_center.h"
#include "terminal/scan_data_form.h"
#include "terminal/string_set_file.h"

namespace {

using namespace std::chrono_literals;

// Set 1 holds a remark that is cut off, set 2 control names; set 3 has no name of its own.
const char kStringSets[] =
    "[String Set 1] \r\n"
    "Name=Line settings\r\n"
    "Comments Allowed=1\r\n"
    "String 1 = 232BAD?.//the baud rate\r\n"
    "String 2 = 232PAR?.\r\n"
    "String 11 = REV?.\r\n"
    "[String Set 2] \r\n"
    "Name=Raw bytes\r\n"
    "String 1 = [SYN]M[CR]DEFALT?.\r\n"
    "String 11 = LAST\r\n"
    "[String Set 3] \r\n"
    "String 1 = three\r\n";

// Fixture for the tests below. A test pushes its answer into files before it triggers a command
// that asks for a file, then reads what came of it: prompts for the questions asked, boxes for
// messages shown, and Received for the bytes that reached the device.
class ScanDataModuleTest : public module_test::ModuleTest {
 public:
  void SetUp() override {
    ModuleTest::SetUp();
    // The sets file has to exist before StartInScanData, because the module loads its sets from
    // it; written later, the menus would not carry these names and strings.
    ASSERT_TRUE(SettingsSandbox::WriteFile(StringSetFile::WritePath(), QByteArray(kStringSets)));
  }

  frmApplicationWindow& StartInScanData() {
    frmApplicationWindow& w = Start();
    // EXPECT instead of ASSERT, since a function that returns a value cannot use the fatal form.
    // The events are processed afterwards because the module queues its menu update, and a test
    // reading an item's state at once would see the old one.
    EXPECT_TRUE(w.SelectNodePath(QStringLiteral("Scan Data")));
    QApplication::processEvents();
    return w;
  }
  ScanDataModule& Module() { return window->Modules().ScanData(); }
  QAction* Item(int menu, int position) const { return window->Menus().Item(menu, position); }
  QAction* SubItem(int menu, int position, int item) const {
    return window->Menus().SubMenu(menu, position)->actions().value(item);
  }
  // A subwindow is the parent of the widget it frames, so the frame is reached from the live
  // window. The module must have been shown first, as the live window is dereferenced unchecked.
  QMdiSubWindow* LiveFrame() const { return qobject_cast<QMdiSubWindow*>(window->ScanDataWindow()->parentWidget()); }
  // The current subwindow, not the active one: Qt reports no active subwindow while the main
  // window lacks focus, which a test run cannot rely on having.
  QMdiSubWindow* ActiveFrame() const { return window->DocumentArea()->currentSubWindow(); }
  // Null both when no window is open and when the current one is of another kind, so a non-null
  // result also tells a text window from an image window.
  template <typename T>
  T* Active() const {
    QMdiSubWindow* frame = ActiveFrame();
    return frame != nullptr ? qobject_cast<T*>(frame->widget()) : nullptr;
  }
  // Triggers a menu item, and lets the queued follow-ups run.
  static void Run(QAction* action) {
    ASSERT_NE(action, nullptr);
    // Triggering a disabled action does nothing and reports nothing, so the state is checked
    // first. A failed ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
    action->trigger();
    QApplication::processEvents();
  }
  void Key(Qt::Key key) {
    // Sent to the window handle instead of a chosen widget, so the key takes the route of a real
    // press and may end as a shortcut or in the widget with focus.
    QTest::keyClick(window->windowHandle(), key);
    QApplication::processEvents();
  }
  // Exactly what the device received after the last clear, once `tail` has come.
  std::string ReceivedUpTo(const std::string& tail) {
    // Waits up to 30 seconds for the tail, then returns the whole log, so stray bytes ahead of the
    // tail fail an exact comparison. The tail must not occur earlier in the expected text, or the
    // wait could end on half a string: for "232BAD?." the tail "." is fit, "2" would not be.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Received().find(tail) != std::string::npos; }, 30000)) << tail;
    return Received();
  }
  QString WriteText(const QString& name, const QByteArray& bytes) {
    const QString path = sandbox.Path(name);
    EXPECT_TRUE(SettingsSandbox::WriteFile(path, bytes));
    return path;
  }
  ScanDataForm* OpenText(const QString& path) {
    // Queued before the command runs, because the dialog's answer is taken while the item is being
    // triggered. The result is the window current afterwards, whether new or already open.
    files.push_back(FileChoice{path, 4});
    Run(Item(MENU_FILE, file_item::OPEN));
    return Active<ScanDataForm>();
  }
};

TEST_F(ScanDataModuleTest, ScannedTextArrivesWhileTheCommandWindowSendsACommandAndShowsItsReply) {
  PlugIn<devsim::LinearScanner>();
  Prefer(true);
  frmApplicationWindow& w = StartInScanData();
  ASSERT_TRUE(w.Connection().IsDeviceConnected());
  ScanDataForm* live = w.ScanDataWindow();
  CommandCenter* center = Module().CommandWindow();
  ASSERT_NE(live, nullptr);
  ASSERT_NE(center, nullptr);
  EXPECT_TRUE(center->isVisible());
  EXPECT_TRUE(Item(MENU_VIEW, view_item::SERIAL_COMMAND_WINDOW)->isChecked());
  EXPECT_EQ(center->parentWidget(), &w);

  // Drops the traffic of connecting and of showing the module, so that what is received below
  // comes from the command.
  sim->Log().Clear();
  sim->Push(devsim::ToBytes("0123456789\r\n"));
  // Typed without the closing full stop; the device is expected to receive "232bad?.", so the
  // command window adds it.
  center->m_cmbComm->setEditText(QStringLiteral("232bad?"));
  center->ButtonAt(CommandCenter::SendCommand)->click();
  // Pushed right after the click without waiting for the reply, so scanned data may arrive while
  // the command is still under way. Neither may be lost.
  sim->Push(devsim::ToBytes("ABCDEFGH\r\n"));
  EXPECT_NE(ReceivedUpTo("232bad?.").find("232bad?."), std::string::npos);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const QString text = live->Text();
        // The order of the three texts is left open, and the reply is matched in either case
        // because the command was typed in lower case.
        return text.contains(QStringLiteral("0123456789")) && text.contains(QStringLiteral("ABCDEFGH")) &&
               text.contains(QStringLiteral("232BAD"), Qt::CaseInsensitive);
      },
      30000))
      << live->Text().toStdString();
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
  Grab(QStringLiteral("scan_data_module"));
  widgettest::GrabToPng(*center, QStringLiteral("scan_data_module_command_window"));
}

TEST_F(ScanDataModuleTest, FunctionKeysAndTheStringsItemsSendTheSelectedSetsStrings) {
  PlugIn<devsim::LinearScanner>();
  Prefer(true);
  frmApplicationWindow& w = StartInScanData();
  ASSERT_TRUE(w.Connection().IsDeviceConnected());

  // The sets as the file names them; a set without a name is listed under its section's name.
  QMenu* sets = w.Menus().SubMenu(MENU_EDIT, edit_item::SELECT_STRING_SET);
  // Numbers in the file start at 1 and positions in the menu at 0: "String Set 1" is item 0, and
  // "String 11" is item 10, sent by F12.
  EXPECT_EQ(sets->actions().value(0)->text(), QStringLiteral("Line settings"));
  EXPECT_EQ(sets->actions().value(2)->text(), QStringLiteral("String Set 3"));
  EXPECT_TRUE(sets->actions().value(0)->isChecked());
  QMenu* strings = w.Menus().SubMenu(MENU_VIEW, view_item::STRINGS);
  // The caption keeps the remark that is cut off when the string is sent. The key name is padded
  // to six columns, four blanks after F2 and three after F12.
  EXPECT_EQ(strings->actions().value(0)->text(), QStringLiteral("F2    232BAD?.//the baud rate"));
  EXPECT_EQ(strings->actions().value(10)->text(), QStringLiteral("F12   REV?."));

  struct Row {
    int line;
    std::function<void()> press;
    std::string expected;  // exactly what reaches the device
  };
  const Row firstSet[] = {
      {__LINE__, [&] { Key(Qt::Key_F2); }, "232BAD?."},  // the remark is not sent
      {__LINE__, [&] { Key(Qt::Key_F12); }, "REV?."},
      {__LINE__, [&] { Key(Qt::Key_Escape); }, "\x1b"},
      {__LINE__, [&] { Run(strings->actions().value(1)); }, "232PAR?."},
  };
  for (const Row& row : firstSet) {
    // Names the source line of the row in a failure message, as all rows share the same check.
    SCOPED_TRACE(row.line);
    sim->Log().Clear();
    row.press();
    // The last character serves as the tail, which works because none of these strings holds it
    // earlier. For Escape the tail is the whole expected text, one byte.
    EXPECT_EQ(ReceivedUpTo(row.expected.substr(row.expected.size() - 1)), row.expected);
  }

  // Another set: its strings, its captions, the check mark moved.
  Run(sets->actions().value(1));
  EXPECT_FALSE(sets->actions().value(0)->isChecked());
  EXPECT_TRUE(sets->actions().value(1)->isChecked());
  EXPECT_EQ(Module().SelectedSet(), 1);
  EXPECT_EQ(strings->actions().value(10)->text(), QStringLiteral("F12   LAST"));
  sim->Log().Clear();
  Key(Qt::Key_F2);
  // The control names are sent as single bytes: [SYN] as 0x16 and [CR] as 0x0D. In the literal,
  // the hex escape ends before M, which is not a hex digit.
  EXPECT_EQ(ReceivedUpTo("?."), "\x16M\rDEFALT?.");
  sim->Log().Clear();
  Key(Qt::Key_F12);
  EXPECT_EQ(ReceivedUpTo("LAST"), "LAST");

  // The editor's strings replace the set's.
  Module().SetDialogRunner([](QDialog& editor) {
    // The runner stands in for the modal loop, so the editor is filled in and saved through its
    // widgets, found by object name. The field shows F2 of the set selected at that time, here the
    // second.
    editor.findChild<QLineEdit*>(QStringLiteral("m_txtF2"))->setText(QStringLiteral("EDITED"));
    editor.findChild<QPushButton*>(QStringLiteral("m_btnSave"))->click();
    return editor.result();
  });
  Run(Item(MENU_EDIT, edit_item::MODIFY_STRING_SET));
  // Reading the sets again after the editor must not fall back to the first one, which is what
  // loading them at the start selects.
  EXPECT_EQ(Module().SelectedSet(), 1);
  EXPECT_EQ(strings->actions().value(0)->text(), QStringLiteral("F2    EDITED"));
  sim->Log().Clear();
  Key(Qt::Key_F2);
  EXPECT_EQ(ReceivedUpTo("EDITED"), "EDITED");

  // Elsewhere the keys send nothing.
  ASSERT_TRUE(w.SelectNodePath(QStringLiteral("Configure")));
  // Cleared after the switch, so traffic caused by showing the other module is not taken for a
  // sent string.
  sim->Log().Clear();
  Key(Qt::Key_F5);
  Key(Qt::Key_F2);
  // There is nothing to wait for when nothing should come, so a fixed pause gives a wrongly sent
  // string time to arrive.
  QTest::qWait(300);
  EXPECT_EQ(Received(), "");
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

TEST_F(ScanDataModuleTest, TextFilesOpenAsTextAndCutTakesTheSelectionAway) {
  Prefer(false);
  frmApplicationWindow& w = StartInScanData();
  const QString log = WriteText(QStringLiteral("scans.log"), "first line\r\nsecond line\r\n");

  ScanDataForm* text = OpenText(log);
  ASSERT_NE(text, nullptr);
  EXPECT_NE(text, w.ScanDataWindow());
  EXPECT_EQ(text->m_strFilePath, log);
  EXPECT_EQ(text->windowTitle(), QStringLiteral("scans.log"));
  // Line ends are CR LF in the file and a single LF in the window; saving turns them back.
  EXPECT_EQ(text->Text(), QStringLiteral("first line\nsecond line\n"));
  EXPECT_FALSE(text->m_bScanDataTextFlag);
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
  EXPECT_EQ(Module().LastTextWindow(), text);
  // The same file again opens nothing new.
  const qsizetype windows = w.DocumentArea()->subWindowList().size();
  OpenText(log);
  EXPECT_EQ(w.DocumentArea()->subWindowList().size(), windows);

  // Cut: the selected word on the clipboard and gone from the text, no blank left in its place.
  QTextCursor cursor = text->m_rtbScanData->textCursor();
  // Counted in the window's text: "first line" fills 0 to 9, its line end is 10, so "second" runs
  // from 11 up to 17. The blank after it is not selected and stays at the head of the line.
  cursor.setPosition(11);
  cursor.setPosition(17, QTextCursor::KeepAnchor);
  text->m_rtbScanData->setTextCursor(cursor);
  Run(Item(MENU_EDIT, edit_item::CUT));
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("second"));
  EXPECT_EQ(text->Text(), QStringLiteral("first line\n line\n"));
  // The flag was false after opening, is set by the cut, and must survive the failed save below,
  // so the edit still counts as unsaved.
  EXPECT_TRUE(text->m_bScanDataTextFlag);

  // A save that cannot be written says so and keeps the window as it was.
  files.push_back(FileChoice{sandbox.Path(QStringLiteral("missing/folder/x.txt")), 1});
  // The folder does not exist, so the file cannot be created. The window must keep its old path;
  // otherwise a later save would aim at a file that was never written.
  Run(Item(MENU_FILE, file_item::SAVE_AS));
  EXPECT_EQ(boxes.size(), 1);
  EXPECT_EQ(text->m_strFilePath, log);
  EXPECT_TRUE(text->m_bScanDataTextFlag);
  EXPECT_FALSE(QFileInfo::exists(sandbox.Path(QStringLiteral("missing/folder/x.txt"))));
  // Saved as another file, the window stands for it.
  const QString copy = sandbox.Path(QStringLiteral("copy.txt"));
  files.push_back(FileChoice{copy, 1});
  Run(Item(MENU_FILE, file_item::SAVE_AS));
  EXPECT_EQ(SettingsSandbox::ReadFile(copy), QByteArray("first line\r\n line\r\n"));
  EXPECT_EQ(text->windowTitle(), QStringLiteral("copy.txt"));
  EXPECT_EQ(text->m_NewWndMenuItem->text(), QStringLiteral("copy.txt"));
  // The cut went only into the copy; the file first opened keeps its text.
  EXPECT_EQ(SettingsSandbox::ReadFile(log), QByteArray("first line\r\nsecond line\r\n"));

  // Printed in its font.
  const QString pdf = sandbox.Path(QStringLiteral("text.pdf"));
  // Replaced while the window is running: the module holds a reference to the service pointer, so
  // its next print uses the new one.
  w.Modules().SetPrinting(std::make_unique<module_test::PdfPrinting>(pdf, &w));
  Run(Item(MENU_FILE, file_item::PRINT));
  EXPECT_TRUE(QFileInfo(pdf).size() > 0);

  // A file of no known kind holding binary data is refused.
  boxes.clear();
  // The length is given because the data holds zero bytes; without it the array would end after
  // "BM".
  files.push_back(FileChoice{WriteText(QStringLiteral("blob.dat"), QByteArray("BM\0\0\x10", 5)), 1});
  Run(Item(MENU_FILE, file_item::OPEN));
  EXPECT_EQ(boxes, QStringList({Text("IMG_CORRUPT_BMP_FILE")}));
  EXPECT_EQ(Active<ScanDataForm>(), text);
  Grab(QStringLiteral("scan_data_module_text_window"));
}

TEST_F(ScanDataModuleTest, SavingTheLiveWindowNamesItAfterTheFile) {
  Prefer(false);
  frmApplicationWindow& w = StartInScanData();
  ScanDataForm* live = w.ScanDataWindow();
  // Save works on the active window, so the live window must be the current one here.
  ASSERT_EQ(Active<ScanDataForm>(), live);
  w.AppendScanData(QStringLiteral("0123456789\r\n"));
  const QString file = sandbox.Path(QStringLiteral("codes.txt"));
  files.push_back(FileChoice{file, 1});
  Run(Item(MENU_FILE, file_item::SAVE));
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_FALSE(prompts[0].open);
  EXPECT_EQ(prompts[0].filter, Text("SCN_FILE_FORMAT_TEXT"));
  EXPECT_EQ(SettingsSandbox::ReadFile(file), QByteArray("0123456789\r\n"));
  EXPECT_EQ(live->windowTitle(), QStringLiteral("ScanData-(codes.txt)"));
  // Once it bears a file's name the window no longer counts as the one behind the View item,
  // though it stays on screen.
  EXPECT_FALSE(Item(MENU_VIEW, view_item::SCAN_DATA_WINDOW)->isChecked());
  EXPECT_TRUE(live->isVisible());
  // Later saves go to the same file without asking.
  w.AppendScanData(QStringLiteral("ABC\r\n"));
  Run(Item(MENU_FILE, file_item::SAVE));
  // Still one prompt, and no further answer was queued. The file then holds both lines, so the
  // save writes the full text.
  EXPECT_EQ(prompts.size(), 1u);
  EXPECT_EQ(SettingsSandbox::ReadFile(file), QByteArray("0123456789\r\nABC\r\n"));
}

TEST_F(ScanDataModuleTest, ImageFilesOpenInImageWindowsThatZoomWithTheirPercentage) {
  Prefer(false);
  frmApplicationWindow& w = StartInScanData();
  QImage picture(64, 48, QImage::Format_Grayscale8);
  picture.fill(128);
  const QString bmp = sandbox.Path(QStringLiteral("PICTURE.BMP"));
  ASSERT_TRUE(picture.save(bmp, "BMP"));
  files.push_back(FileChoice{bmp, 3});
  Run(Item(MENU_FILE, file_item::OPEN));
  ChildForm* image = Active<ChildForm>();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(w.Modules().Imaging().ScanImageWindow(), image);
  EXPECT_TRUE(Item(MENU_VIEW, view_item::ZOOM_IN)->isEnabled());
  EXPECT_FALSE(Item(MENU_EDIT, edit_item::CUT)->isVisible());

  Run(Item(MENU_VIEW, view_item::ZOOM_IN));
  // The percentage is read from the window after the command, so the test does not depend on the
  // zoom step. The panel is worded differently for zooming in and out.
  EXPECT_EQ(w.StatusPanelText(4), QStringLiteral("Zoom %1%").arg(image->ZoomPercent()));
  Run(Item(MENU_VIEW, view_item::ZOOM_OUT));
  EXPECT_EQ(w.StatusPanelText(4), Text("CMN_ZOOM") + QStringLiteral(" %1 %").arg(image->ZoomPercent()));

  // Saved under another name, the window follows the file.
  const QString copy = sandbox.Path(QStringLiteral("copy.bmp"));
  files.push_back(FileChoice{copy, 1});
  Run(Item(MENU_FILE, file_item::SAVE_AS));
  // Loading the copy proves it is a readable picture, not merely a file that exists.
  EXPECT_FALSE(QImage(copy).isNull());
  EXPECT_EQ(image->m_strFilePath, copy);
  EXPECT_EQ(image->windowTitle(), QStringLiteral("copy.bmp"));
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();

  // A picture on the clipboard pastes into a window of its own.
  QApplication::clipboard()->setImage(picture);
  Run(Item(MENU_EDIT, edit_item::PASTE));
  ChildForm* pasted = Active<ChildForm>();
  ASSERT_NE(pasted, nullptr);
  EXPECT_NE(pasted, image);
  EXPECT_EQ(pasted->m_docType, ChildForm::CLIPBOARD);
  Grab(QStringLiteral("scan_data_module_image_windows"));
}

TEST_F(ScanDataModuleTest, TheModulesWindowsComeBackAsTheyWereLeft) {
  Prefer(false);
  frmApplicationWindow& w = StartInScanData();
  CommandCenter* center = Module().CommandWindow();
  ASSERT_NE(center, nullptr);
  ScanDataForm* text = OpenText(WriteText(QStringLiteral("notes.txt"), "notes\r\n"));
  ASSERT_NE(text, nullptr);
  QMdiSubWindow* textFrame = ActiveFrame();
  // A place and size unlike a default one, and a minimized live window, so a restore that merely
  // shows the windows again would be noticed.
  textFrame->setGeometry(300, 40, 320, 200);
  LiveFrame()->showMinimized();

  ASSERT_TRUE(w.SelectNodePath(QStringLiteral("Configure")));
  EXPECT_FALSE(LiveFrame()->isVisible());
  EXPECT_FALSE(textFrame->isVisible());
  EXPECT_FALSE(center->isVisible());
  ASSERT_TRUE(w.SelectNodePath(QStringLiteral("Scan Data")));
  EXPECT_TRUE(LiveFrame()->isVisible());
  EXPECT_TRUE(LiveFrame()->isMinimized());
  EXPECT_TRUE(textFrame->isVisible());
  EXPECT_EQ(textFrame->geometry(), QRect(300, 40, 320, 200));
  EXPECT_TRUE(center->isVisible());

  // Hidden from the View menu, the live window stays hidden across a switch, and so does the command window.
  LiveFrame()->showNormal();
  Run(Item(MENU_VIEW, view_item::SCAN_DATA_WINDOW));
  Run(Item(MENU_VIEW, view_item::SERIAL_COMMAND_WINDOW));
  EXPECT_FALSE(LiveFrame()->isVisible());
  EXPECT_FALSE(center->isVisible());
  // The fallback is empty, so a setting that was never written fails the check instead of passing
  // as "0".
  EXPECT_EQ(CApplicationSettings::ReadSetting(QStringLiteral("LayoutSettings\\ScanData\\ScanDataWindowVisible"), ""),
            QStringLiteral("0"));
  EXPECT_EQ(CApplicationSettings::ReadSetting(QStringLiteral("LayoutSettings\\ScanData\\CommandWindowVisible"), ""),
            QStringLiteral("0"));
  ASSERT_TRUE(w.SelectNodePath(QStringLiteral("Imaging")));
  ASSERT_TRUE(w.SelectNodePath(QStringLiteral("Scan Data")));
  EXPECT_FALSE(LiveFrame()->isVisible());
  EXPECT_FALSE(Item(MENU_VIEW, view_item::SCAN_DATA_WINDOW)->isChecked());
  EXPECT_FALSE(center->isVisible());
  // The user's choice to hide the live window is kept apart from stowing: the text window returns
  // although the live one does not.
  EXPECT_TRUE(textFrame->isVisible());

  // Closed by the user, the command window is made again from the View menu.
  Run(Item(MENU_VIEW, view_item::SERIAL_COMMAND_WINDOW));
  EXPECT_TRUE(center->isVisible());
  center->close();
  // Processing events does not carry out deferred deletion, so it is forced here. After this the
  // local pointer dangles, and the window must be asked for through the module, whose guarded
  // pointer has become null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Module().CommandWindow(), nullptr);
  EXPECT_FALSE(Item(MENU_VIEW, view_item::SERIAL_COMMAND_WINDOW)->isChecked());
  Run(Item(MENU_VIEW, view_item::SERIAL_COMMAND_WINDOW));
  ASSERT_NE(Module().CommandWindow(), nullptr);
  EXPECT_TRUE(Module().CommandWindow()->isVisible());
  Run(Item(MENU_VIEW, view_item::SERIAL_COMMAND_WINDOW));
  // Hiding from the menu keeps the window alive, unlike closing it, so it can still be asked for
  // its visibility.
  EXPECT_FALSE(Module().CommandWindow()->isVisible());

  // The default layout shows both again.
  Run(Item(MENU_VIEW, view_item::RESTORE_DEFAULT_LAYOUT));
  EXPECT_TRUE(LiveFrame()->isVisible());
  EXPECT_FALSE(LiveFrame()->isMinimized());
  EXPECT_FALSE(LiveFrame()->isMaximized());
  EXPECT_FALSE(textFrame->isMaximized());
  EXPECT_TRUE(Item(MENU_VIEW, view_item::SCAN_DATA_WINDOW)->isChecked());
  ASSERT_NE(Module().CommandWindow(), nullptr);
  EXPECT_TRUE(Module().CommandWindow()->isVisible());
  EXPECT_TRUE(Item(MENU_VIEW, view_item::SERIAL_COMMAND_WINDOW)->isChecked());
  EXPECT_EQ(CApplicationSettings::ReadSetting(QStringLiteral("LayoutSettings\\ScanData\\CommandWindowVisible"), ""),
            QStringLiteral("1"));
  Grab(QStringLiteral("scan_data_module_restored"));
}

TEST_F(ScanDataModuleTest, ACommandBarCodeIsShownNamedByItsCommandAndLargeEnoughToScanOffTheScreen) {
  Prefer(false);
  StartInScanData();
  CommandCenter* center = Module().CommandWindow();
  ASSERT_NE(center, nullptr);
  center->m_cmbComm->setEditText(QStringLiteral("BEPLVL2"));
  widgettest::ClickEnabled(center->ButtonAt(CommandCenter::BuildBarCodeButton));
  ChildForm* image = Active<ChildForm>();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->m_docType, ChildForm::BARCODE);
  EXPECT_EQ(image->windowTitle(), Text("SCN_CMD_BAR_CODE") + QStringLiteral(" - BEPLVL2."));
  // A scanner held to the screen needs the modules several pixels wide.
  EXPECT_GE(image->ZoomSize().width(), 240);
  // No remainder means a whole-number scale. A picture 24 pixels wide shown at 240 gives each
  // pixel 10; at 250, some would be wider than others, which can spoil the bar widths.
  EXPECT_EQ(image->ZoomSize().width() % QImage(image->m_strFilePath).width(), 0) << "every module equally wide";

  // What the screen shows, read back.
  const QImage shown = widgettest::GrabToPng(*ActiveFrame(), QStringLiteral("scan_data_command_bar_code"));
  // Decoded from the grabbed frame, not from the picture's file, so scaling and drawing are tested
  // too. The result carries the full stop that was not typed.
  const auto decoded = zxing_test::Decode(shown);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->bytes, QByteArray("BEPLVL2."));
  Grab(QStringLiteral("scan_data_command_bar_code_window"));
}

}  // namespace
