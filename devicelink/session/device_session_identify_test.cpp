// Identification and baud-rate detection end to end against the simulated device's personalities.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "devicelink/session/device_session_test_support.h"
#include "tests/devsim/rule.h"

using namespace device_session_test;
using devsim::Fault;

namespace {

const std::string kProbe =
    "\x16"
    "C\r";
const std::string RS = "\x1e";

std::string Menu(const std::string& command) {
  return kMenu + command;
}

std::string Third(const std::string& command) {
  return kThird + command;
}

// The beeper setting as the device holds it now.
std::string Beeper(CDeviceSession& session) {
  TSTRING value;
  EXPECT_TRUE(session.QueryMenu("MNUBEP", &value, false, true));
  return Text(value);
}

struct Facts {
  bool vantor, imager, twoD, pdf, imageQuality, scripting;
  bool operator==(const Facts&) const = default;
};

Facts FactsOf(CDeviceSession& session) {
  return {session.IsVantorDevice(false), session.IsImagerDevice(false),  session.Is2DDevice(false),
          session.IsPdfDevice(false),    session.HasImageQuality(false), session.HasScripting(false)};
}

std::ostream& operator<<(std::ostream& os, const Facts& f) {
  return os << "vantor " << f.vantor << " imager " << f.imager << " 2D " << f.twoD << " pdf " << f.pdf << " iq "
            << f.imageQuality << " script " << f.scripting;
}

std::vector<std::string> Names(CDeviceSession& session) {
  std::vector<std::string> names;
  for (int i = 0; i < session.GetScannerCount(); ++i) {
    TSTRING name;
    EXPECT_TRUE(session.GetScannerName(i, &name));
    names.push_back(Text(name));
  }
  return names;
}

TEST(DeviceIdentification, EachPersonalityAnswersItsQuestionsAndGetsItsFacts) {
  struct Row {
    std::function<std::shared_ptr<devsim::MenuDevice>()> make;
    Facts facts;
    std::vector<std::string> names;
    std::string dialogue;  // what the device received
  };
  // The newer platform is asked on the third channel as well; older imagers give the sensor size only to the tag
  // alone.
  const std::string common = kProbe + Menu("MNUBEP0!") + Menu("VANCMD?.") + Menu("IMGSHP?.");
  const std::string tail = Menu("CURTBL*.") + Menu("LSTSCN.") + Menu("MNUBEP1!");
  const Row rows[] = {
      {[] { return std::make_shared<devsim::LinearScanner>(); },
       {false, false, false, false, false, false},
       {},
       common + Menu("AZTENA?.") + Menu("PDFENA?.") + tail},
      {[] { return std::make_shared<devsim::OlderImager>(); },
       {false, true, true, true, false, false},
       {},
       common + Menu("IMGMXX?.") + Menu("IMGMXX.") + Menu("IMGMXY?.") + Menu("IMGMXY.") + Menu("AZTENA?.") +
           Menu("PDFENA?.") + tail},
      {[] { return std::make_shared<devsim::NewerImager>(); },
       {true, true, true, true, true, true},
       {},
       common + Menu("IMGMXX?.") + Menu("IMGMXY?.") + Menu("AZTENA?.") + Menu("PDFENA?.") + Third("IQEPRO?.") +
           Third("SCRIPT?.") + tail},
      {[] {
         return std::make_shared<devsim::CordlessBase>(std::vector<std::string>{"A1", "B2", "C3"});
       },
       {true, false, true, true, false, true},
       {"A1", "B2", "C3"},
       common + Menu("AZTENA?.") + Menu("PDFENA?.") + Third("IQEPRO?.") + Third("SCRIPT?.") + tail},
  };
  for (const Row& row : rows) {
    Bench b(row.make());
    SCOPED_TRACE(b.personality->Name());
    ASSERT_TRUE(b.opened);
    EXPECT_TRUE(b.session.DetermineDeviceType());
    EXPECT_EQ(FactsOf(b.session), row.facts);
    EXPECT_EQ(Names(b.session), row.names);
    EXPECT_EQ(Printable(b.Received("MNUBEP1!")), Printable(row.dialogue));
    EXPECT_EQ(Beeper(b.session), "1");
  }
}

TEST(DeviceIdentification, SensorSizeIsKeptAndReadFromTheBareTagWhenTheQueryIsEmpty) {
  Bench older(std::make_shared<devsim::OlderImager>());
  ASSERT_TRUE(older.opened);
  int width = 0, height = 0;
  ASSERT_TRUE(older.session.GetImageSensorSize(&width, &height));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);

  // A device without a sensor: no size, the outputs untouched.
  Bench linear(std::make_shared<devsim::LinearScanner>());
  ASSERT_TRUE(linear.opened);
  width = height = -1;
  EXPECT_FALSE(linear.session.GetImageSensorSize(&width, &height));
  EXPECT_EQ(width, -1);
  EXPECT_EQ(height, -1);

  // A size that is no number, or an absurd one, is no size.
  Bench newer(std::make_shared<devsim::NewerImager>());
  ASSERT_TRUE(newer.opened);
  newer.sim.Rules().Add(devsim::Rule::Exact(Menu("IMGMXX?.")).Answer("IMGMXXwide" + ACK + ".").Times(1));
  EXPECT_FALSE(newer.session.GetImageSensorSize(&width, &height));
  newer.sim.Rules().Add(devsim::Rule::Exact(Menu("IMGMXY?.")).Answer("IMGMXY99999999999" + ACK + ".").Times(1));
  EXPECT_FALSE(newer.session.GetImageSensorSize(&width, &height));
  ASSERT_TRUE(newer.session.GetImageSensorSize(&width, &height));
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 800);
}

TEST(DeviceIdentification, RepliesAreJudgedByEchoAndStatusByte) {
  Bench b(std::make_shared<devsim::NewerImager>());
  ASSERT_TRUE(b.opened);
  const auto once = [&](const std::string& request, const std::string& answer) {
    b.sim.Rules().Add(devsim::Rule::Exact(Menu(request)).Answer(answer).Times(1));
  };

  // Noise before the echo does not hide the newer platform.
  once("VANCMD?.", std::string("\xff\x00", 2) + "vancmd1" + ACK + ".");
  ASSERT_TRUE(b.session.DetermineDeviceType());
  EXPECT_TRUE(b.session.IsVantorDevice(false));

  // NAK: not the newer platform, and the third channel is not asked. ENQ to "AZTENA?." leaves the 2D fact false
  // and the identification goes on.
  once("VANCMD?.", "VANCMD" + NAK + ".");
  once("AZTENA?.", "AZTENA" + ENQ + ".");
  b.ClearLog();
  EXPECT_TRUE(b.session.DetermineDeviceType());
  EXPECT_EQ(FactsOf(b.session), (Facts{false, true, false, true, false, false}));
  EXPECT_EQ(Printable(b.Received("MNUBEP1!")).find("<16>Y"), std::string::npos);

  // Eleven scanners: every name kept, in order; the address in use stays in use whatever its case.
  std::string list = "LSTSCN";
  std::vector<std::string> names;
  for (int i = 1; i <= 11; ++i) {
    names.push_back(std::string("S").append(std::to_string(i)));
    list += (i > 1 ? RS : "") + names.back();
  }
  once("LSTSCN.", list + ACK + ".");
  TSTRING address("s11");
  EXPECT_FALSE(b.session.SetDeviceAddress(&address));
  EXPECT_TRUE(b.session.DetermineDeviceType());
  EXPECT_EQ(Names(b.session), names);
  EXPECT_TRUE(b.session.IsDeviceAddressInUse());

  // A new identification without the list forgets the names and the address is no longer used.
  EXPECT_TRUE(b.session.DetermineDeviceType());
  EXPECT_EQ(b.session.GetScannerCount(), 0);
  EXPECT_FALSE(b.session.IsDeviceAddressInUse());
}

TEST(DeviceIdentification, AStepWithoutAnswerEndsItWithTheFactsSoFarAndTheBeeperBackOn) {
  struct Row {
    const char* silent;  // the question the device does not answer
    Facts facts;
  };
  const Row rows[] = {
      {"VANCMD?.", {false, false, false, false, false, false}},
      {"IMGSHP?.", {true, false, false, false, false, false}},
      {"AZTENA?.", {true, true, false, false, false, false}},
      {"PDFENA?.", {true, true, true, false, false, false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.silent);
    Bench b(std::make_shared<devsim::NewerImager>());
    ASSERT_TRUE(b.opened);
    // The silent question costs the whole limit; the answered ones before it must still fit in it.
    b.session.SetResponseTimeout(1500);
    b.sim.Rules().Add(devsim::Rule::Exact(Menu(row.silent)).Times(1));
    EXPECT_FALSE(b.session.DetermineDeviceType());
    EXPECT_EQ(FactsOf(b.session), row.facts);
    const std::string received = b.Received("MNUBEP1!");
    EXPECT_NE(received.find(Menu(row.silent) + Menu("MNUBEP1!")), std::string::npos) << Printable(received);
    b.session.SetResponseTimeout(kAnswerTimeoutMs);
    EXPECT_EQ(Beeper(b.session), "1");
  }

  // A device that does not answer the probe is not asked anything.
  Bench b(std::make_shared<devsim::NewerImager>());
  ASSERT_TRUE(b.opened);
  b.session.SetByteTimeout(200);
  b.sim.Faults().Arm(Fault::Silence());
  EXPECT_FALSE(b.session.DetermineDeviceType());
  EXPECT_EQ(Printable(b.Received(kProbe)), Printable(kProbe));
}

// A device that falls silent after the beeper was switched off costs one reply timeout, not a second one for
// switching the beeper back on; the beeper command still goes out.
TEST(DeviceIdentification, ADeviceGoneSilentIsGivenUpAfterOneReplyTimeout) {
  Bench b(std::make_shared<devsim::NewerImager>());
  ASSERT_TRUE(b.opened);
  // The beeper waits the byte timeout, which is also the probe's: long enough for the probe's answer to come.
  b.session.SetResponseTimeout(3000);
  b.session.SetByteTimeout(1000);
  b.sim.Faults().Arm(Fault::Silence().Skip(2).Always());  // the probe and "MNUBEP0!" are answered
  const auto start = Clock::now();
  EXPECT_FALSE(b.session.DetermineDeviceType());
  const long long elapsed = MsSince(start);
  EXPECT_GE(elapsed, 3000 + 1000);
  EXPECT_LT(elapsed, 5500);  // two full timeouts would be 6000
  EXPECT_NE(b.Received("MNUBEP1!").find(Menu("VANCMD?.") + Menu("MNUBEP1!")), std::string::npos);
}

TEST(DeviceIdentification, TheBeeperOfTheBaseIsRestoredWhileAScannerIsAddressed) {
  auto base = std::make_shared<devsim::CordlessBase>(std::vector<std::string>{"A1", "B2"});
  Bench b(base);
  ASSERT_TRUE(b.opened);
  TSTRING address("b2");
  // With requery the device is identified before the address is judged.
  EXPECT_TRUE(b.session.SetDeviceAddress(&address, true));
  EXPECT_TRUE(b.session.IsDeviceAddressInUse());
  const std::string received = b.Received("MNUBEP1!");
  EXPECT_EQ(received.find(':'), std::string::npos) << Printable(received);
  // The base was silenced and is the one switched back on.
  b.sim.Stop();
  devsim::SettingsStore& store = base->Unit().Store();
  const devsim::StoredSetting* beeper = store.Find("MNUBEP");
  ASSERT_NE(beeper, nullptr);
  EXPECT_EQ(store.Value(*beeper), "1");
}

TEST(DeviceIdentification, RequeryRunsTheIdentificationFirst) {
  Bench b(std::make_shared<devsim::CordlessBase>(std::vector<std::string>{"A1", "B2", "C3"}));
  ASSERT_TRUE(b.opened);
  EXPECT_FALSE(b.session.HasScripting(false));
  EXPECT_EQ(b.session.GetScannerCount(false), 0);
  EXPECT_TRUE(b.sim.Log().Received().empty());

  EXPECT_EQ(b.session.GetScannerCount(true), 3);
  TSTRING name;
  EXPECT_TRUE(b.session.GetScannerName(1, &name, true));
  EXPECT_EQ(Text(name), "B2");
  EXPECT_TRUE(b.session.HasScripting(true));
  EXPECT_TRUE(b.session.IsPdfDevice(true));
  EXPECT_FALSE(b.session.IsImagerDevice(true));
  EXPECT_FALSE(b.session.CheckDeviceAddress(true));  // no address set
  const devsim::Bytes log = b.sim.Log().Received();
  const std::string all(log.begin(), log.end());
  std::size_t probes = 0;
  for (std::size_t at = all.find(kProbe); at != std::string::npos; at = all.find(kProbe, at + 1)) ++probes;
  EXPECT_EQ(probes, 6u);
}

// ---- baud-rate detection ----------------------------------------------------------------------------------

constexpr int kRates[] = {921600, 460800, 230400, 115200, 57600, 38400, 28800, 19200, 9600};
constexpr int kRateCount = 9;

// Records the progress reports of transfer type 37 and answers "go on" as told.
struct ProgressLog : XEventHandler {
  struct Report {
    int event, rate, index, total;
    bool operator==(const Report&) const = default;
  };
  int UpdateProgress(int, int, int, int, int) override { return 0; }
  int UpdateProgressWithParametersArray(int type, int event, int rate, int index, int total, char16_t* name,
                                        bool checkOnly, void** parameters, int parameterCount) override {
    EXPECT_EQ(type, 37);
    EXPECT_TRUE(name != nullptr && name[0] == 0);
    EXPECT_FALSE(checkOnly);
    EXPECT_EQ(parameters, nullptr);
    EXPECT_EQ(parameterCount, 0);
    reports.push_back({event, rate, index, total});
    const bool goOnReport = event == 2 && rate == 0;
    return goOnReport && ++goOnReports >= stopAtGoOn ? 0 : 1;
  }
  int UpdateProgressWithoutTransferType(unsigned, unsigned) override { return 0; }
  int ProcessReceivedData(int, void*, int) override { return 0; }

  // The rates announced as being tried, in order.
  std::vector<int> Tried() const {
    std::vector<int> rates;
    for (const Report& r : reports) {
      if (r.event == 2 && r.rate != 0) rates.push_back(r.rate);
    }
    return rates;
  }

  std::vector<Report> reports;
  int goOnReports = 0;
  int stopAtGoOn = 1 << 30;
};

std::ostream& operator<<(std::ostream& os, const ProgressLog::Report& r) {
  return os << "(" << r.event << "," << r.rate << "," << r.index << "," << r.total << ")";
}

// A device at `deviceRate` and the engine's port at `portRate`. The device answers a probe at a wrong rate with a
// garbled NAK, so each wrong rate ends as soon as the device has heard it and the probe's wait can stay generous.
struct DetectionBench : Bench {
  DetectionBench(std::shared_ptr<devsim::MenuDevice> p, int deviceRate, int portRate) : Bench(std::move(p)) {
    sim.SetLine(devsim::LineSettings{static_cast<std::uint32_t>(deviceRate), 'N', 8, 1});
    sim.SetNoiseAnswer({static_cast<std::uint8_t>(NAK[0])});
    session.SetProgressUpdateWithParametersArrayHandler(&progress);
    rateSet = session.GetCommunicationHandler()->SetBaudRate(portRate) != 0;
  }
  int PortRate() { return session.GetCommunicationHandler()->GetBaudRate(); }

  ProgressLog progress;
  bool rateSet = false;
};

TEST(BaudRateDetection, FindsTheDeviceAtEachRateSearchingFromTheFastestDown) {
  for (int k = 0; k < kRateCount; ++k) {
    const int rate = kRates[k];
    SCOPED_TRACE(rate);
    DetectionBench b(std::make_shared<devsim::NewerImager>(), rate, 921600);
    ASSERT_TRUE(b.opened && b.rateSet);
    int baud = 0;
    EXPECT_EQ(b.session.AutoDetectBaudRate(true, &baud), 3);
    EXPECT_EQ(baud, rate);
    EXPECT_EQ(b.PortRate(), rate);
    // The port's own rate, announced because it is the first listed, then every rate down to the device's; at the
    // fastest rate the first attempt finds it.
    std::vector<int> tried = {921600};
    if (k > 0) tried.insert(tried.end(), kRates, kRates + k + 1);
    EXPECT_EQ(b.progress.Tried(), tried);
    EXPECT_TRUE(b.session.IsVantorDevice(false));
    EXPECT_EQ(b.sim.Log().Noise().empty(), k == 0);  // the faster attempts went past the device
  }
}

TEST(BaudRateDetection, ProgressReportsEachAttemptWithItsIndex) {
  // The device at 115200 on a port opened at 921600.
  DetectionBench b(std::make_shared<devsim::NewerImager>(), 115200, 921600);
  ASSERT_TRUE(b.opened && b.rateSet);
  int baud = 0;
  EXPECT_EQ(b.session.AutoDetectBaudRate(true, &baud), 3);
  EXPECT_EQ(baud, 115200);
  using R = ProgressLog::Report;
  const std::vector<R> expected = {
      {0, 0, 0, 9}, {2, 921600, 0, 9}, {2, 0, 0, 9}, {2, 921600, 0, 9}, {2, 0, 0, 9}, {2, 460800, 1, 9},
      {2, 0, 1, 9}, {2, 230400, 2, 9}, {2, 0, 2, 9}, {2, 115200, 3, 9}, {2, 0, 3, 9}, {1, 0, 0, 0},
  };
  EXPECT_EQ(b.progress.reports, expected);
}

TEST(BaudRateDetection, OnlyTheCurrentRateWithoutTryingAllOrWhenTheHandlerSaysStop) {
  {
    // Not at the port's rate, and told to try only that one.
    DetectionBench b(std::make_shared<devsim::NewerImager>(), 115200, 9600);
    ASSERT_TRUE(b.opened && b.rateSet);
    int baud = 0;
    EXPECT_EQ(b.session.AutoDetectBaudRate(false, &baud), 2);
    EXPECT_EQ(baud, 9600);
    EXPECT_TRUE(b.progress.Tried().empty());  // 9600 is not the first listed rate: not announced
    EXPECT_EQ(b.progress.reports.front(), (ProgressLog::Report{0, 0, 0, 9}));
    EXPECT_EQ(b.progress.reports.back(), (ProgressLog::Report{1, 0, 0, 0}));
    // At the port's rate it is found.
    b.progress.reports.clear();
    ASSERT_TRUE(b.session.GetCommunicationHandler()->SetBaudRate(115200));
    EXPECT_EQ(b.session.AutoDetectBaudRate(false, &baud), 3);
    EXPECT_EQ(baud, 115200);
  }
  // "Stop" on the first go-on report: the identification at the current rate still runs, then nothing else.
  DetectionBench b(std::make_shared<devsim::LinearScanner>(), 9600, 921600);
  ASSERT_TRUE(b.opened && b.rateSet);
  b.progress.stopAtGoOn = 1;
  int baud = 0;
  EXPECT_EQ(b.session.AutoDetectBaudRate(true, &baud), 2);
  EXPECT_EQ(baud, 921600);
  EXPECT_EQ(b.progress.Tried(), std::vector<int>{921600});
  const devsim::Bytes noise = b.sim.Log().Noise();
  EXPECT_EQ(Printable(std::string(noise.begin(), noise.end())), Printable(kProbe));
}

TEST(BaudRateDetection, ASilentDeviceFailsAfterEveryRateWithThePortBackAtItsRate) {
  DetectionBench b(std::make_shared<devsim::NewerImager>(), 57600, 57600);
  ASSERT_TRUE(b.opened && b.rateSet);
  b.sim.SetNoiseAnswer({});
  b.sim.Faults().Arm(Fault::Silence().Always());
  b.session.SetByteTimeout(80);  // nothing answers: every attempt waits it out
  const auto start = Clock::now();
  int baud = 0;
  EXPECT_EQ(b.session.AutoDetectBaudRate(true, &baud), 2);
  // Ten attempts of one byte timeout and a short settling each; generous for a loaded machine.
  EXPECT_LT(MsSince(start), 20000);
  EXPECT_EQ(baud, 57600);
  EXPECT_EQ(b.PortRate(), 57600);
  EXPECT_EQ(b.progress.Tried(), std::vector<int>(kRates, kRates + kRateCount));
  EXPECT_EQ(b.sim.Log().Sent().size(), 0u);

  // No port: nothing tried, nothing reported.
  b.session.ClosePort();
  b.progress.reports.clear();
  baud = -1;
  EXPECT_EQ(b.session.AutoDetectBaudRate(true, &baud), 1);
  EXPECT_EQ(baud, -1);
  EXPECT_TRUE(b.progress.reports.empty());
}

}  // namespace
