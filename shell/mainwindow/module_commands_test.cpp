// The commands whose work depends on the module shown, against a stand-in main window: which module's handler a
// click runs, which items a module has, the configuration pages' focus check and device commands that wait for
// device work that runs.
#include "shell/mainwindow/module_commands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "shell/mainwindow/fake_module_window.h"
#include "shell/mainwindow/user_actions_test_support.h"
#include "tests/qtsupport/widget_test_support.h"

namespace {

// Each test gets a fresh window, command table and list of the handlers that ran. The frame must
// be on screen before a test starts, because Save is chosen through the real menu bar.
class ModuleCommandsTest : public ::testing::Test {
 public:
  void SetUp() override {
    window.frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.frame));
  }
  // File > Save as a person chooses it from the open File menu.
  bool ChooseSave() {
    return user_actions::ActivateMenuItem(*window.frame.menuBar(), *window.menus.Menu(MENU_FILE),
                                          *window.menus.Item(MENU_FILE, file_item::SAVE));
  }

  FakeModuleWindow window;
  ModuleCommands commands{window};
  QStringList ran;
};

// Registers Save for two of the four modules and walks through all four. In Imaging and Download
// the item must be disabled, choosing it must fail and no handler may run.
TEST_F(ModuleCommandsTest, AClickRunsTheHandlerOfTheModuleShownAndTheItemIsThereOnlyInModulesThatHaveOne) {
  QAction* save = window.menus.Item(MENU_FILE, file_item::SAVE);
  commands.Register(save, SCAN_VIEW, [this] { ran << "scan"; });
  commands.Register(save, CONFIGURE_VIEW, [this] { ran << "configure"; });
  struct Case {
    // Names the failing row in the trace, since all rows share the same expectations.
    int line;
    int module;
    bool available;
    QString handler;
  };
  const Case cases[] = {
      {__LINE__, SCAN_VIEW, true, "scan"},
      {__LINE__, CONFIGURE_VIEW, true, "configure"},
      {__LINE__, IMAGING_VIEW, false, ""},
      {__LINE__, DOWNLOAD_VIEW, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ran.clear();
    // Both steps are needed: ApplyModule only sets availability, while the click asks the window
    // which module is shown.
    window.module = c.module;
    commands.ApplyModule(c.module);
    EXPECT_EQ(MainMenu::IsAvailable(save), c.available);
    EXPECT_EQ(save->isEnabled(), c.available);
    EXPECT_EQ(ChooseSave(), c.available);
    EXPECT_EQ(ran, c.handler.isEmpty() ? QStringList() : QStringList{c.handler});
  }
}

// Scan has no handler of its own, so its click runs "any"; Imaging has one, so its click runs
// "imaging" and not both.
TEST_F(ModuleCommandsTest, AnItemForEveryModuleStaysAvailableAndAModulesOwnHandlerComesFirst) {
  QAction* save = window.menus.Item(MENU_FILE, file_item::SAVE);
  commands.Register(save, ModuleCommands::kAnyModule, [this] { ran << "any"; });
  commands.Register(save, IMAGING_VIEW, [this] { ran << "imaging"; });
  for (const int module : {SCAN_VIEW, IMAGING_VIEW}) {
    window.module = module;
    commands.ApplyModule(module);
    EXPECT_TRUE(MainMenu::IsAvailable(save)) << module;
    EXPECT_TRUE(ChooseSave()) << module;
  }
  EXPECT_EQ(ran, QStringList({"any", "imaging"}));
}

TEST_F(ModuleCommandsTest, TheFocusCheckOfTheConfigurationPagesStopsOnlyTheCommandsThatAskIt) {
  window.module = CONFIGURE_VIEW;
  window.focusAllowed = false;
  QAction* save = window.menus.Item(MENU_FILE, file_item::SAVE);
  QAction* saveAs = window.menus.Item(MENU_FILE, file_item::SAVE_AS);
  commands.Register(save, CONFIGURE_VIEW, [this] { ran << "save"; });
  commands.Register(
      saveAs, CONFIGURE_VIEW, [this] { ran << "save as"; }, false);
  // The choice itself succeeds because the item is enabled; the refusal comes later, in Trigger,
  // before the handler runs.
  EXPECT_TRUE(ChooseSave());
  EXPECT_TRUE(user_actions::ActivateMenuItem(*window.frame.menuBar(), *window.menus.Menu(MENU_FILE), *saveAs));
  // One check for two clicks: Save asked and was refused, while Save As was registered with false
  // and ran without asking.
  EXPECT_EQ(window.focusChecks, 1);
  EXPECT_EQ(ran, QStringList({"save as"}));

  // The value was taken after all: the command goes on.
  window.focusAllowed = true;
  EXPECT_TRUE(ChooseSave());
  EXPECT_EQ(ran, QStringList({"save as", "save"}));
}

TEST_F(ModuleCommandsTest, ADeviceCommandClickedDuringDeviceWorkWaitsForItsEnd) {
  QAction* save = window.menus.Item(MENU_FILE, file_item::SAVE);
  MainMenu::MarkDeviceCommand(save);
  commands.Register(save, SCAN_VIEW, [this] { ran << "save"; });
  {
    // Stands for running device work until the end of this block.
    const DeviceWorkGate::Work work;
    // The click is accepted, yet the handler must not have run while the work lasts.
    EXPECT_TRUE(ChooseSave());
    EXPECT_TRUE(ran.isEmpty());
  }
  // The postponed command needs the event loop to run, which qWaitFor keeps going. It returns as
  // soon as the handler has run; 30 seconds is only the upper limit.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !ran.isEmpty(); }, 30000));
  EXPECT_EQ(ran, QStringList({"save"}));
}

}  // namespace
