// The device model end to end: connect, read every setting of every table, write and read back, against the
// simulated devices on pseudo-terminals through the facade, as the program does.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>

#include "devicelink/handler/device_handler.h"
#include "devicelink/session/device_session.h"
#include "devicelink/winutil/win_util.h"
#include "model/device.h"
#include "model/progress_reporter.h"
#include "model/vantor_rf_base_device.h"
#include "tests/devsim/device_simulator.h"
#include "tests/devsim/personalities.h"
#include "tests/devsim/rule.h"
#include "tests/e2e/device_model_e2e_support.h"

using namespace device_test;
using namespace std::chrono_literals;

namespace {

// Adds the comparison that several tests use after a read. The tests act through the program's
// model and then look straight into the simulated device's store, so both ends of the line are
// checked against each other.
class DeviceModelE2E : public DeviceModelE2EFixture {
 protected:
  // Every value, option, range and default of the model against what the device holds.
  static void ExpectSameAsDevice(const Device& model, devsim::SettingsStore& store) {
    // An empty prefix gives all settings except the actions, in data-set order. The model must
    // list them in the same order, because index i pairs the two sides below.
    const auto stored = store.WithPrefix("");
    // A failed ASSERT leaves only this helper, before a short list could be indexed past its end;
    // the calling test goes on.
    ASSERT_EQ(model.m_ObArraySettings.size(), static_cast<qsizetype>(stored.size()));
    ASSERT_EQ(model.GetNumberOfTables(), store.Tables());
    for (std::size_t i = 0; i < stored.size(); ++i) {
      const devsim::StoredSetting& s = *stored[i];
      const DeviceSetting& m = model.m_ObArraySettings.at(static_cast<qsizetype>(i));
      const std::string name = s.command;
      ASSERT_EQ(m.m_strCmd.toStdString(), name);
      for (int t = 0; t < store.Tables(); ++t)
        EXPECT_EQ(m.ValueIn(t).toStdString(), store.ValueIn(s, t)) << name << " table " << t;
      EXPECT_EQ(m.m_strDefault.toStdString(), store.Default(s)) << name;
      if (s.kind == devsim::StoredSetting::Kind::List) {
        QStringList options;
        for (const std::string& o : s.options) options.append(QString::fromStdString(o));
        EXPECT_EQ(m.m_strarrayList, options) << name;
        // The options take the place of a range, so the model holds 0 for both bounds even where
        // the store keeps a Min and Max from the row.
        EXPECT_EQ(m.m_nMin, 0) << name;
        EXPECT_EQ(m.m_nMax, 0) << name;
      } else {
        EXPECT_TRUE(m.m_strarrayList.isEmpty()) << name;
        EXPECT_EQ(m.m_nMin, s.min) << name;
        EXPECT_EQ(m.m_nMax, s.max) << name;
      }
    }
  }
};

TEST_F(DeviceModelE2E, ReadsEverySettingOfEveryPersonality) {
  const std::shared_ptr<devsim::MenuDevice> devices[] = {
      std::make_shared<devsim::LinearScanner>(), std::make_shared<devsim::OlderImager>(),
      std::make_shared<devsim::NewerImager>(),
      std::make_shared<devsim::CordlessBase>(std::vector<std::string>{"SCN-A", "SCN-B"}, 4)};
  // Runs in step with devices: entry k is the class that Connect must create for personality k.
  const char* classes[] = {"Device", "ImageDevice", "VantorDevice", "VantorRFBaseDevice"};
  for (std::size_t k = 0; k < std::size(devices); ++k) {
    SCOPED_TRACE(devices[k]->Name());
    SimulatedDevice device(devices[k]);
    // Tables other than the first differ, so a value read from the wrong table shows.
    devsim::SettingsStore& store = device.Store();
    // Write changes only the selected table for a setting kept per table, hence the selection
    // first. Table 1 gets 2, table 2 gets 3 and table 3 gets 4, while table 0 keeps its default.
    // With a single table the loop does nothing.
    for (int t = 1; t < store.Tables(); ++t) {
      ASSERT_TRUE(store.SelectTable(t));
      ASSERT_TRUE(store.Write(*store.Find("BEPCNT"), std::to_string(t + 1)));
    }
    // Where there are more than two tables the read starts on table 2. Starting on table 0 would
    // not show whether the model restores the table or just ends on the first.
    ASSERT_TRUE(store.SelectTable(store.Tables() > 2 ? 2 : 0));
    const int current = store.CurrentTable();

    std::unique_ptr<Device> model = Connect(device);
    ASSERT_TRUE(model);
    EXPECT_STREQ(model->ClassName(), classes[k]);
    ASSERT_TRUE(ReadAll(*model));
    ExpectSameAsDevice(*model, store);
    EXPECT_EQ(model->GetCurrentTable(), current);
    EXPECT_EQ(store.CurrentTable(), current) << "the device is left on its table";
    // Of the four, only the cordless base at index 3 is expected to show the table box.
    EXPECT_EQ(model->DisplayTableBox(), k == 3);
    // All rounds share the one handler, so the session is closed before this device goes away and
    // the next round connects to another line.
    ASSERT_EQ(h->CloseReaderSession(), 1);
  }
}

// The write text of one table's changes, as the configuration pages build it.
QString Changes(const std::initializer_list<std::pair<const char*, const char*>>& entries) {
  QString text;
  for (const auto& [mnemonic, value] : entries) {
    QString error;
    // ASSERT cannot be used in a function that returns a value. A refused entry therefore fails
    // the test, but the remaining entries are still added.
    EXPECT_TRUE(Device::AppendWriteEntry(text, QString::fromLatin1(mnemonic), QString::fromLatin1(value), &error))
        << error.toStdString();
  }
  return text;
}

TEST_F(DeviceModelE2E, ChangesInTwoTablesAreWrittenAndReadBack) {
  SimulatedDevice device(std::make_shared<devsim::CordlessBase>(std::vector<std::string>{"SCN-A"}, 4));
  std::unique_ptr<Device> model = Connect(device);
  ASSERT_TRUE(model && ReadAll(*model));
  // BEPCNT gets a different value in each of the two tables, so a write that lands in the wrong
  // one shows. 232RXT is sent with table 3 only, yet must later be found in all four.
  const struct {
    int table;
    QString text;
  } writes[] = {{1, Changes({{"BEPCNT", "4"}, {"BEPGRD", "0"}, {"PWRMSG", "HELLO 1"}})},
                {3, Changes({{"BEPCNT", "6"}, {"232RXT", "25"}})}};
  RecordingProgressReporter writing(4);
  // Menu updates stay off across the writes to both tables and are switched on once after the
  // loop; MNUUPD must read 1 at the end.
  model->DisableMenuCommandUpdates();
  for (const auto& w : writes) {
    ASSERT_TRUE(model->SetCurrentTableIndex(w.table, false));
    QStringList range, unknown, silent;
    EXPECT_TRUE(model->WriteSettings(w.text, range, unknown, silent, &writing)) << model->LastError().toStdString();
    // An entry that was not written would be named in one of these lists: value out of range,
    // mnemonic unknown, or no answer. All three must be empty for each table.
    EXPECT_TRUE(range.isEmpty() && unknown.isEmpty() && silent.isEmpty())
        << (range + unknown + silent).join(u' ').toStdString();
  }
  model->EnableMenuCommandUpdates();

  // A new model has none of the values the first one holds, so what it shows must have been read
  // from the device. It is given no port, because the test has not closed the session that Connect
  // opened.
  std::unique_ptr<Device> again = CreateDevice(DeviceRuntimeClass::VantorRFBaseDevice);
  ASSERT_TRUE(again->Initialize());
  ASSERT_TRUE(ReadAll(*again));
  ExpectSameAsDevice(*again, device.Store());
  const auto value = [&](const char* mnemonic, int table) {
    return again->FindSetting(QString::fromLatin1(mnemonic))->ValueIn(table);
  };
  // Table 0 was not written, so 1 here shows that the changes for tables 1 and 3 did not spill
  // into it.
  EXPECT_EQ(value("BEPCNT", 0), "1");
  EXPECT_EQ(value("BEPCNT", 1), "4");
  EXPECT_EQ(value("BEPGRD", 1), "0");
  EXPECT_EQ(value("BEPCNT", 3), "6");
  // 232RXT is the same for all tables on the station.
  for (int t = 0; t < 4; ++t) EXPECT_EQ(value("232RXT", t), "25") << t;
  // The menu updates were bracketed on the device.
  EXPECT_EQ(device.Store().Value(*device.Store().Find("MNUUPD")), "1");
}

// A station that does not acknowledge its table selections, or whose table count is lost once, is still read; the
// model notes once that a selection went unconfirmed.
TEST_F(DeviceModelE2E, AStationThatDoesNotConfirmItsTableSelectionIsReadAnyway) {
  {
    SCOPED_TRACE("selections answered without a status byte");
    auto base = std::make_shared<devsim::CordlessBase>(std::vector<std::string>{"SCN-A"}, 4);
    base->MakeTablesDistinct();
    base->SetTableSelectionAcknowledged(false);
    SimulatedDevice device(base);
    std::unique_ptr<Device> model = Connect(device);
    ASSERT_TRUE(model);
    // Each selection is waited for until the answer's time limit; here a short one.
    ASSERT_EQ(h->SetResponseTimeout(800), 1);
    // A failed ASSERT leaves the test at once, so the result is kept until the generous limit is
    // back in force.
    const bool read = ReadAll(*model);
    ASSERT_EQ(h->SetResponseTimeout(kAnswerTimeoutMs), 1);
    ASSERT_TRUE(read);
    ExpectSameAsDevice(*model, device.Store());
    EXPECT_EQ(model->LastTableSelection(), Device::TableSelection::Unconfirmed);
    // Asking also clears the note: the first call gives true, the second false.
    EXPECT_TRUE(model->TakeUnconfirmedTableSelection());
    EXPECT_FALSE(model->TakeUnconfirmedTableSelection());
    ASSERT_EQ(h->CloseReaderSession(), 1);
  }
  {
    SCOPED_TRACE("the table count lost once");
    auto base = std::make_shared<devsim::CordlessBase>(std::vector<std::string>{"SCN-A"}, 4);
    base->MakeTablesDistinct();
    SimulatedDevice device(base);
    std::unique_ptr<Device> model = Connect(device);
    ASSERT_TRUE(model);
    // The simulated device shares this object, so the call takes effect on the line that is
    // already connected. It comes after Connect so that the loss hits the count asked for below.
    base->LoseTableCountAnswer();
    // The lost answer is waited for only briefly; every other exchange keeps the generous limit.
    ASSERT_EQ(h->SetResponseTimeout(300), 1);
    // The station has four tables, but with its answer lost the model must settle for the fallback
    // count, seven as the check further down shows.
    EXPECT_EQ(model->DetermineNumberOfTables(false), VantorRFBaseDevice::kFallbackTables);
    ASSERT_EQ(h->SetResponseTimeout(kAnswerTimeoutMs), 1);
    // ReadAll is not used here: it would ask for the table count again, get the answer this time
    // and undo the fallback that this case is about.
    RecordingProgressReporter reading(4);
    ASSERT_TRUE(model->CreateSettingsTable(TabFile(QStringLiteral("VB7200")), &reading))
        << model->LastError().toStdString();
    EXPECT_EQ(model->GetNumberOfTables(), 7);
    // The four tables the station has are read as they are; it refused the three it does not have.
    for (int t = 0; t < 4; ++t) {
      // Table t holds t + 1, so the four tables read 1, 2, 3 and 4 and a mix-up between them would
      // show.
      EXPECT_EQ(model->FindSetting(QStringLiteral("BEPCNT"))->ValueIn(t), QString::number(t + 1)) << t;
    }
    EXPECT_TRUE(model->TakeUnconfirmedTableSelection());
    EXPECT_EQ(device.Store().CurrentTable(), 0) << "the station is left on its table";
    ASSERT_EQ(h->CloseReaderSession(), 1);
  }
}

TEST_F(DeviceModelE2E, NewLineSettingsReconnectAtTheNewRate) {
  SimulatedDevice device(std::make_shared<devsim::LinearScanner>());
  ASSERT_EQ(device.sim.Line().baud, 9600u);
  std::unique_ptr<Device> model = Connect(device);
  ASSERT_TRUE(model && ReadAll(*model));
  RecordingProgressReporter writing(4);
  QStringList range, unknown, silent;
  // The value 7 for 232BAD is an option position, not a rate; here it takes the line from 9600 to
  // 38400. BEPCNT travels in the same write, to show that an ordinary change survives the switch.
  EXPECT_TRUE(model->WriteSettings(Changes({{"BEPCNT", "3"}, {"232BAD", "7"}}), range, unknown, silent, &writing))
      << model->LastError().toStdString();
  EXPECT_TRUE(range.isEmpty() && unknown.isEmpty() && silent.isEmpty());
  EXPECT_EQ(device.sim.Line().baud, 38400u);
  // ProgramLine must hold a value before the next line dereferences it. It tells the rate on the
  // program's side, while Line tells the device's, and both must have moved.
  ASSERT_TRUE(device.sim.ProgramLine());
  EXPECT_EQ(device.sim.ProgramLine()->baud, 38400u) << "the program reconnected at the new rate";
  EXPECT_EQ(writing.Positions().back(), 9);
  // Still connected at the new rate: everything reads back.
  ASSERT_TRUE(ReadAll(*model));
  EXPECT_EQ(model->FindSetting(QStringLiteral("232BAD"))->ValueIn(0), "7");
  EXPECT_EQ(model->FindSetting(QStringLiteral("BEPCNT"))->ValueIn(0), "3");
}

// Puts three failures into one write: a value out of range, a mnemonic the device does not have
// and a message that gets no answer. Each must be named in its own list, while the good entry
// among them still takes effect.
TEST_F(DeviceModelE2E, RefusedUnknownAndUnansweredSettingsAreNeverReportedWritten) {
  SimulatedDevice device(std::make_shared<devsim::NewerImager>());
  std::unique_ptr<Device> model = Connect(device);
  ASSERT_TRUE(model && ReadAll(*model));
  // The second message goes unanswered and costs the whole limit; the first must still fit in it.
  device.sim.Rules().Add(devsim::Rule::PrefixUntil("\x16M\rBEPGRD", '.').Times(1));
  // The rule above has no answer, so it consumes one message that starts with BEPGRD, up to the
  // dot, without any reply. It is added after ReadAll, so the first read is not disturbed.
  ASSERT_EQ(h->SetResponseTimeout(1500), 1);
  QString text = Changes({{"BEPCNT", "99"}, {"ZZZZZZ", "1"}, {"BEPDUR", "2"}});
  // Seven harmless entries bring the first message to ten, so BEPGRD opens the second one. The
  // rule matches only there, since its prefix wants BEPGRD right at the start of a message.
  for (int i = 0; i < 7; ++i) text += Changes({{"TRGMOD", "0"}});
  text += Changes({{"BEPGRD", "0"}, {"BEPVOL", "1"}});
  RecordingProgressReporter writing(4);
  QStringList range, unknown, silent;
  EXPECT_FALSE(model->WriteSettings(text, range, unknown, silent, &writing));
  EXPECT_EQ(range, QStringList({"BEPCNT"}));
  EXPECT_EQ(unknown, QStringList({"ZZZZZZ"}));
  // BEPVOL shares the unanswered message with BEPGRD. Nothing confirms either of them, so both
  // count as silent.
  EXPECT_EQ(silent, QStringList({"BEPGRD", "BEPVOL"}));
  devsim::SettingsStore& store = device.Store();
  // The refused 99 leaves the old 1 in place. BEPDUR follows two bad entries in the same message
  // and is stored all the same.
  EXPECT_EQ(store.Value(*store.Find("BEPCNT")), "1");
  EXPECT_EQ(store.Value(*store.Find("BEPDUR")), "2");
}

TEST_F(DeviceModelE2E, ADamagedAnswerIsRefusedAndTheSettingsStay) {
  SimulatedDevice device(std::make_shared<devsim::NewerImager>());
  std::unique_ptr<Device> model = Connect(device);
  ASSERT_TRUE(model && ReadAll(*model));
  // A copy, so that it keeps the old state whatever the failed read does to the model's list.
  const QList<DeviceSetting> before = model->m_ObArraySettings;
  // The ranges answer loses a byte of its second mnemonic.
  device.sim.Rules().Add(
      devsim::Rule::Exact("\x16M\r*.").Times(1).Handle([](const devsim::Bytes&, devsim::DeviceSimulator&) {
        // The second mnemonic has five characters, 232PA, between two well-formed entries.
        // Times(1) limits the damage to a single ranges answer.
        return std::vector<devsim::Reply>{
            {devsim::ToBytes("232BDR300|600\x06;232PA\x06;232LEN7|8\x06."), std::nullopt}};
      }));
  RecordingProgressReporter reading(4);
  // Called directly because ReadAll would record the expected failure as a failed test.
  EXPECT_FALSE(model->CreateSettingsTable(TabFile(QStringLiteral("VX5600")), &reading));
  // The error must name 232BDR, the last entry that was intact before the damage.
  EXPECT_TRUE(model->LastError().contains(u"232BDR")) << model->LastError().toStdString();
  EXPECT_EQ(model->m_ObArraySettings, before);
}

TEST_F(DeviceModelE2E, AnAnswerLongerThanTheFirstReplyRoomIsReadWhole) {
  SimulatedDevice device(std::make_shared<devsim::NewerImager>());
  std::unique_ptr<Device> model = Connect(device);
  ASSERT_TRUE(model);
  // The device answers "?." with thousands of further settings before its own: its own lie beyond twice the room the
  // link starts with, so only an answer read whole holds them.
  std::string extra;
  int extras = 0;
  // The limit is 151072 bytes. An entry takes 6 for the mnemonic, 48 for the value and 2 for the
  // ending, 56 in all, so the loop stops after 2698 entries and 151088 bytes. The numbers 0 to
  // 2697 fit the four digits, which keeps each mnemonic unique and six characters long.
  for (; extra.size() < 2 * 64 * 1024 + 20000; ++extras) {
    const int i = extras;
    char mnemonic[16];
    std::snprintf(mnemonic, sizeof mnemonic, "ZZ%04d", i);
    extra += mnemonic + std::string(48, 'A' + i % 26) + "\x06;";
  }
  // The handler stays in the rule set, so it captures a share of the personality of its own. It
  // lets the personality produce the true answer by calling OnBytes directly; that way the request
  // does not pass through this rule again.
  std::shared_ptr<devsim::MenuDevice> personality = device.personality;
  // Without Times the rule stays in force, so the answer is padded for every table that is read.
  device.sim.Rules().Add(devsim::Rule::Exact("\x16M\r?.")
                             .Handle([personality, extra](const devsim::Bytes& request, devsim::DeviceSimulator& sim) {
                               std::vector<devsim::Reply> replies;
                               (void)personality->OnBytes(devsim::ByteView(request.data(), request.size()), replies,
                                                          sim);
                               if (!replies.empty()) {
                                 replies[0].bytes.insert(replies[0].bytes.begin(), extra.begin(), extra.end());
                                 // The index counts from the start of bytes, so putting extra in
                                 // front moves the status byte by the same amount: 100 becomes
                                 // 151188.
                                 if (replies[0].statusIndex) *replies[0].statusIndex += extra.size();
                               }
                               return replies;
                             }));
  ASSERT_TRUE(ReadAll(*model));
  devsim::SettingsStore& store = device.Store();
  const auto stored = store.WithPrefix("");
  // The padding entries are read as settings too. With them in front neither count nor positions
  // agree with the store, so ExpectSameAsDevice does not fit and the loop looks each setting up by
  // mnemonic.
  EXPECT_EQ(model->m_ObArraySettings.size(), static_cast<qsizetype>(stored.size()) + extras);
  for (const devsim::StoredSetting* s : stored) {
    const DeviceSetting* m = model->FindSetting(QString::fromStdString(s->command));
    ASSERT_NE(m, nullptr) << s->command;
    for (int t = 0; t < store.Tables(); ++t) EXPECT_EQ(m->ValueIn(t).toStdString(), store.ValueIn(*s, t)) << s->command;
  }
}

TEST_F(DeviceModelE2E, PrefixesSuffixesAndFormatsRoundTripByteForByte) {
  SimulatedDevice device(std::make_shared<devsim::NewerImager>());
  std::unique_ptr<Device> model = Connect(device);
  ASSERT_TRUE(model && ReadAll(*model));
  // The factory defaults: a CR suffix and a format that sends everything and a CR.
  ASSERT_EQ(Device::PrefixSuffixLists()[0].size(), 1);
  EXPECT_EQ(Device::PrefixSuffixLists()[0][0].GetData(), "[ CR]");
  ASSERT_EQ(Device::FormatListsOfTables()[0].size(), 1);
  EXPECT_EQ(Device::FormatListsOfTables()[0][0].GetData(), "{F1}[ CR]");

  PreSufEntry prefix;
  prefix.SetIsAPrefix(true);
  prefix.SetSymbology(QStringLiteral("Code 39"));
  prefix.SetData(QStringLiteral("[STX]x[0x80]"), QStringLiteral("["), QStringLiteral("]"));
  Device::PrefixSuffixLists()[0].append(prefix);
  // Entry 0 is the suffix that the device supplied; it is changed in place from CR to CR LF, while
  // the prefix is new. The write thus has to carry an altered entry and an added one.
  Device::PrefixSuffixLists()[0][0].SetData(QStringLiteral("[ CR][ LF]"), QStringLiteral("["), QStringLiteral("]"));
  FormatKeyEntry format;
  format.SetPrimary(1);
  format.SetTermID(QStringLiteral("USB Serial Emulation"));
  format.SetSymbology(QStringLiteral("Code 128 / ISBT 128"));
  format.SetCodeLength(QStringLiteral("0012"));
  format.SetData(QStringLiteral("{F2}05A{FB}[ CR][ LF]x{EF}0025"), QStringLiteral("["), QStringLiteral("]"));
  Device::FormatListsOfTables()[0].append(format);
  model->SetPrefixCommands(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"));
  model->SetFormatterCommands(QStringLiteral("2"), QStringLiteral("0"));

  RecordingProgressReporter writing(4);
  QStringList range, unknown, silent;
  // The text is empty, so what the device receives here comes from the prefix, suffix and format
  // lists and from the two Set calls above.
  EXPECT_TRUE(model->WriteSettings(QString(), range, unknown, silent, &writing)) << model->LastError().toStdString();
  EXPECT_TRUE(range.isEmpty() && unknown.isEmpty() && silent.isEmpty())
      << (range + unknown + silent).join(u' ').toStdString();
  devsim::SettingsStore& store = device.Store();
  // Data bytes are stored as two hex digits each, so CR LF appears as 0d0a behind the 99.
  EXPECT_EQ(store.Value(*store.Find("SUFBK2")), "990d0a");
  // The two literals join to 62027880: behind the 62 stand 02 for STX, 78 for x and 80 for the
  // byte given as 0x80, which shows that a byte above ASCII passes unchanged.
  EXPECT_EQ(store.Value(*store.Find("PREBK2")),
            "6202788"
            "0");
  // The factory format stands before the bar and the new one after it. In the new one the A after
  // F2 05 becomes 41, and CR, LF and x follow FB03 as 0d0a78.
  EXPECT_EQ(store.Value(*store.Find("DFMBK3")), "0000999999F10d|10026A0012F20541FB030d0a78EF0025");
  EXPECT_EQ(store.Value(*store.Find("CODIDX")), "1");
  EXPECT_EQ(store.Value(*store.Find("DFM_EN")), "2");

  // Copies are needed because the lists belong to the class, not to one model; the read by the
  // second model fills the same lists again.
  const auto prefixesBefore = Device::PrefixSuffixLists()[0];
  const auto formatsBefore = Device::FormatListsOfTables()[0];
  std::unique_ptr<Device> again = CreateDevice(DeviceRuntimeClass::VantorDevice);
  ASSERT_TRUE(again->Initialize());
  ASSERT_TRUE(ReadAll(*again));
  // Read back in the device's order: the suffix block, then the prefix block.
  ASSERT_EQ(Device::PrefixSuffixLists()[0].size(), 2);
  // Together with the size check, finding each old entry proves the same two came back without
  // relying on their order. The formats are compared in order.
  for (const PreSufEntry& entry : prefixesBefore) EXPECT_TRUE(Device::PrefixSuffixLists()[0].contains(entry));
  EXPECT_EQ(Device::FormatListsOfTables()[0], formatsBefore);
}

}  // namespace
