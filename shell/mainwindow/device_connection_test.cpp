// The device connection without a main window: a view that records what it is told, against the simulated device
// behind a fixed port name. Connecting, failing to, being cancelled, disconnecting, a command clicked during a
// connection, a device that goes away, a port event during device work and the reconnection after a firmware download.
#include "shell/mainwindow/device_connection.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "devicelink/handler/device_handler.h"
#include "devicelink/session/device_session.h"
#include "model/device_link.h"
#include "model/progress_reporter.h"
#include "services/application_settings.h"
#include "services/message_format.h"
#include "services/testing/settings_sandbox.h"
#include "services/ui_invoker.h"
#include "shell/application_event_sink.h"
#include "shell/imvara_application.h"
#include "shell/mainwindow/quiet_device_events.h"
#include "tests/devsim/device_simulator.h"
#include "tests/devsim/personalities.h"

namespace {

// The expected texts come from the same string literals the program looks up by key, so the checks
// hold for whatever wording stands behind a key.
QString Text(const char* key) {
  return CApplicationSettings::GetStringLiteral(QString::fromLatin1(key));
}

// The connection dialog as a test sees it: the steps recorded, no bar.
class RecordedDialog final : public ConnectionProgressDialog {
 public:
  // Answers as a dialog without a progress bar: HasBar() is false, the numbers are 0 and the
  // setters drop what they are given. The positions a test sees come from the reporter instead.
  class NoBar final : public ConnectionProgressAccess {
   public:
    bool HasBar() const override { return false; }
    int Minimum() const override { return 0; }
    int Maximum() const override { return 0; }
    int Step() const override { return 0; }
    int Value() const override { return 0; }
    void SetRange(int, int) override {}
    void SetStep(int) override {}
    void SetValue(int) override {}
    void PerformStep() override {}
    int StepLineCount() const override { return 0; }
    void SetStepText(int, const QString&) override {}
    void HighlightStep(int) override {}
    void SetActivity(const QString&) override {}
    // A test cancels through the reporter, as dialog.Cancel() does further down; this access stays
    // at false even then.
    bool IsCancelled() const override { return false; }
  };
  ProgressReporter& Reporter() override { return reporter; }
  ConnectionProgressAccess& Bar() override { return bar; }

  // Public so that MakeConnectionProgress() can attach the position hook before the dialog is
  // handed over.
  RecordingProgressReporter reporter{4};
  NoBar bar;
};

// What the window would be told, recorded: the status panels, the messages and the calls at the fixed points.
class RecordingView final : public ConnectionView {
 public:
  void SetStatusPanelText(int panel, const QString& text) override {
    // Panels are numbered from 1 and stored from 0, so panel 5 lives in panels[4]. A number
    // outside 1 to 6 is dropped here and reads back as an empty string.
    if (panel >= 1 && panel <= 6) panels[panel - 1] = text;
  }
  QString StatusPanelText(int panel) const override { return panel >= 1 && panel <= 6 ? panels[panel - 1] : QString(); }
  void PaintStatusNow() override {}
  void ShowMessage(const QString& text) override { messages.append(text); }
  std::unique_ptr<ConnectionProgressDialog> MakeConnectionProgress() override {
    auto dialog = std::make_unique<RecordedDialog>();
    // The hook is attached only if onPosition is set when the dialog is made, so a test has to set
    // it before ConnectToDevice(). The lambda keeps a pointer to this view, which must outlive the
    // dialog.
    if (onPosition) dialog->reporter.SetOnPos([this](RecordingProgressReporter& r, int pos) { onPosition(r, pos); });
    return dialog;
  }
  void RebuildPages(ProgressReporter*, int) override { calls.append(QStringLiteral("pages")); }
  void ShowDefaultTree() override { calls.append(QStringLiteral("default-tree")); }
  void BuildTableSelector() override { calls.append(QStringLiteral("tables")); }
  void ShowDeviceTable() override { calls.append(QStringLiteral("device-table")); }
  // The flag is written as a number: true gives "settings-commands:1" and false
  // "settings-commands:0", the exact strings the tests look for.
  void EnableSettingsCommands(bool on) override { calls.append(QStringLiteral("settings-commands:%1").arg(on)); }
  void EnableScanOptions(bool on) override { calls.append(QStringLiteral("scan-options:%1").arg(on)); }
  void RefreshModuleViews() override { calls.append(QStringLiteral("views")); }
  QString RememberSelectedNode() override { return {}; }
  bool IsClosing() const override { return false; }

  // Empties the records between two cases of one test; onPosition stays as it was set.
  void Clear() {
    for (QString& panel : panels) panel.clear();
    messages.clear();
    calls.clear();
  }

  QString panels[6];
  QStringList messages;
  QStringList calls;
  // Runs at every position of the connection dialog's bar (on this thread, inside the connection).
  std::function<void(RecordingProgressReporter&, int)> onPosition;
};

// Each test gets a fixed port name in a sandbox; PlugIn() puts a simulated device behind it and
// Make() builds the connection under test. A device can be exchanged without the connection seeing
// another port name.
class DeviceConnectionTest : public ::testing::Test {
 public:
  void SetUp() override {
    InstallDeviceLinkHooks(qApp, &escapeFilter);
    DeviceTiming timing;
    timing.shortPurgeMs = 2;
    timing.longPurgeMs = 10;
    timing.reconnectPauseMs = 20;
    Device::SetTiming(timing);
    // Only a path at this point: nothing exists there until PlugIn() creates the symbolic link, so
    // a test that skips PlugIn() has no port.
    link = sandbox.Path(QStringLiteral("scanner"));
    qputenv("IMVARA_EXTRA_PORTS", link.toLocal8Bit());
    CApplicationSettings::WriteSetting(QStringLiteral("Preferences\\CommPort"), link);
  }
  void TearDown() override {
    // The order matters: the invoker stops first, then the session closes, then the connection
    // goes, all while the simulator still exists. The hooks and the environment variable are
    // removed last.
    invoker.Shutdown();
    FacadeDeviceLink::Instance().CloseReaderSession();
    connection.reset();
    // The engine may outlive the test: it gets back the limits it had before.
    if (CDeviceSession* session = CDeviceHandler::m_pDeviceSession; session != nullptr && saved) {
      session->SetResponseTimeout(saved->first);
      session->SetByteTimeout(saved->second);
    }
    CDeviceHandler::CloseInstance();
    RemoveDeviceLinkHooks(qApp, &escapeFilter);
    qunsetenv("IMVARA_EXTRA_PORTS");
  }

  template <typename Personality>
  void PlugIn() {
    auto personality = std::make_shared<Personality>();
    // The new simulator is built before the assignment destroys the previous one, so a second
    // PlugIn() in the same test exchanges the device.
    sim = std::make_unique<devsim::DeviceSimulator>(personality->DefaultLine());
    sim->SetPersonality(personality);
    // create_symlink() throws if the name is already taken, even by a link whose target is gone.
    // remove() deletes the link itself, not its target, and accepts that there may be none.
    std::filesystem::remove(link.toStdString());
    std::filesystem::create_symlink(sim->SlavePath(), link.toStdString());
  }

  // Destroys the connection of an earlier call, so a reference returned by that call must not be
  // used afterwards.
  DeviceConnection& Make() {
    // One connection at a time holds the device-work gate's notice.
    connection.reset();
    ConnectionOptions options;
    options.reconnectPauseMs = 0;
    options.firmwareReconnectPauseMs = 0;
    options.manualOpenPauseMs = 0;
    options.purgeMs = 2;
    // With listening off, a port event reaches the connection only when a test feeds one or starts
    // the watch, which then looks every 20 ms.
    options.listenForPorts = false;
    options.portWatchMs = 20;
    connection = std::make_unique<DeviceConnection>(FacadeDeviceLink::Instance(), view, events, invoker, options);
    return *connection;
  }

  // A silent device is looked for at every rate: each answer is waited for only briefly here.
  void ShortLimits() {
    // The session has to be set up first, because m_pDeviceSession is used below without a null
    // check.
    CDeviceHandler::GetInstance()->InitializeDeviceSession();
    CDeviceSession* session = CDeviceHandler::m_pDeviceSession;
    // Only the first call saves the limits. A second call would otherwise store the short 100 and
    // 20 ms as the originals, and TearDown() would put those back. The pair holds the response
    // limit first and the byte limit second.
    if (!saved) saved = std::make_pair(session->GetResponseTimeout(), session->GetByteTimeout());
    session->SetByteTimeout(20);
    session->SetResponseTimeout(100);
  }

  bool DeviceHeard(const std::string& bytes) const {
    // The log is searched as one run of bytes, so a request is found even if it arrived in pieces.
    // Building the string from the range keeps zero bytes, which would end a C string.
    const devsim::Bytes received = sim->Log().Received();
    return std::string(received.begin(), received.end()).find(bytes) != std::string::npos;
  }
  QString Panel(int panel) const { return view.StatusPanelText(panel); }

  SettingsSandbox sandbox;
  QString link;
  EscapeKeyFilter escapeFilter;
  std::unique_ptr<devsim::DeviceSimulator> sim;  // outlives the connection, which closes the port first
  // The view, the events and the invoker are declared before the connection that is given them.
  // Members are destroyed in reverse order, so they outlast it.
  RecordingView view;
  QuietDeviceEvents events;
  UiInvoker invoker;
  std::unique_ptr<DeviceConnection> connection;
  std::optional<std::pair<int, int>> saved;  // the engine's limits before ShortLimits()
};

TEST_F(DeviceConnectionTest, AConnectionReadsEverySettingAndSaysSynchronized) {
  PlugIn<devsim::NewerImager>();
  DeviceConnection& c = Make();
  int settingsRead = 0;
  // The lambda runs directly when the signal is emitted on this thread, so the count is complete
  // when ConnectToDevice() returns, with no event loop turned.
  QObject::connect(&c, &DeviceConnection::SettingsRead, [&] { ++settingsRead; });

  EXPECT_TRUE(c.ConnectToDevice(link));
  EXPECT_TRUE(c.IsDeviceConnected());
  EXPECT_FALSE(c.IsConnectionInProgress());
  EXPECT_EQ(Panel(5), Text("CMN_SB_SYNCHRONIZED"));
  EXPECT_TRUE(Panel(6).startsWith(link)) << qPrintable(Panel(6));
  EXPECT_TRUE(view.messages.isEmpty()) << qPrintable(view.messages.join(u'|'));
  ASSERT_NE(c.GetDevice(), nullptr);
  // A lower bound is enough to show that the settings were filled in; the exact number belongs to
  // the simulated model.
  EXPECT_GT(c.GetDevice()->m_ObArraySettings.size(), 100);
  ASSERT_NE(c.DocDeviceName(), nullptr);
  EXPECT_EQ(c.DocDeviceName()->GetProdIDString(), c.GetDevice()->GetDeviceName().GetProdIDString());
  EXPECT_TRUE(c.IsImager());
  EXPECT_TRUE(c.DeviceDescription().endsWith(QStringLiteral(" on ") + Panel(6).trimmed()))
      << qPrintable(c.DeviceDescription());
  EXPECT_EQ(settingsRead, 1);
  // The window rebuilds its pages and then enables what the settings allow.
  EXPECT_GT(view.calls.indexOf(QStringLiteral("settings-commands:1")), view.calls.indexOf(QStringLiteral("pages")));
  EXPECT_TRUE(view.calls.contains(QStringLiteral("scan-options:1")));
}

TEST_F(DeviceConnectionTest, AFailedConnectionNamesThePortItLookedAtAndWhatItFoundThere) {
  // arrange prepares the port before the connection is made; note is the key of the text expected
  // in panel 1, with the port name put in.
  struct Case {
    const char* name;
    std::function<void(DeviceConnectionTest&)> arrange;
    const char* note;
  };
  const Case cases[] = {
      {"a silent device",
       [](DeviceConnectionTest& t) {
         t.PlugIn<devsim::NewerImager>();
         // The port exists and opens, but no request is answered, so the search ends without a
         // device.
         t.sim->Faults().Arm(devsim::Fault::Silence().Always());
       },
       "CMN_NO_DEVICE_ON_PORT"},
      {"no such port", [](DeviceConnectionTest& t) { std::filesystem::remove(t.link.toStdString()); },
       "CMN_PORT_NOT_FOUND"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(*this);
    view.Clear();
    DeviceConnection& conn = Make();
    ShortLimits();
    EXPECT_FALSE(conn.ConnectToDevice(link));
    EXPECT_FALSE(conn.IsDeviceConnected());
    // Comparing the whole list also proves that the failure is reported once. The message is the
    // same in both cases; the reason is told apart in panel 1.
    EXPECT_EQ(view.messages, QStringList{Text("IDS_CONNECT_FAIL")});
    EXPECT_EQ(Panel(1), FormatMessageText(Text(c.note), {link}));
    EXPECT_EQ(Panel(5), Text("CMN_SB_UNSYNCHRONIZED"));
    EXPECT_TRUE(Panel(6).trimmed().isEmpty());
    EXPECT_FALSE(FacadeDeviceLink::Instance().IsSessionOpen());
  }
}

TEST_F(DeviceConnectionTest, ACancelledConnectionStopsAskingAndSaysItWasCancelled) {
  PlugIn<devsim::NewerImager>();
  // The user cancels at the first move of the dialog's bar.
  view.onPosition = [](RecordingProgressReporter& dialog, int) { dialog.Cancel(); };
  DeviceConnection& c = Make();
  EXPECT_FALSE(c.ConnectToDevice(link));
  EXPECT_FALSE(c.IsDeviceConnected());
  // The simulator's log shows that the cancel took effect early enough: this request never went
  // out.
  EXPECT_FALSE(DeviceHeard("\x16M\r*.")) << devsim::ToPrintable(sim->Log().Received());
  EXPECT_EQ(Panel(1), FormatMessageText(Text("CMN_CONNECT_CANCELLED"), {link}));
  EXPECT_EQ(Panel(5), Text("CMN_SB_UNSYNCHRONIZED"));
  // Other messages are allowed here, unlike in the failure cases above, where the list has to
  // match exactly.
  EXPECT_TRUE(view.messages.contains(Text("IDS_CONNECT_FAIL"))) << qPrintable(view.messages.join(u'|'));
}

TEST_F(DeviceConnectionTest, DisconnectClosesThePortAndSaysUnsynchronized) {
  PlugIn<devsim::NewerImager>();
  DeviceConnection& c = Make();
  ASSERT_TRUE(c.ConnectToDevice(link));
  // Drops what the connection recorded, so that the list compared below holds only the calls made
  // by disconnecting.
  view.calls.clear();

  c.DisconnectDevice();
  EXPECT_FALSE(FacadeDeviceLink::Instance().IsSessionOpen());
  EXPECT_EQ(Panel(5), Text("CMN_SB_UNSYNCHRONIZED"));
  EXPECT_TRUE(Panel(6).trimmed().isEmpty());
  EXPECT_TRUE(c.DeviceDescription().isEmpty());
  // The full list fixes the order as well: both groups of commands are switched off before the
  // views are refreshed, and nothing else is called.
  EXPECT_EQ(view.calls, QStringList({QStringLiteral("settings-commands:0"), QStringLiteral("scan-options:0"),
                                     QStringLiteral("views")}));
  EXPECT_FALSE(c.IsDeviceWorkRunning());
}

TEST_F(DeviceConnectionTest, ADeviceCommandClickedDuringAConnectionWaitsAndRunsAfterIt) {
  PlugIn<devsim::NewerImager>();
  DeviceConnection& c = Make();
  std::optional<DeviceWorkGate::Outcome> outcome;
  bool ran = false;
  // Starts as true so that the later check can pass only if the command really ran and found the
  // connection finished.
  bool connectingWhenRan = true;
  view.onPosition = [&](RecordingProgressReporter&, int) {
    // The bar moves more than once; only the first move clicks the command, so just one is
    // waiting.
    if (outcome) return;
    outcome = c.RunDeviceCommand(QStringLiteral("Trigger On"), [&] {
      ran = true;
      connectingWhenRan = c.IsConnectionInProgress();
      c.TriggerOn();
    });
  };

  ASSERT_TRUE(c.ConnectToDevice(link));
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(*outcome, DeviceWorkGate::Outcome::Held);
  // ConnectToDevice() has returned, but the event loop has not turned yet. The held command is
  // started from there, not from inside the connection.
  EXPECT_FALSE(ran);
  EXPECT_EQ(Panel(1), DeviceWorkGate::WaitingText(QStringLiteral("Trigger On")));

  // Waits for the end of the command's own device work as well as its start, since the panel is
  // checked right after. The 30000 ms is a ceiling; the wait ends as soon as the condition holds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran && !c.IsDeviceWorkRunning(); }, 30000));
  EXPECT_FALSE(connectingWhenRan);
  EXPECT_EQ(Panel(1), QStringLiteral(" "));  // the word about the waiting command is taken back
}

TEST_F(DeviceConnectionTest, AConnectionKeepsTheGatesNoticeAndIdleHookWhenAnOlderOneGoes) {
  // As when a window is replaced by a new one: the new one is made before the old one is destroyed.
  Make();
  RecordingView newerView;
  ConnectionOptions options;
  options.listenForPorts = false;
  options.portWatchMs = 0;
  DeviceConnection newer(FacadeDeviceLink::Instance(), newerView, events, invoker, options);
  int ended = 0;
  QObject::connect(&newer, &DeviceConnection::DeviceWorkEnded, [&] { ++ended; });
  // The older connection goes while the newer one is in use. Its destruction must leave the gate's
  // notice and idle hook alone, as they belong to the newer one by now.
  connection.reset();

  bool ran = false;
  {
    // Device work lasts as long as this object lives, so the closing brace ends it. No device is
    // needed: the command only sets a flag.
    const DeviceConnection::DeviceWork work(newer);
    EXPECT_EQ(newer.RunDeviceCommand(QStringLiteral("Trigger On"), [&] { ran = true; }), DeviceWorkGate::Outcome::Held);
    EXPECT_EQ(newerView.StatusPanelText(1), DeviceWorkGate::WaitingText(QStringLiteral("Trigger On")));
  }
  EXPECT_EQ(ended, 1);  // a close or a port event put off meanwhile is taken up
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 30000));
  EXPECT_EQ(newerView.StatusPanelText(1), QStringLiteral(" "));
}

TEST_F(DeviceConnectionTest, APortPulledWhileOpenIsClosedAndTheDeviceShownAsGone) {
  PlugIn<devsim::LinearScanner>();
  DeviceConnection& c = Make();
  ASSERT_TRUE(c.ConnectToDevice(link));
  ASSERT_EQ(Panel(5), Text("CMN_SB_SYNCHRONIZED"));
  // Listening is off in Make(), so the watch is what notices the missing device here.
  c.StartPortWatch();
  view.calls.clear();

  sim->HangUp();
  const QString gone = FormatMessageText(Text("CMN_DEVICE_GONE"), {link});
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.messages.contains(gone); }, 30000))
      << qPrintable(view.messages.join(u'|'));
  EXPECT_EQ(view.messages, QStringList{gone});  // said once
  EXPECT_EQ(Panel(5), Text("CMN_SB_UNSYNCHRONIZED"));
  EXPECT_TRUE(Panel(6).isEmpty());
  EXPECT_TRUE(view.calls.contains(QStringLiteral("scan-options:0")));
}

TEST_F(DeviceConnectionTest, APortEventDuringDeviceWorkIsTakenUpOnceTheWorkHasEnded) {
  PlugIn<devsim::NewerImager>();
  DeviceConnection& c = Make();
  ASSERT_TRUE(c.ConnectToDevice(link));
  {
    const DeviceConnection::DeviceWork work(c);
    sim->HangUp();
    // The removal is handed in directly, as the port watch has not been started in this test.
    c.Ports().Feed(PortEvent{PortEvent::Kind::Removal, link});
    // Gives a handler that does not wait its chance to run. Without this turn, the unchanged panel
    // would prove only that nothing had been processed yet.
    QApplication::processEvents();
    EXPECT_EQ(Panel(5), Text("CMN_SB_SYNCHRONIZED"));  // put off: the work below may be taking the port down itself
  }
  // The event is not fed a second time: the one put off has to be remembered and taken up after
  // the work object is gone.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Panel(5) == Text("CMN_SB_UNSYNCHRONIZED"); }, 30000));
  EXPECT_TRUE(Panel(6).isEmpty());
}

TEST_F(DeviceConnectionTest, AfterAFirmwareDownloadOnlyTheSameDeviceCountsAsSynchronized) {
  struct Case {
    const char* name;
    std::function<void(DeviceConnectionTest&)> after;
    const char* status;
  };
  const Case cases[] = {
      {"the same device", [](DeviceConnectionTest&) {}, "CMN_SB_SYNCHRONIZED"},
      {"another device",
       [](DeviceConnectionTest& t) {
         // The first device hangs up and another model takes its place behind the same port name,
         // so the name alone cannot tell them apart.
         t.sim->HangUp();
         t.PlugIn<devsim::LinearScanner>();
       },
       "CMN_SB_UNSYNCHRONIZED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlugIn<devsim::NewerImager>();
    view.Clear();
    DeviceConnection& conn = Make();
    ASSERT_TRUE(conn.ConnectToDevice(link));
    // Taken before the reconnection, to compare with the number afterwards.
    const auto settings = conn.GetDevice()->m_ObArraySettings.size();
    c.after(*this);

    conn.AfterFirmWareDownLoadReconnectDevice();
    // Holds in both cases: with another device the port is open and named in panel 6, and only the
    // status says unsynchronized.
    EXPECT_TRUE(FacadeDeviceLink::Instance().IsSessionOpen());
    EXPECT_EQ(Panel(5), Text(c.status));
    EXPECT_TRUE(Panel(6).startsWith(link)) << qPrintable(Panel(6));
    EXPECT_EQ(conn.GetDevice()->m_ObArraySettings.size(), settings);  // nothing read again
    // The same order as in TearDown(), but the invoker is reopened because the next case uses it
    // again. The connection goes before PlugIn() replaces its simulator.
    invoker.Shutdown();
    FacadeDeviceLink::Instance().CloseReaderSession();
    invoker.Reopen();
    connection.reset();
  }
}

}  // namespace
