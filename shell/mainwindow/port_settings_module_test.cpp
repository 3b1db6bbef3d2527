// The port-settings panel's module on its own, against a stand-in main window: the panel shown and hidden from the
// View and Communications menus and the toolbar with their checks in step, and the fields of the open port with Config
// Comm marking a field changed while the panel is shown.
#include "shell/mainwindow/port_settings_module.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QMenuBar>

#include "services/testing/settings_sandbox.h"
#include "shell/mainwindow/fake_module_window.h"
#include "shell/mainwindow/imaging_module.h"
#include "shell/mainwindow/user_actions_test_support.h"
#include "tests/qtsupport/widget_test_support.h"

namespace {

class PortSettingsModuleTest : public ::testing::Test {
 public:
  void SetUp() override {
    bench.window.frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bench.window.frame));
  }
  QAction* ViewItem() const { return bench.window.menus.Item(MENU_VIEW, view_item::PORT_SETTINGS_WINDOW); }
  QAction* CommItem() const { return bench.window.menus.Item(MENU_COMMUNICATIONS, communications_item::PORT_SETTINGS); }
  QAction* Button() const { return bench.window.menus.Button(TB_PORT_SETTINGS); }
  bool Shown() const { return bench.window.portPanel->isVisibleTo(&bench.window.frame); }

  SettingsSandbox sandbox;
  ModuleBench bench;
  CImagingModule imaging{bench.window, bench.connection, bench.commands, bench.printing, &bench.link};
  PortSettingsModule ports{bench.window, bench.window, bench.connection, bench.commands, imaging, &bench.link};
};

TEST_F(PortSettingsModuleTest, EachWayToThePanelShowsOrHidesItAndKeepsTheOtherTwoInStep) {
  QMenuBar& bar = *bench.window.frame.menuBar();
  const std::function<bool()> ways[] = {
      [&] { return user_actions::ClickToolbarButton(*bench.window.toolbar, *Button()); },
      [&] { return user_actions::ActivateMenuItem(bar, *bench.window.menus.Menu(MENU_VIEW), *ViewItem()); },
      [&] { return user_actions::ActivateMenuItem(bar, *bench.window.menus.Menu(MENU_COMMUNICATIONS), *CommItem()); },
      [&] { return user_actions::ClickToolbarButton(*bench.window.toolbar, *Button()); },
  };
  EXPECT_FALSE(Shown());
  bool expected = false;
  for (std::size_t k = 0; k < std::size(ways); ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(ways[k]());
    expected = !expected;
    EXPECT_EQ(Shown(), expected);
    EXPECT_EQ(ViewItem()->isChecked(), expected);
    EXPECT_EQ(CommItem()->isChecked(), expected);
    EXPECT_EQ(Button()->isChecked(), expected);
  }
}

TEST_F(PortSettingsModuleTest, TheOpenPortsValuesMatchUntilAFieldIsChangedWhileThePanelIsShown) {
  PortSettingsPanel& panel = *ports.Panel();
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown);
    ports.ShowPortSettingWindow(shown);
    ports.SetCurrentConnectionValueToPortSetting(QStringLiteral("/dev/ttyS3"), QString(), QStringLiteral("7"),
                                                 QStringLiteral("2"), 'E');
    EXPECT_EQ(panel.m_cmbPortNumber->currentText(), QStringLiteral("/dev/ttyS3"));
    EXPECT_EQ(panel.m_cmbDataBits->currentText(), QStringLiteral("7"));
    EXPECT_EQ(panel.m_cmbStopBits->currentText(), QStringLiteral("2"));
    EXPECT_EQ(panel.m_cmbHandShaking->currentIndex(), 0);
    EXPECT_TRUE(panel.ConfigCommMatches());
    EXPECT_EQ(ports.ConfigCommSettings().nDataBits, panel.m_cmbDataBits->currentIndex());

    panel.m_cmbDataBits->setCurrentIndex(panel.m_cmbDataBits->findText(QStringLiteral("8")));
    // A hidden panel's fields change with the program's own filling, which is no change of the user's.
    EXPECT_EQ(panel.ConfigCommMatches(), !shown);
  }
}

}  // namespace
