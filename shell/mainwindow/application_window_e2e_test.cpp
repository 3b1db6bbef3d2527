// The main window end to end: started without a device, the Scan Data module's own view in place of its hidden live
// window, connected to the simulated device of each personality, the cable pulled and plugged in again, a product the
// device list does not know, a missing settings table, and the exit with unsaved changes. Each state is grabbed to a
// picture.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "devicelink/handler/device_handler.h"
#include "devicelink/session/device_session.h"
#include "devicelink/winutil/win_util.h"
#include "forms/config/form_configure.h"
#include "forms/config/form_configure_progress_bar.h"
#include "model/device.h"
#include "services/application_settings.h"
#include "services/testing/settings_sandbox.h"
#include "shell/imvara_application.h"
#include "shell/mainwindow/application_window.h"
#include "shell/mainwindow/imaging_module.h"
#include "shell/mainwindow/main_window_modules.h"
#include "shell/mainwindow/module_empty_view.h"
#include "shell/mainwindow/module_test_fixture.h"
#include "shell/mainwindow/user_actions_test_support.h"
#include "shell/message_boxes.h"
#include "terminal/scan_data_form.h"
#include "tests/devsim/device_simulator.h"
#include "tests/devsim/personalities.h"
#include "tests/qtsupport/widget_test_support.h"

namespace {

using namespace std::chrono_literals;

// A device that answers like the newer imager but names a product the device list does not hold.
class UnlistedProduct : public devsim::MenuDevice {
 public:
  UnlistedProduct() : MenuDevice(Profile(), devsim::LineSettings{115200, 'N', 8, 1}) {}
  std::string Name() const override { return "unlisted product"; }

 private:
  // Static because the constructor calls it to initialise the base class, at a time when no
  // UnlistedProduct exists yet. It starts from the newer imager's own profile and replaces just
  // two entries, so every other entry is the one that imager has.
  static devsim::UnitProfile Profile() {
    devsim::UnitProfile p = devsim::NewerImager::MakeProfile();
    p.info["REV_KD"] = "Firmware KD59999999-001";
    p.info["P_NAME"] = "ZZ9000";
    return p;
  }
};

// The helpers read the fixture's window pointer, which is empty until Start() has made the window,
// so a test calls Start() before them. SessionOpen is the exception, since it needs no window.
// Inside the tests a local reference of the same name hides the pointer, which is why they write
// this->window to reach it.
class ApplicationWindowTest : public module_test::ModuleTest {
 public:
  QStringList TopNodes() const {
    QStringList labels;
    QTreeWidget* tree = window->Tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) labels.append(tree->topLevelItem(i)->text(0));
    return labels;
  }
  // Counts on Configure being the second top-level node (Scan Data, Configure, Imaging, Download);
  // a node put before it would make the tests count another node's children. Zero stands for the
  // default tree, which has no pages.
  int ConfigureChildren() const { return window->Tree()->topLevelItem(1)->childCount(); }
  QAction* DeviceItem(int position) const { return window->Menus().Item(MENU_DEVICE, position); }
  // Asks the program-wide handler and not the window, so it can still be called after the window
  // has been closed or destroyed.
  bool SessionOpen() const { return CDeviceHandler::GetInstance()->IsSessionOpen(); }
  // Null both when no document window is active and when the active one holds another kind of
  // widget. The tests use the second case to tell that the live scan-data window is in front and
  // not the module's own view.
  ModuleEmptyView* ShownModuleView() const {
    QMdiSubWindow* active = window->DocumentArea()->currentSubWindow();
    return active != nullptr ? dynamic_cast<ModuleEmptyView*>(active->widget()) : nullptr;
  }
};

TEST_F(ApplicationWindowTest, WithoutAutomaticConnectionAPortlessSessionShowsTheDefaultTree) {
  Prefer(false);
  // Written before Start(), because the window picks the node to select while it loads. Imaging is
  // chosen so that a restored node can be told from the first node of the tree.
  CApplicationSettings::WriteSetting(QStringLiteral("LayoutSettings\\Common\\SelectedNode"), QStringLiteral("Imaging"));
  frmApplicationWindow& window = Start();
  Grab("main_window_portless");

  EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join(u'|'));
  EXPECT_TRUE(SessionOpen());
  EXPECT_EQ(window.StatusPanelText(5), Text("CMN_SB_UNSYNCHRONIZED"));
  // Two spaces are what the panel shows for an open session without a port. A pulled cable leaves
  // it empty instead, so the two states must be compared with different texts.
  EXPECT_EQ(window.StatusPanelText(6), QStringLiteral("  "));
  EXPECT_EQ(TopNodes(), QStringList({"Scan Data", "Configure", "Imaging", "Download"}));
  EXPECT_EQ(ConfigureChildren(), 0);
  EXPECT_EQ(window.SelectedNodePath(), QStringLiteral("Imaging"));
  EXPECT_EQ(window.CurrentModule(), IMAGING_VIEW);
  // The Imaging view, its capture buttons off without an imager.
  ASSERT_NE(window.Modules().Imaging().View(), nullptr);
  EXPECT_EQ(window.DocumentArea()->currentSubWindow()->widget(), window.Modules().Imaging().View());
  EXPECT_FALSE(window.Modules().Imaging().Controls().m_pBtnCaptureImage->isEnabled());
  EXPECT_FALSE(DeviceItem(device_item::HOLD_POWER)->isEnabled());
  EXPECT_FALSE(DeviceItem(device_item::WRITE_NEW_SETTINGS)->isEnabled());
}

TEST_F(ApplicationWindowTest, TheScanDataModulesOwnViewStandsInForTheLiveWindowWhileThatIsHidden) {
  Prefer(false);
  // Both visibility flags are stored before the start, so the test begins with the live window
  // shown whatever the defaults are.
  CApplicationSettings::WriteSetting(QStringLiteral("LayoutSettings\\ScanData\\ScanDataWindowVisible"), 1);
  CApplicationSettings::WriteSetting(QStringLiteral("LayoutSettings\\ScanData\\CommandWindowVisible"), 0);
  frmApplicationWindow& window = Start();
  ASSERT_TRUE(window.SelectNodePath(QStringLiteral("Scan Data")));
  ASSERT_NE(window.ScanDataWindow(), nullptr);
  // The form sits inside its document window, so its parent is the frame that is shown and hidden.
  // The pointer stays good for the whole test because the frame is hidden and shown again, not
  // made anew.
  auto* live = qobject_cast<QMdiSubWindow*>(window.ScanDataWindow()->parentWidget());
  ASSERT_NE(live, nullptr);
  QAction* item = window.Menus().Item(MENU_VIEW, view_item::SCAN_DATA_WINDOW);
  // Goes through the menu bar as a user would, so it fails when the item can't be reached. The
  // same item works both ways: the first call hides the live window and the second brings it back.
  const auto chooseItem = [&] {
    return user_actions::ActivateMenuItem(*window.menuBar(), *window.Menus().Menu(MENU_VIEW), *item);
  };
  EXPECT_EQ(window.DocumentArea()->currentSubWindow(), live);
  EXPECT_EQ(ShownModuleView(), nullptr);

  // Hidden from the View menu: the module's own view takes its place, and gives it back when it is shown again.
  ASSERT_TRUE(chooseItem());
  EXPECT_FALSE(live->isVisible());
  ASSERT_NE(ShownModuleView(), nullptr);
  EXPECT_EQ(ShownModuleView()->Title(), QStringLiteral("Scan Data"));
  QMdiSubWindow* own = window.DocumentArea()->currentSubWindow();
  // The window table has one entry for each key, so SCAN names whichever frame stands for the
  // module at the moment: the module's own view here, the live window after the second choice.
  EXPECT_EQ(window.ModuleWindow(SCAN), own);
  ASSERT_TRUE(chooseItem());
  EXPECT_TRUE(live->isVisible());
  EXPECT_FALSE(own->isVisible());
  EXPECT_EQ(window.DocumentArea()->currentSubWindow(), live);
  EXPECT_EQ(window.ModuleWindow(SCAN), live);

  // Closed by its frame, the same.
  live->close();
  // Delivers whatever the close has posted before the state is read.
  QApplication::processEvents();
  EXPECT_FALSE(live->isVisible());
  ASSERT_NE(ShownModuleView(), nullptr);
  EXPECT_EQ(ShownModuleView()->Title(), QStringLiteral("Scan Data"));
  Grab("main_window_scan_data_own_view");
}

TEST_F(ApplicationWindowTest, MenusFollowTheModuleAndKeepEveryItemInItsPlace) {
  Prefer(false);
  frmApplicationWindow& window = Start();
  MainMenu& menus = window.Menus();
  // Taken before any module is selected and compared with the menu's real action count at the end,
  // which shows that switching modules hides items and takes none away.
  const int fileItems = menus.FixedItemCount(MENU_FILE);
  // Reads the action's own visible flag, so the menu need not be open.
  auto shown = [&](int menu, int item) { return menus.Item(menu, item)->isVisible(); };

  ASSERT_TRUE(window.SelectNodePath(QStringLiteral("Configure")));
  // The Configure module has a print item of its own in place of the general one; Scan Data below
  // shows the opposite pair.
  EXPECT_TRUE(shown(MENU_FILE, file_item::PRINT_CONFIGURATION));
  EXPECT_FALSE(shown(MENU_FILE, file_item::PRINT));
  EXPECT_FALSE(menus.MenuAction(MENU_COMMUNICATIONS)->isVisible());  // the port-panel rule on a Configure node
  EXPECT_FALSE(menus.Button(TB_PORT_SETTINGS)->isVisible());
  EXPECT_FALSE(menus.Button(TB_ZOOM_IN)->isVisible());
  Grab("main_window_configure_without_device");

  ASSERT_TRUE(window.SelectNodePath(QStringLiteral("Scan Data")));
  EXPECT_TRUE(shown(MENU_FILE, file_item::CLOSE));
  EXPECT_TRUE(shown(MENU_FILE, file_item::PRINT));
  EXPECT_FALSE(shown(MENU_FILE, file_item::PRINT_CONFIGURATION));
  EXPECT_TRUE(menus.MenuAction(MENU_COMMUNICATIONS)->isVisible());
  EXPECT_FALSE(menus.Button(TB_WRITE_NEW_SETTINGS)->isVisible());
  EXPECT_FALSE(shown(MENU_DEVICE, device_item::STOP_READER));

  ASSERT_TRUE(window.SelectNodePath(QStringLiteral("Download")));
  // Walks every fixed position, separators included, and expects three to remain: Preferences, the
  // separator SEP_16 and Exit. The position is added to the message, since the comparison alone
  // would not say which item failed.
  for (int item = 0; item < fileItems; ++item) {
    const bool expected = item == file_item::PREFERENCES || item == file_item::SEP_16 || item == file_item::EXIT;
    EXPECT_EQ(shown(MENU_FILE, item), expected) << item;
  }
  EXPECT_FALSE(menus.MenuAction(MENU_EDIT)->isVisible());
  EXPECT_FALSE(menus.MenuAction(MENU_WINDOW)->isVisible());
  EXPECT_FALSE(menus.Button(TB_OPEN)->isVisible());
  EXPECT_TRUE(menus.Button(TB_CONNECT)->isVisible());
  // Hidden, never removed: every menu still holds all its items at their positions.
  EXPECT_EQ(menus.Menu(MENU_FILE)->actions().size(), fileItems);
  // Items are looked up by position, so one item inserted or removed earlier in a menu would bring
  // up a neighbour's caption here. The ampersand marks the mnemonic letter and is part of the
  // text.
  EXPECT_EQ(menus.Item(MENU_EDIT, edit_item::CLEAR_ALL_DATA)->text(), QStringLiteral("C&lear All Data"));
  EXPECT_EQ(menus.Item(MENU_DEVICE, device_item::SHIP_IMAGE)->text(), QStringLiteral("Ship Image To &Serial Port"));
  EXPECT_EQ(menus.Item(MENU_VIEW, view_item::ZOOM_OUT)->text(), QStringLiteral("Zoom &Out"));
  Grab("main_window_download_without_device");
}

TEST_F(ApplicationWindowTest, EachPersonalityConnectsReadsItsSettingsAndIsSynchronized) {
  // One row for each simulated device. The lambdas capture nothing and are handed the fixture
  // instead, and the remaining fields are what the window must show once that device is connected.
  struct Case {
    const char* name;
    std::function<void(ApplicationWindowTest&)> plug;
    const char* modelClass;
    int tables;
    int lastColumn;  // of the sensor's image; the 640 x 480 preset for devices that are no imagers
  };
  const Case cases[] = {
      {"linear_scanner", [](ApplicationWindowTest& t) { t.PlugIn<devsim::LinearScanner>(); }, "Device", 1, 639},
      {"older_imager", [](ApplicationWindowTest& t) { t.PlugIn<devsim::OlderImager>(); }, "ImageDevice", 1, 639},
      {"newer_imager", [](ApplicationWindowTest& t) { t.PlugIn<devsim::NewerImager>(); }, "VantorDevice", 1, 1279},
      {"cordless_base",
       [](ApplicationWindowTest& t) {
         t.PlugIn<devsim::CordlessBase>(std::vector<std::string>{"Scanner1", "Scanner2"});
       },
       "VantorRFBaseDevice", devsim::CordlessBase::kTables, 639},
  };
  Prefer(true);
  // The search names the port it tries (the connection dialog's step line 3).
  QString checking;
  // The step line changes while Start() is still running, so it can't be read afterwards. The
  // timer samples it whenever this thread serves events during the connection, and the last
  // matching text is kept.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<FormConfigureProgressBar*>(w); dialog != nullptr && dialog->Item(3) != nullptr) {
        if (dialog->Item(3)->text().startsWith(QStringLiteral("Checking Port"))) checking = dialog->Item(3)->text();
      }
    }
  });
  watch.start(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.plug(*this);
    // The list gathers boxes across the whole test, so it is emptied for each device; otherwise
    // one device's message would be counted against the next.
    boxes.clear();
    frmApplicationWindow& window = Start();
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join(u'|'));
    EXPECT_TRUE(window.Connection().IsDeviceConnected());
    EXPECT_EQ(window.StatusPanelText(5), Text("CMN_SB_SYNCHRONIZED"));
    // The expected line settings come from the simulator itself, so the check also shows that the
    // search ended on the settings the device really uses.
    EXPECT_EQ(window.StatusPanelText(6), link + QStringLiteral(":") + QString::fromStdString(sim->Line().ToString()));
    ASSERT_NE(window.Connection().GetDevice(), nullptr);
    EXPECT_STREQ(window.Connection().GetDevice()->ClassName(), c.modelClass);
    EXPECT_GT(window.Connection().GetDevice()->m_ObArraySettings.size(), 100);
    EXPECT_EQ(window.Connection().GetDevice()->GetNumberOfTables(), c.tables);
    // The selector is filled only for a device with several tables. With one table it is cleared
    // and disabled, so the expected count is 0 and not 1.
    EXPECT_EQ(window.TableSelector()->count(), c.tables > 1 ? c.tables : 0);
    EXPECT_EQ(window.CurrentOpenFile(), QStringLiteral("Untitled"));
    // The value compared is the index of the last column, one less than the number of columns: 640
    // columns give 639.
    EXPECT_EQ(window.Connection().ImageWidth(), c.lastColumn);
    // Selected before the Device menu is looked at, because the enabled checks below mean
    // something only while the module shows those items.
    ASSERT_TRUE(window.SelectNodePath(QStringLiteral("Scan Data")));
    EXPECT_TRUE(DeviceItem(device_item::TRIGGER_ON)->isEnabled());  // (a hidden item counts as disabled)
    // Only an imager or a device of the newer platform holds its power on request.
    EXPECT_EQ(DeviceItem(device_item::HOLD_POWER)->isEnabled(), std::string(c.name) != "linear_scanner");
    // The tree holds the device's pages; the first one shows.
    ASSERT_GE(ConfigureChildren(), 4);
    // The page's label is read from the tree, since each device has its own pages. Node paths join
    // their parts with a full stop.
    const QString first = QStringLiteral("Configure.") + window.Tree()->topLevelItem(1)->child(0)->text(0);
    ASSERT_TRUE(window.SelectNodePath(first));
    // Page keys start at 0, the same range CreateForms clears before it rebuilds the pages.
    EXPECT_EQ(window.CurrentKey(), 0);
    // No configuration file has been opened, so the title starts with Untitled, followed by the
    // path of the node.
    EXPECT_EQ(window.DocumentArea()->currentSubWindow()->windowTitle(), QStringLiteral("Untitled - ") + first);
    Grab((std::string("main_window_connected_") + c.name).c_str());
    // Destroys the window before the next device is plugged in. The local reference dangles from
    // here on and must not be used again in this pass; the check that follows makes sure that the
    // session went with the window.
    this->window.reset();
    EXPECT_FALSE(SessionOpen());
  }
  // Checked once, after the loop, against the last text sampled. An empty string here means that
  // the timer never saw the search name a port.
  EXPECT_TRUE(checking.startsWith(QStringLiteral("Checking Port ") + link + QStringLiteral(" at ")))
      << qPrintable(checking);
}

TEST_F(ApplicationWindowTest, PullingTheCableAndPluggingItInAgainFollowsTheDevice) {
  PlugIn<devsim::NewerImager>();
  Prefer(true);
  frmApplicationWindow& window = Start();
  ASSERT_EQ(window.StatusPanelText(5), Text("CMN_SB_SYNCHRONIZED"));
  // Kept so that the reconnection can be shown to restore the same port and line settings, not
  // merely some text.
  const QString connection = window.StatusPanelText(6);

  sim->HangUp();
  // The removal is fed in by hand after the simulated device has hung up. The checks follow
  // without any wait, so the window must have dealt with the event by the time Feed returns.
  window.Connection().Ports().Feed(PortEvent{PortEvent::Kind::Removal, link});
  EXPECT_EQ(window.StatusPanelText(5), Text("CMN_SB_UNSYNCHRONIZED"));
  EXPECT_EQ(window.StatusPanelText(6), QString());
  Grab("main_window_unplugged");

  // An arrival on a port other than the one that was lost must not start a reconnection, so the
  // connection panel stays empty.
  window.Connection().Ports().Feed(
      PortEvent{PortEvent::Kind::Arrival, QStringLiteral("/dev/ttyUSB7")});  // another port
  EXPECT_EQ(window.StatusPanelText(6), QString());

  // The new device has to be in place before the arrival is fed, because the window reconnects
  // within that call.
  PlugIn<devsim::NewerImager>();
  window.Connection().Ports().Feed(PortEvent{PortEvent::Kind::Arrival, link});
  EXPECT_EQ(window.StatusPanelText(6), connection);
  EXPECT_EQ(window.StatusPanelText(5), Text("CMN_SB_SYNCHRONIZED"));
  Grab("main_window_plugged_again");

  // Another product behind the same port answers, but it is not the device whose settings are shown.
  sim->HangUp();
  window.Connection().Ports().Feed(PortEvent{PortEvent::Kind::Removal, link});
  PlugIn<devsim::CordlessBase>(std::vector<std::string>{});
  window.Connection().Ports().Feed(PortEvent{PortEvent::Kind::Arrival, link});
  // The two panels are judged separately: the port is open again, so panel 6 has text, but the
  // device behind it is not the one whose settings are shown, so panel 5 stays unsynchronized. No
  // message box is expected for this.
  EXPECT_FALSE(window.StatusPanelText(6).isEmpty());
  EXPECT_EQ(window.StatusPanelText(5), Text("CMN_SB_UNSYNCHRONIZED"));
  EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join(u'|'));
}

TEST_F(ApplicationWindowTest, AfterAFirmwareDownloadTheDeviceIsIdentifiedBeforeItCountsAsSynchronized) {
  PlugIn<devsim::NewerImager>();
  Prefer(true);
  frmApplicationWindow& window = Start();
  // The number of settings serves as a sign that the model was left alone; the reconnection only
  // has to identify the device, not read it again.
  const int settings = static_cast<int>(window.Connection().GetDevice()->m_ObArraySettings.size());
  // Called directly, with no download before it: the test covers just what follows one.
  window.Connection().AfterFirmWareDownLoadReconnectDevice();
  EXPECT_TRUE(SessionOpen());
  EXPECT_EQ(window.StatusPanelText(5), Text("CMN_SB_SYNCHRONIZED"));
  EXPECT_EQ(window.Connection().GetDevice()->m_ObArraySettings.size(), settings);  // nothing rebuilt

  sim->HangUp();
  PlugIn<devsim::LinearScanner>();  // answers after the "download", but is another device
  window.Connection().AfterFirmWareDownLoadReconnectDevice();
  // The session stays open even for the wrong device; only the synchronized state is refused.
  EXPECT_TRUE(SessionOpen());
  EXPECT_EQ(window.StatusPanelText(5), Text("CMN_SB_UNSYNCHRONIZED"));
}

TEST_F(ApplicationWindowTest, AConnectionThatFindsNoDeviceKeepsTheConfigurationShown) {
  PlugIn<devsim::NewerImager>();
  Prefer(true);
  frmApplicationWindow& window = Start();
  // The address is kept as well as the counts, so that a model thrown away and rebuilt with equal
  // contents would normally be noticed.
  const Device* model = window.Connection().GetDevice();
  const auto settings = model->m_ObArraySettings.size();
  const int pages = ConfigureChildren();
  ASSERT_GT(pages, 0);

  sim->HangUp();  // gone, and nobody said so
  CDeviceSession* session = CDeviceHandler::m_pDeviceSession;
  ASSERT_NE(session, nullptr);
  // Limits the waits for a device that no longer answers, before ConnectDevice tries to reach it.
  session->SetResponseTimeout(200);
  session->SetByteTimeout(50);
  window.Connection().ConnectDevice();
  EXPECT_EQ(boxes, QStringList({Text("IDS_CONNECT_FAIL")}));
  // A failed attempt must leave model, settings and pages as they were, so that the user keeps the
  // configuration on screen; only the connection state changes.
  EXPECT_EQ(window.Connection().GetDevice(), model);
  EXPECT_EQ(window.Connection().GetDevice()->m_ObArraySettings.size(), settings);
  EXPECT_EQ(ConfigureChildren(), pages);
  EXPECT_FALSE(window.Connection().IsDeviceConnected());
  EXPECT_EQ(window.StatusPanelText(5), Text("CMN_SB_UNSYNCHRONIZED"));
  Grab("main_window_device_gone");
}

TEST_F(ApplicationWindowTest, AProductTheDeviceListDoesNotKnowKeepsThePortOpenAndSaysSoOnce) {
  PlugIn<UnlistedProduct>();
  Prefer(true);
  // A second Connect while the connection runs (here from inside its message) is ignored.
  onBox = [this](const MessageBoxes::Box&) {
    // Set before Start(), since the message appears while the window is connecting. The guard
    // covers a box shown while the fixture has no window yet. Were the nested call not ignored,
    // the exact counts of one box and one question below would no longer hold.
    if (window) window->Connection().ConnectDevice();
  };
  frmApplicationWindow& window = Start();
  Grab("main_window_unknown_product");
  EXPECT_EQ(boxes, QStringList({Text("CMN_UNKNOWN_DEVICE")}));
  EXPECT_EQ(chooser.asked, 1);
  EXPECT_FALSE(window.Connection().IsDeviceConnected());
  EXPECT_TRUE(SessionOpen());
  EXPECT_FALSE(window.StatusPanelText(6).trimmed().isEmpty());
  EXPECT_EQ(window.StatusPanelText(5), Text("CMN_SB_UNSYNCHRONIZED"));
  // These commands need a device that answers, not one whose settings are known, so they stay
  // enabled although the window does not count the device as connected.
  EXPECT_TRUE(DeviceItem(device_item::HOLD_POWER)->isEnabled());
  EXPECT_TRUE(DeviceItem(device_item::TRIGGER_ON)->isEnabled());
  EXPECT_EQ(ConfigureChildren(), 0);
  // The handler and the window answer different questions: the handler reports that a device is
  // there (1), while DeviceConnection says no because the product was not recognised.
  EXPECT_EQ(CDeviceHandler::GetInstance()->IsDeviceConnected(), 1);
}

TEST_F(ApplicationWindowTest, AMissingSettingsTableSaysWhichFileAndLeavesEverythingDisconnected) {
  const QString table = sandbox.Home() + QStringLiteral("/config/dat files/VX5600.dat");
  // Must succeed, and before Start(): with the table still in place the device would connect
  // normally and the test would show nothing.
  ASSERT_TRUE(QFile::remove(table));
  PlugIn<devsim::NewerImager>();
  Prefer(true);
  frmApplicationWindow& window = Start();
  Grab("main_window_missing_settings_table");
  // An assertion that ends the test, because the next lines index the list. The order matters too:
  // first the file that is missing, then that the settings failed, then that the connection did.
  ASSERT_EQ(boxes.size(), 3) << qPrintable(boxes.join(u'|'));
  EXPECT_EQ(boxes[0],
            Text("CONF_DEVICE_TAB_FILE_ERR_NOFILE") + table + QStringLiteral(". ") + Text("CONF_CONTACT_VENDOR"));
  EXPECT_EQ(boxes[1], Text("CMN_DEVICE_SETTINGS_FAILED"));
  EXPECT_EQ(boxes[2], Text("IDS_CONNECT_FAIL"));
  EXPECT_FALSE(window.Connection().IsDeviceConnected());
  // Unlike an unknown product, which keeps its port open, a missing table closes the session, and
  // the power command goes off with it.
  EXPECT_FALSE(SessionOpen());
  EXPECT_EQ(window.StatusPanelText(5), Text("CMN_SB_UNSYNCHRONIZED"));
  EXPECT_FALSE(DeviceItem(device_item::HOLD_POWER)->isEnabled());
  EXPECT_EQ(ConfigureChildren(), 0);
}

TEST_F(ApplicationWindowTest, ExitAsksAboutUnsavedChangesBeforeItLetsTheDeviceGo) {
  PlugIn<devsim::NewerImager>();
  Prefer(true);
  frmApplicationWindow& window = Start();
  // The user changes a value on a page.
  ASSERT_TRUE(window.SelectNodePath(QStringLiteral("Configure.Beeper and LED")));
  auto* page = dynamic_cast<FormConfigure*>(window.DocumentArea()->currentSubWindow()->widget());
  ASSERT_NE(page, nullptr);
  QCheckBox* box = nullptr;
  // There is no break, so the last enabled check box on the page is taken; any would do. It has to
  // be enabled because click() does nothing on a disabled button.
  for (const auto& control : page->Controls()) {
    if (auto* check = qobject_cast<QCheckBox*>(control.widget); check != nullptr && check->isEnabled()) box = check;
  }
  ASSERT_NE(box, nullptr);
  // Checked with the page already open, to show that displaying it does not by itself mark the
  // configuration as changed.
  EXPECT_FALSE(window.HasUnsavedConfiguration());
  // click() and not setChecked(), so that the box also emits its clicked signal, as it does for a
  // user.
  box->click();
  EXPECT_TRUE(window.HasUnsavedConfiguration());

  // The answer must be set first, since the question is asked and answered inside close().
  defaultAnswer = QMessageBox::Cancel;
  EXPECT_FALSE(window.close());
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0], Text("CONF_SAVE_CHG_TO") + QStringLiteral("Untitled"));
  EXPECT_TRUE(window.isVisible());
  // Cancelling must undo the closing state completely: the window stays usable, the session open
  // and the device synchronized, so the question has to come before anything is released.
  EXPECT_FALSE(window.IsClosing());
  EXPECT_TRUE(SessionOpen());
  EXPECT_EQ(CDeviceHandler::GetInstance()->IsDeviceConnected(), 1);
  EXPECT_EQ(window.StatusPanelText(5), Text("CMN_SB_SYNCHRONIZED"));
  Grab("main_window_exit_cancelled");

  // No gives up the changes and lets the closing go on, and this time the session ends.
  defaultAnswer = QMessageBox::No;
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(SessionOpen());
}

TEST_F(ApplicationWindowTest, ClosingWhileTheWorkerWaitsForTheUserInterfaceDoesNotHang) {
  PlugIn<devsim::LinearScanner>();
  Prefer(true);
  frmApplicationWindow& window = Start();
  ASSERT_TRUE(window.SelectNodePath(QStringLiteral("Scan Data")));
  // Scanned data keeps arriving; every block is handed to this thread, which from now on serves no events while
  // it waits (no pump hook), as a program in the middle of shutting down.
  RemoveDeviceLinkHooks(qApp, &escapeFilter);
  std::atomic<bool> pushing{true};
  // The thread uses pushing and sim by reference, so it must be joined before the test returns.
  // For the same reason the checks up to the join are EXPECTs: an ASSERT would leave the function
  // with the thread still joinable, which ends the program.
  std::thread scanner([&] {
    while (pushing) {
      sim->Push(devsim::ToBytes("0123456789\r\n"));
      std::this_thread::sleep_for(2ms);
    }
  });
  std::this_thread::sleep_for(100ms);  // the worker is now (very likely) blocked handing over a block
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(window.close());
  // Catches a close that gets through only after some long wait has run out; a true deadlock would
  // never reach this line.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  // Cleared only after the close, so that data keeps arriving throughout the shut-down, and before
  // the join, which would otherwise never return.
  pushing = false;
  scanner.join();
  EXPECT_FALSE(SessionOpen());
  // Puts back the hooks removed above, so that what runs after this test finds them installed.
  InstallDeviceLinkHooks(qApp, &escapeFilter);
}

TEST_F(ApplicationWindowTest, ScannedTextReachesTheScanDataWindowOnlyInTheScanDataModule) {
  PlugIn<devsim::LinearScanner>();
  Prefer(true);
  frmApplicationWindow& window = Start();
  ASSERT_TRUE(window.SelectNodePath(QStringLiteral("Scan Data")));
  ScanDataForm* scan = window.ScanDataWindow();
  ASSERT_NE(scan, nullptr);
  sim->Push(devsim::ToBytes("0123456789\r\n"));
  // The text comes in on another thread and is handed to this one, so the wait has to serve
  // events. It ends as soon as the text is there; 30000 ms is only the upper limit.
  EXPECT_TRUE(QTest::qWaitFor([&] { return scan->Text().contains(QStringLiteral("0123456789")); }, 30000));
  Grab("main_window_scan_data");

  ASSERT_TRUE(window.SelectNodePath(QStringLiteral("Configure")));
  sim->Push(devsim::ToBytes("ABCDEFGH\r\n"));
  QTest::qWait(1500);  // long enough for the block to be delivered (and dropped) while Configure shows
  ASSERT_TRUE(window.SelectNodePath(QStringLiteral("Scan Data")));
  // Gives a block that was merely held back the chance to appear now that the module is shown
  // again.
  QTest::qWait(100);
  EXPECT_FALSE(scan->Text().contains(QStringLiteral("ABCDEFGH")));  // dropped while Configure was shown

  // Close All Windows spares the live scan-data window, and its text.
  window.CloseAllWindows();
  // Windows closed with deleteLater would otherwise live on here, as no event loop is running to
  // delete them. Carrying out the deletions now makes the checks below see the final state.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Ends the test if the window was replaced, because scan would then point to a deleted form.
  ASSERT_EQ(window.ScanDataWindow(), scan);
  EXPECT_TRUE(scan->isVisible());
  EXPECT_TRUE(scan->Text().contains(QStringLiteral("0123456789")));
}

TEST_F(ApplicationWindowTest, AnEmptyPortPreferenceLeavesAPortlessSessionAndTheDefaultTree) {
  PlugIn<devsim::NewerImager>();
  Prefer(true);
  frmApplicationWindow& window = Start();
  ASSERT_TRUE(window.Connection().IsDeviceConnected());
  // The new, empty port goes into the settings store first; the call below passes only link, the
  // port used until now.
  CApplicationSettings::WriteSetting(QStringLiteral("Preferences\\CommPort"), QString());
  window.Connection().ApplyPortPreferenceChange(link);
  EXPECT_TRUE(SessionOpen());
  // A session without a port is open but not threaded, which sets it apart from the connected
  // session it replaces.
  EXPECT_FALSE(CDeviceHandler::GetInstance()->IsThreaded());
  EXPECT_EQ(window.StatusPanelText(6), QStringLiteral("  "));
  EXPECT_EQ(window.StatusPanelText(5), Text("CMN_SB_UNSYNCHRONIZED"));
  EXPECT_EQ(ConfigureChildren(), 0);
  EXPECT_FALSE(window.Connection().IsDeviceConnected());
}

TEST_F(ApplicationWindowTest, TheLayoutIsKeptForTheNextStart) {
  Prefer(false);
  {
    frmApplicationWindow& window = Start();
    ASSERT_TRUE(window.SelectNodePath(QStringLiteral("Download")));
    // The command switches between shown and hidden; the panel is visible after a first start, so
    // one call hides it.
    window.ShowHideApplicationExplorer();  // hidden
    EXPECT_FALSE(window.ExplorerPanel()->isVisible());
    EXPECT_TRUE(window.close());
    // The first window is closed and destroyed before the second starts, so the second can know
    // the layout only from the settings store.
    this->window.reset();
  }
  frmApplicationWindow& again = Start();
  EXPECT_EQ(again.SelectedNodePath(), QStringLiteral("Download"));
  EXPECT_FALSE(again.ExplorerPanel()->isVisible());
  EXPECT_FALSE(again.Menus().Item(MENU_VIEW, view_item::APPLICATION_EXPLORER)->isChecked());
  again.mnuRestoreDefaultLayout_Click();
  EXPECT_TRUE(again.ExplorerPanel()->isVisible());
  // Restoring the default layout also writes the setting at once, without waiting for the window
  // to close.
  EXPECT_EQ(CApplicationSettings::ReadSetting(QStringLiteral("LayoutSettings\\Common\\TreeVisible"), ""),
            QStringLiteral("1"));
}

TEST_F(ApplicationWindowTest, APanelReleasedNearAnEdgeDocksThereAndInTheMiddleStaysFloating) {
  const QRect client(0, 40, 1000, 600);
  using Side = frmApplicationWindow::DockSide;
  // The rule is a static function of rectangles, so no window is started. This panel's left edge
  // is 3 from the client area's left edge at 0, near enough to dock.
  EXPECT_EQ(frmApplicationWindow::DockDecision(QRect(3, 100, 200, 400), client, 1000), Side::Left);
  // The panel reaches from 796 to 996, 4 short of the right edge at 1000.
  EXPECT_EQ(frmApplicationWindow::DockDecision(QRect(796, 100, 200, 400), client, 1000), Side::Right);
  // From 400 to 600 the panel is 400 away from either edge, so it floats.
  EXPECT_EQ(frmApplicationWindow::DockDecision(QRect(400, 100, 200, 400), client, 1000), Side::Floating);
}

}  // namespace
