/*
 * Drives the gate through nested work, clicks made during work and windows that vanish, checking
 * the returned outcome, the notices said and the commands that ran. The fixture's two hooks record
 * notices and idle calls, while the commands themselves append to a shared list. A held command
 * needs two steps in order: the outermost work must end, which queues the run, and then the event
 * loop must be served, which performs it.
 */
#include "services/device_work_gate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

namespace {

// The held command runs from the event loop.
QCoreApplication& App() {
  // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both are
  // static like the application itself.
  static int argc = 1;
  static char name[] = "device_work_gate_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

struct GateTest : ::testing::Test {
  void SetUp() override {
    App();
    gate.SetNotice([this](const QString& text) { said.append(text); });
    gate.SetIdleHook([this] { ++idle; });
  }
  void Serve() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // A gate of its own for each test, not Instance(), so no depth, held command or hook carries
  // over to the next.
  DeviceWorkGate gate;
  QObject context;
  QStringList said;
  QStringList ran;
  int idle = 0;
};

TEST_F(GateTest, ACommandRunsAtOnceAsDeviceWorkWhenTheDeviceIsFree) {
  bool busyInside = false;
  EXPECT_EQ(gate.Run("Connect", &context, [&] { busyInside = gate.Busy(); }), DeviceWorkGate::Outcome::Ran);
  EXPECT_TRUE(busyInside);
  EXPECT_FALSE(gate.Busy());
  EXPECT_EQ(idle, 1);
  EXPECT_TRUE(said.isEmpty());
}

TEST_F(GateTest, CommandsClickedDuringTheWorkWaitAreDroppedOrRefusedNeverRunInside) {
  using Outcome = DeviceWorkGate::Outcome;
  // The held command runs after the clicks array is gone; the captured pointer stays valid because
  // it points to a string literal.
  const auto note = [this](const char* name) { return [this, name] { ran.append(QString::fromLatin1(name)); }; };
  gate.Run("Write", &context, [&] {
    // Clicks that reach the windows while the write waits for the device.
    const struct {
      const char* name;
      Outcome expected;
    } clicks[] = {
        {"Write", Outcome::Dropped},    // the running command again: a double click
        {"Connect", Outcome::Held},     // waits for the write
        {"Connect", Outcome::Dropped},  // already waiting
        {"Trigger On", Outcome::Refused},
    };
    for (const auto& c : clicks) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(gate.Run(QString::fromLatin1(c.name), &context, note(c.name)), c.expected);
    }
    ran.append("Write");
  });
  EXPECT_EQ(said, QStringList({DeviceWorkGate::WaitingText("Connect"), DeviceWorkGate::RefusedText("Trigger On")}));
  EXPECT_EQ(ran, QStringList{"Write"});
  Serve();
  EXPECT_EQ(ran, QStringList({"Write", "Connect"}));
  EXPECT_EQ(said.last(), QString());  // the word is taken back once the command has run
  // One call when Write ends and one when the held Connect, run as work of its own, ends.
  EXPECT_EQ(idle, 2);
}

TEST_F(GateTest, WorkThatIsNoCommandAlsoHoldsAClickAndNestedWorkEndsOnce) {
  {
    const DeviceWorkGate::Work outer(gate);
    {
      const DeviceWorkGate::Work inner(gate);
      EXPECT_EQ(gate.Run("Connect", &context, [this] { ran.append("Connect"); }), DeviceWorkGate::Outcome::Held);
    }
    // The inner end takes the depth from 2 to 1 and returns early, so nothing is queued and the
    // idle hook stays silent.
    EXPECT_EQ(idle, 0);
    Serve();
    EXPECT_TRUE(ran.isEmpty());
  }
  EXPECT_EQ(idle, 1);
  Serve();
  EXPECT_EQ(ran, QStringList{"Connect"});
}

TEST_F(GateTest, AWaitingCommandOfAWindowThatIsGoneDoesNotRun) {
  auto window = std::make_unique<QObject>();
  {
    const DeviceWorkGate::Work work(gate);
    gate.Run("Browse", window.get(), [this] { ran.append("Browse"); });
    // Destroying the window clears the held QPointer, so the next Run() replaces that entry
    // instead of refusing.
    window.reset();
    // Its place is free again: another command can wait.
    EXPECT_EQ(gate.Run("Connect", &context, [this] { ran.append("Connect"); }), DeviceWorkGate::Outcome::Held);
  }
  Serve();
  EXPECT_EQ(ran, QStringList{"Connect"});
}

TEST_F(GateTest, AWindowClosedBeforeItsWaitingCommandRunsLeavesTheGateWorking) {
  auto window = std::make_unique<QObject>();
  {
    const DeviceWorkGate::Work work(gate);
    EXPECT_EQ(gate.Run("Browse", window.get(), [this] { ran.append("Browse"); }), DeviceWorkGate::Outcome::Held);
  }
  // The run is queued; the window goes before the event loop comes to it.
  window.reset();
  Serve();
  EXPECT_TRUE(ran.isEmpty());
  EXPECT_EQ(said, QStringList({DeviceWorkGate::WaitingText("Browse"), QString()}));
  // A command held by later work still runs.
  {
    const DeviceWorkGate::Work work(gate);
    EXPECT_EQ(gate.Run("Connect", &context, [this] { ran.append("Connect"); }), DeviceWorkGate::Outcome::Held);
  }
  Serve();
  EXPECT_EQ(ran, QStringList{"Connect"});
  EXPECT_EQ(said.last(), QString());
}

TEST_F(GateTest, AWaitingCommandOfAWindowClosedDuringTheWorkIsDiscardedAndItsNoticeTakenBack) {
  auto window = std::make_unique<QObject>();
  {
    const DeviceWorkGate::Work work(gate);
    gate.Run("Browse", window.get(), [this] { ran.append("Browse"); });
    // The window goes before the work ends, so End() discards the command at once and queues no
    // timer.
    window.reset();
  }
  Serve();
  EXPECT_TRUE(ran.isEmpty());
  EXPECT_EQ(said, QStringList({DeviceWorkGate::WaitingText("Browse"), QString()}));
}

TEST_F(GateTest, TheUserReadsACaptionWithoutItsMnemonicAndItsDots) {
  const struct {
    const char* caption;
    const char* name;
  } cases[] = {
      {"&Connect", "Connect"},
      {"Send &Raw...", "Send Raw"},
      {"REV?.", "REV?"},
      {"Display All", "Display All"},
      {"...", ""},
  };
  // Marks go first, then trailing dots, then outer spaces: "Send &Raw..." becomes "Send Raw..."
  // and then "Send Raw".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(DeviceWorkGate::DisplayName(QString::fromLatin1(c.caption)), QString::fromLatin1(c.name));
  }
  // The caption as a button shows it waits under its readable name, and the same command clicked again is dropped.
  const DeviceWorkGate::Work work(gate);
  EXPECT_EQ(gate.Run("Send &Raw...", &context, [] {}), DeviceWorkGate::Outcome::Held);
  EXPECT_EQ(gate.Run("Send Raw", &context, [] {}), DeviceWorkGate::Outcome::Dropped);
  EXPECT_EQ(said, QStringList{DeviceWorkGate::WaitingText("Send Raw")});
}

TEST_F(GateTest, ACommandWithoutANameWaitsForWorkThatIsNoCommand) {
  {
    const DeviceWorkGate::Work work(gate);
    // m_running is unset here, which differs from an empty name; comparing two empty strings would
    // have dropped the command.
    EXPECT_EQ(gate.Run(QString(), &context, [this] { ran.append("unnamed"); }), DeviceWorkGate::Outcome::Held);
  }
  Serve();
  EXPECT_EQ(ran, QStringList{"unnamed"});
}

}  // namespace
