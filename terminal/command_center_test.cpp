/*
 * Drives the command center through its own widgets: text is typed into the combo box, a button is
 * clicked, and the result is read back from the box, the history, the device or link log, the
 * recorded messages or the settings. Most device traffic runs against a simulated scanner, while a
 * scripted link stands in where a send has to fail. Settings are shared state within a test, so
 * what a window should read is written before that window is constructed, and what it saves is
 * checked after it has closed.
 */
#include "terminal/command_center.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "model/scripted_device_link.h"
#include "platform/zxing_test_decoder.h"
#include "services/application_settings.h"
#include "terminal/scan_data_form.h"
#include "terminal/terminal_test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The bytes in front of each menu command as the device receives it. The hex escape ends at M
// because M is no hex digit.
const std::string kMenu = "\x16M\r";

class CommandCenterTest : public terminal_test::TerminalTest {
 protected:
  // The box is emptied first because key clicks insert at the cursor and would add to the previous
  // command. The characters then arrive as real key events, as they do from a user.
  static void Type(CommandCenter& center, const QString& text) {
    center.m_cmbComm->setEditText(QString());
    QTest::keyClicks(center.m_cmbComm->lineEdit(), text);
  }
  // The placeholder keeps an entry that was never written apart from one stored as an empty
  // string.
  static QString Stored(const QString& path) {
    return CApplicationSettings::ReadSetting(path).value_or(u"<missing>"_s);
  }
};

TEST_F(CommandCenterTest, LaysOutItsButtonsWithTheOptionalOneHiddenByDefault) {
  const char* const texts[] = {"Send  Command",         "Send Non Menu Command",  "Send Raw Command",
                               "Display All Settings",  "Display Setting Ranges", "Display Firmware Revision",
                               "Build Command Bar Code"};
  {
    CommandCenter center;
    EXPECT_EQ(center.windowTitle(), "Command Center");
    EXPECT_EQ(center.size(), QSize(186, 250)) << "30 pixels shorter without the ranges button";
    center.show();
    int visible = 0;
    for (int k = 0; k < 7; ++k) {
      QPushButton* button = center.ButtonAt(static_cast<CommandCenter::Button>(k));
      EXPECT_EQ(button->text(), texts[k]);
      EXPECT_EQ(button->size(), QSize(168, 23));
      visible += button->isVisible() ? 1 : 0;
    }
    EXPECT_EQ(visible, 6);
    // The hidden ranges button leaves no gap. Revision is button 5 but stands in slot 4, at y = 56
    // + 4 * 32 = 184, and the bar-code button follows at 216.
    EXPECT_EQ(center.ButtonAt(CommandCenter::DisplayRevision)->pos(), QPoint(8, 56 + 4 * 32));
    EXPECT_EQ(center.ButtonAt(CommandCenter::BuildBarCodeButton)->pos(), QPoint(8, 56 + 5 * 32));
    // With the shorter window the last button ends at 216 + 23 - 1 = 238, inside the height of
    // 250.
    EXPECT_LE(center.ButtonAt(CommandCenter::BuildBarCodeButton)->geometry().bottom(), center.height());
    EXPECT_FALSE(center.ButtonAt(CommandCenter::BuildBarCodeButton)->isEnabled()) << "no viewer yet";
    widgettest::GrabToPng(center, u"command_center"_s);
  }
  // Written before the second window is constructed, because the size is already expected to have
  // changed before that window is shown.
  WriteSystemSettings("[ScanData]\r\nSettingRanges=\"1\"\r\n");
  CommandCenter center;
  center.SetBarCodeViewer([](const QString&, const QString&) {});
  EXPECT_EQ(center.size(), QSize(186, 280));
  center.show();
  for (int k = 0; k < 7; ++k) {
    QPushButton* button = center.ButtonAt(static_cast<CommandCenter::Button>(k));
    EXPECT_TRUE(button->isVisible());
    // With all seven visible the slot equals the button number. The last one starts at 56 + 6 * 32
    // = 248 and ends at 270, which is why the window needs the 30 extra pixels.
    EXPECT_EQ(button->pos(), QPoint(8, 56 + k * 32));
  }
  widgettest::GrabToPng(center, u"command_center_with_ranges"_s);
}

// Commands go to the simulated device; its answers come back into the scan-data window.
TEST_F(CommandCenterTest, SendsMenuCommandsAndTheReplyIsShownInTheScanDataWindow) {
  ScanDataForm scan(ScanDataForm::Kind::ScanData);  // outlives the session, which may still deliver text
  terminal_test::SimulatedSession session(std::make_shared<devsim::LinearScanner>());
  ASSERT_TRUE(session.IsOpen());
  session.textSink = [&](const QString& text) { scan.ConvertTextAndAppend(text); };
  CommandCenter center;
  center.show();
  // Emptied so that the comparison of received bytes below sees only what this test sends.
  session.Device().sim.Log().Clear();

  // Lower case without a final point: "." is added, and that is what is stored.
  Type(center, u"232bad?"_s);
  QTest::keyClick(center.m_cmbComm->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(center.m_cmbComm->currentText(), "232bad?.");
  EXPECT_EQ(center.History().entries.first(), "232bad?.");
  // The reply arrives asynchronously, so the event loop is kept running until the text appears.
  // Case is ignored because the command itself went out in lower case.
  QTRY_VERIFY_WITH_TIMEOUT(scan.Text().contains(u"232BAD"_s, Qt::CaseInsensitive), 30000);

  // Another terminator ends the command as it is.
  Type(center, u"232BAD?!"_s);
  center.ButtonAt(CommandCenter::SendCommand)->click();
  // The same command in upper case takes the first one's place.
  Type(center, u"232BAD?."_s);
  center.ButtonAt(CommandCenter::SendCommand)->click();
  // Each send carries its own prefix and keeps the spelling typed; only the first command gained a
  // point.
  EXPECT_EQ(session.Device().Received("232BAD?."), kMenu + "232bad?." + kMenu + "232BAD?!" + kMenu + "232BAD?.");
  // Three sends leave two entries: "232BAD?." differs from "232bad?." in case only, so it replaces
  // it and moves above "232BAD?!". The blank after them is the first empty slot.
  EXPECT_EQ(center.History().entries.mid(0, 3), QStringList({u"232BAD?."_s, u"232BAD?!"_s, u" "_s}));

  // The display buttons.
  session.Device().sim.Log().Clear();
  // A display button puts its command into the box and the history as if it had been typed.
  center.ButtonAt(CommandCenter::DisplayRevision)->click();
  EXPECT_EQ(center.m_cmbComm->currentText(), "REV?.");
  EXPECT_EQ(session.Device().Received("REV?."), kMenu + "REV?.");
  EXPECT_EQ(center.History().entries.first(), "REV?.");
  // Gives the reply time to arrive before the pending text is flushed into the window for the
  // picture.
  QTest::qWait(200);
  scan.FlushPendingText();
  widgettest::GrabToPng(scan, u"command_center_reply"_s);
  EXPECT_TRUE(messages.empty());
}

TEST_F(CommandCenterTest, NonMenuAndRawCommandsRaiseTheirEvents) {
  terminal_test::SimulatedSession session(std::make_shared<devsim::LinearScanner>());
  ASSERT_TRUE(session.IsOpen());
  CommandCenter center;
  QSignalSpy events(&center, &CommandCenter::CommandEvent);
  session.Device().sim.Log().Clear();

  Type(center, u"  DEVICETYPE "_s);
  center.ButtonAt(CommandCenter::SendNonMenu)->click();
  EXPECT_EQ(center.m_cmbComm->currentText(), "DEVICETYPE") << "trimmed, nothing appended";
  // Raw: exactly as typed; the raw channel reads its own backslash escapes.
  Type(center, u"ab\\x07c"_s);
  center.ButtonAt(CommandCenter::SendRaw)->click();
  // The literal is split after the escape because "\x07c" would be read as one hex number, 0x7c.
  const std::string received = session.Device().Received(
      "ab\x07"
      "c");
  // Only the presence of the text is checked, not the bytes sent around it.
  EXPECT_NE(received.find("DEVICETYPE"), std::string::npos);
  EXPECT_NE(received.find("ab\x07"
                          "c"),
            std::string::npos);
  ASSERT_EQ(events.count(), 2);
  // The first index is the emission, the second the signal's argument: 0 is the sender, 1 the
  // code.
  EXPECT_EQ(events[0][1].toInt(), CommandCenter::kNonMenuCommandSent);
  EXPECT_EQ(events[1][1].toInt(), CommandCenter::kRawCommandSent);
  EXPECT_EQ(events[1][0].value<QObject*>(), &center);
}

// The window talks to the link it was given; a command that link does not send is reported, and raises no event.
TEST_F(CommandCenterTest, CommandsGoThroughItsLinkAndOnesNotSentAreReported) {
  ScriptedDeviceLink link;
  CommandCenter center(nullptr, &link);
  QSignalSpy events(&center, &CommandCenter::CommandEvent);
  Type(center, u"rev?"_s);
  center.ButtonAt(CommandCenter::SendCommand)->click();
  Type(center, u"DEVICETYPE"_s);
  center.ButtonAt(CommandCenter::SendNonMenu)->click();
  Type(center, u"ab\\x07c"_s);
  center.ButtonAt(CommandCenter::SendRaw)->click();
  // The remark is cut off first, then [SYN] and [CR] become the bytes 0x16 and 0x0D, so the link
  // gets the prefix followed by "REV?." and nothing of the remark.
  center.ExecuteRawCommand(u"[SYN]M[CR]REV?.//remark"_s, true);
  EXPECT_EQ(link.log, QStringList({u"send-menu:rev?."_s, u"send-nonmenu:DEVICETYPE"_s, u"send-raw:ab\\x07c"_s,
                                   u"send-raw:\x16M\rREV?."_s}));
  // Four commands reached the link, but only the non-menu and raw buttons raise the event. Neither
  // the menu command nor the direct call of ExecuteRawCommand does.
  EXPECT_EQ(events.count(), 2);
  EXPECT_TRUE(messages.empty());

  // From here on the link still logs each call but reports it as not sent, so the log grows while
  // the event count stays at two.
  link.sends = false;
  link.log.clear();
  for (const CommandCenter::Button button :
       {CommandCenter::SendCommand, CommandCenter::SendNonMenu, CommandCenter::SendRaw}) {
    Type(center, u"REV?."_s);
    center.ButtonAt(button)->click();
  }
  EXPECT_EQ(link.log.size(), 3);
  EXPECT_EQ(events.count(), 2) << "nothing sent, no event";
  // An assertion, so that the loop below cannot pass merely because there are no messages.
  ASSERT_EQ(messages.size(), 3U);
  for (const terminal::Message& message : messages)
    EXPECT_EQ(message.text, CApplicationSettings::GetStringLiteral("CMN_RECONNNECT_DEVICE"));
}

// A function key's string: its remark cut off only where comments are allowed, control names sent as bytes.
TEST_F(CommandCenterTest, StringSetStringsGoOutAsRawBytes) {
  terminal_test::SimulatedSession session(std::make_shared<devsim::LinearScanner>());
  ASSERT_TRUE(session.IsOpen());
  CommandCenter center;
  struct Row {
    // The source line of the row, put into the trace so that a failure names the row it came from.
    int line;
    QString text;
    bool comments;
    std::string expected;
  };
  // The last row gives its length because a string built from a plain literal would stop at the
  // zero byte: 8 bytes up to the point, the zero, and "end" make 12.
  const Row rows[] = {
      {__LINE__, u"232BAD?.//the baud rate"_s, true, "232BAD?."},
      {__LINE__, u"232BAD?.//the baud rate"_s, false, "232BAD?.//the baud rate"},
      // A zero byte reaches the device like any other ([NUL] is the helpers' "nothing").
      {__LINE__, u"[SYN]M[CR]REV?.[0x00][NUL]end"_s, false, std::string("\x16M\rREV?.\0end", 12)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    session.Device().sim.Log().Clear();
    center.ExecuteRawCommand(row.text, row.comments);
    // The last three bytes mark the end of the transmission, for example "D?." in the first row.
    // Each expected text needs at least three bytes, since a shorter one would wrap the
    // subtraction and make substr throw.
    const std::string tail = row.expected.substr(row.expected.size() - 3);
    EXPECT_EQ(session.Device().Received(tail), row.expected);
  }
  // Nothing left to send: nothing is sent.
  session.Device().sim.Log().Clear();
  center.ExecuteRawCommand(u"//only a remark"_s, true);
  center.ExecuteCommand(QString());
  // Bytes sent by mistake would need a moment to reach the device, so the log is checked only
  // after a short wait.
  QTest::qWait(50);
  EXPECT_TRUE(session.Device().sim.Log().Received().empty());
}

TEST_F(CommandCenterTest, AnEmptyCommandAsksForOne) {
  CommandCenter center;
  Type(center, u"   "_s);
  center.ButtonAt(CommandCenter::SendCommand)->click();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Enter Command");
  EXPECT_EQ(center.m_cmbComm->currentText(), "") << "cleared";
  // The box was cleared by the first attempt, so this click finds it empty, and the raw button
  // asks for a command as well.
  center.ButtonAt(CommandCenter::SendRaw)->click();
  ASSERT_EQ(messages.size(), 2u);
  // The fifteen blanks are the empty slots loaded at construction; a blank command is not stored
  // among them.
  EXPECT_EQ(center.History().entries, QStringList(15, u" "_s));
}

TEST_F(CommandCenterTest, ClosingKeepsPositionAndFifteenEntries) {
  QSignalSpy closed(nullptr, &CommandCenter::CommandCenterClosed);
  {
    CommandCenter center;
    QSignalSpy spy(&center, &CommandCenter::CommandCenterClosed);
    center.show();
    center.move(300, 200);
    // Each command goes to the top, so entry i ends up as CMD(19 - i). Index 14 holds CMD5, and
    // CMD0 to CMD4 fall outside the stored range.
    for (int i = 0; i < 20; ++i) {
      Type(center, u"CMD%1."_s.arg(i));
      center.StoreCmd();
    }
    center.close();
    EXPECT_EQ(spy.count(), 1);
  }
  EXPECT_EQ(Stored(u"ScanData\\SerCmdListPrev0"_s), "CMD19.");
  EXPECT_EQ(Stored(u"ScanData\\SerCmdListPrev14"_s), "CMD5.");
  EXPECT_EQ(Stored(u"ScanData\\SerCmdListPrev15"_s), "<missing>");
  EXPECT_EQ(Stored(u"LayoutSettings\\ScanData\\CommandWindowVisible"_s), "0");

  CommandCenter again;
  // Compared with the stored numbers rather than with 300 and 200, so the check holds wherever the
  // platform really placed the window.
  EXPECT_EQ(again.pos(), QPoint(Stored(u"LayoutSettings\\ScanData\\CommandWindowLeft"_s).toInt(),
                                Stored(u"LayoutSettings\\ScanData\\CommandWindowTop"_s).toInt()));
  EXPECT_EQ(again.m_cmbComm->count(), 15);
  EXPECT_EQ(again.m_cmbComm->itemText(0), "CMD19.");
  // The list is filled from the settings, yet the edit field starts empty.
  EXPECT_EQ(again.m_cmbComm->currentText(), "");
  // While the application closes, the visibility is left alone.
  CApplicationSettings::WriteSetting(u"LayoutSettings\\ScanData\\CommandWindowVisible"_s, 1);
  // The setting was put to 1 just before, so a close that still recorded the window as hidden
  // would show up as 0.
  again.SetApplicationClosing(true);
  again.close();
  EXPECT_EQ(Stored(u"LayoutSettings\\ScanData\\CommandWindowVisible"_s), "1");
}

TEST_F(CommandCenterTest, AStoredPositionThatIsNoNumberIsReported) {
  WriteSystemSettings("[LayoutSettings\\ScanData]\r\nCommandWindowLeft=left\r\nCommandWindowTop=5\r\n");
  CommandCenter center;
  // One message is expected although the top position is a valid number.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].text.startsWith(u"Dimensions may not Found in Registry: "_s));
}

TEST_F(CommandCenterTest, TheCommandBarCodeReadsBackWithItsTerminator) {
  QStringList shown;
  QString firstFile;
  {
    CommandCenter center;
    center.SetBarCodeViewer([&](const QString& path, const QString& command) {
      // Decoded inside the callback, while the window and therefore the file still exist. A symbol
      // that cannot be read yields empty bytes and fails the comparison with the command.
      shown << QString::fromLatin1(zxing_test::DecodeFile(path).value_or(zxing_test::Decoded{}).bytes);
      EXPECT_EQ(command, shown.last());
      const QImage image(path);
      // Each module is two pixels wide, so an odd width would mean the symbol had been scaled or
      // cropped.
      EXPECT_EQ(image.width() % CommandCenter::kBarCodeModuleSize, 0);
      if (firstFile.isEmpty()) firstFile = path;
    });
    ASSERT_TRUE(center.ButtonAt(CommandCenter::BuildBarCodeButton)->isEnabled());
    Type(center, u"232bad5"_s);
    center.ButtonAt(CommandCenter::BuildBarCodeButton)->click();
    EXPECT_EQ(center.History().entries.first(), "232bad5") << "stored as typed";
    center.BuildBarCode(u"MNUBEP0!"_s);
    // An empty text does not reach the viewer, so only two commands are collected.
    center.BuildBarCode(QString());
    EXPECT_TRUE(QFile::exists(firstFile));
  }
  EXPECT_EQ(shown, QStringList({u"232bad5."_s, u"MNUBEP0!"_s}));
  EXPECT_FALSE(QFile::exists(firstFile)) << "the window's bar-code files go with it";
}

TEST_F(CommandCenterTest, DeleteTakesTheSelectionOnly) {
  CommandCenter center;
  Type(center, u"232BAD5."_s);
  // Selects three characters from index 3, the "BAD" of "232BAD5.", so deleting them leaves
  // "2325.".
  center.m_cmbComm->lineEdit()->setSelection(3, 3);
  // The caller owns the menu, hence the unique_ptr.
  std::unique_ptr<QMenu> menu(center.CreateContextMenu());
  QAction* del = nullptr;
  for (QAction* action : menu->actions()) {
    if (action->text() == "&Delete") del = action;
  }
  ASSERT_NE(del, nullptr);
  ASSERT_TRUE(del->isEnabled());
  del->trigger();
  EXPECT_EQ(center.m_cmbComm->currentText(), "2325.");
}

}  // namespace
