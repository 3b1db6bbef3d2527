// The imager's configuration items: the reply parser over hand-built replies, and reads and writes end to end
// against the simulated newer imager, whose answers to the item batches are scripted per test.
#include <gtest/gtest.h>

#include <cstring>

#include "devicelink/session/device_session_test_support.h"
#include "devicelink/session/image_items.h"
#include "tests/devsim/rule.h"

using namespace device_session_test;

namespace {

// Builds the command as the simulated device receives it, with the menu prefix in front.
std::string Menu(const std::string& command) {
  return kMenu + command;
}

// One reply and the complete state expected after it. Fields the reply does not touch must show
// their initial values: 0 for SNPLED, SNPAIM and SNPSTY, 1 for SNPGAN and -1 for SNPEXP.
struct ParseRow {
  int line;
  std::string reply;
  bool refused;
  int32_t SNPLED, SNPGAN, SNPEXP, SNPAIM, SNPSTY;
};

// The first two rows must end the same: after ";" an item carries its full tag, while after "," it
// has only the last three letters and takes "SNP" from the item before it.
TEST(ConfigItemReply, AcknowledgedItemsUpdateTheLastKnownValuesAndRefusedOnesDoNot) {
  const ParseRow rows[] = {
      {__LINE__, "SNPLED1" + ACK + ";SNPGAN5" + ACK + ".", false, 1, 5, -1, 0, 0},
      {__LINE__, "SNPLED1" + ACK + ",GAN5" + ACK + ".", false, 1, 5, -1, 0, 0},
      {__LINE__, "SNPAIM1" + ACK + ".", false, 0, 1, -1, 1, 0},
      // The sign is kept.
      {__LINE__, "SNPEXP-25" + ACK + ";SNPSTY3" + ACK + ".", false, 0, 1, -25, 0, 3},
      // A value the device refused, a command it does not know, a number too big and an item cut off.
      {__LINE__, "SNPLED7" + NAK + ",GAN9" + ACK + ".", true, 0, 9, -1, 0, 0},
      {__LINE__, "SNPLED7" + ENQ + ".", true, 0, 1, -1, 0, 0},
      {__LINE__, "SNPEXP99999999999" + ACK + ".", true, 0, 1, -1, 0, 0},
      {__LINE__, "SNPGAN4", true, 0, 1, -1, 0, 0},
      // Tags the items do not carry, and a group too short to inherit from.
      {__LINE__, "IMGMXX640" + ACK + ";XYZ" + ACK + ",A" + ACK + ".", false, 0, 1, -1, 0, 0},
  };
  for (const ParseRow& row : rows) {
    SCOPED_TRACE(row.line);
    // Fresh records for each row, so a value accepted in one row cannot hide a missing update in
    // the next.
    ConfigItemRecords records;
    const ConfigItemReplyResult result = ParseConfigItemReply(row.reply.data(), row.reply.size(), records);
    // found holds for refused, unknown and cut-off items as well; only refused tells them apart.
    EXPECT_TRUE(result.found);
    EXPECT_EQ(result.refused, row.refused);
    const _tagIMAGE_ACQUISITION& a = records.acquisition;
    EXPECT_EQ(a.SNPLED, row.SNPLED);
    EXPECT_EQ(a.SNPGAN, row.SNPGAN);
    EXPECT_EQ(a.SNPEXP, row.SNPEXP);
    EXPECT_EQ(a.SNPAIM, row.SNPAIM);
    EXPECT_EQ(a.SNPSTY, row.SNPSTY);
  }
}

TEST(ConfigItemReply, TransferCodingsAndOversizedReplies) {
  ConfigItemRecords records;
  // The device's codes differ from the stored ones: 9 is stored as IMGFMT 1, and ROT2 and INF3
  // both count as true. BPP-1 shows that the sign survives here too.
  const std::string reply = "IMGFMT9" + ACK + ",HIS0" + ACK + ",ROT2" + ACK + ",INF3" + ACK + ",BPP-1" + ACK + ".";
  EXPECT_FALSE(ParseConfigItemReply(reply.data(), reply.size(), records).refused);
  EXPECT_EQ(records.transfer.IMGFMT, 1);
  EXPECT_FALSE(records.transfer.IMGHIS);
  EXPECT_TRUE(records.transfer.IMGROT);
  EXPECT_TRUE(records.transfer.IMGINF);
  EXPECT_EQ(records.transfer.IMGBPP, -1);
  // 6 and 7 both read as 2, so the device's own code cannot be recovered from the stored value.
  for (const auto& [device, coded] : {std::pair{"5", 0}, {"6", 2}, {"7", 2}}) {
    const std::string one = std::string("IMGFMT") + device + ACK + ".";
    ParseConfigItemReply(one.data(), one.size(), records);
    EXPECT_EQ(records.transfer.IMGFMT, coded) << device;
  }

  ConfigItemRecords untouched;
  // 4097 is one byte more than 4096. The reply starts with a valid acknowledged SNPLED1, so an
  // SNPLED that stays 0 proves the whole reply was dropped and not just its tail.
  std::string big(4097, 'x');
  big.replace(0, 8, "SNPLED1" + ACK);
  EXPECT_FALSE(ParseConfigItemReply(big.data(), big.size(), untouched).found);
  EXPECT_EQ(untouched.acquisition.SNPLED, 0);
  EXPECT_FALSE(ParseConfigItemReply(nullptr, 0, untouched).found);
}

// The newer imager with its item batches answered as given; the last-known records start fresh.
struct ItemBench : Bench {
  // The records are shared by the process, so without this assignment the values of an earlier
  // test would carry over.
  ItemBench() : Bench(std::make_shared<devsim::NewerImager>()) { CDeviceSession::LastKnownConfigItems() = {}; }
  // The rule matches the full command text and answers once, so a test also fixes the order of the
  // items, the separators and the closing ".".
  void Answer(const std::string& command, const std::string& reply) {
    sim.Rules().Add(devsim::Rule::Exact(Menu(command)).Answer(reply).Times(1));
  }
};

TEST(ConfigItems, ReadAcquisitionCurrentValuesInTheDeviceOrderWithHostBytes) {
  ItemBench b;
  ASSERT_TRUE(b.opened);
  b.Answer("SNPLED?;SNPGAN?;SNPEXP?;SNPSTY?.",
           "SNPLED1" + ACK + ";SNPGAN4" + ACK + ";SNPEXP-200" + ACK + ";SNPSTY2" + ACK + ".");
  // Set directly, since no reply carries host; the read has to return this 7 without asking the
  // device.
  CDeviceSession::LastKnownConfigItems().acquisition.host = 7;
  _tagIMAGE_ACQUISITION values{};
  values.size = 48;
  // 0x168 is 0x100 + 0x40 + 0x20 + 0x08, the bits of the four items in the scripted query. The
  // other two bits must add nothing to the command.
  values.mask = 0x168 | ACQ_RESERVED | ACQ_HOST;
  // Not zero to begin with, so the check further down can see that the read cleared it.
  values.reserved = 9;
  values.SNPWHT = 123;  // not asked for, left alone
  ASSERT_EQ(b.session.ReadConfigItem(SETUP_CURRENT, CONFIG_IMAGE_ACQUISITION, &values), 1);
  EXPECT_EQ(values.SNPLED, 1);
  EXPECT_EQ(values.SNPGAN, 4);
  EXPECT_EQ(values.SNPEXP, -200);
  EXPECT_EQ(values.SNPSTY, 2);
  EXPECT_EQ(values.SNPWHT, 123);
  EXPECT_EQ(values.reserved, 0);
  EXPECT_EQ(values.host, 7);

  // Defaults: the whole group at once, host byte 0.
  b.Answer("SNP^.", "SNPWHT0" + ACK + ",DEL1" + ACK + ",TRY2" + ACK + ",LED0" + ACK + ",AIM1" + ACK + ",GAN1" + ACK +
                        ",EXP-1" + ACK + ",FRM30" + ACK + ",STY0" + ACK + ".");
  // With all nine bits set the query shrinks to "SNP^.". host must come back as 0 although the
  // last-known value is still 7.
  values.mask = 0x1FF | ACQ_HOST;
  ASSERT_EQ(b.session.ReadConfigItem(SETUP_DEFAULT, CONFIG_IMAGE_ACQUISITION, &values), 1);
  EXPECT_EQ(values.SNPTRY, 2);
  EXPECT_EQ(values.SNPAIM, 1);
  EXPECT_EQ(values.SNPEXP, -1);
  EXPECT_EQ(values.host, 0);
}

TEST(ConfigItems, AWriteTheDeviceRefusesFailsAndKeepsTheLastKnownValue) {
  ItemBench b;
  ASSERT_TRUE(b.opened);
  // SNPAIM is never written; SNPWHT and SNPDEL are taken from the caller once acknowledged.
  b.Answer("SNPWHT-5;SNPDEL7;SNPLED1;SNPGAN99.",
           "SNPWHT-5" + ACK + ";SNPDEL7" + NAK + ";SNPLED1" + ACK + ";SNPGAN99" + NAK + ".");
  _tagIMAGE_ACQUISITION values{};
  values.size = 48;
  // SNPAIM is in the mask but not in the scripted command, so sending it would break the exact
  // match.
  values.mask = ACQ_SNPWHT | ACQ_SNPDEL | ACQ_SNPLED | ACQ_SNPGAN | ACQ_SNPAIM;
  values.SNPWHT = -5;
  values.SNPDEL = 7;
  values.SNPLED = 1;
  values.SNPGAN = 99;
  // Two of the four items are refused, which fails the call, while SNPWHT and SNPLED still become
  // last-known.
  EXPECT_EQ(b.session.WriteConfigItem(CONFIG_IMAGE_ACQUISITION, &values), 0);
  // A reference into the shared records, so the check after the second write sees the new value
  // without fetching it again.
  const _tagIMAGE_ACQUISITION& known = CDeviceSession::LastKnownConfigItems().acquisition;
  EXPECT_EQ(known.SNPWHT, -5);
  // -1 is what fresh records hold for SNPDEL; the refused 7 must not replace it.
  EXPECT_EQ(known.SNPDEL, -1);
  EXPECT_EQ(known.SNPLED, 1);
  EXPECT_EQ(known.SNPGAN, 1);
  EXPECT_EQ(values.SNPGAN, 1);  // the caller sees what the device still holds

  // All acknowledged: success.
  b.Answer("SNPGAN3.", "SNPGAN3" + ACK + ".");
  values.mask = ACQ_SNPGAN;
  values.SNPGAN = 3;
  EXPECT_EQ(b.session.WriteConfigItem(CONFIG_IMAGE_ACQUISITION, &values), 1);
  EXPECT_EQ(known.SNPGAN, 3);
}

TEST(ConfigItems, TransferWriteCodesItsValuesAndUnreportedWindowIsTheWholeSensor) {
  ItemBench b;
  ASSERT_TRUE(b.opened);
  b.Answer("IMGWNL0;IMGWNT10;IMGWNR99;IMGWNB-1;IMGHIS0;IMGFMT9;IMGEDG-3;IMGINF1;IMGROT2.",
           "IMGWNL0" + ACK + ",WNT10" + ACK + ",WNR99" + ACK + ",WNB-1" + ACK + ",HIS0" + ACK + ",FMT9" + ACK +
               ",EDG-3" + ACK + ",INF1" + ACK + ",ROT2" + ACK + ".");
  _tagIMAGE_TRANSFER values{};
  values.size = 60;
  // XFR_IMGBPP is set although the expected command has no IMGBPP, since that item is never
  // written. IMGHIS stays false in values and must go out as "IMGHIS0".
  values.mask = XFR_WINDOW | XFR_IMGHIS | XFR_IMGFMT | XFR_IMGEDG | XFR_IMGINF | XFR_IMGROT | XFR_IMGBPP;
  values.IMGWNT = 10;
  values.IMGWNR = 99;
  values.IMGWNB = -1;
  values.IMGFMT = 1;
  values.IMGEDG = -3;
  values.IMGINF = true;
  values.IMGROT = true;
  ASSERT_EQ(b.session.WriteConfigItem(CONFIG_IMAGE_TRANSFER, &values), 1);
  const _tagIMAGE_TRANSFER& known = CDeviceSession::LastKnownConfigItems().transfer;
  EXPECT_EQ(known.IMGWNR, 99);
  // The device was sent 9, but the record keeps the caller's 1.
  EXPECT_EQ(known.IMGFMT, 1);
  EXPECT_EQ(known.IMGEDG, -3);
  EXPECT_TRUE(known.IMGROT);

  // A device that knows no window items: the read gives the whole sensor (1280 x 800).
  b.Answer("IMGWNL?;IMGWNT?;IMGWNR?;IMGWNB?.",
           "IMGWNL" + ENQ + ";IMGWNT" + ENQ + ";IMGWNR" + ENQ + ";IMGWNB" + ENQ + ".");
  _tagIMAGE_TRANSFER read{};
  read.size = 60;
  read.mask = XFR_WINDOW;
  // All four items come back as unknown, yet the read succeeds.
  ASSERT_EQ(b.session.ReadConfigItem(SETUP_CURRENT, CONFIG_IMAGE_TRANSFER, &read), 1);
  EXPECT_EQ(read.IMGWNL, 0);
  EXPECT_EQ(read.IMGWNT, 0);
  // The write above left 99 as the last-known right edge, so 1279 shows that the window was reset
  // before the read and not simply remembered.
  EXPECT_EQ(read.IMGWNR, 1279);
  EXPECT_EQ(read.IMGWNB, 799);
}

TEST(ConfigItems, WrongSizeOrWrongDeviceSendsNoItems) {
  ItemBench b;
  ASSERT_TRUE(b.opened);
  _tagIMAGE_ACQUISITION acquisition{};
  // 44 in place of the 48 the acquisition structure needs; below, 48 in place of 60 for the
  // transfer structure. Either must be turned away before an item is sent.
  acquisition.size = 44;
  acquisition.mask = ACQ_SNPLED;
  EXPECT_EQ(b.session.WriteConfigItem(CONFIG_IMAGE_ACQUISITION, &acquisition), 0);
  _tagIMAGE_TRANSFER transfer{};
  transfer.size = 48;
  transfer.mask = XFR_IMGSUB;
  EXPECT_EQ(b.session.WriteConfigItem(CONFIG_IMAGE_TRANSFER, &transfer), 0);
  // An item number outside the two groups is reported as success, even with the wrong size in
  // transfer.
  EXPECT_EQ(b.session.ReadConfigItem(SETUP_CURRENT, static_cast<ConfigItems_t>(5), &transfer), 1);

  Bench older(std::make_shared<devsim::OlderImager>());
  ASSERT_TRUE(older.opened);
  // The size is right this time, so only the device check can be what makes the read return 0.
  acquisition.size = 48;
  EXPECT_EQ(older.session.ReadConfigItem(SETUP_CURRENT, CONFIG_IMAGE_ACQUISITION, &acquisition), 0);

  b.Received("MNUBEP1!");
  older.Received("MNUBEP1!");
  // The return values alone would not show that nothing went out, so the logs of both devices are
  // searched for the item tags.
  for (const devsim::Bytes& log : {b.sim.Log().Received(), older.sim.Log().Received()}) {
    const std::string sent(log.begin(), log.end());
    EXPECT_EQ(sent.find("SNP"), std::string::npos);
    EXPECT_EQ(sent.find("IMGSUB"), std::string::npos);
  }
}

// Each buffer has the 100 bytes that the calls pass as capacity.
struct Revision {
  char product[100], software[100], board[100], part[100], file[100];
};

TEST(FirmwareRevision, FieldsAreCutFromTheDeviceTextsWithinTheBuffers) {
  Bench b(std::make_shared<devsim::NewerImager>());
  ASSERT_TRUE(b.opened);
  Revision r{};
  ASSERT_TRUE(b.session.GetFirmwareRevision(r.product, r.software, r.board, r.part, r.file, 100));
  EXPECT_STREQ(r.product, "VX5600");
  EXPECT_STREQ(r.software, "5.12");
  EXPECT_STREQ(r.board, "TD5600-002");
  EXPECT_STREQ(r.part, "KD51205600-021");
  EXPECT_STREQ(r.file, "K205600021.bin");

  // Fields shorter than the cuts, a refused query and a buffer too small: those steps fail, nothing overruns.
  const auto answer = [&](const std::string& tag, const std::string& value, const std::string& status) {
    // The query has a "?" between the tag and its ".". The rule serves one query, after which the
    // simulator's normal answer applies again.
    b.sim.Rules().Add(devsim::Rule::Exact(Menu(tag + "?.")).Answer(tag + value + status + ".").Times(1));
  };
  // Nothing follows the ":", so the software field fails and the whole call returns false; the
  // product name and board are still filled in.
  answer("REV_SW", "$Revision:", ACK);
  // Without a ":" the field runs to the end and gives "KD1", which is valid as a part number but
  // has fewer than the four characters a file name needs.
  answer("REV_KD", "Firmware KD1", ACK);
  Revision s{};
  // Old content in the buffer makes it visible that a failed file name is cleared and not just
  // left unwritten.
  std::strcpy(s.file, "old");
  EXPECT_FALSE(b.session.GetFirmwareRevision(s.product, s.software, s.board, s.part, s.file, 100));
  EXPECT_STREQ(s.product, "VX5600");
  EXPECT_STREQ(s.board, "TD5600-002");
  EXPECT_STREQ(s.part, "KD1");
  EXPECT_STREQ(s.file, "");

  answer("P_NAME", "", ENQ);
  // The null pointers leave out the part number query; the refused product name alone makes this
  // call fail.
  EXPECT_FALSE(b.session.GetFirmwareRevision(s.product, s.software, s.board, nullptr, nullptr, 100));
  char tiny[3][6] = {};
  EXPECT_FALSE(b.session.GetFirmwareRevision(tiny[0], tiny[1], tiny[2], nullptr, nullptr, sizeof tiny[0]));
  EXPECT_STREQ(tiny[0], "");  // "VX5600" needs seven bytes
  // Four characters and the zero fit in six bytes. The value also shows that the software revision
  // is still queried after the product name failed.
  EXPECT_STREQ(tiny[1], "5.12");
}

TEST(DeviceControls, PowerAndTriggerByPlatform) {
  Bench newer(std::make_shared<devsim::NewerImager>());
  ASSERT_TRUE(newer.opened);
  ASSERT_TRUE(newer.session.DetermineDeviceType());
  // Drops the traffic of opening and type detection, so the received bytes can be compared
  // exactly.
  newer.ClearLog();
  EXPECT_TRUE(newer.session.HoldPower());
  EXPECT_TRUE(newer.session.TriggerOn());
  EXPECT_TRUE(newer.session.TriggerOff());
  EXPECT_EQ(Printable(newer.Received("\x16U\r")), Printable(Menu("pwr_on1!") + "\x16T\r\x16U\r"));

  // The older imager is told which byte pulls its trigger.
  Bench older(std::make_shared<devsim::OlderImager>());
  ASSERT_TRUE(older.opened);
  ASSERT_TRUE(older.session.DetermineDeviceType());
  // 22 is decimal for 0x16, the single byte expected in the log after the beeper is back on.
  older.sim.Rules().Add(devsim::Rule::Exact(Menu("trg_on?!")).Answer("trg_on22" + ACK + "!").Times(1));
  older.sim.Rules().Add(devsim::Rule::Exact(Menu("trgoff?!")).Answer("trgoff2x" + ACK + "!").Times(1));
  older.ClearLog();
  EXPECT_TRUE(older.session.TriggerOn());
  EXPECT_FALSE(older.session.TriggerOff());  // not a number: no byte sent, the beeper back on
  // The first round ends with the trigger byte, the second with MNUBEP1: a bad answer must still
  // restore the beeper, and no byte may follow.
  EXPECT_EQ(Printable(older.Received(Menu("trgoff?!") + Menu("MNUBEP1!"))),
            Printable(Menu("MNUBEP0!") + Menu("TRGSER1!") + Menu("trg_on?!") + Menu("MNUBEP1!") + "\x16" +
                      Menu("MNUBEP0!") + Menu("TRGSER1!") + Menu("trgoff?!") + Menu("MNUBEP1!")));

  Bench linear(std::make_shared<devsim::LinearScanner>());
  ASSERT_TRUE(linear.opened);
  ASSERT_TRUE(linear.session.DetermineDeviceType());
  // The linear scanner has neither of the two flags that SendPower asks for, so both power
  // commands fail.
  EXPECT_FALSE(linear.session.HoldPower());
  EXPECT_FALSE(linear.session.RemovePower());
}

}  // namespace
