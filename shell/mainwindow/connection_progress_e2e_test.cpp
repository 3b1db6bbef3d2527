// What the main window says while it connects and after a connection failed, against the simulated device: the
// status bar names the port and the step from the first byte sent, Escape stops a wait for an answer that does
// not come, and a failed connection names the port it looked at and what it found there.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <optional>
#include <string>

#include "devicelink/handler/device_handler.h"
#include "devicelink/session/device_session.h"
#include "forms/config/form_configure_progress_bar.h"
#include "services/message_format.h"
#include "shell/mainwindow/module_test_fixture.h"
#include "tests/devsim/device_simulator.h"
#include "tests/devsim/personalities.h"

namespace {

class ConnectionProgressTest : public module_test::ModuleTest {
 public:
  void TearDown() override {
    // The engine may outlive the window: it gets back the limits it had before.
    if (CDeviceSession* session = CDeviceHandler::m_pDeviceSession; session != nullptr && m_saved) {
      session->SetResponseTimeout(m_saved->response);
      session->SetByteTimeout(m_saved->byte);
    }
    ModuleTest::TearDown();
  }
  // A silent device is looked for at every rate: each answer is waited for only briefly here.
  void ShortLimits() {
    CDeviceHandler::GetInstance()->InitializeDeviceSession();
    CDeviceSession* session = CDeviceHandler::m_pDeviceSession;
    if (!m_saved) m_saved = Limits{session->GetResponseTimeout(), session->GetByteTimeout()};
    session->SetByteTimeout(20);
    session->SetResponseTimeout(100);
  }

  QString Panel(int panel) const { return window->StatusPanelText(panel); }
  bool DeviceHeard(const std::string& bytes) const { return Received().find(bytes) != std::string::npos; }
  static FormConfigureProgressBar* ConnectionDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<FormConfigureProgressBar*>(w); dialog != nullptr && dialog->isVisible()) {
        return dialog;
      }
    }
    return nullptr;
  }

  struct Limits {
    int response;
    int byte;
  };
  std::optional<Limits> m_saved;  // the limits found before the first ShortLimits()
};

// A base station that leaves its selections unconfirmed and loses the program's question for its number of
// tables. The window's timer runs whenever the waiting window handles events: its first run after the first byte
// reached the device, and a run while the lost question is waited for, read the status bar; then the user stops the
// wait, with Escape or with the dialog's Cancel button.
TEST_F(ConnectionProgressTest, TheStatusBarNamesThePortAndTheStepFromTheFirstByteAndTheUserCanStopAWait) {
  struct Case {
    const char* name;
    std::function<void(ConnectionProgressTest&)> stop;
  };
  const Case cases[] = {
      {"Escape", [](ConnectionProgressTest& t) { QTest::keyClick(t.window.get(), Qt::Key_Escape); }},
      {"Cancel",
       [](ConnectionProgressTest&) {
         FormConfigureProgressBar* dialog = ConnectionDialog();
         ASSERT_NE(dialog, nullptr);
         ASSERT_NE(dialog->CancelButton(), nullptr);
         QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
       }},
  };
  Prefer(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto base = PlugIn<devsim::CordlessBase>(std::vector<std::string>{"Scanner1"});
    base->SetTableSelectionAcknowledged(false);
    base->LoseTableCountAnswer(1);
    boxes.clear();
    QString atFirstByte;
    QString dialogAtFirstByte;
    QString whileCounting;
    bool stopped = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (!window) return;
      if (atFirstByte.isEmpty() && !Received().empty()) {
        atFirstByte = Panel(1);
        if (FormConfigureProgressBar* dialog = ConnectionDialog()) dialogAtFirstByte = dialog->Item(3)->text();
      }
      if (!stopped && DeviceHeard("\x16M\rcurtbl*.")) {
        whileCounting = Panel(1);
        Grab("connection_asking_for_tables");
        if (FormConfigureProgressBar* dialog = ConnectionDialog()) {
          widgettest::GrabToPng(*dialog, QStringLiteral("connection_dialog_asking_for_tables"));
        }
        stopped = true;
        c.stop(*this);
      }
    });
    watch.start(1);
    frmApplicationWindow& w = Start();
    watch.stop();

    const QString first = QStringLiteral("Checking Port ") + link + QStringLiteral(" at ");
    EXPECT_TRUE(atFirstByte.startsWith(first)) << qPrintable(atFirstByte);
    EXPECT_TRUE(dialogAtFirstByte.startsWith(first)) << qPrintable(dialogAtFirstByte);
    EXPECT_EQ(whileCounting,
              QStringLiteral("Asking the device on ") + link + QStringLiteral(" for its number of tables..."));
    ASSERT_TRUE(stopped);
    // Stopped: nothing more of the settings was asked, and the status bar says the user cancelled.
    EXPECT_FALSE(DeviceHeard("\x16M\r*.")) << devsim::ToPrintable(sim->Log().Received());
    EXPECT_FALSE(w.Connection().IsDeviceConnected());
    EXPECT_EQ(Panel(5), Text("CMN_SB_UNSYNCHRONIZED"));
    EXPECT_EQ(Panel(1), QStringLiteral("Connecting to the device on ") + link + QStringLiteral(" was cancelled."));
    EXPECT_TRUE(boxes.contains(Text("IDS_CONNECT_FAIL"))) << qPrintable(boxes.join(u'|'));
    Grab(QStringLiteral("connection_cancelled_by_") + QString::fromLatin1(c.name));
    window.reset();
  }
}

TEST_F(ConnectionProgressTest, AFailedConnectionNamesThePortItLookedAtAndWhatItFoundThere) {
  struct Case {
    const char* name;
    std::function<void(ConnectionProgressTest&)> arrange;
    QString note;
  };
  const Case cases[] = {
      {"a silent device",
       [](ConnectionProgressTest& t) {
         t.PlugIn<devsim::NewerImager>();
         t.sim->Faults().Arm(devsim::Fault::Silence().Always());
       },
       QStringLiteral("No device answered on %1 at any baud rate. The port is chosen in File > Preferences.")},
      {"no such port", [](ConnectionProgressTest& t) { std::filesystem::remove(t.link.toStdString()); },
       QStringLiteral("The port %1 does not exist. Choose the port your device is on in File > Preferences.")},
  };
  Prefer(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(*this);
    boxes.clear();
    QString noteWithTheBox;
    onBox = [&](const MessageBoxes::Box&) { noteWithTheBox = Panel(1); };
    ShortLimits();
    frmApplicationWindow& w = Start();
    EXPECT_FALSE(w.Connection().IsDeviceConnected());
    // The program's own failure message is kept; the status bar says where it looked while it is read.
    EXPECT_EQ(boxes, QStringList({Text("IDS_CONNECT_FAIL")}));
    EXPECT_EQ(noteWithTheBox, c.note.arg(link));
    EXPECT_EQ(Panel(1), c.note.arg(link));
    Grab(QStringLiteral("connection_failed_") + QString::fromLatin1(c.name).replace(u' ', u'_'));
    onBox = {};
    window.reset();
  }
}

}  // namespace
