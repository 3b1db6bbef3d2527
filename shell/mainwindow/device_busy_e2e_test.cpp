// One device command at a time in the main window: a command clicked while a connection, a write or a table change
// runs (the device link serves the windows while it waits for the device) never runs inside that work. It waits and
// runs once the work has ended, or it is refused, and the status bar says which; the work's progress dialog belongs
// to the main window. The clicks are delivered from a timer that fires during the work, through the toolbar and the
// open menus, as a person's clicks reach the window then.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <memory>
#include <vector>

#include "devicelink/handler/device_handler.h"
#include "forms/config/form_configure_progress_bar.h"
#include "services/device_work_gate.h"
#include "shell/mainwindow/main_window_modules.h"
#include "shell/mainwindow/module_test_fixture.h"
#include "shell/mainwindow/scan_data_module.h"
#include "shell/mainwindow/user_actions_test_support.h"
#include "terminal/command_center.h"

namespace {

class DeviceBusyTest : public module_test::ModuleTest {
 public:
  void SetUp() override {
    ModuleTest::SetUp();
    // Everything the status bar says, in order, whenever the event loop runs.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [this] {
      if (!window) return;
      for (int panel : {1, 5}) {
        const QString text = window->StatusPanelText(panel);
        QStringList& seen = panel == 1 ? said : sync;
        if (seen.isEmpty() || seen.last() != text) seen.append(text);
      }
    });
    watch.start();
  }
  void TearDown() override {
    watch.stop();
    ModuleTest::TearDown();
  }

  QToolBar& Toolbar() const { return *window->findChild<QToolBar*>(QStringLiteral("MainToolbar")); }
  bool ClickButton(int button) { return user_actions::ClickToolbarButton(Toolbar(), *window->Menus().Button(button)); }
  bool ClickItem(int menu, int item) {
    MainMenu& menus = window->Menus();
    return user_actions::ActivateMenuItem(*window->menuBar(), *menus.Menu(menu), *menus.Item(menu, item));
  }
  static QString Name(QAction* action) { return MainMenu::CommandName(action); }
  QString Waiting(QAction* action) const { return DeviceWorkGate::WaitingText(Name(action)); }
  QString Refused(QAction* action) const { return DeviceWorkGate::RefusedText(Name(action)); }

  // Runs `clicks` once, the first time the device link is busy with the window's device work (at a moment when
  // `when` holds).
  struct DuringWork {
    DuringWork(DeviceBusyTest& test, std::function<void()> clicks, std::function<bool()> when = {}) {
      timer.setInterval(0);
      QObject::connect(&timer, &QTimer::timeout, [this, &test, clicks = std::move(clicks), when = std::move(when)] {
        if (done || !test.window || !test.window->Connection().IsDeviceWorkRunning() ||
            !CDeviceHandler::GetInstance()->IsBusy() || (when && !when()))
          return;
        done = true;
        // The work's progress dialog, when it shows one, is the main window's own dialog (kept above it).
        for (QWidget* top : QApplication::topLevelWidgets()) {
          if (auto* dialog = qobject_cast<FormConfigureProgressBar*>(top); dialog != nullptr && dialog->isVisible())
            owners.push_back((dialog->windowFlags() & Qt::WindowType_Mask) == Qt::Dialog ? dialog->parentWidget()
                                                                                         : nullptr);
        }
        clicks();
      });
      timer.start();
    }
    QTimer timer;
    bool done = false;
    std::vector<QWidget*> owners;
  };

  QTimer watch;
  QStringList said;  // status panel 1
  QStringList sync;  // status panel 5
};

TEST_F(DeviceBusyTest, ACommandClickedDuringAConnectionWaitsForItAndADoubleClickIsDropped) {
  PlugIn<devsim::NewerImager>();
  Prefer(true);
  Start();
  ASSERT_TRUE(window->Connection().IsDeviceConnected());
  QAction* disconnect = window->Menus().Item(MENU_DEVICE, device_item::DISCONNECT);
  bool ranInside = false;
  DuringWork clicks(
      *this,
      [&] {
        EXPECT_TRUE(ClickItem(MENU_DEVICE, device_item::DISCONNECT));  // waits for the connection
        EXPECT_TRUE(ClickButton(TB_CONNECT));                          // the connection again: dropped
        ranInside = !window->Connection().IsConnectionInProgress();
        EXPECT_EQ(window->StatusPanelText(1), Waiting(disconnect));
      },
      [this] { return window->Connection().IsConnectionInProgress(); });
  sync.clear();
  ASSERT_TRUE(ClickButton(TB_CONNECT));
  ASSERT_TRUE(clicks.done);
  EXPECT_FALSE(ranInside);
  for (QWidget* owner : clicks.owners) EXPECT_EQ(owner, window.get());
  EXPECT_FALSE(clicks.owners.empty());
  // The connection read the device; then, and only then, the waiting Disconnect ran.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Connection().IsDeviceWorkRunning() && sync.size() >= 3; }, 30000));
  EXPECT_EQ(sync.mid(sync.size() - 2), QStringList({Text("CMN_SB_SYNCHRONIZED"), Text("CMN_SB_UNSYNCHRONIZED")}));
  EXPECT_EQ(window->StatusPanelText(5), Text("CMN_SB_UNSYNCHRONIZED"));
  EXPECT_EQ(window->StatusPanelText(1).trimmed(), QString());  // the word goes once the command has run
  EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join(u'|'));
  Grab("device_busy_after_connection");
}

TEST_F(DeviceBusyTest, ACommandClickedDuringAWriteRunsAfterItAndTheReconnection) {
  PlugIn<devsim::NewerImager>();
  Prefer(true);
  Start();
  ASSERT_TRUE(window->Connection().IsDeviceConnected());
  ASSERT_TRUE(window->SelectNodePath(QStringLiteral("Configure")));
  QAction* disconnect = window->Menus().Item(MENU_DEVICE, device_item::DISCONNECT);
  bool statusChangedInside = false;
  DuringWork clicks(*this, [&] {
    const QString before = window->StatusPanelText(5);
    EXPECT_TRUE(ClickItem(MENU_DEVICE, device_item::DISCONNECT));  // waits
    EXPECT_TRUE(ClickButton(TB_WRITE_NEW_SETTINGS));               // the write again: dropped
    statusChangedInside = window->StatusPanelText(5) != before;
    EXPECT_EQ(window->StatusPanelText(1), Waiting(disconnect));
  });
  ASSERT_TRUE(ClickButton(TB_WRITE_NEW_SETTINGS));
  ASSERT_TRUE(clicks.done);
  EXPECT_FALSE(statusChangedInside);
  for (QWidget* owner : clicks.owners) EXPECT_EQ(owner, window.get());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return !window->Connection().IsDeviceWorkRunning() &&
               window->StatusPanelText(5) == Text("CMN_SB_UNSYNCHRONIZED");
      },
      30000));
  // One write, its reconnection synchronized again, then the Disconnect.
  EXPECT_EQ(boxes, QStringList{Text("CONF_DEVICE_SETTING_WRITE_SUCCESS")});
  ASSERT_GE(sync.size(), 2);
  EXPECT_EQ(sync.mid(sync.size() - 2), QStringList({Text("CMN_SB_SYNCHRONIZED"), Text("CMN_SB_UNSYNCHRONIZED")}));
}

TEST_F(DeviceBusyTest, DuringATableChangeOneCommandWaitsAndAnotherIsRefused) {
  PlugIn<devsim::CordlessBase>(std::vector<std::string>{"A", "B"});
  Prefer(true);
  Start();
  ASSERT_TRUE(window->Connection().IsDeviceConnected());
  ASSERT_TRUE(window->SelectNodePath(QStringLiteral("Configure")));
  QComboBox* selector = window->TableSelector();
  // The toolbar lays its widgets out when the events are served, as on the screen.
  ASSERT_TRUE(QTest::qWaitFor([&] { return selector->isVisible() && selector->isEnabled(); }, 30000));
  ASSERT_EQ(window->Connection().GetDevice()->GetCurrentTable(), 0);
  QAction* write = window->Menus().Button(TB_WRITE_NEW_SETTINGS);
  QAction* connect = window->Menus().Item(MENU_DEVICE, device_item::CONNECT);
  // The base answers the table selection slowly, so that the clicks land while it does.
  sim->Faults().Arm(devsim::Fault::Trickle(std::chrono::milliseconds(5)).ForAnswers(2));
  int tableWhenClicked = -1;
  DuringWork clicks(*this, [&] {
    EXPECT_TRUE(ClickButton(TB_WRITE_NEW_SETTINGS));            // waits for the table change
    EXPECT_TRUE(ClickItem(MENU_DEVICE, device_item::CONNECT));  // a second command meanwhile: refused
    tableWhenClicked = window->Connection().GetDevice()->GetCurrentTable();
    widgettest::GrabToPng(*window, QStringLiteral("device_busy_during_table_change"));
    EXPECT_EQ(said.mid(said.size() - 2), QStringList({Waiting(write), Refused(connect)}));
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join(u'|'));
  });
  // Group Table 1 chosen from the selector's open list.
  QTest::mouseClick(selector, Qt::LeftButton);
  QAbstractItemView* list = selector->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_TRUE(clicks.done);
  EXPECT_EQ(tableWhenClicked, 0);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return !window->Connection().IsDeviceWorkRunning() && boxes.contains(Text("CONF_DEVICE_SETTING_WRITE_SUCCESS"));
      },
      30000))
      << qPrintable(boxes.join(u'|'));
  // The write ran after the change, on the table chosen, and the program reconnected after it.
  EXPECT_EQ(selector->currentIndex(), 1);
  EXPECT_EQ(boxes, QStringList{Text("CONF_DEVICE_SETTING_WRITE_SUCCESS")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->StatusPanelText(5) == Text("CMN_SB_SYNCHRONIZED"); }, 30000));
}

// The dark pixels of a panel's picture (its text), cut to their bounds: the same words drawn give the same picture
// whatever the height the status bar gives the panel.
QImage Lettering(const QImage& picture) {
  const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
  QRect bounds;
  for (int y = 0; y < grey.height(); ++y) {
    for (int x = 0; x < grey.width(); ++x) {
      if (qGray(grey.pixel(x, y)) < 96) bounds |= QRect(x, y, 1, 1);
    }
  }
  return grey.copy(bounds);
}

TEST_F(DeviceBusyTest, WhileTheDeviceIsSoughtAgainAfterAWriteTheStatusBarShowsTheDisconnection) {
  PlugIn<devsim::NewerImager>();
  Prefer(true);
  Start();
  ASSERT_TRUE(window->Connection().IsDeviceConnected());
  ASSERT_TRUE(window->SelectNodePath(QStringLiteral("Configure")));
  auto* panel = window->findChild<QLabel*>(QStringLiteral("StatusPanel5"));
  ASSERT_NE(panel, nullptr);
  const QImage synchronized = panel->grab().toImage();
  // The device falls silent once the write's result has been shown: the search after the write finds nothing.
  onBox = [this](const MessageBoxes::Box& box) {
    if (box.text == Text("CONF_DEVICE_SETTING_WRITE_SUCCESS")) sim->Faults().Arm(devsim::Fault::Silence().Always());
  };
  QImage duringSearch;
  QString textDuringSearch;
  QTimer search;
  search.setInterval(0);
  QObject::connect(&search, &QTimer::timeout, [&] {
    if (!duringSearch.isNull() || !window->Connection().IsConnectionInProgress() ||
        !CDeviceHandler::GetInstance()->IsBusy())
      return;
    duringSearch = panel->grab().toImage();
    textDuringSearch = panel->text();
    widgettest::SaveToPng(window->statusBar()->grab().toImage(), QStringLiteral("status_bar_while_sought_again"));
  });
  search.start();
  ASSERT_TRUE(ClickButton(TB_WRITE_NEW_SETTINGS));
  ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.contains(Text("IDS_CONNECT_FAIL")); }, 30000))
      << qPrintable(boxes.join(u'|'));
  ASSERT_FALSE(duringSearch.isNull());
  // As painted while the search ran: the disconnection, the same picture as once the search has failed.
  EXPECT_EQ(textDuringSearch, Text("CMN_SB_UNSYNCHRONIZED"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Connection().IsDeviceWorkRunning(); }, 30000));
  EXPECT_EQ(panel->text(), Text("CMN_SB_UNSYNCHRONIZED"));
  const QImage failed = panel->grab().toImage();
  widgettest::SaveToPng(duringSearch, QStringLiteral("status_panel_while_sought_again"));
  EXPECT_EQ(Lettering(duringSearch), Lettering(failed));
  EXPECT_NE(Lettering(duringSearch), Lettering(synchronized));
}

TEST_F(DeviceBusyTest, TheCommandWindowsButtonsWaitForDeviceWorkOrAreRefused) {
  PlugIn<devsim::LinearScanner>();
  Prefer(true);
  Start();
  ASSERT_TRUE(window->Connection().IsDeviceConnected());
  ASSERT_TRUE(window->SelectNodePath(QStringLiteral("Scan Data")));
  CommandCenter* center = window->Modules().ScanData().CommandWindow();
  if (center == nullptr || !center->isVisible()) {
    ASSERT_TRUE(ClickItem(MENU_VIEW, view_item::SERIAL_COMMAND_WINDOW));
    center = window->Modules().ScanData().CommandWindow();
  }
  ASSERT_NE(center, nullptr);
  QPushButton* send = center->ButtonAt(CommandCenter::SendCommand);
  QPushButton* revision = center->ButtonAt(CommandCenter::DisplayRevision);
  center->m_cmbComm->setEditText(QStringLiteral("232bad?"));
  sim->Log().Clear();
  {
    // Device work of the program runs (as a connection's does) while the buttons are clicked.
    const DeviceWorkGate::Work busy;
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_EQ(window->StatusPanelText(1), DeviceWorkGate::WaitingText(send->text()));
    QTest::mouseClick(revision, Qt::LeftButton);
    EXPECT_EQ(window->StatusPanelText(1), DeviceWorkGate::RefusedText(revision->text()));
    QTest::qWait(50);
    EXPECT_TRUE(Received().empty()) << Received();
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return Received().find("232bad?.") != std::string::npos; }, 30000)) << Received();
  EXPECT_EQ(Received().find("REV?."), std::string::npos) << Received();
}

}  // namespace
