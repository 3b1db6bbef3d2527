// What the main window says about the connection, against the simulated device: the port chosen in File >
// Preferences, a device that hangs up or goes silent, a write whose reconnection fails, and the reasons the model
// gives for a failed read or write.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "forms/config/form_configure.h"
#include "services/message_format.h"
#include "shell/frm_preferences.h"
#include "shell/mainwindow/main_window_modules.h"
#include "shell/mainwindow/module_test_fixture.h"
#include "shell/mainwindow/scan_data_module.h"
#include "shell/mainwindow/user_actions_test_support.h"
#include "terminal/command_center.h"
#include "tests/devsim/device_simulator.h"
#include "tests/devsim/personalities.h"
#include "tests/qtsupport/widget_test_support.h"

namespace {

using namespace std::chrono_literals;

// Takes from this thread (and the threads it starts from now on) the right to pass over file permissions, so that a
// test run as root meets a port it may not open as any other user would. Capabilities belong to each thread, and
// the window's worker threads are started by this one. False when that cannot be done.
bool GiveUpPermissionOverride() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    data[0].effective &= ~(1u << cap);
    data[0].permitted &= ~(1u << cap);
    data[0].inheritable &= ~(1u << cap);
  }
  return syscall(SYS_capset, &header, data) == 0;
}

class ConnectionStateTest : public module_test::ModuleTest {
 public:
  bool ActivateItem(int menu, int position) {
    return user_actions::ActivateMenuItem(*window->menuBar(), *window->Menus().Menu(menu),
                                          *window->Menus().Item(menu, position));
  }
  bool ClickButton(int button) {
    return user_actions::ClickToolbarButton(*window->findChild<QToolBar*>(), *window->Menus().Button(button));
  }
  QString Panel(int panel) const { return window->StatusPanelText(panel); }
  bool WaitForPanel(int panel, const QString& text) {
    return QTest::qWaitFor([&] { return Panel(panel) == text; }, 30000);
  }
  // Whether this process still holds a descriptor of the file `path`.
  static bool HoldsOpen(const std::string& path) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      const auto target = std::filesystem::read_symlink(entry.path(), error);
      if (!error && target == path) return true;
    }
    return false;
  }
  bool Shown(const QString& text) const { return boxes.contains(text); }
  QString Gone() const { return FormatMessageText(Text("CMN_DEVICE_GONE"), {link}); }
};

TEST_F(ConnectionStateTest, PreferencesFromTheFileMenuChooseThePortAndTheProgramConnectsThere) {
  PlugIn<devsim::NewerImager>();
  CApplicationSettings::WriteSetting(QStringLiteral("Preferences\\CommPort"), sandbox.Path(QStringLiteral("nothing")));
  CApplicationSettings::WriteSetting(QStringLiteral("Preferences\\AutoDetectDevice"), 0);
  frmApplicationWindow& w = Start();
  ASSERT_EQ(Panel(5), Text("CMN_SB_UNSYNCHRONIZED"));

  user_actions::ModalAnswerer answer([&](QWidget& modal) {
    auto* dialog = qobject_cast<frmPreferences*>(&modal);
    if (dialog == nullptr) return modal.close(), void();
    dialog->m_cbCommPort->setEditText(link);
    widgettest::GrabToPng(*dialog, QStringLiteral("preferences_dialog"));
    QTest::mouseClick(dialog->m_btnOk, Qt::LeftButton);
  });
  ASSERT_TRUE(ActivateItem(MENU_FILE, file_item::PREFERENCES));
  EXPECT_EQ(answer.Classes(), QStringList{QStringLiteral("frmPreferences")});
  EXPECT_EQ(CApplicationSettings::ReadSetting(QStringLiteral("Preferences\\CommPort"), ""), link);
  EXPECT_TRUE(w.Connection().IsDeviceConnected());
  EXPECT_EQ(Panel(5), Text("CMN_SB_SYNCHRONIZED"));
  EXPECT_TRUE(Panel(6).startsWith(link)) << qPrintable(Panel(6));
  Grab("preferences_connected");
}

TEST_F(ConnectionStateTest, AHungUpLineShowsTheDeviceGoneClosesThePortAndCommandsSaySoInsteadOfVanishing) {
  PlugIn<devsim::LinearScanner>();
  Prefer(true);
  frmApplicationWindow& w = Start();
  ASSERT_TRUE(w.SelectNodePath(QStringLiteral("Scan Data")));
  ASSERT_EQ(Panel(5), Text("CMN_SB_SYNCHRONIZED"));
  const std::string slave = sim->SlavePath();
  ASSERT_TRUE(HoldsOpen(slave));

  sim->HangUp();
  EXPECT_TRUE(WaitForPanel(5, Text("CMN_SB_UNSYNCHRONIZED")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Shown(Gone()); }, 30000)) << qPrintable(boxes.join(u'|'));
  EXPECT_TRUE(Panel(6).trimmed().isEmpty());
  EXPECT_FALSE(HoldsOpen(slave));
  Grab("connection_device_gone");

  CommandCenter* center = w.Modules().ScanData().CommandWindow();
  ASSERT_NE(center, nullptr);
  boxes.clear();
  center->m_cmbComm->setEditText(QStringLiteral("232bad?"));
  QTest::mouseClick(center->ButtonAt(CommandCenter::SendCommand), Qt::LeftButton);
  EXPECT_EQ(boxes, QStringList{Text("CMN_RECONNNECT_DEVICE")});
}

TEST_F(ConnectionStateTest, AFailedSearchForASilentDeviceLeavesThePortClosedAndTheWindowDisconnected) {
  PlugIn<devsim::NewerImager>();
  Prefer(true);
  frmApplicationWindow& w = Start();
  ASSERT_TRUE(w.Connection().IsDeviceConnected());
  ASSERT_NE(ShowPage(QStringLiteral("Configure.Beeper and LED")), nullptr);
  const std::string slave = sim->SlavePath();

  // The device stops answering; the write looks for it at every rate and finds nothing.
  sim->Faults().Arm(devsim::Fault::Silence().Always());
  ASSERT_TRUE(ClickButton(TB_WRITE_NEW_SETTINGS));
  EXPECT_TRUE(Shown(Text("IDS_CONNECT_FAIL"))) << qPrintable(boxes.join(u'|'));
  EXPECT_FALSE(Shown(Text("CONF_DEVICE_SETTING_WRITE_SUCCESS")));
  EXPECT_TRUE(WaitForPanel(5, Text("CMN_SB_UNSYNCHRONIZED")));
  EXPECT_TRUE(Panel(6).trimmed().isEmpty());
  // Nothing is left open at the last rate the search tried.
  EXPECT_FALSE(HoldsOpen(slave));
}

// Takes the line-settings message (it comes last, on its own) and then stops answering, as a device whose new line
// settings the program cannot follow.
devsim::Rule SilentAfterLineSettings() {
  return devsim::Rule::PrefixUntil("\x16M\r232BDR", '.')
      .Handle([](const devsim::Bytes& request, devsim::DeviceSimulator& device) {
        const std::string text(request.begin() + 3, request.end() - 1);
        devsim::Bytes answer;
        for (char c : text) {
          if (c == ';') answer.push_back(0x06);
          answer.push_back(static_cast<std::uint8_t>(c));
        }
        answer.push_back(0x06);
        answer.push_back('.');
        device.Faults().Arm(devsim::Fault::Silence().Skip(1).Always());
        return std::vector<devsim::Reply>{devsim::Reply{answer, answer.size() - 2}};
      });
}

TEST_F(ConnectionStateTest, ALineSettingsWriteWhoseReconnectionFailsIsReportedAsFailedWithItsReason) {
  PlugIn<devsim::NewerImager>();
  Prefer(true);
  frmApplicationWindow& w = Start();
  ASSERT_TRUE(w.Connection().IsDeviceConnected());
  FormConfigure* page = ShowPage(QStringLiteral("Configure.Communication"));
  ASSERT_NE(page, nullptr);
  auto* format = Control<QComboBox>(page, QStringLiteral("232WRD"));
  ASSERT_NE(format, nullptr);
  sim->Rules().Add(SilentAfterLineSettings());
  // Chosen as from the open list: the page hears the choice.
  const int choice = format->currentIndex() == 1 ? 2 : 1;
  format->setCurrentIndex(choice);
  emit format->activated(choice);

  boxes.clear();
  ASSERT_TRUE(ClickButton(TB_WRITE_NEW_SETTINGS));
  EXPECT_FALSE(Shown(Text("CONF_DEVICE_SETTING_WRITE_SUCCESS"))) << qPrintable(boxes.join(u'|'));
  ASSERT_FALSE(boxes.isEmpty());
  EXPECT_TRUE(boxes.first().startsWith(Text("CONF_WRITE_ALL_CHANGE_TO_DEVICE_FAIL"))) << qPrintable(boxes.first());
  EXPECT_TRUE(boxes.first().contains(QStringLiteral("did not answer on ") + link)) << qPrintable(boxes.first());
  EXPECT_TRUE(Shown(Text("IDS_CONNECT_FAIL")));
  EXPECT_EQ(Panel(5), Text("CMN_SB_UNSYNCHRONIZED"));
}

TEST_F(ConnectionStateTest, SettingsThatCannotBeReadAreReportedWithTheModelsReason) {
  PlugIn<devsim::NewerImager>();
  // The ranges come back with a damaged entry, which the model refuses to take.
  sim->Rules().Add(devsim::Rule::Exact("\x16M\r*.").Answer(std::string_view("BEPGRD0-1\x06;AB\x06.")).Times(1));
  Prefer(true);
  frmApplicationWindow& w = Start();
  EXPECT_FALSE(w.Connection().IsDeviceConnected());
  const QString reason = QStringLiteral("The ranges (answer to \"*.\"): The answer holds a damaged entry");
  EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const QString& box) {
    return box.startsWith(Text("CMN_DEVICE_SETTINGS_FAILED") + QStringLiteral("\n\n")) && box.contains(reason);
  })) << qPrintable(boxes.join(u'|'));
  EXPECT_TRUE(Shown(Text("IDS_CONNECT_FAIL")));
}

// Last in this program: the test thread keeps no right to pass over file permissions afterwards.
TEST_F(ConnectionStateTest, APortTheUserMayNotOpenNamesTheReasonAndTheSerialGroup) {
  PlugIn<devsim::NewerImager>();
  ASSERT_EQ(chmod(sim->SlavePath().c_str(), 0), 0);
  if (geteuid() == 0) {
    ASSERT_TRUE(GiveUpPermissionOverride());
  }
  Prefer(true);
  frmApplicationWindow& w = Start();
  EXPECT_FALSE(w.Connection().IsDeviceConnected());
  const QString denied = FormatMessageText(Text("CMN_PORT_ACCESS_DENIED"), {link});
  EXPECT_TRUE(denied.contains(QStringLiteral("dialout")));
  EXPECT_EQ(boxes, QStringList({denied, Text("IDS_CONNECT_FAIL")}));
}

}  // namespace
