// The main window's command contract, clicked as a person clicks: every menu item and toolbar button, in each
// module and in each connection state (no device, connected and synchronized, device gone), is enabled exactly when
// its rule says, and a click on an enabled one does its work (a dialog opens, bytes reach the device, a panel shows
// or hides, the connection changes). While device work runs, a command that talks to the device waits or is refused
// and never runs inside the work. One program start per simulated device carries all the states.
#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "devicelink/handler/device_handler.h"
#include "devicelink/session/device_session.h"
#include "imaging/imaging_view.h"
#include "services/device_work_gate.h"
#include "shell/mainwindow/main_window_modules.h"
#include "shell/mainwindow/module_test_fixture.h"
#include "shell/mainwindow/scan_data_module.h"
#include "shell/mainwindow/user_actions_test_support.h"
#include "terminal/command_center.h"
#include "tests/devsim/device_simulator.h"
#include "tests/devsim/personalities.h"
#include "tests/qtsupport/widget_test_support.h"

namespace {

enum Module : int {
  kScan = 1 << SCAN_VIEW,
  kConf = 1 << CONFIGURE_VIEW,
  kImg = 1 << IMAGING_VIEW,
  kDown = 1 << DOWNLOAD_VIEW
};
constexpr int kAll = kScan | kConf | kImg | kDown;
enum class State { NoDevice, Synchronized, Gone };
const char* StateName(State s) {
  return s == State::NoDevice ? "no device" : s == State::Synchronized ? "synchronized" : "device gone";
}
const char* ModuleName(int module) {
  switch (module) {
    case SCAN_VIEW:
      return "Scan Data";
    case CONFIGURE_VIEW:
      return "Configure";
    case IMAGING_VIEW:
      return "Imaging";
    default:
      return "Download";
  }
}

// What the window looks like at the moment an item is judged, for the rules that depend on it.
struct Context {
  int module = SCAN_VIEW;
  State state = State::NoDevice;
  bool baseStation = false;    // a device with a table selector
  bool twoD = false;           // a device that reads 2D symbols
  bool holdsPower = false;     // an imager or a device of the newer platform, which holds its power on request
  bool imager = false;         // an area imager: captures pictures and keeps image settings
  bool document = false;       // a text or image document is the active window (Scan Data)
  bool text = false;           // that document is a text window
  bool image = false;          // that document is an image window
  bool configureOpen = false;  // the explorer's Configure node is expanded (Window > Next steps into it)
};
using Rule = std::function<bool(const Context&)>;
const Rule kAlways = [](const Context&) { return true; };
const Rule kSettingsRead = [](const Context& c) { return c.state != State::NoDevice; };
const Rule kDeviceAnswers = [](const Context& c) { return c.state == State::Synchronized; };
const Rule kImagerAnswers = [](const Context& c) { return c.state == State::Synchronized && c.imager; };
const Rule kHoldsPower = [](const Context& c) { return c.state == State::Synchronized && c.holdsPower; };
Rule InScan(Rule scan, Rule other = kAlways) {
  return [scan, other](const Context& c) { return c.module == SCAN_VIEW ? scan(c) : other(c); };
}
const Rule kDocument = [](const Context& c) { return c.document; };
const Rule kTextDocument = [](const Context& c) { return c.text; };
const Rule kImageDocument = [](const Context& c) { return c.image; };

// What a click must do.
enum class Effect {
  Asks,         // a dialog, a file prompt or a message box
  Sends,        // bytes reach the device
  SendsOrSays,  // bytes reach the device while it is synchronized; otherwise a message says they could not be sent
  Toggles,      // a panel, window or bar shows or hides (clicked twice: back as it was)
  Checks,       // the item becomes the checked one
  Zooms,        // the zoom panel of the status bar changes
  Moves,        // another explorer node is selected
  Connects,     // the status bar shows "Synchronized"
  Disconnects,  // the status bar shows "Unsynchronized"
  NotClicked,   // judged only: the click's work is the subject of another test (named in `why`)
};

struct Row {
  const char* name;
  int menu;      // MENU_*, or -1 for a toolbar button
  int position;  // menu position or toolbar index
  int sub;       // item of the sub-menu at `position`, or -1
  int modules;   // modules in which it is shown
  Rule enabled;
  Effect effect;
  const char* why = "";
};

constexpr int kButton = -1;

// clang-format off
const std::vector<Row> kRows = {
  // name                          menu             position                               sub modules               enabled                               effect
  {"File > Open",                   MENU_FILE,   file_item::OPEN,                       -1, kScan|kConf|kImg,     kAlways,                              Effect::Asks},
  {"File > Close",                  MENU_FILE,   file_item::CLOSE,                      -1, kScan,                kAlways,                              Effect::NotClicked, "the live window is the only document"},
  {"File > Save",                   MENU_FILE,   file_item::SAVE,                       -1, kScan|kConf,          InScan(kDocument),                    Effect::Asks},
  {"File > Save (Imaging)",         MENU_FILE,   file_item::SAVE,                       -1, kImg,                 kAlways,                              Effect::NotClicked, "saves only an unsaved image from the device (imaging test)"},
  {"File > Save As",                MENU_FILE,   file_item::SAVE_AS,                    -1, kScan|kConf|kImg,     InScan(kDocument),                    Effect::Asks},
  {"File > Read Settings > INI",    MENU_FILE,   file_item::READ_SETTINGS,               0, kImg,                 kAlways,                              Effect::Asks},
  {"File > Read Settings > Device", MENU_FILE,   file_item::READ_SETTINGS,               1, kImg,                 kImagerAnswers,                       Effect::Sends},
  {"File > Write Settings > INI",   MENU_FILE,   file_item::WRITE_SETTINGS,              0, kImg,                 kAlways,                              Effect::Asks},
  {"File > Write Settings > Device",MENU_FILE,   file_item::WRITE_SETTINGS,              1, kImg,                 kImagerAnswers,                       Effect::Sends},
  {"File > Print Setup",            MENU_FILE,   file_item::PRINT_SETUP,                -1, kScan|kConf|kImg,     InScan(kDocument),                    Effect::Asks},
  {"File > Print Preview",          MENU_FILE,   file_item::PRINT_PREVIEW,              -1, kScan|kConf|kImg,     InScan(kDocument),                    Effect::Asks},
  {"File > Print",                  MENU_FILE,   file_item::PRINT,                      -1, kScan|kImg,           InScan(kDocument),                    Effect::Asks},
  {"File > Print Configuration",    MENU_FILE,   file_item::PRINT_CONFIGURATION,        -1, kConf,                kAlways,                              Effect::Asks},
  {"File > Print Cloning Bar code", MENU_FILE,   file_item::PRINT_CLONING_BAR_CODE,     -1, kConf,                [](const Context& c) { return c.state != State::NoDevice && c.twoD; }, Effect::Asks},
  {"File > Print RS232 Bar code",   MENU_FILE,   file_item::PRINT_RS232_BAR_CODE,       -1, kConf,                kAlways,                              Effect::Asks},
  {"File > Preferences",            MENU_FILE,   file_item::PREFERENCES,                -1, kAll,                 kAlways,                              Effect::Asks},
  {"File > Exit",                   MENU_FILE,   file_item::EXIT,                       -1, kAll,                 kAlways,                              Effect::NotClicked, "ends the program (application window test)"},
  {"Edit > Cut",                    MENU_EDIT,   edit_item::CUT,                        -1, kScan|kConf,          InScan(kTextDocument, [](const Context&) { return false; }), Effect::NotClicked, "needs a selection (scan-data test)"},
  {"Edit > Copy",                   MENU_EDIT,   edit_item::COPY,                       -1, kScan|kConf,          InScan(kDocument, [](const Context&) { return false; }),     Effect::NotClicked, "needs a selection (scan-data test)"},
  {"Edit > Paste",                  MENU_EDIT,   edit_item::PASTE,                      -1, kScan|kConf,          InScan(kAlways, [](const Context&) { return false; }),       Effect::NotClicked, "needs a selection (scan-data test)"},
  {"Edit > Clear All Data",         MENU_EDIT,   edit_item::CLEAR_ALL_DATA,             -1, kScan,                kTextDocument,                        Effect::NotClicked, "clears the live window (scan-data test)"},
  {"Edit > Modify String Set",      MENU_EDIT,   edit_item::MODIFY_STRING_SET,          -1, kScan,                kAlways,                              Effect::Asks},
  {"Edit > Select String Set > 2",  MENU_EDIT,   edit_item::SELECT_STRING_SET,           1, kScan,                kAlways,                              Effect::Checks},
  {"Edit > File Description",       MENU_EDIT,   edit_item::FILE_DESCRIPTION,           -1, kConf,                kAlways,                              Effect::Asks},
  {"View > Toolbar",                MENU_VIEW,   view_item::TOOLBAR,                    -1, kAll,                 kAlways,                              Effect::Toggles},
  {"View > Application Explorer",   MENU_VIEW,   view_item::APPLICATION_EXPLORER,       -1, kAll,                 kAlways,                              Effect::Toggles},
  {"View > Port Settings Window",   MENU_VIEW,   view_item::PORT_SETTINGS_WINDOW,       -1, kScan|kImg|kDown,     kAlways,                              Effect::Toggles},
  {"View > Image Settings",         MENU_VIEW,   view_item::IMAGE_SETTINGS,             -1, kImg,                 kAlways,                              Effect::Toggles},
  {"View > Scan Data Window",       MENU_VIEW,   view_item::SCAN_DATA_WINDOW,           -1, kScan,                kAlways,                              Effect::Toggles},
  {"View > Serial Command Window",  MENU_VIEW,   view_item::SERIAL_COMMAND_WINDOW,      -1, kScan,                kAlways,                              Effect::Toggles},
  {"View > Zoom In",                MENU_VIEW,   view_item::ZOOM_IN,                    -1, kScan|kImg,           InScan(kImageDocument),               Effect::Zooms},
  {"View > Zoom Out",               MENU_VIEW,   view_item::ZOOM_OUT,                   -1, kScan|kImg,           InScan(kImageDocument),               Effect::Zooms},
  {"View > Strings > F2",           MENU_VIEW,   view_item::STRINGS,                     0, kScan,                kAlways,                              Effect::SendsOrSays},
  {"View > Restore Default Layout", MENU_VIEW,   view_item::RESTORE_DEFAULT_LAYOUT,     -1, kAll,                 kAlways,                              Effect::NotClicked, "layout test"},
  {"Device > Connect",              MENU_DEVICE, device_item::CONNECT,                  -1, kAll,                 kAlways,                              Effect::Connects},
  {"Device > Disconnect",           MENU_DEVICE, device_item::DISCONNECT,               -1, kAll,                 kAlways,                              Effect::Disconnects},
  {"Device > Write New Settings",   MENU_DEVICE, device_item::WRITE_NEW_SETTINGS,       -1, kConf,                kSettingsRead,                        Effect::Sends},
  {"Device > Write All Tables",     MENU_DEVICE, device_item::WRITE_ALL_TABLES,         -1, kConf,                [](const Context& c) { return c.state != State::NoDevice && c.baseStation; }, Effect::Sends},
  {"Device > Hold Power",           MENU_DEVICE, device_item::HOLD_POWER,               -1, kScan,                kHoldsPower,                          Effect::Sends},
  {"Device > Remove Power Hold",    MENU_DEVICE, device_item::REMOVE_POWER_HOLD,        -1, kScan,                kHoldsPower,                          Effect::Sends},
  {"Device > Trigger On",           MENU_DEVICE, device_item::TRIGGER_ON,               -1, kScan,                kDeviceAnswers,                       Effect::Sends},
  {"Device > Trigger Off",          MENU_DEVICE, device_item::TRIGGER_OFF,              -1, kScan,                kDeviceAnswers,                       Effect::Sends},
  {"Communications > Port Settings",MENU_COMMUNICATIONS, communications_item::PORT_SETTINGS, -1, kScan|kImg|kDown, kAlways,                              Effect::Toggles},
  {"Window > Cascade",              MENU_WINDOW, window_item::CASCADE,                  -1, kScan,                kAlways,                              Effect::NotClicked, "arranges windows (document windows test)"},
  {"Window > Tile",                 MENU_WINDOW, window_item::TILE,                     -1, kScan,                kAlways,                              Effect::NotClicked, "arranges windows (document windows test)"},
  {"Window > Close All Windows",    MENU_WINDOW, window_item::CLOSE_ALL_WINDOWS,        -1, kScan,                kAlways,                              Effect::NotClicked, "application window test"},
  {"Window > Next",                 MENU_WINDOW, window_item::NEXT,                     -1, kConf,                [](const Context& c) { return c.configureOpen; }, Effect::Moves},
  {"Window > Prev",                 MENU_WINDOW, window_item::PREV,                     -1, kConf,                [](const Context&) { return false; }, Effect::Moves},
  {"Help > Help Topics",            MENU_HELP,   help_item::HELP_TOPICS,                -1, kAll,                 kAlways,                              Effect::NotClicked, "opens the help viewer"},
  {"Help > About",                  MENU_HELP,   help_item::ABOUT,                      -1, kAll,                 kAlways,                              Effect::Asks},
  {"Toolbar Open",                  kButton,     TB_OPEN,                               -1, kScan|kConf|kImg,     kAlways,                              Effect::Asks},
  {"Toolbar Save",                  kButton,     TB_SAVE,                               -1, kScan|kConf,          InScan(kDocument),                    Effect::Asks},
  {"Toolbar Save (Imaging)",        kButton,     TB_SAVE,                               -1, kImg,                 kAlways,                              Effect::NotClicked, "saves only an unsaved image from the device (imaging test)"},
  {"Toolbar Print",                 kButton,     TB_PRINT,                              -1, kScan|kConf|kImg,     InScan(kDocument),                    Effect::Asks},
  {"Toolbar Zoom In",               kButton,     TB_ZOOM_IN,                            -1, kScan|kImg,           InScan(kImageDocument),               Effect::Zooms},
  {"Toolbar Zoom Out",              kButton,     TB_ZOOM_OUT,                           -1, kScan|kImg,           InScan(kImageDocument),               Effect::Zooms},
  {"Toolbar Write New Settings",    kButton,     TB_WRITE_NEW_SETTINGS,                 -1, kConf,                kSettingsRead,                        Effect::Sends},
  {"Toolbar Write All Tables",      kButton,     TB_WRITE_ALL_TABLES,                   -1, kConf,                [](const Context& c) { return c.state != State::NoDevice && c.baseStation; }, Effect::Sends},
  {"Toolbar Data Formatter",        kButton,     TB_DATA_FORMATTER,                     -1, kConf,                kSettingsRead,                        Effect::Asks},
  {"Toolbar Connect",               kButton,     TB_CONNECT,                            -1, kAll,                 kAlways,                              Effect::Connects},
  {"Toolbar Disconnect",            kButton,     TB_DISCONNECT,                         -1, kAll,                 kAlways,                              Effect::Disconnects},
  {"Toolbar Port Settings",         kButton,     TB_PORT_SETTINGS,                      -1, kScan|kImg|kDown,     kAlways,                              Effect::Toggles},
  {"Toolbar Help",                  kButton,     TB_HELP,                               -1, kAll,                 kAlways,                              Effect::NotClicked, "enters context help"},
  {"Toolbar About",                 kButton,     TB_ABOUT,                              -1, kAll,                 kAlways,                              Effect::Asks},
};
// clang-format on

const Row& RowNamed(const std::string& name) {
  for (const Row& row : kRows) {
    if (name == row.name) return row;
  }
  throw std::logic_error(name);
}

class CommandContractTest : public module_test::ModuleTest {
 public:
  void TearDown() override {
    // The device link is the process's: the next test finds the pause between bytes it had before.
    if (savedByteTimeout) CDeviceHandler::GetInstance()->SetByteTimeout(*savedByteTimeout);
    ModuleTest::TearDown();
  }
  QToolBar& Toolbar() const { return *window->findChild<QToolBar*>(); }
  QAction* Action(const Row& row) const {
    MainMenu& menus = window->Menus();
    if (row.menu == kButton) return menus.Button(row.position);
    if (row.sub >= 0) return menus.SubMenu(row.menu, row.position)->actions().value(row.sub);
    return menus.Item(row.menu, row.position);
  }

  Context Now(State state) const {
    Context c;
    c.module = window->CurrentModule();
    c.state = state;
    c.baseStation = baseStation;
    c.twoD = twoD;
    c.holdsPower = holdsPower;
    c.imager = imager;
    QMdiSubWindow* active = window->DocumentArea()->currentSubWindow();
    if (active != nullptr && active->isVisible() && c.module == SCAN_VIEW) {
      c.text = qobject_cast<ScanDataForm*>(active->widget()) != nullptr;
      c.image = !c.text && window->DocumentWindows().contains(active);
      c.document = c.text || c.image;
    }
    QTreeWidgetItem* configure = window->Tree()->topLevelItem(1);
    c.configureOpen = configure != nullptr && configure->isExpanded();
    return c;
  }

  // Shown and enabled as a person sees it: menu items in their opened menu (its opening may change them), buttons
  // on the bar.
  struct Seen {
    bool shown = false;
    bool enabled = false;
  };
  Seen Look(const Row& row) {
    QAction* action = Action(row);
    if (row.menu == kButton) {
      QWidget* button = Toolbar().widgetForAction(action);
      return {button != nullptr && button->isVisible(), button != nullptr && button->isEnabled()};
    }
    QMenu* menu = window->Menus().Menu(row.menu);
    if (!window->Menus().MenuAction(row.menu)->isVisible()) return {};
    QMenuBar* bar = window->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!QTest::qWaitFor([&] { return menu->isVisible(); }, 30000)) return {};
    QAction* place = row.sub >= 0 ? window->Menus().Item(row.menu, row.position) : action;
    Seen seen{place->isVisible() && menu->actionGeometry(place).isValid(), place->isEnabled()};
    if (row.sub >= 0) seen.enabled = seen.enabled && action->isEnabled() && action->isVisible();
    menu->close();
    QApplication::processEvents();
    return seen;
  }

  bool Click(const Row& row) {
    QAction* action = Action(row);
    if (row.menu == kButton) return user_actions::ClickToolbarButton(Toolbar(), *action);
    MainMenu& menus = window->Menus();
    if (row.sub >= 0) {
      return user_actions::ActivateMenuItem(*window->menuBar(), *menus.Menu(row.menu), *action,
                                            menus.SubMenu(row.menu, row.position), menus.Item(row.menu, row.position));
    }
    return user_actions::ActivateMenuItem(*window->menuBar(), *menus.Menu(row.menu), *action);
  }

  // The shown state of what the Toggles rows switch.
  QString Panels() const {
    QString shown;
    for (QWidget* w :
         std::initializer_list<QWidget*>{&Toolbar(), window->ExplorerPanel(), window->PortSettingsPanel()}) {
      shown += w->isVisible() ? u'1' : u'0';
    }
    for (QDockWidget* dock : window->findChildren<QDockWidget*>()) shown += dock->isVisible() ? u'1' : u'0';
    if (ScanDataForm* live = window->ScanDataWindow()) shown += live->isVisible() ? u'1' : u'0';
    if (CommandCenter* center = window->Modules().ScanData().CommandWindow())
      shown += center->isVisible() ? u'1' : u'0';
    return shown;
  }

  // The zoom as shown: the status bar's zoom panel, and the size of the Imaging view's picture.
  QString ZoomShown() const {
    QString shown = window->StatusPanelText(4);
    if (auto* view = window->findChild<frmImagingView*>()) {
      shown += QStringLiteral(" %1x%2").arg(view->DisplayedSize().width()).arg(view->DisplayedSize().height());
    }
    return shown;
  }

  // Clicks the row in the module shown and checks its effect; a failure names row, module and state.
  void ClickAndCheck(const Row& row, State state) {
    const std::string where =
        std::string(row.name) + " in " + ModuleName(window->CurrentModule()) + ", " + StateName(state);
    SCOPED_TRACE(where);
    const qsizetype boxesBefore = boxes.size();
    const std::size_t promptsBefore = prompts.size();
    const std::size_t sentBefore = sim->Log().Received().size();
    const QString panels = Panels();
    const QString zoom = ZoomShown();
    QTreeWidgetItem* node = window->Tree()->currentItem();
    user_actions::ModalAnswerer modal;
    ASSERT_TRUE(Click(row)) << "the click did not reach the item";
    switch (row.effect) {
      case Effect::Asks:
        EXPECT_TRUE(modal.Seen() > 0 || prompts.size() > promptsBefore || boxes.size() > boxesBefore)
            << "no dialog, file prompt or message";
        break;
      case Effect::Sends:
        EXPECT_TRUE(QTest::qWaitFor([&] { return sim->Log().Received().size() > sentBefore; }, 30000))
            << "nothing reached the device";
        break;
      case Effect::SendsOrSays:
        if (state == State::Synchronized) {
          EXPECT_TRUE(QTest::qWaitFor([&] { return sim->Log().Received().size() > sentBefore; }, 30000))
              << "nothing reached the device";
        } else {
          EXPECT_TRUE(boxes.mid(boxesBefore).contains(Text("CMN_RECONNNECT_DEVICE"))) << "not sent, without a word";
        }
        break;
      case Effect::Toggles:
        EXPECT_NE(Panels(), panels) << "nothing showed or hid";
        ASSERT_TRUE(Click(row));
        EXPECT_EQ(Panels(), panels) << "a second click did not put it back";
        break;
      case Effect::Checks:
        EXPECT_TRUE(Action(row)->isChecked());
        break;
      case Effect::Zooms:
        EXPECT_NE(ZoomShown(), zoom) << "nothing zoomed";
        break;
      case Effect::Moves:
        EXPECT_NE(window->Tree()->currentItem(), node);
        break;
      case Effect::Connects:
        EXPECT_EQ(window->StatusPanelText(5), Text("CMN_SB_SYNCHRONIZED")) << qPrintable(boxes.join(u'|'));
        break;
      case Effect::Disconnects:
        EXPECT_EQ(window->StatusPanelText(5), Text("CMN_SB_UNSYNCHRONIZED"));
        break;
      case Effect::NotClicked:
        break;
    }
  }

  // Every row judged in every module for the state; the enabled rows whose click leaves the state as it is are
  // clicked.
  void CheckState(State state) {
    for (const char* node : {"Scan Data", "Configure", "Imaging", "Download"}) {
      ASSERT_TRUE(window->SelectNodePath(QString::fromLatin1(node)));
      QApplication::processEvents();
      widgettest::GrabToPng(*window,
                            QStringLiteral("contract_%1_%2_%3")
                                .arg(QString::fromStdString(device), QString::fromLatin1(node).replace(u' ', u'_'))
                                .arg(static_cast<int>(state)));
      for (const Row& row : kRows) {
        const int module = window->CurrentModule();
        if ((row.modules & (1 << module)) == 0) continue;
        const Seen seen = Look(row);
        const Context context = Now(state);
        const bool expected = row.enabled(context);
        const std::string where = std::string(row.name) + " in " + node + ", " + StateName(state);
        EXPECT_TRUE(seen.shown) << where << ": not shown";
        EXPECT_EQ(seen.enabled, expected) << where << (expected ? ": disabled" : ": enabled");
        if (!seen.shown || !seen.enabled || !expected) continue;
        if (row.effect == Effect::NotClicked || row.effect == Effect::Connects || row.effect == Effect::Disconnects)
          continue;
        // Writing reconnects; it is clicked once, in the synchronized state.
        const bool writes = row.menu == MENU_DEVICE && (row.position == device_item::WRITE_NEW_SETTINGS ||
                                                        row.position == device_item::WRITE_ALL_TABLES);
        const bool writeButton =
            row.menu == kButton && (row.position == TB_WRITE_NEW_SETTINGS || row.position == TB_WRITE_ALL_TABLES);
        if ((writes || writeButton) && state != State::Synchronized) continue;
        ClickAndCheck(row, state);
        if (window->CurrentModule() != module) {
          ASSERT_TRUE(window->SelectNodePath(QString::fromLatin1(node)));
        }
      }
    }
  }

  // While device work runs (held here as a device operation holds it), every shown, enabled command that talks to
  // the device is clicked: none runs inside the work. The first waits (the status bar says so) and runs once the
  // work has ended, a second click on it is dropped, any other is refused with a word; About still opens.
  void CheckBusy() {
    for (const char* node : {"Scan Data", "Configure", "Imaging"}) {
      ASSERT_TRUE(window->SelectNodePath(QString::fromLatin1(node)));
      QApplication::processEvents();
      const std::size_t sentBefore = sim->Log().Received().size();
      QString held;
      {
        const DeviceWorkGate::Work busy;
        for (const Row& row : kRows) {
          if ((row.modules & (1 << window->CurrentModule())) == 0) continue;
          const std::string where = std::string(row.name) + " in " + node + ", device busy";
          SCOPED_TRACE(where);
          const bool device = row.effect == Effect::Sends || row.effect == Effect::SendsOrSays ||
                              row.effect == Effect::Connects || row.effect == Effect::Disconnects;
          EXPECT_EQ(MainMenu::IsDeviceCommand(Action(row)), device) << "not one command at a time";
          const bool about = row.menu == MENU_HELP ? row.position == help_item::ABOUT : row.position == TB_ABOUT;
          if (!device && !(about && row.effect == Effect::Asks)) continue;
          if (!row.enabled(Now(State::Synchronized)) || !Look(row).enabled) continue;
          const QString name = MainMenu::CommandName(Action(row));
          const QString said = window->StatusPanelText(1);
          user_actions::ModalAnswerer modal;
          ASSERT_TRUE(Click(row));
          if (!device) {
            EXPECT_GT(modal.Seen(), 0) << "a command that leaves the device alone did not run";
            continue;
          }
          EXPECT_EQ(sim->Log().Received().size(), sentBefore) << "ran inside the device work";
          EXPECT_EQ(window->StatusPanelText(5), Text("CMN_SB_SYNCHRONIZED")) << "ran inside the device work";
          if (held.isEmpty()) {
            held = name;
            EXPECT_EQ(window->StatusPanelText(1), DeviceWorkGate::WaitingText(name));
          } else if (name == held) {
            EXPECT_EQ(window->StatusPanelText(1), said) << "a second click on the waiting command said something";
          } else {
            EXPECT_EQ(window->StatusPanelText(1), DeviceWorkGate::RefusedText(name));
          }
        }
      }
      ASSERT_FALSE(held.isEmpty()) << node << ": no device command to click";
      // The work is over: the command that waited runs.
      EXPECT_TRUE(QTest::qWaitFor(
          [&] {
            return sim->Log().Received().size() > sentBefore && !window->Connection().IsDeviceWorkRunning() &&
                   window->StatusPanelText(5) == Text("CMN_SB_SYNCHRONIZED");
          },
          30000))
          << node << ": " << held.toStdString() << " did not run after the work";
    }
  }

  // The whole contract against one device: no device, Connect, synchronized, the cable pulled, Disconnect.
  void RunContract() {
    CApplicationSettings::WriteSetting(QStringLiteral("Preferences\\CommPort"), link);
    CApplicationSettings::WriteSetting(QStringLiteral("Preferences\\AutoDetectDevice"), 0);
    Start();
    ASSERT_EQ(window->StatusPanelText(5), Text("CMN_SB_UNSYNCHRONIZED"));
    CheckState(State::NoDevice);

    ClickAndCheck(RowNamed("Device > Connect"), State::NoDevice);
    ASSERT_TRUE(window->Connection().IsDeviceConnected());
    // The device answers from here on: a loaded machine may hold its thread back longer than a real device's pause
    // between bytes, and a probe taken for silence would turn the imager's items off.
    savedByteTimeout = CDeviceHandler::m_pDeviceSession->GetByteTimeout();
    ASSERT_EQ(CDeviceHandler::GetInstance()->SetByteTimeout(1000), 1);
    twoD = CDeviceHandler::GetInstance()->IsThis2DDevice(0) != 0;
    imager = CDeviceHandler::GetInstance()->IsThisImagerDevice(0) != 0;
    holdsPower = imager || CDeviceHandler::GetInstance()->IsVantorDevice(0) != 0;
    CheckState(State::Synchronized);
    CheckBusy();
    ASSERT_TRUE(window->SelectNodePath(QStringLiteral("Configure")));
    ClickAndCheck(RowNamed("Device > Write New Settings"), State::Synchronized);

    sim->HangUp();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->StatusPanelText(5) == Text("CMN_SB_UNSYNCHRONIZED"); }, 30000));
    CheckState(State::Gone);

    ClickAndCheck(RowNamed("Device > Disconnect"), State::Gone);
  }

  std::string device;
  bool baseStation = false;
  bool twoD = false;
  bool holdsPower = false;
  bool imager = false;
  std::optional<int> savedByteTimeout;
};

TEST_F(CommandContractTest, NewerImager) {
  device = "newer_imager";
  PlugIn<devsim::NewerImager>();
  RunContract();
}

TEST_F(CommandContractTest, LinearScanner) {
  device = "linear_scanner";
  PlugIn<devsim::LinearScanner>();
  RunContract();
}

TEST_F(CommandContractTest, BaseStation) {
  device = "base_station";
  baseStation = true;
  PlugIn<devsim::CordlessBase>(std::vector<std::string>{"A", "B"});
  RunContract();
}

}  // namespace
