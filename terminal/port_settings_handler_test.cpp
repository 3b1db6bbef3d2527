/*
 * Checks the port list, the line setters and the port settings window against pseudo-terminals, a
 * simulated device session and small recording connections, so no real serial hardware is needed.
 * Ports are offered through the IMVARA_EXTRA_PORTS variable and stored choices through the
 * settings, both written before the list or window under test reads them. The handler is reached
 * through its GetInstance, so a test that hands it a local connection or link takes it back before
 * that local goes out of scope.
 */
#include "terminal/port_settings_handler.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstdlib>

#include "devicelink/handler/device_handler.h"
#include "devicelink/protocol/inert_communication_handler.h"
#include "devicelink/serial/pty_pair.h"
#include "devicelink/strings/tstring.h"
#include "model/scripted_device_link.h"
#include "services/application_settings.h"
#include "terminal/form_port_settings.h"
#include "terminal/terminal_test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString Name(const std::string& path) {
  return QString::fromStdString(path);
}

// Only the ports a test made: the machine's own serial ports may be listed too.
std::vector<CPortSettingsHandler::PortEntry> Ours(const std::vector<CPortSettingsHandler::PortEntry>& all,
                                                  const QStringList& ours) {
  // Keeps the order of the full list, so tests can still check positions after foreign ports are
  // dropped.
  std::vector<CPortSettingsHandler::PortEntry> kept;
  for (const auto& entry : all) {
    if (ours.contains(entry.name)) kept.push_back(entry);
  }
  return kept;
}

class PortSettingsTest : public terminal_test::TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    CPortSettingsHandler::Finalize();
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a list left here would reach later tests.
    // The base class sets up first and tears down last, which keeps both Finalize calls inside its
    // environment.
    unsetenv("IMVARA_EXTRA_PORTS");
    CPortSettingsHandler::Finalize();
    TerminalTest::TearDown();
  }
};

using State = CPortSettingsHandler::PortState;

// The session's port is listed last and left alone: what the device sends meanwhile is not lost.
TEST_F(PortSettingsTest, ListsFreePortsThenTheSessionsPortWithoutTouchingIt) {
  PtyPair first, third;
  ASSERT_TRUE(first.Valid() && third.Valid());
  terminal_test::SimulatedSession session(std::make_shared<devsim::LinearScanner>());
  ASSERT_TRUE(session.IsOpen());
  const std::string second = session.Device().sim.SlavePath();
  // A port that is gone (a closed pseudo-terminal's number may be taken again at once by another program).
  const std::string goneName = "/dev/imvara-test-port-that-is-gone";
  // The names are separated by colons, and the session's port is deliberately put second: given
  // first, session, gone, third, the list must come back as first, third, session.
  setenv("IMVARA_EXTRA_PORTS", (first.SlavePath() + ":" + second + ":" + goneName + ":" + third.SlavePath()).c_str(),
         1);
  const QStringList ours = {Name(first.SlavePath()), Name(second), Name(goneName), Name(third.SlavePath())};

  QString received;
  session.textSink = [&](const QString& text) { received += text; };
  // Pushed before the ports are listed, so the bytes are on their way while the listing runs. A
  // listing that opened and read the session's port would take them, and the comparison below
  // would never succeed.
  session.Device().sim.Push(devsim::ToBytes("DATA-IN-FLIGHT"));

  const auto ports = Ours(CPortSettingsHandler::GetInstance()->ListPorts(), ours);
  // Four names went in; the one without a device behind it is left out rather than reported with a
  // state.
  ASSERT_EQ(ports.size(), 3u);
  EXPECT_EQ(ports[0].name, Name(first.SlavePath()));
  EXPECT_EQ(ports[0].state, State::Available);
  EXPECT_EQ(ports[1].name, Name(third.SlavePath()));
  EXPECT_EQ(ports[1].state, State::Available);
  EXPECT_EQ(ports[2].name, Name(second));
  EXPECT_EQ(ports[2].state, State::InUse);
  const QStringList names = CPortSettingsHandler::GetInstance()->GetAvailableCommPorts(true);
  // Real port names hold a slash, so the filter drops entries that are not paths before the last
  // one is compared.
  EXPECT_EQ(names.filter(u"/"_s).last(), Name(second));
  EXPECT_EQ(CPortSettingsHandler::GetInstance()->GetAvailableCommPorts(false), names);

  // Runs the event loop until the text is complete, for at most 30 seconds, as the session
  // delivers it piece by piece.
  QTRY_COMPARE_WITH_TIMEOUT(received, u"DATA-IN-FLIGHT"_s, 30000);
  EXPECT_TRUE(CDeviceHandler::GetInstance()->GetCommunicationHandler()->IsOpen());

  // Baud rates come from the device link while a session is open.
  const QStringList rates = CPortSettingsHandler::GetInstance()->GetAvailableBaudrates();
  ASSERT_FALSE(rates.isEmpty());
  EXPECT_TRUE(rates.contains(u"9600"_s));
  EXPECT_TRUE(rates.contains(u"115200"_s));
}

TEST_F(PortSettingsTest, NoSessionNoBaudRates) {
  EXPECT_TRUE(CPortSettingsHandler::GetInstance()->GetAvailableBaudrates().isEmpty());
  CDeviceHandler::CloseInstance();
}

// The connection's line settings go to its handler.
TEST_F(PortSettingsTest, SettersGoToTheConnection) {
  // Keeps the last value of each setter. SetParity accepts only 'N', which gives the test a
  // refusal to look for; the reads and writes just return 0 because nothing here transfers data.
  struct Recorder : CInertCommunicationHandler {
    unsigned Read(unsigned char*, unsigned, unsigned) override { return 0; }
    int ReadString(TSTRING*, unsigned, unsigned) override { return 0; }
    int Write(TSTRING*, int, int, bool) override { return 0; }
    int WriteString(TSTRING*) override { return 0; }
    int SetPortName(const char16_t* port) override {
      name = port;
      return 1;
    }
    int SetParity(char letter) override {
      parity = letter;
      return letter == 'N' ? 1 : 0;
    }
    int SetBaudRate(int rate) override {
      baud = rate;
      return 1;
    }
    std::u16string name;
    char parity = 0;
    int baud = 0;
  } connection;
  CPortSettingsHandler* handler = CPortSettingsHandler::GetInstance();
  handler->SetConnectionSource([&] { return &connection; });
  EXPECT_TRUE(handler->SetCommPort(u"/dev/ttyUSB1"_s));
  EXPECT_EQ(connection.name, u"/dev/ttyUSB1");
  EXPECT_TRUE(handler->SetBaudRate(38400));
  EXPECT_EQ(connection.baud, 38400);
  // The letter reaches the connection even though it is refused, and its result 0 comes back as
  // false.
  EXPECT_FALSE(handler->SetParity('E'));
  EXPECT_EQ(connection.parity, 'E');
  // An empty source means no connection, so the next setter must fail. It also takes the pointer
  // to the local recorder away from the handler before the test ends.
  handler->SetConnectionSource({});
  EXPECT_FALSE(handler->SetStopBits(2));
}

TEST_F(PortSettingsTest, TheStoredChoicesAreSelectedAndAMissingPortIsShownAsNotAvailable) {
  PtyPair free;
  ASSERT_TRUE(free.Valid());
  setenv("IMVARA_EXTRA_PORTS", free.SlavePath().c_str(), 1);
  WriteSystemSettings(
      "[Preferences]\r\nCommPort=\"/dev/ttyUSB7\"\r\n[PortSettingsWindow]\r\nBaudrate=38400\r\n"
      "DataBits=\"7\"\r\nStopBits=1\r\nParity=2\r\nHandShaking=3\r\n");
  FormPortSettings form;
  // Without a session no rates are offered, so the test adds some to give the stored 38400 an
  // entry to be selected. RefreshPorts comes afterwards to apply the stored choices to them.
  form.m_cmbBaudRate->addItems({u"9600"_s, u"38400"_s, u"115200"_s});
  form.RefreshPorts();
  EXPECT_EQ(form.windowTitle(), "Port Setting Window");
  EXPECT_EQ(form.size(), QSize(160, 469));
  // The stored port that is gone: added as the last entry, in light yellow.
  EXPECT_EQ(form.m_cmbPortNumber->currentText(), "/dev/ttyUSB7");
  EXPECT_EQ(form.m_cmbPortNumber->currentIndex(), form.m_cmbPortNumber->count() - 1);
  EXPECT_GE(form.m_cmbPortNumber->findText(Name(free.SlavePath())), 0);
  EXPECT_EQ(form.m_btnPortState->text(), "Port Not Available");
  EXPECT_EQ(form.m_btnPortState->palette().color(QPalette::Button), QColor(255, 255, 128));
  EXPECT_EQ(form.m_cmbBaudRate->currentText(), "38400");
  EXPECT_EQ(form.m_cmbDataBits->currentText(), "7");
  // Stop bits and parity are stored as numbers that differ from the text shown: 1 shows "2" and 2
  // shows "Odd". Data bits are stored as their text, and the stored handshake 3 ends on the first
  // entry.
  EXPECT_EQ(form.m_cmbStopBits->currentText(), "2");
  EXPECT_EQ(form.m_cmbParity->currentText(), "Odd");
  EXPECT_EQ(form.m_cmbHandShaking->currentIndex(), 0);
  // No session: no RTS to drive, no CTS to show.
  EXPECT_FALSE(form.m_btnRts->isEnabled());
  EXPECT_EQ(form.m_lblCts->text(), "CTS ?");
  form.show();
  widgettest::GrabToPng(form, u"form_port_settings_not_available"_s);

  // Choosing a port that is there shows it available.
  form.m_cmbPortNumber->setCurrentIndex(form.m_cmbPortNumber->findText(Name(free.SlavePath())));
  EXPECT_EQ(form.m_btnPortState->text(), "Port Available");
  EXPECT_EQ(form.m_btnPortState->palette().color(QPalette::Button), QColor(0, 255, 0));
  CDeviceHandler::CloseInstance();
}

// The window shows and drives the lines of its link's port; the handler offers the link's rates.
TEST_F(PortSettingsTest, TheLinesAndRatesAreThoseOfTheLinkGiven) {
  struct Lines : CInertCommunicationHandler {
    unsigned Read(unsigned char*, unsigned, unsigned) override { return 0; }
    int ReadString(TSTRING*, unsigned, unsigned) override { return 0; }
    int Write(TSTRING*, int, int, bool) override { return 0; }
    int WriteString(TSTRING*) override { return 0; }
    // The value 2 is what the window shows as "CTS On".
    int GetCTSFlowControl() override { return 2; }
  } lines;
  ScriptedDeviceLink link;
  link.port = &lines;
  // Declared after the link and its port, so it is destroyed first and they outlive it.
  FormPortSettings form(nullptr, &link);
  EXPECT_TRUE(form.m_btnRts->isEnabled());
  EXPECT_EQ(form.m_lblCts->text(), "CTS On");
  form.m_btnRts->click();
  EXPECT_TRUE(form.m_btnRts->autoFillBackground()) << "raised: painted";
  form.m_btnRts->click();
  EXPECT_FALSE(form.m_btnRts->autoFillBackground()) << "dropped: plain again";
  // Exactly two entries: opening the window did not touch the line, and each click drove it once,
  // first up and then down.
  EXPECT_EQ(link.log, QStringList({u"rts:1"_s, u"rts:0"_s}));
  // A port without the line: the button gives up.
  link.rtsResult = -1;
  form.m_btnRts->click();
  EXPECT_FALSE(form.m_btnRts->isEnabled());
  // Without a port there are no lines to show.
  link.port = nullptr;
  // The port was removed behind the window's back, so the label is brought up to date by an
  // explicit call.
  form.UpdateLines();
  EXPECT_EQ(form.m_lblCts->text(), "CTS ?");

  link.baudRates = {9600, 115200};
  CPortSettingsHandler* handler = CPortSettingsHandler::GetInstance();
  handler->SetDeviceLink(&link);
  EXPECT_EQ(handler->GetAvailableBaudrates(), QStringList({u"9600"_s, u"115200"_s}));
  // The port was taken away above. With it back, the setter works without any SetConnectionSource,
  // since the handler finds the connection through the link.
  link.port = &lines;
  EXPECT_TRUE(handler->SetBaudRate(19200)) << "the link's port is the connection";
  // Takes the local link away from the handler before it goes out of scope.
  handler->SetDeviceLink(nullptr);
}

TEST_F(PortSettingsTest, TheSessionsPortIsShownInUseWithItsLines) {
  terminal_test::SimulatedSession session(std::make_shared<devsim::LinearScanner>());
  ASSERT_TRUE(session.IsOpen());
  const std::string port = session.Device().sim.SlavePath();
  setenv("IMVARA_EXTRA_PORTS", port.c_str(), 1);
  // Must be stored before the window is made: this test does not call RefreshPorts, so the
  // constructor itself has to pick the port up.
  CApplicationSettings::WriteSetting(u"Preferences\\CommPort"_s, Name(port));
  FormPortSettings form;
  EXPECT_EQ(form.m_cmbPortNumber->currentText(), Name(port));
  EXPECT_EQ(form.m_btnPortState->text(), "Port In Use");
  // Unlike the test without a session, nobody adds rates here; they have to come from the open
  // session.
  EXPECT_GT(form.m_cmbBaudRate->count(), 0);
  EXPECT_TRUE(form.m_btnRts->isEnabled());
  EXPECT_EQ(form.m_lblCts->text(), "CTS Off");
  // A pseudo-terminal has no RTS line: the button says so by giving up.
  form.m_btnRts->click();
  EXPECT_FALSE(form.m_btnRts->isEnabled());
  form.show();
  widgettest::GrabToPng(form, u"form_port_settings_in_use"_s);
}

}  // namespace
