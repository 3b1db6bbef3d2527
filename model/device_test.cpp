// The device model against a scripted link: what it sends, in which order, and what it makes of the answers.
#include "model/device.h"

#include <gtest/gtest.h>

#include "model/device_test_support.h"
#include "model/image_device.h"
#include "model/progress_reporter.h"
#include "model/scripted_device_link.h"
#include "model/vantor_rf_base_device.h"

using namespace device_test;

namespace {

// Each test gets a fresh link that answers the basic queries and acknowledges writes; a test
// changes the maps or the callback where its device behaves differently. The devices are built in
// the test bodies, so they are destroyed before the link they hold a pointer to.
class DeviceModel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The three times come back in the logged steps: purge:50 between the exchanges of a settings
    // read, purge:200 in a write and pause:1000 before a reconnection.
    Device::SetTiming(DeviceTiming{50, 200, 1000});
    link.queries[QByteArrayLiteral("CURTBL.")] = "0";
    link.queries[QByteArrayLiteral("rev_kd.")] = "Firmware KD51205600-021";
    link.queries[QByteArrayLiteral("p_name.")] = "VX5600";
    // Every write acknowledged unless a test says otherwise.
    link.onCommand = [](const QByteArray& command) -> std::optional<DeviceLink::Answer> {
      // Returning nullopt hands the command on to the fixed texts in link.answers. Questions for
      // values, ranges and defaults go there, because a bare acknowledgement would not be an
      // answer to them.
      if (command.contains('?') || command.contains('*') || command.contains('^')) return std::nullopt;
      return DeviceLink::Answer{true, Acked(command), false};
    };
  }

  // The menu commands of a write without its bracket.
  QList<QByteArray> Written() const {
    // The removal works on a copy, so a test can still look for the bracket in link.Commands()
    // afterwards.
    QList<QByteArray> out = link.Commands();
    out.removeAll("mnubep0!");
    out.removeAll("mnubep1!");
    return out;
  }

  // Members are constructed in this order and destroyed in reverse, so the sandbox is in place
  // before the link exists and outlasts it.
  SettingsSandbox sandbox;
  ScriptedDeviceLink link;
  RecordingProgressReporter progress{4};
};

// Splits 25 entries into messages of 10, 10 and 5 and checks their separators, their ends and the
// frame around them.
TEST_F(DeviceModel, WritesEntriesInMessagesOfTen) {
  Device device(&link);
  QString text;
  // The index is padded to three digits so that SET and the number make a six-letter mnemonic,
  // followed by a value of 0 or 1: i = 7 gives SET0071; and i = 24 gives SET0240;.
  for (int i = 0; i < 25; ++i) text += QStringLiteral("SET%1%2;").arg(i, 3, 10, QChar(u'0')).arg(i % 2);
  QStringList range, unknown, silent;
  EXPECT_TRUE(device.WriteSettings(text, range, unknown, silent, &progress));
  const QList<QByteArray> sent = Written();
  ASSERT_EQ(sent.size(), 3);
  // Ten entries need nine semicolons between them, since the tenth ends in the full stop that
  // closes the message. The last message has five entries and so four semicolons.
  EXPECT_EQ(sent[0].count(';'), 9);
  EXPECT_EQ(sent[1].count(';'), 9);
  EXPECT_EQ(sent[2].count(';'), 4);
  for (const QByteArray& message : sent) EXPECT_TRUE(message.endsWith('.')) << message.constData();
  EXPECT_TRUE(sent[0].startsWith("SET0000;SET0011;"));
  EXPECT_TRUE(sent[2].endsWith("SET0240."));
  EXPECT_TRUE(range.isEmpty() && unknown.isEmpty() && silent.isEmpty());
  // Bracketed by the menu beep switch, with the long wait before each message.
  EXPECT_EQ(link.Commands().first(), "mnubep0!");
  EXPECT_EQ(link.Commands().last(), "mnubep1!");
  EXPECT_EQ(link.log.count(QStringLiteral("purge:200")), 5);  // before the bracket, each message, and at the end
}

// A line setting changes how the device talks, so it goes out in a message of its own after the
// others, and the session is then reopened to match.
TEST_F(DeviceModel, WritesLineSettingsLastAndReconnectsAtTheirRate) {
  Device device(&link);
  QStringList range, unknown, silent;
  EXPECT_TRUE(device.WriteSettings(QStringLiteral("PRE_EN1;232BAD7;SUF_EN1;"), range, unknown, silent, &progress))
      << device.LastError().toStdString();
  // The line entry stood in the middle of the text; taking it out leaves the other two in their
  // given order and in one message.
  EXPECT_EQ(Written(), QList<QByteArray>({"PRE_EN1;SUF_EN1.", "232BAD7."}));
  // After the line settings: the session closed, a pause, and a new session at 38400 with the framing unchanged.
  const qsizetype line = link.log.indexOf(QStringLiteral("menu:232BAD7."));
  // indexOf gives -1 for a missing entry, and mid() would then start at the beginning of the log
  // and compare unrelated steps.
  ASSERT_GE(line, 0);
  const QStringList after = link.log.mid(line + 1, 4);
  EXPECT_EQ(after, QStringList({"close-session", "close-device", "pause:1000", "open:/dev/ttyTEST|38400|000"}))
      << after.join(u' ').toStdString();
  EXPECT_EQ(device.GetCommPort(), "/dev/ttyTEST");
}

// The text names a word format and no rate. The port is therefore opened at 921600, the rate a
// detection with baud 0 also starts from, with the 8E1 that 232WRD5 stands for.
TEST_F(DeviceModel, WordFormatReconnectsWithItsFramingAndAFullSearch) {
  Device device(&link);
  QStringList range, unknown, silent;
  EXPECT_TRUE(device.WriteSettings(QStringLiteral("232WRD5;"), range, unknown, silent, &progress));
  EXPECT_TRUE(link.log.contains(QStringLiteral("open:/dev/ttyTEST|921600|8E1"))) << link.log.join(u' ').toStdString();
}

// A terminal id is held back even when it is the only entry: the session is reopened first, with
// the framing left at 000, and the command follows on the new session.
TEST_F(DeviceModel, TerminalIdAloneReconnectsAndIsSentAfterwards) {
  Device device(&link);
  QStringList range, unknown, silent;
  EXPECT_TRUE(device.WriteSettings(QStringLiteral("TERMID3;"), range, unknown, silent, &progress));
  EXPECT_EQ(Written(), QList<QByteArray>({"TERMID3."}));
  const qsizetype open = link.log.indexOf(QStringLiteral("open:/dev/ttyTEST|921600|000"));
  // Without this check a missing reconnection would be position -1, and the comparison below would
  // pass for a command found anywhere in the log.
  ASSERT_GE(open, 0);
  EXPECT_GT(link.log.indexOf(QStringLiteral("menu:TERMID3.")), open);
}

TEST_F(DeviceModel, FailedReconnectionFailsTheWrite) {
  Device device(&link);
  // Only opening fails here. The fixture still acknowledges the line entry itself, so the false
  // result can come from nothing but the reconnection.
  link.opens = false;
  QStringList range, unknown, silent;
  EXPECT_FALSE(device.WriteSettings(QStringLiteral("232BAD9;"), range, unknown, silent, &progress));
  // The line entry's own answer is never listed: the device may already speak at the new rate.
  EXPECT_TRUE(range.isEmpty() && unknown.isEmpty() && silent.isEmpty());
}

// The byte after an entry decides its list: 0x06 means taken and is not listed, 0x15 goes to
// range, 0x05 to unknown, and an entry without a status goes to silent. In these literals a
// character that is no hex digit must follow the status, because a hex escape takes in every hex
// digit after it.
TEST_F(DeviceModel, SortsEachSettingByItsOwnStatus) {
  Device device(&link);
  link.onCommand = [](const QByteArray& command) -> std::optional<DeviceLink::Answer> {
    // The comparison is with the whole joined message, so this answer is given only if the five
    // entries arrive in one message and in this order.
    if (command == "AAAAAA1;BBBBBB2;CCCCCC3;PREDFT;DDDDDD4.") {
      // C answered out of range, B unknown; PREDFT is never listed; D's entry comes first (out of place).
      return DeviceLink::Answer{true, "DDDDDD4\x06;AAAAAA1\x06;BBBBBB2\x05;CCCCCC3\x15;PREDFT\x15.", false};
    }
    if (command == "EEEEEE5;FFFFFF6.") return DeviceLink::Answer{};  // silence
    if (command == "GGGGGG7;HHHHHH8;IIIIII9.") {
      // Cut after H's entry: G and H were taken, I was never acknowledged.
      return DeviceLink::Answer{false, "GGGGGG7\x06;HHHHHH8\x15;IIIII", true};
    }
    // This callback replaces the one from SetUp, so the beep commands around each write have to be
    // acknowledged here again.
    if (command.startsWith("mnubep")) return DeviceLink::Answer{true, Acked(command), false};
    return std::nullopt;
  };
  QStringList range, unknown, silent;
  const QString first = QStringLiteral("AAAAAA1;BBBBBB2;CCCCCC3;PREDFT;DDDDDD4;");
  // Refused settings do not fail a write. The result is true because every entry got a status,
  // although two of them are reported to the caller.
  EXPECT_TRUE(device.WriteSettings(first, range, unknown, silent, &progress));
  EXPECT_EQ(range, QStringList({"CCCCCC"}));
  EXPECT_EQ(unknown, QStringList({"BBBBBB"}));
  EXPECT_TRUE(silent.isEmpty());

  // The lists are emptied between the writes so that each expectation speaks for one write alone.
  range.clear();
  unknown.clear();
  // With no answer at all, each entry of the message counts as silent and the write as a whole
  // fails.
  EXPECT_FALSE(device.WriteSettings(QStringLiteral("EEEEEE5;FFFFFF6;"), range, unknown, silent, &progress));
  EXPECT_EQ(silent, QStringList({"EEEEEE", "FFFFFF"}));

  silent.clear();
  EXPECT_FALSE(device.WriteSettings(QStringLiteral("GGGGGG7;HHHHHH8;IIIIII9;"), range, unknown, silent, &progress));
  EXPECT_EQ(range, QStringList({"HHHHHH"}));
  EXPECT_EQ(silent, QStringList({"IIIIII"}));
}

// Two places guard the command syntax: AppendWriteEntry checks a single value before it is joined,
// and WriteSettings checks a finished text before it is sent.
TEST_F(DeviceModel, RefusesValuesThatWouldSplitTheCommand) {
  // A value "0;DEFALT" would reset the device once joined: it never enters a write text.
  QString text = QStringLiteral("PWRMSGREADY;");
  QString error;
  // Each value holds a character that separates or ends commands, or another mark or control
  // character that is refused in the same way.
  for (const char* value : {"0;DEFALT", "A.B", "x!", "y@", "z&", "a\rb", "\x7f"}) {
    EXPECT_FALSE(Device::AppendWriteEntry(text, QStringLiteral("PWRMSG"), QString::fromLatin1(value), &error)) << value;
    EXPECT_TRUE(error.contains(u"PWRMSG")) << error.toStdString();
  }
  // Characters beyond ASCII are refused as well; the euro sign has no Latin-1 code at all.
  EXPECT_FALSE(Device::AppendWriteEntry(text, QStringLiteral("PWRMSG"), QStringLiteral("caf\u00e9\u20ac"), &error));
  // None of the refusals above may leave half an entry behind, so the text must still be exactly
  // what it was before the loop.
  EXPECT_EQ(text, "PWRMSGREADY;");
  // A space is allowed inside a value, and a good entry is added after those already there, with
  // its own semicolon.
  EXPECT_TRUE(Device::AppendWriteEntry(text, QStringLiteral("PWRMSG"), QStringLiteral("GO GO"), &error));
  EXPECT_EQ(text, "PWRMSGREADY;PWRMSGGO GO;");

  // A write text that already holds such characters is refused whole, before anything is sent.
  Device device(&link);
  QStringList range, unknown, silent;
  // The last two texts are wrong in form and not in their characters: PWRMSGA has no closing mark,
  // and AB is shorter than a six-letter mnemonic.
  for (const char* bad : {"PWRMSGA.B;", "PWRMSGA!;", "PWRMSG\x1b;", "PWRMSGA", "AB;"}) {
    // Clearing the log on each pass makes the check below cover this text alone; not even the
    // opening beep command may have gone out.
    link.log.clear();
    EXPECT_FALSE(device.WriteSettings(QString::fromLatin1(bad), range, unknown, silent, &progress)) << bad;
    EXPECT_TRUE(link.Commands().isEmpty()) << bad;
    EXPECT_FALSE(device.LastError().isEmpty());
  }
}

// Only the start of an entry counts. In the first case 232BAD7 is part of the value of PWRMSG and
// stays, while the 232BAD5 after the semicolon is taken out and gives 9600.
TEST_F(DeviceModel, RemovesLineEntriesOnlyWhereAnEntryBegins) {
  const struct {
    const char* text;
    // What remains for the ordinary messages; the next two fields hold the entries that were taken
    // out, the line settings and the terminal id separately.
    const char* rest;
    const char* line;
    const char* terminal;
    // Zero stands for a rate, data length or stop length that the text does not set, and the
    // character '0' for an unset parity. Together these make the 000 seen when a session is
    // reopened.
    int baud;
    char parity;
    int data, stop;
  } cases[] = {
      {"PWRMSG232BAD7;232BAD5;", "PWRMSG232BAD7;", "232BAD5;", "", 9600, '0', 0, 0},
      {"TERMID3;PRE_EN1;", "PRE_EN1;", "", "TERMID3.", 0, '0', 0, 0},
      {"232BDR57600;232PAR E;232STP2;232LEN7;X00001;", "X00001;", "232BDR57600;232PARE;232STP2;232LEN7;", "", 57600,
       'E', 7, 2},
      {"232WRD13;232BAD99;", "", "232BAD99;232WRD13;", "", 0, 'M', 7, 2},  // an unknown baud code sets nothing
      {"AAAAAA1;232BAD3.", "AAAAAA1.", "232BAD3;", "", 2400, '0', 0, 0},   // the last entry may end in "."
  };
  // RemoveCommCommands works on text alone, so a link without any scripted answers is enough.
  ScriptedDeviceLink quiet;
  Device device(&quiet);
  for (const auto& c : cases) {
    // Spaces in the table are taken out before the call, so 232PAR E reaches it as 232PARE.
    QString text = QString::fromLatin1(c.text).remove(u' ');
    QString line, terminal;
    // Starting from -1 shows that the call really writes the zeros; a variable it left alone would
    // fail the comparison.
    int baud = -1, data = -1, stop = -1;
    QChar parity;
    EXPECT_TRUE(device.RemoveCommCommands(text, line, terminal, baud, parity, data, stop)) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_EQ(terminal, c.terminal) << c.text;
    // In the fourth case the rate entry comes out ahead of the word format although it was given
    // second, and its unknown code 99 leaves the rate at 0.
    EXPECT_EQ(baud, c.baud) << c.text;
    EXPECT_EQ(parity, QChar::fromLatin1(c.parity)) << c.text;
    EXPECT_EQ(data, c.data) << c.text;
    EXPECT_EQ(stop, c.stop) << c.text;
  }
}

// Identity comes from three queries. A table answer that is no digit, such as A, is read as table
// 0 and does not fail the start.
TEST_F(DeviceModel, InitializeReadsTableIdentityAndProduct) {
  UseDataSetDeviceList();
  const struct {
    const char* table;
    int expected;
  } tables[] = {{"3", 3}, {"A", 0}, {"", 0}};
  for (const auto& t : tables) {
    link.queries[QByteArrayLiteral("CURTBL.")] = t.table;
    Device device(&link);
    ASSERT_TRUE(device.Initialize());
    EXPECT_EQ(device.GetCurrentTable(), t.expected) << t.table;
    // The part number is found behind the leading word: Firmware KD51205600-021 splits into base
    // number 51205600 and revision 21, without its leading zero.
    EXPECT_EQ(device.GetDeviceName().GetBaseNumberString(), "51205600");
    EXPECT_EQ(device.GetDeviceName().GetRevNumber(), 21u);
    EXPECT_EQ(device.GetDeviceName().GetProdIDString(), "VX5600");
    EXPECT_EQ(device.GetDeviceName().GetDeviceID(), 310);
  }
  // Without an answer about the firmware the device cannot be identified, and Initialize fails.
  link.queries.erase(QByteArrayLiteral("rev_kd."));
  Device device(&link);
  EXPECT_FALSE(device.Initialize());
  // The imager asks for its sensor size too.
  link.queries[QByteArrayLiteral("rev_kd.")] = "KD31207315-009";
  link.log.clear();
  ImageDevice imager(&link);
  EXPECT_TRUE(imager.Initialize());
  EXPECT_TRUE(link.log.contains(QStringLiteral("sensor")));
}

// On success the dialog stays open and shows the connection; on failure it is run to its end and
// closed.
TEST_F(DeviceModel, AutoDetectReportsTheConnectionOrClosesTheDialog) {
  Device device(&link);
  QString framing;
  link.foundBaud = 9600;
  EXPECT_TRUE(device.AutoDetect(QStringLiteral("/dev/ttyX"), 0, framing, &progress));
  // The rate passed in is 0, so the port is first opened at 921600 with 8N1, while the text below
  // names the 9600 at which the link found the device.
  EXPECT_EQ(link.log.first(), "open:/dev/ttyX|921600|8N1");
  EXPECT_EQ(framing, "Device connected on /dev/ttyX at 9600 Baud");
  // The reporter was made for four steps, so index 3 is its last line, and it has to repeat the
  // text handed back to the caller word for word.
  EXPECT_EQ(progress.Steps().at(3).text, framing);
  EXPECT_TRUE(progress.Steps().at(3).highlighted);

  link.opens = false;
  RecordingProgressReporter failing(4);
  failing.Show();
  EXPECT_FALSE(device.AutoDetect(QStringLiteral("/dev/ttyX"), 0, framing, &failing));
  EXPECT_TRUE(failing.IsClosed());
  // The bar is moved to its end even on failure.
  EXPECT_EQ(failing.Pos(), failing.Maximum());
}

// The upper end of the answered range plus one gives the count: 0-3 means four tables. An unknown
// command (0x05) means one table on a plain device and seven on a base station; silence means nine
// and seven.
TEST_F(DeviceModel, NumberOfTablesFromTheTableRange) {
  const struct {
    const char* answer;  // nullptr: no answer at all
    bool rfBase;
    unsigned expected;
  } cases[] = {
      {"curtbl\x05.", false, 1}, {nullptr, false, 9}, {"curtbl0-3\x06.", false, 4},   {"curtbl0-3\x06.", true, 4},
      {"curtbl\x05.", true, 7},  {nullptr, true, 7},  {"curtbl0-200\x06.", false, 9},  // a damaged range stays within
                                                                                       // the nine tables
  };
  for (const auto& c : cases) {
    ScriptedDeviceLink tables;
    // Leaving the entry out is how silence is scripted, since the link then has nothing to reply.
    if (c.answer != nullptr) tables.answers[QByteArrayLiteral("curtbl*.")] = c.answer;
    // Both branches give a pointer to the base class, so the call below goes to the version that
    // belongs to the object created.
    std::unique_ptr<Device> device =
        c.rfBase ? std::make_unique<VantorRFBaseDevice>(&tables) : std::make_unique<Device>(&tables);
    // A null pointer must not be streamed as text, hence the word put in its place.
    EXPECT_EQ(device->DetermineNumberOfTables(false), c.expected) << (c.answer ? c.answer : "silence");
    EXPECT_EQ(device->GetNumberOfTables(), static_cast<int>(c.expected));
  }
  Device offline(&link);
  // With true as the argument the count comes from the class alone, nine or seven, and the shared
  // link must stay unused.
  EXPECT_EQ(offline.DetermineNumberOfTables(true), 9u);
  VantorRFBaseDevice base(&link);
  EXPECT_EQ(base.DetermineNumberOfTables(true), 7u);
  EXPECT_TRUE(link.Commands().isEmpty());
}

// The table changes in each of the three cases; only LastTableSelection tells whether the station
// agreed. 0x06 gives Confirmed, 0x15 Refused, and an echo without a status Unconfirmed.
TEST_F(DeviceModel, BaseStationSelectsTablesWhateverTheStationAnswersAndKeepsTheAnswer) {
  VantorRFBaseDevice base(&link);
  EXPECT_TRUE(base.DisplayTableBox());
  // The callback gives one fixed answer to any command, so it has to be replaced before each
  // selection with one that names the table selected.
  link.onCommand = [](const QByteArray&) { return DeviceLink::Answer{true, "CURTBL2\x06.", false}; };
  EXPECT_TRUE(base.SetCurrentTableIndex(2, false));
  EXPECT_EQ(link.Commands(), QList<QByteArray>({"CURTBL2."}));
  EXPECT_EQ(base.GetCurrentTable(), 2);
  EXPECT_EQ(base.LastTableSelection(), Device::TableSelection::Confirmed);
  link.onCommand = [](const QByteArray&) { return DeviceLink::Answer{true, "CURTBL5\x15.", false}; };
  EXPECT_TRUE(base.SetCurrentTableIndex(5, false));
  EXPECT_EQ(base.GetCurrentTable(), 5);
  EXPECT_EQ(base.LastTableSelection(), Device::TableSelection::Refused);
  link.onCommand = [](const QByteArray&) { return DeviceLink::Answer{true, "CURTBL3.", false}; };
  EXPECT_TRUE(base.SetCurrentTableIndex(3, false));
  EXPECT_EQ(base.LastTableSelection(), Device::TableSelection::Unconfirmed);
  // With true as the second argument the table is changed without asking the device.
  EXPECT_TRUE(base.SetCurrentTableIndex(6, true));
  EXPECT_EQ(base.GetCurrentTable(), 6);
  // The tables count from 0 to 8, so 9 is refused even offline.
  EXPECT_FALSE(base.SetCurrentTableIndex(9, true));
  Device plain(&link);
  EXPECT_FALSE(plain.DisplayTableBox());
  // A plain device accepts the call and reports success, yet stays on table 0.
  EXPECT_TRUE(plain.SetCurrentTableIndex(4, false));
  EXPECT_EQ(plain.GetCurrentTable(), 0);
}

// Two tables of a base station, with ranges and defaults.
void ScriptTwoTables(ScriptedDeviceLink& link) {
  int table = 0;
  // The lambda keeps its own copy of the table number and is mutable so that it can change it from
  // one command to the next. A reference would dangle, because the local variable is gone once
  // this function returns.
  link.onCommand = [&link, table](const QByteArray& command) mutable -> std::optional<DeviceLink::Answer> {
    if (command.startsWith("CURTBL")) {
      // Position 6 is the first character after the six letters: CURTBL1. gives '1' - '0' = 1.
      // This covers tables with one digit, which is enough for nine.
      table = command.at(6) - '0';
      return DeviceLink::Answer{true, Acked(command), false};
    }
    // The values depend on the table selected last, so a read that skips the selection or makes it
    // in the wrong order gets the wrong values.
    if (command == "?.") {
      return DeviceLink::Answer{
          true, table == 0 ? "AAAAAA1\x06;BBBBBBx\x06;LINPRI0\x06." : "AAAAAA2\x06;BBBBBBy\x06;LINPRI3\x06.", false};
    }
    (void)link;
    return std::nullopt;
  };
  // A hyphen gives a numeric range, as in 0-9, and bars give a list of options, as in x|y|z. Both
  // forms are needed to test how the answer is taken apart.
  link.answers[QByteArrayLiteral("*.")] = "AAAAAA0-9\x06;BBBBBBx|y|z\x06;LINPRI0-3\x06.";
  link.answers[QByteArrayLiteral("^.")] = "AAAAAA5\x06;BBBBBBz\x06;LINPRI0\x06.";
  link.answers[QByteArrayLiteral("mnubep1!")] = "mnubep1\x06!";
}

// Follows a complete read: probe, current table, the values of each table, the old table again,
// then ranges and defaults once for the whole device.
TEST_F(DeviceModel, ReadsEveryTableWithRangesDefaultsDelaysAndProgress) {
  ScriptTwoTables(link);
  // The device starts on table 1, not 0, so that going back to it after the read can be told from
  // simply staying on the first table.
  link.queries[QByteArrayLiteral("CURTBL.")] = "1";
  // A base station with two tables for this read.
  struct TwoTables : VantorRFBaseDevice {
    using VantorRFBaseDevice::SetNumberOfTables;
    using VantorRFBaseDevice::VantorRFBaseDevice;
  } two(&link);
  // The using declaration above makes this setter callable from the test. Two tables keep the
  // expected log short while still making the read switch between them.
  two.SetNumberOfTables(2);
  two.SetCommPort(QStringLiteral("/dev/ttyUSB3"));
  ASSERT_TRUE(two.CreateSettingsTable(TabFile(QStringLiteral("VB7200")), &progress)) << two.LastError().toStdString();
  ASSERT_EQ(two.m_ObArraySettings.size(), 3);
  const DeviceSetting& a = two.m_ObArraySettings.at(0);
  // The same setting has one value per table, filled by two separate answers: AAAAAA1 for table 0
  // and AAAAAA2 for table 1.
  EXPECT_EQ(a.ValueIn(0), "1");
  EXPECT_EQ(a.ValueIn(1), "2");
  EXPECT_EQ(a.m_nMax, 9);
  EXPECT_EQ(a.m_strDefault, "5");
  EXPECT_EQ(two.m_ObArraySettings.at(1).m_strarrayList, QStringList({"x", "y", "z"}));
  EXPECT_EQ(two.GetCurrentTable(), 1) << "the device's table before the read is current again";
  // The order is the rule tested here. Each values request must follow the selection of its table,
  // and table 1 is selected a second time before the ranges, even though the loop happened to end
  // on it.
  EXPECT_EQ(link.log, QStringList({"probe", "query:CURTBL.", "purge:50", "menu:CURTBL0.", "purge:50", "menu:?.",
                                   "purge:50", "menu:CURTBL1.", "purge:50", "menu:?.", "menu:CURTBL1.", "purge:50",
                                   "menu:*.", "purge:50", "menu:^.", "menu:mnubep1!"}))
      << link.log.join(u' ').toStdString();
  EXPECT_EQ(progress.Highlights(), QList<int>({1}));
  // Seven steps of ten each: the probe, the current table, two tables of values, the return to the
  // old table, the ranges and the defaults.
  EXPECT_EQ(progress.Ranges().back(), std::make_pair(0, 70));
  EXPECT_EQ(progress.Positions(), QList<int>({10, 20, 30, 40, 50, 60, 70}));
  // Every wait for the device is announced before it begins, with the port and the table.
  EXPECT_EQ(progress.Activities(),
            QStringList({"Checking that the device on /dev/ttyUSB3 answers...",
                         "Asking the device on /dev/ttyUSB3 for its current table...",
                         "Reading group table 0 (1 of 2) from the device on /dev/ttyUSB3...",
                         "Reading group table 1 (2 of 2) from the device on /dev/ttyUSB3...",
                         "Selecting table 1 of the device on /dev/ttyUSB3 again...",
                         "Reading the ranges of the settings from the device on /dev/ttyUSB3...",
                         "Reading the defaults of the settings from the device on /dev/ttyUSB3..."}));
  // The terminal names of the tab file.
  EXPECT_EQ(two.m_strarrayTerminalNumber.value(2), "002");
  EXPECT_EQ(two.m_strarrayTerminalName.value(2), "USB Serial Emulation");
}

// Three ways for a read to fail, by a malformed answer, by silence and by cancelling, each of
// which must leave the settings of the last good read as they were.
TEST_F(DeviceModel, AMalformedAnswerNamesTheSettingAndLeavesTheModel) {
  ScriptTwoTables(link);
  Device device(&link);
  ASSERT_TRUE(device.CreateSettingsTable(TabFile(QStringLiteral("LS2410")), &progress));
  // A copy of the list, compared later field by field through the equality operator of
  // DeviceSetting.
  const QList<DeviceSetting> before = device.m_ObArraySettings;
  // BB is too short for a mnemonic. The error names AAAAAA, the last setting that could still be
  // read, which shows where in the answer the trouble begins.
  link.answers[QByteArrayLiteral("*.")] = "AAAAAA0-9\x06;BB\x06.";
  EXPECT_FALSE(device.CreateSettingsTable(TabFile(QStringLiteral("LS2410")), &progress));
  EXPECT_TRUE(device.LastError().contains(u"ranges")) << device.LastError().toStdString();
  EXPECT_TRUE(device.LastError().contains(u"AAAAAA")) << device.LastError().toStdString();
  EXPECT_EQ(device.m_ObArraySettings, before);

  // A device that stops answering ends the read at once.
  link.answers.erase(QByteArrayLiteral("^."));
  // The malformed ranges are still scripted here, yet the error names the defaults: a silent
  // exchange is reported ahead of the bad answer that came before it.
  EXPECT_FALSE(device.CreateSettingsTable(TabFile(QStringLiteral("LS2410")), &progress));
  EXPECT_TRUE(device.LastError().contains(u"defaults")) << device.LastError().toStdString();
  EXPECT_EQ(device.m_ObArraySettings, before);

  // A cancelled read stops before the next exchange.
  link.answers[QByteArrayLiteral("^.")] = "AAAAAA5\x06.";
  RecordingProgressReporter cancelling(4);
  cancelling.SetOnPos([](RecordingProgressReporter& p, int pos) {
    // Position 20 is reached before the ranges are asked for, so the request for them must be
    // missing from the log.
    if (pos >= 20) p.Cancel();
  });
  // The earlier reads did ask for the ranges, so their commands have to go before this read is
  // checked.
  link.log.clear();
  EXPECT_FALSE(device.CreateSettingsTable(TabFile(QStringLiteral("LS2410")), &cancelling));
  EXPECT_FALSE(link.Commands().contains("*."));
  EXPECT_EQ(device.m_ObArraySettings, before);
}

// A failed probe does not end the read: the old session and port are closed, in that order, before
// the port is opened again, and the read then goes on.
TEST_F(DeviceModel, ReconnectsOnThePreferredPortWhenTheDeviceIsGone) {
  ScriptTwoTables(link);
  link.connected = false;
  Device device(&link);
  ASSERT_TRUE(device.CreateSettingsTable(TabFile(QStringLiteral("LS2410")), &progress));
  EXPECT_EQ(link.log.mid(0, 4),
            QStringList({"probe", "close-session", "close-device", "open:/dev/ttyTEST|921600|8N1"}));
  // Now no opening succeeds, so there is no way back to the device and the read fails.
  link.opens = false;
  EXPECT_FALSE(device.CreateSettingsTable(TabFile(QStringLiteral("LS2410")), &progress));
}

// The same answer LINPRI0-3 is stored in two ways. At revision 9 it becomes the list 0, 1, 2, 3
// with a maximum of 0, as for other lists; at revision 16 it stays a range ending at 3.
TEST_F(DeviceModel, OlderImagerFirmwareListsLinpriByNumber) {
  for (const auto& [partNumber, expanded] : {std::pair{"KD31207315-009", true}, std::pair{"KD31207315-016", false}}) {
    // Scripting again on each pass puts the remembered table back to 0, so the second imager
    // starts from the same state as the first.
    ScriptTwoTables(link);
    link.queries[QByteArrayLiteral("rev_kd.")] = partNumber;
    ImageDevice imager(&link);
    // The revision must be known before the table is read, because it decides how the range is
    // stored.
    ASSERT_TRUE(imager.Initialize());
    ASSERT_TRUE(imager.CreateSettingsTable(TabFile(QStringLiteral("AI3150")), &progress));
    const DeviceSetting* linpri = imager.FindSetting(QStringLiteral("LINPRI"));
    ASSERT_NE(linpri, nullptr);
    if (expanded) {
      EXPECT_EQ(linpri->m_strarrayList, QStringList({"0", "1", "2", "3"}));
      EXPECT_EQ(linpri->m_nMax, 0);
    } else {
      EXPECT_TRUE(linpri->m_strarrayList.isEmpty());
      EXPECT_EQ(linpri->m_nMax, 3);
    }
  }
}

// Fresh values are matched by mnemonic and not by position: the answer gives BBBBBB before AAAAAA.
// LINPRI is missing from it and keeps the 0 of the first read.
TEST_F(DeviceModel, UpdatesTheCurrentTablesValues) {
  ScriptTwoTables(link);
  Device device(&link);
  ASSERT_TRUE(device.CreateSettingsTable(TabFile(QStringLiteral("LS2410")), &progress));
  link.onCommand = [](const QByteArray& command) -> std::optional<DeviceLink::Answer> {
    if (command == "?.") return DeviceLink::Answer{true, "BBBBBBq\x06;AAAAAA7\x06.", false};
    return std::nullopt;
  };
  ASSERT_TRUE(device.UpdatePSettings(&progress));
  EXPECT_EQ(device.FindSetting(QStringLiteral("AAAAAA"))->ValueIn(0), "7");
  EXPECT_EQ(device.FindSetting(QStringLiteral("BBBBBB"))->ValueIn(0), "q");
  EXPECT_EQ(device.FindSetting(QStringLiteral("LINPRI"))->ValueIn(0), "0");
}

// The same two calls send commands on a VantorDevice and nothing on the other two classes, so
// callers can make them without asking which device they have.
TEST_F(DeviceModel, MenuUpdateBracketOnTheNewerPlatformOnly) {
  VantorDevice vantor(&link);
  vantor.DisableMenuCommandUpdates();
  vantor.EnableMenuCommandUpdates();
  EXPECT_EQ(link.Commands(), QList<QByteArray>({"MNUUPD0!", "MNUUPD1!"}));
  link.log.clear();
  Device device(&link);
  ImageDevice imager(&link);
  device.DisableMenuCommandUpdates();
  imager.EnableMenuCommandUpdates();
  EXPECT_TRUE(link.Commands().isEmpty());
  // The headers also end differently: the full stop closes its command, while the semicolon leaves
  // it open for further entries.
  EXPECT_EQ(device.GetRequiredHeaderCommandsToPrint(), "~DEFALT.");
  EXPECT_EQ(vantor.GetRequiredHeaderCommandsToPrint(), "DEFALT;");
}

// Asking for the options can change the stored setting: the range 1 to 3 is written out as a list,
// and both ends are then set to 0, which marks a list.
TEST_F(DeviceModel, OptionsOfASelectionList) {
  Device device(&link);
  DeviceSetting setting;
  setting.m_strCmd = QStringLiteral("NUMSET");
  setting.m_nMin = 1;
  setting.m_nMax = 3;
  // The list takes a copy, so the same variable can be changed and added again as a second
  // setting.
  device.m_ObArraySettings.append(setting);
  setting.m_strCmd = QStringLiteral("BARSET");
  setting.m_strarrayList = QStringList({"a", "b|"});
  device.m_ObArraySettings.append(setting);
  QStringList options;
  EXPECT_TRUE(device.GetOptionsRange(QStringLiteral("NUMSET"), options));
  EXPECT_EQ(options, QStringList({"1", "2", "3"}));
  // Looked up again in the model, since the local variable still holds the range as it was before
  // the call.
  const DeviceSetting* numbers = device.FindSetting(QStringLiteral("NUMSET"));
  EXPECT_EQ(numbers->m_strarrayList, QStringList({"1", "2", "3"}));
  EXPECT_EQ(numbers->m_nMin, 0);
  EXPECT_EQ(numbers->m_nMax, 0);
  EXPECT_TRUE(device.GetOptionsRange(QStringLiteral("BARSET"), options));
  // The stray bar after b is dropped from the option handed out.
  EXPECT_EQ(options, QStringList({"a", "b"}));
  EXPECT_FALSE(device.GetOptionsRange(QStringLiteral("NONE00"), options));
  // An unknown mnemonic gives one empty option, not an empty list, and it replaces what the
  // previous call left in the variable.
  EXPECT_EQ(options, QStringList({""}));
}

// The product file lists labels, while the device wants values, so the default is translated. For
// SCNLED the position counts: Medium is the second label and becomes LOW, the second value.
TEST_F(DeviceModel, OfflineListSettingsTakeTheDevicesValues) {
  const struct {
    const char* mnemonic;
    const char* defaultValue;
    const char* groupList;
    // A label that cannot be found gives an empty default, as Sideways does for 232PAR. Spaces
    // around a label are ignored in the default: Serial stands at positions 1 and 3 of the TRGMOD
    // list, and 3 is the result.
    const char* expectedDefault;
    // For 232PAR the values are a fixed set, so five are expected even where the file names only
    // two labels. TRGMOD has plain positions instead, as many as there are labels.
    QStringList options;
  } cases[] = {
      {"232PAR", "Even", "None|Even|Odd|Mark|Space", "E", {"N", "E", "O", "M", "S"}},
      {"232PAR", "Sideways", "None|Even", "", {"N", "E", "O", "M", "S"}},
      {"SCNLED", "Medium", "High|Medium|Low", "LOW", {"HIGH", "LOW", "OFF"}},
      {"232BDR",
       "9600",
       "x",
       "9600",
       {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}},
      {"", "x", "a|b", "x", {"300"}},
      {"TRGMOD", " Serial ", "Manual| Serial |Auto|Serial", "3", {"0", "1", "2", "3"}},
      {"TRGMOD", "None", "Manual|Auto", "", {"0", "1"}},
  };
  for (const auto& c : cases) {
    DeviceSetting setting;
    setting.m_strCmd = QString::fromLatin1(c.mnemonic);
    // A maximum other than 0 is set first, so that the 0 expected below shows that the call turned
    // the setting into a list.
    setting.m_nMax = 9;
    Device::AdjustGroupStrings(setting, QString::fromLatin1(c.defaultValue), QString::fromLatin1(c.groupList));
    EXPECT_EQ(setting.m_strDefault, c.expectedDefault) << c.mnemonic << " " << c.defaultValue;
    EXPECT_EQ(setting.m_strarrayList, c.options) << c.mnemonic;
    EXPECT_EQ(setting.m_nMax, 0);
    // Table 8 is the last one, so the default has reached the end of the per-table values as well.
    EXPECT_EQ(setting.ValueIn(8), setting.m_strDefault);
  }
}

TEST_F(DeviceModel, OfflineTableFromTheProductsFile) {
  VantorRFBaseDevice base(&link);
  // This must come before the file is read: it sets the seven tables that the prefix and suffix
  // lists below are filled for.
  base.DetermineNumberOfTables(true);
  ASSERT_TRUE(base.CreateSettingsFromFile(TabFile(QStringLiteral("VB7200"))));
  EXPECT_TRUE(link.log.isEmpty()) << "offline means no device";
  const DeviceSetting* parity = base.FindSetting(QStringLiteral("232PAR"));
  ASSERT_NE(parity, nullptr);
  EXPECT_EQ(parity->m_strDefault, "N");
  const DeviceSetting* beeps = base.FindSetting(QStringLiteral("BEPCNT"));
  ASSERT_NE(beeps, nullptr);
  EXPECT_EQ(beeps->m_nMin, 1);
  EXPECT_EQ(beeps->m_nMax, 9);
  // Table 6 is the last of the seven, so the default was given to each table and not just to the
  // current one.
  EXPECT_EQ(beeps->ValueIn(6), "1");
  EXPECT_TRUE(base.m_bDataEditWizardMode);
  EXPECT_TRUE(base.m_bNewCodeIdSupport);
  // The suffix block's default "990d" gives each of the seven tables a carriage return after all symbologies.
  for (int t = 0; t < 7; ++t) {
    // A fatal check, because at(0) on an empty list would stop the whole test program.
    ASSERT_EQ(Device::PrefixSuffixLists()[t].size(), 1) << t;
    EXPECT_EQ(Device::PrefixSuffixLists()[t].at(0).GetData(), "[ CR]");
    EXPECT_EQ(Device::PrefixSuffixLists()[t].at(0).GetSymbology(), "All Symbologies");
  }
  EXPECT_TRUE(Device::PrefixSuffixLists()[7].isEmpty());
  // A new device object starts the shared lists afresh.
  Device fresh(&link);
  // The base station still exists at this point, but its lists are gone too: they belong to the
  // class, not to one object.
  EXPECT_TRUE(Device::PrefixSuffixLists()[0].isEmpty());
}

// Values live in nine entries whatever the device has; its count of three only limits how many of
// them a write reaches.
TEST_F(DeviceModel, SettingValuesPerTable) {
  Device device(&link);
  device.m_nTables = 3;
  device.m_nCurrentTable = 1;
  DeviceSetting setting;
  setting.m_strDefault = QStringLiteral("d");
  setting.SetCurrentValue(device, QStringLiteral("x"));
  // Only entry 1, the current table, changes; the others keep the empty text given by the
  // constructor.
  EXPECT_EQ(setting.m_strarrayCurrent, QStringList({"", "x", "", "", "", "", "", "", ""}));
  EXPECT_EQ(setting.GetCurrentValue(device), "x");
  setting.m_bSameForAllTables = true;
  setting.SetCurrentValue(device, QStringLiteral("y"));
  // With the flag set, tables 0 to 2 are written together, while entries 3 to 8 lie beyond the
  // device's tables and stay empty.
  EXPECT_EQ(setting.m_strarrayCurrent, QStringList({"y", "y", "y", "", "", "", "", "", ""}));
  setting.DefaultAllCurrentValues(device);
  EXPECT_EQ(setting.m_strarrayCurrent, QStringList({"d", "d", "d", "", "", "", "", "", ""}));
  EXPECT_FALSE(setting.IsReadOnly());
  // A new setting runs from 0 to 1000 and can be edited; bringing the maximum down to the minimum
  // of 0 makes it read-only.
  setting.m_nMax = 0;
  EXPECT_TRUE(setting.IsReadOnly());
}

// Compatibility has a direction: the device under test is asked whether it takes settings made for
// the other one. 21204410 takes 21204400, but not the other way round.
TEST_F(DeviceModel, RevisionCompatibilityRules) {
  UseDataSetDeviceList();
  const auto name = [](const char* base, int rev) {
    return DeviceName::FromStored(QString::fromLatin1(base), static_cast<quint32>(rev), -1, -1, QString());
  };
  const struct {
    const char* self;
    int selfRev;
    const char* other;
    int otherRev;
    // Chooses the class, and with it the set of rules, since the older platform and the imagers
    // compare differently.
    bool imager;
    bool expected;
  } cases[] = {
      // The older platform: equal base numbers, or an accepted pair in its direction.
      {"21204410", 1, "21204400", 7, false, true},
      {"21204400", 1, "21204410", 1, false, false},
      {"21204410", 3, "21204410", 900, false, true},
      {"21204510", 1, "21204520", 1, false, true},
      {"21204510", 1, "21204610", 1, false, false},
      // Imagers whose revisions split at 1.
      {"31207315", 1, "31207315", 0, true, true},
      {"31207315", 1, "31207315", 2, true, false},
      {"31207315", 5, "31207315", 2, true, true},
      // The base station: split at 6, with 10 to 15 taken by the lower part.
      {"51207200", 5, "51207200", 12, true, true},
      {"51207200", 5, "51207200", 8, true, false},
      {"51207200", 9, "51207200", 12, true, true},
      {"51207200", 9, "51207200", 3, true, false},
      // Any other imager: equal base numbers.
      {"51209999", 1, "51209999", 77, true, true},
      {"51209999", 1, "51205600", 1, true, false},
      // Universal files.
      {"31207315", 1, "51200000", 1, true, true},
      {"51207200", 9, "12tz", 0, true, true},
      {"51207200", 9, "12TZ", 0, true, true},
      {"51207200", 9, "T", 0, true, false},
      {"51207200", 9, "", 0, true, false},
  };
  // Revision 12 of the base station is accepted by a device at 5 and by one at 9, while 8 and 3
  // are each refused from the opposite side of the split. For 31207315 the lower part ends at 1,
  // so 5 and 2 belong together.
  for (const auto& c : cases) {
    // The name is then written straight into the device, which stands in for Initialize and needs
    // no scripted answers.
    std::unique_ptr<Device> device = c.imager ? std::make_unique<ImageDevice>(&link) : std::make_unique<Device>(&link);
    *device->m_pDeviceName = name(c.self, c.selfRev);
    EXPECT_EQ(device->IsRevisionCompatible(name(c.other, c.otherRev)), c.expected)
        << c.self << "/" << c.selfRev << " against " << c.other << "/" << c.otherRev;
  }
}

TEST(DeviceClasses, CreatedByTheDeviceListsName) {
  ScriptedDeviceLink link;
  // ClassName returns a C string, so the characters are compared; a plain equality check would
  // compare two addresses.
  EXPECT_STREQ(CreateDevice(DeviceRuntimeClass::Device, &link)->ClassName(), "Device");
  EXPECT_STREQ(CreateDevice(DeviceRuntimeClass::ImageDevice, &link)->ClassName(), "ImageDevice");
  EXPECT_STREQ(CreateDevice(DeviceRuntimeClass::VantorDevice, &link)->ClassName(), "VantorDevice");
  EXPECT_STREQ(CreateDevice(DeviceRuntimeClass::VantorRFBaseDevice, &link)->ClassName(), "VantorRFBaseDevice");
}

// The boot loader's line is the device's own link's: a device on a scripted link probes through it, and without one
// finds nothing.
TEST(DeviceBootLoader, ProbesThroughItsLinksLine) {
  struct Line final : BootLoaderPort {
    // The port object is handed over to its user, so it records into a list owned by the test,
    // which can still be read once the port is gone.
    explicit Line(QList<QByteArray>* written) : m_written(written) {}
    bool IsAvailable() override { return true; }
    bool Write(const QByteArray& bytes) override {
      m_written->append(bytes);
      return true;
    }
    // The same four bytes come back for every read, whatever length or wait is asked for, so the
    // probe ends without finding the boot loader.
    QByteArray Read(int, int) override { return QByteArrayLiteral("\x15\x06\x01\x02"); }  // not the boot loader
    void WaitAndPurgeInput(int) override {}
    QString PortName() override { return QStringLiteral("/dev/ttyUSB0"); }
    int BaudRate() override { return 115200; }
    QList<int> AvailableBaudRates(const QString&) override { return {}; }
    bool Reopen(const QString&) override { return true; }
    std::optional<QByteArray> QueryMenu(const QByteArray&) override { return std::nullopt; }
    void DetermineDeviceType() override {}
    QList<QByteArray>* m_written;
  };
  QList<QByteArray> written;
  ScriptedDeviceLink link;
  // The factory holds a reference to the list, which is therefore declared ahead of the link and
  // outlives it.
  link.bootLoaderPort = [&] { return std::make_unique<Line>(&written); };
  Device device(&link);
  EXPECT_FALSE(device.IsStillConnected());
  ASSERT_EQ(written.size(), 2);
  EXPECT_TRUE(written[1].contains('C')) << "the probe went to the link's line";
  // The last two bytes of the answer, 0x01 and 0x02, are joined with the high byte first, and are
  // kept even though the probe itself reports no connection.
  EXPECT_EQ(device.m_nSynSpecRev, 0x0102U);

  // No factory is set on this link, so there is no line to probe, and the call has to return false
  // without one.
  ScriptedDeviceLink none;
  Device alone(&none);
  EXPECT_FALSE(alone.IsStillConnected());
}

}  // namespace
