/*
 * Plays requests against simulated devices over a slave port and compares the answers byte for
 * byte. Most tests hand a table of exchanges to RunExchanges, which passes each one to
 * Bench::Expect; that sends the request through Ask, reads the answer and checks that nothing
 * follows it. A Bench owns one device whose settings last as long as it does, so later rows see
 * what earlier rows wrote and the order of rows is part of the test. The tests at the end call
 * SettingsStore directly, with no line in between.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/devsim/device_simulator.h"
#include "tests/devsim/personalities.h"
#include "tests/devsim/settings_store.h"
#include "tests/devsim/test_slave_port.h"

using namespace std::chrono_literals;
using namespace std::string_literals;
using devsim::CordlessBase;
using devsim::DeviceSimulator;
using devsim::Fault;
using devsim::LinearScanner;
using devsim::MenuDevice;
using devsim::NewerImager;
using devsim::OlderImager;
using devsim::SettingRow;
using devsim::SettingsStore;
using devsim::StoredSetting;

namespace {

constexpr auto kAnswerWait = 2000ms;  // upper bound only; answers come at once
// Every exchange that expects silence waits this long, so a longer window slows the run, while a
// device that answers later than this would pass as silent.
constexpr auto kSilenceWindow = 150ms;

const std::string kMenu = "\x16M\r";
const std::string kThird = "\x16Y\r";
// The literal is split because C is a hex digit: written in one piece, "\x16C" would be read as a
// single escape. The probe answer that begins with B is split for the same reason.
const std::string kProbe =
    "\x16"
    "C\r";
// Strings rather than characters, because adding a char to a string literal would move a pointer
// instead of joining text.
const std::string ACK = "\x06", ENQ = "\x05", NAK = "\x15", RS = "\x1e";

// The argument brings its own leading comma: ",RESET" becomes "\x16N,RESET\r".
std::string NonMenu(const std::string& argumentAndCommand) {
  return "\x16N" + argumentAndCommand + "\r";
}

// A device with one personality at its own line settings, and the program's end opened at the same rate.
struct Bench {
  // The device is attached in the constructor's body, after the port is open, so a Bench is ready
  // for requests as soon as it exists. Whether the port really opened is left for the test to
  // assert.
  explicit Bench(std::shared_ptr<MenuDevice> p)
      : personality(std::move(p)), sim(personality->DefaultLine()), port(sim.SlavePath(), sim.Line().baud) {
    sim.SetPersonality(personality);
  }

  // Sends a request and collects what comes back until `expectedSize` bytes arrived or the line stays quiet.
  std::string Ask(const std::string& request, std::size_t expectedSize) {
    // An EXPECT, since the ASSERT macros return without a value and cannot be used in a function
    // that returns a string.
    EXPECT_TRUE(port.Write(request));
    // With an expected size of 9 this reads up to 9 bytes within 2000 ms. With 0 it still asks for
    // one byte, within 150 ms, so that an unwanted answer shows up instead of being ignored.
    return port.Read(std::max<std::size_t>(expectedSize, 1), expectedSize ? kAnswerWait : kSilenceWindow);
  }
  // The expected answer: waits for exactly its length, then makes sure nothing else follows.
  void Expect(const std::string& request, const std::string& answer) {
    // Requests hold control bytes, so they are made printable before they go into a failure
    // message; both sides of the comparison below are treated alike.
    SCOPED_TRACE(devsim::ToPrintable(devsim::ToBytes(request)));
    EXPECT_EQ(devsim::ToPrintable(devsim::ToBytes(Ask(request, answer.size()))),
              devsim::ToPrintable(devsim::ToBytes(answer)));
    // A surplus byte is caught here, at the request that caused it. Left in the port, it would be
    // read as the start of the next answer.
    EXPECT_EQ(port.Read(1, 20ms), "");
  }

  // Members are built in the order of declaration: the simulator takes its line from the
  // personality, and the port takes its path and rate from the simulator. Reordering these three
  // would use a member before it is built. They are destroyed in reverse, so the port goes before
  // the simulator it is connected to.
  std::shared_ptr<MenuDevice> personality;
  DeviceSimulator sim;
  TestSlavePort port;
};

struct Exchange {
  std::string request;
  std::string answer;  // empty: the device stays silent
};

// A failed ASSERT here leaves only this function, not the calling test. Tests that go on to use
// the port themselves therefore assert IsOpen on their own.
void RunExchanges(Bench& bench, const std::vector<Exchange>& exchanges) {
  ASSERT_TRUE(bench.port.IsOpen());
  for (std::size_t i = 0; i < exchanges.size(); ++i) {
    // The index tells apart equal requests, such as a setting that is read several times in one
    // table.
    SCOPED_TRACE("exchange " + std::to_string(i));
    bench.Expect(exchanges[i].request, exchanges[i].answer);
  }
}

// ---- identification, as the program asks for it -------------------------------------------------------

struct IdentityCase {
  const char* name;
  // A factory rather than a finished device, so that a case's device is created only when its turn
  // comes.
  std::function<std::shared_ptr<MenuDevice>()> make;
  std::vector<Exchange> exchanges;
};

TEST(PersonalityIdentification, EachPlatformAnswersTheIdentificationQueries) {
  // Menu answers in these rows echo the tag, add the value if there is one, then a status byte and
  // the request's terminator: "AZTENA?." gives "AZTENA1", ACK, ".". ENQ marks a tag the platform
  // does not answer. Answers to NonMenu requests carry no ACK and end in "\r".
  const IdentityCase cases[] = {
      {"linear scanner",
       [] { return std::make_shared<LinearScanner>(); },
       {
           {kProbe, "\x06\x15L1"},
           {kMenu + "MNUBEP0!", "MNUBEP0" + ACK + "!"},
           {kMenu + "VANCMD?.", "VANCMD" + ENQ + "."},
           {kMenu + "IMGSHP?.", "IMGSHP" + ENQ + "."},
           {kMenu + "AZTENA?.", "AZTENA" + ENQ + "."},
           {kMenu + "PDFENA?.", "PDFENA" + ENQ + "."},
           {kMenu + "CURTBL*.", "CURTBL" + ENQ + "."},
           {kMenu + "LSTSCN.", "LSTSCN" + ENQ + "."},
           {kMenu + "mnubep1!", "mnubep1" + ACK + "!"},
           {kMenu + "CURTBL?.", "CURTBL" + ENQ + "."},
           {kMenu + "rev_kd?.", "rev_kdFirmware KD21204410-012" + ACK + "."},
           {kMenu + "p_name?.", "p_nameLS2410" + ACK + "."},
           {kThird + "IQEPRO?.", ""},  // no third channel on this platform
           {NonMenu(",DEVICETYPE"), ENQ + "\r"},
       }},
      {"older imager",
       [] { return std::make_shared<OlderImager>(); },
       {
           {kProbe, "\x06\x15I3"},
           {kMenu + "VANCMD?.", "VANCMD" + ENQ + "."},
           {kMenu + "IMGSHP?.", "IMGSHP" + ACK + "."},
           // The sensor size comes only to the tag without "?".
           {kMenu + "IMGMXX?.", "IMGMXX" + ACK + "."},
           {kMenu + "IMGMXX.", "IMGMXX640" + ACK + "."},
           {kMenu + "IMGMXY.", "IMGMXY480" + ACK + "."},
           {kMenu + "AZTENA?.", "AZTENA1" + ACK + "."},
           {kMenu + "PDFENA?.", "PDFENA1" + ACK + "."},
           {kMenu + "REV_KD?.", "REV_KDFirmware KD31207315-009" + ACK + "."},
           {kThird + "SCRIPT?.", ""},
       }},
      {"newer imager",
       [] { return std::make_shared<NewerImager>(); },
       {
           {kProbe, "\x06\x15V5"},
           {kMenu + "VANCMD?.", "VANCMD1" + ACK + "."},
           {kMenu + "IMGSHP?.", "IMGSHP" + ACK + "."},
           {kMenu + "IMGMXX?.", "IMGMXX1280" + ACK + "."},
           {kMenu + "IMGMXY?.", "IMGMXY800" + ACK + "."},
           {kMenu + "AZTENA?.", "AZTENA1" + ACK + "."},
           {kThird + "IQEPRO?.", "IQEPRO1" + ACK + "."},
           {kThird + "SCRIPT?.", "SCRIPT1" + ACK + "."},
           {kThird + "NOSUCH?.", "NOSUCH" + ENQ + "."},
           {kMenu + "CURTBL*.", "CURTBL" + ENQ + "."},
           {kMenu + "P_NAME?.", "P_NAMEVX5600" + ACK + "."},
           {kMenu + "REV_SW?.", "REV_SW$Revision: 5.12$" + ACK + "."},
           {NonMenu(",DEVICETYPE"), "APP,5\r"},
           {NonMenu(",RESET"), ""},
       }},
      {"cordless base",
       [] {
         // LSTSCN returns these names in the order given, joined by RS, so the list and the
         // expected answer below must change together.
         return std::make_shared<CordlessBase>(std::vector<std::string>{"A1", "B2", "C3"});
       },
       {
           {kProbe,
            "\x06\x15"
            "B7"},
           {kMenu + "VANCMD?.", "VANCMD1" + ACK + "."},
           {kMenu + "IMGSHP?.", "IMGSHP" + ENQ + "."},  // the base itself has no imager
           {kMenu + "PDFENA?.", "PDFENA1" + ACK + "."},
           {kThird + "IQEPRO?.", "IQEPRO0" + ACK + "."},
           {kMenu + "CURTBL*.", "CURTBL0-6" + ACK + "."},
           {kMenu + "LSTSCN.", "LSTSCNA1" + RS + "B2" + RS + "C3" + ACK + "."},
           {NonMenu(",DEVICETYPE"), "APP,7\r"},
       }},
  };
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Built inside the loop: each case gets a fresh device and port, and both are gone before the
    // next case starts.
    Bench bench(c.make());
    RunExchanges(bench, c.exchanges);
  }
}

// ---- settings: queries, writes, tables ------------------------------------------------------------------

TEST(PersonalitySettings, QueriesAnswerCurrentValueDefaultAndRangeFromTheDataSet) {
  {
    // The three query marks differ: "?" reads the current value, "^" the default and "*" the
    // range. A range is either a list joined by "|" or two bounds joined by "-", as in "0-300".
    // For 232BAD the values are positions in the option list, so 5 stands for the sixth option.
    Bench bench(std::make_shared<OlderImager>());
    RunExchanges(bench, {
                            // Options by position; the data set's bounds where they lie inside the labels.
                            {kMenu + "232BAD?.", "232BAD5" + ACK + "."},
                            {kMenu + "232BAD*.", "232BAD0|1|2|3|4|5|6|7|8|9" + ACK + "."},
                            {kMenu + "232LEN^.", "232LEN8" + ACK + "."},
                            {kMenu + "232LEN*.", "232LEN7|8" + ACK + "."},
                            {kMenu + "232PAR?.", "232PARN" + ACK + "."},
                            {kMenu + "232PAR*.", "232PARN|E|O|M|S" + ACK + "."},
                            {kMenu + "SCNLED*.", "SCNLEDHIGH|LOW|OFF" + ACK + "."},
                            {kMenu + "232RXT*.", "232RXT0-300" + ACK + "."},
                            {kMenu + "PWRMSG?.", "PWRMSGREADY" + ACK + "."},
                            {kMenu + "TRGMOD$!", "TRGMOD0!"},  // a command that restores the setting, no status
                        });
  }
  // 232BDR, unlike 232BAD above, takes and answers the rate itself: 115200, not a position in the
  // list.
  Bench bench(std::make_shared<NewerImager>());
  RunExchanges(bench,
               {
                   {kMenu + "232BDR?.", "232BDR115200" + ACK + "."},
                   {kMenu + "232BDR*.", "232BDR300|600|1200|2400|4800|9600|19200|38400|57600|115200" + ACK + "."},
               });
}

// Command-form questions are answered both ways: without a status byte, or with ACK before the terminator; ENQ for
// what the device does not have either way.
TEST(PersonalitySettings, CommandFormAnswersComeWithOrWithoutAStatusByte) {
  for (const bool acknowledged : {false, true}) {
    SCOPED_TRACE(acknowledged ? "with ACK" : "without status");
    const std::string status = acknowledged ? ACK : "";
    // Kept under its own type until the mode is set, and set before the Bench attaches it, so that
    // the first request already meets the chosen form.
    auto base = std::make_shared<CordlessBase>(std::vector<std::string>{"A1"});
    base->SetCommandFormAcknowledged(acknowledged);
    Bench bench(base);
    // With an empty status the batch row expects "TRGMOD0;XYZXYZ", ENQ, "!": the unknown tag keeps
    // its ENQ in both forms. The ":A1:" prefix is not echoed, and the five letters PWRMS are
    // answered under the full tag PWRMSG.
    RunExchanges(bench, {
                            {kMenu + "TRGMOD$!", "TRGMOD0" + status + "!"},
                            {kMenu + "CURTBL$!", "CURTBL0" + status + "!"},
                            {kMenu + ":A1:DDCPRV$!", "DDCPRV0" + status + "!"},
                            {kMenu + "PWRMS$.", "PWRMSGREADY" + status + "."},
                            {kMenu + "TRGMOD$;XYZXYZ$!", "TRGMOD0" + status + ";XYZXYZ" + ENQ + "!"},
                            {kThird + "SCRIPT$.", "SCRIPT1" + status + "."},
                        });
  }
}

TEST(PersonalitySettings, WritesChangeTheCurrentTableAndReadsShowThem) {
  // The rows form one story. The refused CURTBL7 leaves table 2 current, so C39ENA0 lands there;
  // table 3 still reads C39ENA1, but shows 232RXT25 because that setting is shared. BEPVOL1 is
  // then written to table 3 only, and back in table 2 C39ENA reads 0 and BEPVOL reads 3. Moving a
  // row changes what the later ones must answer.
  Bench bench(std::make_shared<CordlessBase>(std::vector<std::string>{"A1"}));
  RunExchanges(bench, {
                          {kMenu + "CURTBL?.", "CURTBL0" + ACK + "."},
                          {kMenu + "CURTBL2.", "CURTBL2" + ACK + "."},
                          {kMenu + "CURTBL7.", "CURTBL7" + NAK + "."},  // seven tables: 0 to 6
                          {kMenu + "C39ENA0.", "C39ENA0" + ACK + "."},
                          {kMenu + "232RXT25.", "232RXT25" + ACK + "."},  // the same for all tables
                          {kMenu + "CURTBL3.", "CURTBL3" + ACK + "."},
                          {kMenu + "C39ENA?.", "C39ENA1" + ACK + "."},
                          {kMenu + "232RXT?.", "232RXT25" + ACK + "."},
                          // "!" writes the current table as "." does; the answer keeps the request's terminator.
                          {kMenu + "BEPVOL1!", "BEPVOL1" + ACK + "!"},
                          {kMenu + "BEPVOL?!", "BEPVOL1" + ACK + "!"},
                          {kMenu + "CURTBL2.", "CURTBL2" + ACK + "."},
                          {kMenu + "C39ENA?.", "C39ENA0" + ACK + "."},
                          {kMenu + "BEPVOL?.", "BEPVOL3" + ACK + "."},
                          {kMenu + "C39ENA$!", "C39ENA0!"},
                          {kMenu + "CURTBL0.", "CURTBL0" + ACK + "."},
                          {kMenu + "C39ENA?.", "C39ENA1" + ACK + "."},
                          {kMenu + "232RXT?.", "232RXT25" + ACK + "."},
                      });
}

TEST(PersonalitySettings, CustomDefaultsNeedThePermissionAndOnlyChangeTheDefault) {
  {
    // The terminator "@" writes the default instead of the current value. It gets NAK while DDCPRV
    // is 0 and ACK once it is 1. Afterwards "^" reads the new default 0 while "?" still reads 1,
    // and the refused 999 has left the default of 232RXT at 0.
    Bench bench(std::make_shared<NewerImager>());
    RunExchanges(bench, {
                            {kMenu + "DDCPRV$!", "DDCPRV0!"},
                            {kMenu + "C39ENA0@", "C39ENA0" + NAK + "@"},
                            {kMenu + "DDCPRV1!", "DDCPRV1" + ACK + "!"},
                            {kMenu + "C39ENA0;232RXT999@", "C39ENA0" + ACK + ";232RXT999" + NAK + "@"},
                            {kMenu + "C39ENA^.", "C39ENA0" + ACK + "."},
                            {kMenu + "C39ENA?.", "C39ENA1" + ACK + "."},
                            {kMenu + "232RXT^.", "232RXT0" + ACK + "."},
                        });
  }
  Bench bench(std::make_shared<LinearScanner>());  // no custom defaults on the older platform
  // ENQ here, against NAK on the newer imager without permission: NAK refuses something the device
  // knows, ENQ says it does not have it at all.
  RunExchanges(bench, {{kMenu + "C39ENA0@", "C39ENA0" + ENQ + "@"}});
}

TEST(PersonalitySettings, BatchesAnswerEveryPartWithItsOwnStatus) {
  // A refused or unknown part does not stop the parts after it, and parts take effect in order:
  // C39ENA0 is written and the C39ENA? behind it already reads 0. 232RXT is tried on both sides of
  // its range: -1 and 301 are refused, 300 is accepted.
  Bench bench(std::make_shared<LinearScanner>());
  RunExchanges(bench, {
                          {kMenu + "MNUBEP0;XYZXYZ1;232RXT301;232BAD12;DEVSER1;C39ENA0;C39ENA?.",
                           "MNUBEP0" + ACK + ";XYZXYZ1" + ENQ + ";232RXT301" + NAK + ";232BAD12" + NAK + ";DEVSER1" +
                               NAK + ";C39ENA0" + ACK + ";C39ENA0" + ACK + "."},
                          {kMenu + "232RXT-1;232RXTx;232RXT300.",
                           "232RXT-1" + NAK + ";232RXTx" + NAK + ";232RXT300" + ACK + "."},
                          {kMenu + "AB.", "AB" + ENQ + "."},
                          // Mnemonics match without regard to case and the echo keeps the program's spelling;
                          // the linear scanner has no parity setting.
                          {kMenu + "c39ena?;232par?.", "c39ena0" + ACK + ";232par" + ENQ + "."},
                      });
}

TEST(PersonalitySettings, WholeTableAnswersListTheSameSettingsInTheSameOrder) {
  Bench bench(std::make_shared<NewerImager>());
  ASSERT_TRUE(bench.port.IsOpen());
  // Mnemonics of a whole-table answer: entries "TAGvalue" + status joined by ";", then ".".
  auto mnemonics = [&](const std::string& query) {
    // EXPECT again, because the lambda returns a value.
    EXPECT_TRUE(bench.port.Write(kMenu + query));
    std::string answer;
    // The length of the answer is not known beforehand, so it is read byte by byte until it ends
    // in ACK and ".". A "." alone is not enough, since a value may contain one, as "5.12" does.
    while (answer.size() < 2 || answer.back() != '.' || answer[answer.size() - 2] != ACK[0]) {
      const std::string more = bench.port.Read(1, kAnswerWait);
      // Silence ends the loop with what has arrived so far, so a truncated answer fails the
      // comparisons below instead of hanging the test.
      if (more.empty()) break;
      answer += more;
    }
    std::vector<std::string> tags;
    // Each step takes six characters as the tag, finds the entry's ACK and skips it with the
    // separator behind it. In "AAAAAA1", ACK, ";BBBBBB2", ACK, "." the ACK is at 7, so the next
    // tag starts at 9; its ACK is at 16, and 18 is the end.
    for (std::size_t start = 0; start < answer.size();) {
      tags.push_back(answer.substr(start, 6));
      const std::size_t status = answer.find(ACK, start);
      if (status == std::string::npos) break;
      start = status + 2;
    }
    return tags;
  };
  const auto values = mnemonics("?.");
  // Without a lower bound, three empty answers would count as equal.
  ASSERT_GT(values.size(), 100u);
  EXPECT_EQ(values, mnemonics("^."));
  EXPECT_EQ(values, mnemonics("*."));
  EXPECT_EQ(std::count(values.begin(), values.end(), "REV_KD"), 0);  // actions have no value
  // A three-letter group answers its settings only.
  const auto snp = mnemonics("SNP?.");
  // The loop below would pass without checking anything if the group were empty.
  ASSERT_FALSE(snp.empty());
  for (const std::string& tag : snp) EXPECT_EQ(tag.substr(0, 3), "SNP");
}

// ---- the base station routes by scanner name ----------------------------------------------------------

TEST(PersonalityCordlessBase, AddressPrefixRoutesToTheNamedScanner) {
  // A1, B2 and the base each keep their own tables: C39ENA0 written to A1 leaves the other two at
  // 1. The prefix does not come back in the answer. An unknown name gets silence rather than ENQ,
  // so a caller notices it only by waiting.
  Bench bench(std::make_shared<CordlessBase>(std::vector<std::string>{"A1", "B2"}));
  RunExchanges(bench, {
                          {kMenu + ":A1:C39ENA0.", "C39ENA0" + ACK + "."},
                          {kMenu + ":A1:C39ENA?.", "C39ENA0" + ACK + "."},
                          {kMenu + ":b2:C39ENA?.", "C39ENA1" + ACK + "."},  // names match without regard to case
                          {kMenu + "C39ENA?.", "C39ENA1" + ACK + "."},      // the base's own table
                          {kMenu + ":A1:IMGSHP?;VANCMD?.", "IMGSHP" + ACK + ";VANCMD1" + ACK + "."},
                          {kMenu + ":A1:LSTSCN.", "LSTSCN" + ENQ + "."},  // only the base lists scanners
                          {kMenu + ":ZZ:C39ENA?.", ""},                   // no such scanner
                          {NonMenu(",:A1:DEVICETYPE"), "APP,5\r"},
                          {NonMenu(",DEVICETYPE"), "APP,7\r"},
                      });
}

// ---- framing, line settings, faults ---------------------------------------------------------------------

TEST(PersonalityLine, AnswersOnlyAtItsOwnRateAndResynchronisesOnBrokenFrames) {
  Bench bench(std::make_shared<NewerImager>());
  ASSERT_TRUE(bench.port.IsOpen());
  ASSERT_EQ(bench.sim.Line().baud, 115200u);
  // Only the program's end changes its rate; the device stays at 115200. Each of these probes must
  // therefore go unanswered.
  for (const unsigned baud : {921600u, 460800u, 230400u, 57600u, 9600u}) {
    SCOPED_TRACE(baud);
    ASSERT_TRUE(bench.port.Configure(baud));
    EXPECT_EQ(bench.Ask(kProbe, 0), "");
  }
  // The first exchange at the right rate also shows that nothing sent at the wrong rates spoils
  // the next request.
  ASSERT_TRUE(bench.port.Configure(115200));
  RunExchanges(bench, {
                          {kProbe, "\x06\x15V5"},
                          // A frame cut short by the next one is dropped; the next one is answered.
                          {kMenu + "C39E" + kMenu + "C39ENA?.", "C39ENA1" + ACK + "."},
                          {"\x16"
                           "T\r",
                           ""},  // trigger pull: no answer
                      });
  // A request split over several writes is one request.
  ASSERT_TRUE(bench.port.Write("\x16M"));
  ASSERT_TRUE(bench.port.Write("\rC39EN"));
  // Expect sends the last piece itself, so the two earlier pieces must still be held by the device
  // for this to be answered.
  bench.Expect("A?.", "C39ENA1" + ACK + ".");
}

TEST(PersonalityLine, WritingTheLineSettingsMovesTheDeviceAfterItsAnswer) {
  // 232BAD is a position in the rate list: the default 5 is 9600 and 7 is 38400, while 10 lies
  // past the last position, 9. The 232WRD4 in the same batch selects even parity, seven data bits
  // and two stop bits.
  Bench bench(std::make_shared<LinearScanner>());
  ASSERT_TRUE(bench.port.IsOpen());
  // A refused code leaves the line alone.
  bench.Expect(kMenu + "232BAD10.", "232BAD10" + NAK + ".");
  EXPECT_EQ(bench.sim.Line().ToString(), "9600,N,8,1");
  // The answer comes at the old rate; then only the new rate and word format are understood.
  bench.Expect(kMenu + "C39ENA0;232BAD7;232WRD4.", "C39ENA0" + ACK + ";232BAD7" + ACK + ";232WRD4" + ACK + ".");
  EXPECT_EQ(bench.sim.Line().ToString(), "38400,E,7,2");
  // The port is still at 9600,N,8,1 here, so the moved device must not answer until Configure
  // follows it.
  EXPECT_EQ(bench.Ask(kMenu + "C39ENA?.", 0), "");
  ASSERT_TRUE(bench.port.Configure(38400, 'E', 7, 2));
  bench.Expect(kMenu + "C39ENA?.", "C39ENA0" + ACK + ".");
  // Through a base station's scanner nothing changes on the wire.
  Bench base(std::make_shared<CordlessBase>(std::vector<std::string>{"A1"}));
  // The scanner acknowledges the new rate, but the wire belongs to the base, which stays at
  // 115200. The same write without the prefix moves the base itself to 9600; another request would
  // need the port configured to that rate first.
  base.Expect(kMenu + ":A1:232BDR9600.", "232BDR9600" + ACK + ".");
  EXPECT_EQ(base.sim.Line().baud, 115200u);
  base.Expect(kMenu + "232BDR9600.", "232BDR9600" + ACK + ".");
  EXPECT_EQ(base.sim.Line().baud, 9600u);
}

TEST(PersonalityLine, FaultsShapeMenuAnswers) {
  struct Row {
    const char* name;
    Fault fault;
    std::string request;
    std::string answer;
  };
  const Row rows[] = {
      {"wrong status", Fault::WrongStatus(0x15), kMenu + "C39ENA?.", "C39ENA1" + NAK + "."},
      {"wrong status hits the last entry", Fault::WrongStatus(0x05), kMenu + "MNUBEP0;C39ENA?.",
       "MNUBEP0" + ACK + ";C39ENA1" + ENQ + "."},
      {"wrong status in the probe", Fault::WrongStatus(0x15), kProbe, "\x15\x15V5"},
      {"cut reply", Fault::CutAfter(5), kMenu + "C39ENA?.", "C39EN"},
      {"silence", Fault::Silence(), kMenu + "C39ENA?.", ""},
      {"trickle", Fault::Trickle(5ms), kMenu + "C39ENA?.", "C39ENA1" + ACK + "."},
  };
  // One device serves all rows, so a fault that outlasted its answer would show in the row's
  // second request.
  Bench bench(std::make_shared<NewerImager>());
  ASSERT_TRUE(bench.port.IsOpen());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Armed before the request, and used up by one answer.
    bench.sim.Faults().Arm(row.fault);
    bench.Expect(row.request, row.answer);
    bench.Expect(kMenu + "C39ENA?.", "C39ENA1" + ACK + ".");  // the next answer is whole again
  }
}

TEST(PersonalityLine, HangUpInTheMiddleOfAMenuAnswer) {
  Bench bench(std::make_shared<LinearScanner>());
  ASSERT_TRUE(bench.port.IsOpen());
  bench.sim.Faults().Arm(Fault::HangUpAfter(3));
  // Ask does not report why a read ended, so this test writes and reads on its own.
  TestSlavePort::ReadEnd end;
  ASSERT_TRUE(bench.port.Write(kMenu + "C39ENA?."));
  // Asks for all nine bytes of the full answer, "C39ENA1", ACK and ".", so that the read ends
  // through the hang-up after three bytes and not because it has enough.
  EXPECT_EQ(bench.port.Read(9, kAnswerWait, &end), "C39");
  EXPECT_EQ(end, TestSlavePort::ReadEnd::HangUp);
}

// ---- the store on its own -------------------------------------------------------------------------------

SettingRow Row(std::string command, std::string type, std::string min, std::string max, std::string def,
               std::vector<std::string> labels = {}, bool same = false) {
  // Fields without a parameter keep their defaults, so the stores built from these rows do not
  // depend on node, control, group, groupList, secured or helpId.
  SettingRow r;
  r.command = std::move(command);
  r.type = std::move(type);
  r.min = std::move(min);
  r.max = std::move(max);
  r.defaultValue = std::move(def);
  r.labels = std::move(labels);
  r.sameAllTables = same;
  return r;
}

TEST(SettingsStoreTest, KindsValuesAndLimitsFollowTheRows) {
  SettingsStore store(
      {
          Row("RADIOX", "RADIO1", "0", "2", "Two", {"One", "Two", "Three"}),
          Row("RADIOX", "EDIT", "0", "9", "5"),  // a later row of the same mnemonic does not count
          Row("NUMBER", "EDIT", "-5", "5", "0"),
          Row("PREBK2", "UNUSED", "0", "4", ""),  // no number as default: a text block of at most 4 bytes
          Row("DEVSER", "EDIT_READONLY", "0", "0", "0000"), Row("DEFALT", "DEFCMD", "0", "0", ""),
          Row("SHORT", "EDIT", "0", "1", "0"),  // no six-letter mnemonic: not a setting
      },
      3);
  const StoredSetting* radio = store.Find("radiox");
  ASSERT_NE(radio, nullptr);
  EXPECT_EQ(radio->kind, StoredSetting::Kind::List);
  // The default is given as the label "Two" and stored as its position, 1. The range "0|1|2" shows
  // that the first row was taken; the later one would give a numeric range and the default 5.
  EXPECT_EQ(store.Value(*radio), "1");
  EXPECT_EQ(store.Range(*radio), "0|1|2");
  EXPECT_EQ(store.Find("SHORT"), nullptr);

  struct Case {
    const char* command;
    const char* value;
    bool accepted;
  };
  // An empty value is valid for a text block but not for a number. The twenty-digit value does not
  // fit in 64 bits and must be refused rather than wrap round or throw. DEVSER refuses even the
  // value it already holds.
  const Case cases[] = {
      {"RADIOX", "2", true},
      {"RADIOX", "3", false},
      {"NUMBER", "-5", true},
      {"NUMBER", "6", false},
      {"NUMBER", "", false},
      {"NUMBER", "1x", false},
      {"NUMBER", "99999999999999999999", false},
      {"PREBK2", "990d", true},
      {"PREBK2", "990d0a", false},
      {"PREBK2", "", true},
      {"DEVSER", "0000", false},
      {"DEFALT", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + "=" + c.value);
    const StoredSetting* s = store.Find(c.command);
    ASSERT_NE(s, nullptr);
    // Taken before the write, so that a refused value can be shown to have left the old one in
    // place.
    const std::string before = store.Value(*s);
    EXPECT_EQ(store.Write(*s, c.value), c.accepted);
    EXPECT_EQ(store.Value(*s), c.accepted ? c.value : before);
  }
  // The minimum -5, a dash and the maximum 5; the first dash is a sign.
  EXPECT_EQ(store.Range(*store.Find("NUMBER")), "-5-5");
  const auto listed = store.WithPrefix("");
  // RADIOX, NUMBER, PREBK2 and DEVSER remain, in the order of their rows. A read-only setting is
  // listed although it cannot be written.
  ASSERT_EQ(listed.size(), 4u);  // the action is no setting
  EXPECT_EQ(listed[0]->command, "RADIOX");
}

TEST(SettingsStoreTest, TheProgramsDataSetLoadsForEveryPersonality) {
  for (const char* product : {"LS2410", "AI3150", "VX5600", "VB7200"}) {
    SCOPED_TRACE(product);
    auto store = SettingsStore::ForProduct(product, 1);
    ASSERT_TRUE(store.has_value());
    // Every factory default is a value the setting itself accepts.
    for (const StoredSetting* s : store->WithPrefix("")) {
      // Read-only settings refuse writes even of their own default, as DEVSER does above, so this
      // check does not apply to them.
      if (s->kind == StoredSetting::Kind::ReadOnly) continue;
      EXPECT_TRUE(store->Accepts(*s, s->factoryDefault)) << s->command << "=" << s->factoryDefault;
    }
  }
  EXPECT_FALSE(SettingsStore::ForProduct("NOSUCH", 1).has_value());
}

}  // namespace
