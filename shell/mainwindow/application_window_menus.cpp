// Menus, toolbar and status bar of the main window, and the rules that set them for the module shown.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QTreeWidget>

#include "devicelink/handler/device_handler.h"
#include "services/application_settings.h"
#include "services/help_viewer.h"
#include "shell/about_dlg.h"
#include "shell/application_home.h"
#include "shell/frm_preferences.h"
#include "shell/mainwindow/application_window.h"
#include "shell/mainwindow/configuration_orchestrator.h"
#include "shell/mainwindow/imaging_module.h"
#include "shell/mainwindow/main_window_modules.h"
#include "shell/mainwindow/window_settings.h"

namespace {

using namespace window_settings;

}  // namespace

// Connects the main window's menu items and toolbar buttons to their handlers, then shows, hides
// and enables them as the current module and the device state change. WireCommands marks
// everything unavailable and opens up again the commands it wires, sending those marked as device
// work through the connection object. The methods that follow a module switch read m_CurrentNode
// themselves, so it has to hold the new module before they run. They share
// m_bCmbBoxDevTableExists, which decides both whether the table selector shows and whether all
// tables can be written.
void frmApplicationWindow::WireCommands() {
  // The commands that talk to the device, wherever their work is wired: one runs at a time.
  for (QAction* device :
       {m_menu.Item(MENU_DEVICE, device_item::CONNECT), m_menu.Item(MENU_DEVICE, device_item::DISCONNECT),
        m_menu.Item(MENU_DEVICE, device_item::WRITE_NEW_SETTINGS),
        m_menu.Item(MENU_DEVICE, device_item::WRITE_ALL_TABLES), m_menu.Item(MENU_DEVICE, device_item::STOP_READER),
        m_menu.Item(MENU_DEVICE, device_item::HOLD_POWER), m_menu.Item(MENU_DEVICE, device_item::REMOVE_POWER_HOLD),
        m_menu.Item(MENU_DEVICE, device_item::TRIGGER_ON), m_menu.Item(MENU_DEVICE, device_item::TRIGGER_OFF),
        m_menu.Item(MENU_DEVICE, device_item::SHIP_IMAGE), m_menu.Button(TB_WRITE_NEW_SETTINGS),
        m_menu.Button(TB_WRITE_ALL_TABLES), m_menu.Button(TB_CONNECT), m_menu.Button(TB_DISCONNECT)}) {
    MainMenu::MarkDeviceCommand(device);
  }
  // value(1) picks the second entry of each sub-menu and yields null instead of failing when the
  // sub-menu is shorter, so the order in which these sub-menus are filled matters here.
  for (int holder : {file_item::READ_SETTINGS, file_item::WRITE_SETTINGS}) {
    // The image settings from and to the device (the INI file items beside them are no device work).
    if (QMenu* sub = m_menu.SubMenu(MENU_FILE, holder)) MainMenu::MarkDeviceCommand(sub->actions().value(1));
  }
  if (QMenu* strings = m_menu.SubMenu(MENU_VIEW, view_item::STRINGS)) {
    for (QAction* key : strings->actions()) MainMenu::MarkDeviceCommand(key);
  }

  // Makes an action available and binds its handler. With focusCheck set, a KillFocus that returns
  // false cancels the command before anything runs. Each call adds a connection, so wiring the
  // same action twice would run its work twice per click.
  auto on = [this](QAction* action, std::function<void()> handler, bool focusCheck = true) {
    MainMenu::SetAvailable(action, true);
    action->setEnabled(true);
    connect(action, &QAction::triggered, this, [this, action, handler = std::move(handler), focusCheck] {
      if (focusCheck && !KillFocus()) return;
      // The mark is looked up when the action is triggered, not when it is wired. A marked action
      // hands its handler to RunDeviceCommand together with its name; any other runs it here at
      // once.
      if (MainMenu::IsDeviceCommand(action)) {
        m_connection->RunDeviceCommand(MainMenu::CommandName(action), handler);
        return;
      }
      handler();
    });
  };
  // Every item starts unavailable; the ones whose work this build has are wired below.
  for (int m = 0; m < MENU_COUNT; ++m) {
    // This reset has to come before the calls to on() below, or it would make the commands they
    // wire unavailable again. It goes one level down into sub-menus and passes over separators at
    // the top level.
    for (QAction* item : m_menu.Menu(m)->actions()) {
      if (item->isSeparator()) continue;
      MainMenu::SetAvailable(item, false);
      if (QMenu* sub = item->menu()) {
        for (QAction* subItem : sub->actions()) MainMenu::SetAvailable(subItem, false);
        // A sub-menu holder is available when any of its items is.
        MainMenu::SetAvailable(item, false);
      }
    }
  }
  for (int b = 0; b < TB_COUNT; ++b) {
    if (!m_menu.Button(b)->isSeparator()) MainMenu::SetAvailable(m_menu.Button(b), false);
  }

  on(m_menu.Item(MENU_FILE, file_item::CLOSE), [this] { CloseActiveDocument(); });
  // The false argument leaves out the focus check, so Exit runs whatever KillFocus would answer.
  on(
      m_menu.Item(MENU_FILE, file_item::EXIT), [this] { Exit(); }, false);
  on(m_menu.Item(MENU_FILE, file_item::PREFERENCES), [this] { OnPreferences(); });
  // The result is dropped, so the File menu opens even when KillFocus returns false. An item wired
  // with the focus check asks again when it is chosen.
  connect(m_menu.Menu(MENU_FILE), &QMenu::aboutToShow, this, [this] { KillFocus(); });

  on(
      m_menu.Item(MENU_VIEW, view_item::TOOLBAR), [this] { ShowHideToolbar(); }, false);
  on(
      m_menu.Item(MENU_VIEW, view_item::APPLICATION_EXPLORER), [this] { ShowHideApplicationExplorer(); }, false);
  on(
      m_menu.Item(MENU_VIEW, view_item::RESTORE_DEFAULT_LAYOUT), [this] { mnuRestoreDefaultLayout_Click(); }, false);

  on(m_menu.Item(MENU_DEVICE, device_item::CONNECT), [this] { m_connection->ConnectDevice(); });
  on(m_menu.Item(MENU_DEVICE, device_item::DISCONNECT), [this] { m_connection->DisconnectDevice(); });
  on(
      m_menu.Item(MENU_DEVICE, device_item::HOLD_POWER), [this] { m_connection->HoldPower(); }, false);
  on(
      m_menu.Item(MENU_DEVICE, device_item::REMOVE_POWER_HOLD), [this] { m_connection->RemovePower(); }, false);
  on(
      m_menu.Item(MENU_DEVICE, device_item::TRIGGER_ON), [this] { m_connection->TriggerOn(); }, false);
  on(
      m_menu.Item(MENU_DEVICE, device_item::TRIGGER_OFF), [this] { m_connection->TriggerOff(); }, false);

  on(
      m_menu.Item(MENU_WINDOW, window_item::CASCADE), [this] { m_mdiArea->cascadeSubWindows(); }, false);
  on(
      m_menu.Item(MENU_WINDOW, window_item::TILE), [this] { m_mdiArea->tileSubWindows(); }, false);
  on(
      m_menu.Item(MENU_WINDOW, window_item::CLOSE_ALL_WINDOWS), [this] { CloseAllWindows(); }, false);
  on(
      m_menu.Item(MENU_WINDOW, window_item::NEXT), [this] { SelectAdjacentNode(+1); }, false);
  on(m_menu.Item(MENU_WINDOW, window_item::PREV), [this] { SelectAdjacentNode(-1); });
  // The next and previous items are brought up to date just before the menu is seen, and only in
  // the configure view; in other modules they keep the state they had.
  connect(m_menu.Menu(MENU_WINDOW), &QMenu::aboutToShow, this, [this] {
    if (m_CurrentNode.load() == CONFIGURE_VIEW) EnableAdjacentNodeItems();
  });

  on(m_menu.Item(MENU_HELP, help_item::HELP_TOPICS), [this] { OnHelpTopics(); });
  on(m_menu.Item(MENU_HELP, help_item::ABOUT), [this] { OnAbout(); });

  on(m_menu.Button(TB_CONNECT), [this] { m_connection->ConnectDevice(); });
  on(m_menu.Button(TB_DISCONNECT), [this] { m_connection->DisconnectDevice(); });
  // The toolbar's buttons take no focus: the control that has it is the one the help is for.
  on(m_menu.Button(TB_HELP), [this] {
    // focusWidget() is null when no widget of the application has the focus. The window then
    // stands in, and its topic is the one ShowHideMenuItems set for the module.
    QWidget* focus = QApplication::focusWidget();
    HelpViewer::ShowContextHelp(focus != nullptr ? focus : this);
  });
  // A filter on the application object sees events before the widgets they are meant for, so the
  // help key can be handled wherever the focus is.
  qApp->installEventFilter(new HelpKeyFilter(this));
  on(m_menu.Button(TB_ABOUT), [this] { OnAbout(); });
}

// True means the caller may go on. Before the modules exist there is nothing to ask, so the answer
// is true.
bool frmApplicationWindow::KillFocus() {
  return !m_modules || m_modules->Configuration().KillFocus();
}

void frmApplicationWindow::OnHelpTopics() {
  HelpViewer::ShowTopic(help::ContentsPage(), this);
}

// Maps a module to its help page; a value without a case gets the contents page, the same one
// OnHelpTopics opens.
QString frmApplicationWindow::ModuleHelpTopic(int module) {
  switch (module) {
    case SCAN_VIEW:
      return QStringLiteral("scan_data_window.htm");
    case CONFIGURE_VIEW:
      return QStringLiteral("configure.htm");
    case IMAGING_VIEW:
      return QStringLiteral("Img_Imaging_Options.htm");
    case DOWNLOAD_VIEW:
      return QStringLiteral("group_firmware_download.htm");
    default:
      return help::ContentsPage();
  }
}

void frmApplicationWindow::OnPreferences() {
  // Read before the dialog opens, because accepting it may replace the stored port and
  // ApplyPortPreferenceChange needs the old one.
  const QString previousPort = CApplicationSettings::ReadSetting(QStringLiteral("Preferences\\CommPort"), "");
  if (m_trvLeftDisplay->currentItem() != nullptr) m_strSelectednode = SelectedNodePath();
  frmPreferences dialog(this);
  // The Preferences item is not marked as device work, so the dialog runs outside RunDeviceCommand
  // and only the step after acceptance goes through it. Cancelling ends here, with
  // m_strSelectednode already updated if a tree item was current.
  if (dialog.exec() != QDialog::Accepted) return;
  // A changed port is connected: device work, which waits for any that runs.
  m_connection->RunDeviceCommand(MainMenu::CommandName(m_menu.Item(MENU_FILE, file_item::PREFERENCES)),
                                 [this, previousPort] { m_connection->ApplyPortPreferenceChange(previousPort); });
}

void frmApplicationWindow::OnAbout() {
  AboutDlg about(this);
  about.exec();
}

// Hides the first FixedItemCount entries of each menu. Entries after those positions keep their
// visibility, so this is no full clear of a menu that has more.
void frmApplicationWindow::HideAllMenuItems() {
  for (int m = 0; m < MENU_COUNT; ++m) {
    const int fixed = m_menu.FixedItemCount(m);
    for (int i = 0; i < fixed; ++i) m_menu.Item(m, i)->setVisible(false);
  }
}

void frmApplicationWindow::ShowHideMenuItems() {
  const int module = m_CurrentNode.load();
  if (m_modules) m_modules->OnModuleChanged(module);
  // Help asked for where no control names a page opens the page of the module shown.
  help::SetTopic(this, ModuleHelpTopic(module));
  // Hiding comes first and the module's own items are then turned on, so nothing shown for the
  // previous module stays behind among the fixed items.
  HideAllMenuItems();
  m_menu.Item(MENU_FILE, file_item::PRINT_PREVIEW)->setText(QStringLiteral("Print Pre&view..."));
  for (const auto& [menu, position] :
       MainMenu::VisibleItems(module, m_bShipImageOffered, m_bShipImagePropertiesOffered)) {
    m_menu.Item(menu, position)->setVisible(true);
  }
  // The menu titles are set separately from their items, as hiding the items of a menu does not
  // hide its title in the bar.
  for (int m = 0; m < MENU_COUNT; ++m) m_menu.MenuAction(m)->setVisible(MainMenu::MenuVisible(m, module));
  if (module == CONFIGURE_VIEW) {
    for (int item : {file_item::SAVE, file_item::PRINT_SETUP, file_item::PRINT_PREVIEW}) {
      MainMenu::Enable(m_menu.Item(MENU_FILE, item), true);
    }
    // Cloning needs both a connected device and one that reports itself as 2D; with either missing
    // the item stays visible but is disabled.
    MainMenu::Enable(m_menu.Item(MENU_FILE, file_item::PRINT_CLONING_BAR_CODE),
                     m_connection->IsDeviceConnected() && m_link.Is2D());
  } else if (module == IMAGING_VIEW) {
    MainMenu::Enable(m_menu.Item(MENU_VIEW, view_item::ZOOM_IN), true);
    MainMenu::Enable(m_menu.Item(MENU_VIEW, view_item::ZOOM_OUT), true);
  }
}

void frmApplicationWindow::ShowHideToolbar() {
  // For a checkable action Qt flips the check mark before it emits triggered, so isChecked()
  // already holds the state the user asked for.
  QAction* item = m_menu.Item(MENU_VIEW, view_item::TOOLBAR);
  m_toolbar->setVisible(item->isChecked());
  // The selector's visibility depends on that of the toolbar, so it is worked out again after the
  // toolbar has changed.
  ShowHideGroupTableComboBox(m_CurrentNode.load() == CONFIGURE_VIEW);
}

void frmApplicationWindow::ShowHideGroupTableComboBox(bool show) {
  // isVisibleTo(this) tells whether the toolbar would show if the window did, so the result is
  // also right while the window itself is still hidden.
  const bool shown = show && m_toolbar->isVisibleTo(this) && m_bCmbBoxDevTableExists;
  // A widget placed in a QToolBar is shown and hidden through its action, not directly, so the
  // action that carries the selector has to be found first.
  for (QAction* action : m_toolbar->actions()) {
    if (m_toolbar->widgetForAction(action) == m_CmbBxDeviceTable) action->setVisible(shown);
  }
}

// Fits the toolbar to the current module. It uses m_modules without a test, so the modules must
// exist before it is called.
void frmApplicationWindow::ShowHideToolbarButton() {
  const int module = m_CurrentNode.load();
  m_modules->Imaging().OnModuleChanged(module);
  // Preview mode ends with the module that started it.
  if (m_modules->Imaging().IsPreviewModeActive()) {
    m_link.SetPreview(false, 0, 0, 0);
    m_modules->Imaging().SetPreviewModeActive(false);
  }
  // With the toolbar hidden the buttons are left as they are. Ending preview mode stands above
  // this return because it must happen either way.
  if (!m_toolbar->isVisibleTo(this)) return;
  // Everything is shown first and each module then hides what it does not use, which brings back
  // the buttons the previous module had hidden.
  for (int b = 0; b < TB_COUNT; ++b) m_menu.Button(b)->setVisible(true);
  m_menu.Button(TB_PORT_SETTINGS)->setChecked(m_portSettingsDock->isVisibleTo(this));
  // Hides an inclusive range of button numbers. The ranges follow the order of the TB_ values, so
  // a button inserted between two bounds is hidden with its neighbours.
  auto hide = [this](int first, int last) {
    for (int b = first; b <= last; ++b) m_menu.Button(b)->setVisible(false);
  };
  switch (module) {
    case SCAN_VIEW:
      hide(TB_WRITE_NEW_SETTINGS, TB_SEP_11);
      ShowHideGroupTableComboBox(false);
      EnableScanOptions(m_link.IsDeviceConnected());
      break;
    case CONFIGURE_VIEW:
      hide(TB_ZOOM_IN, TB_SEP_6);
      m_menu.Button(TB_WRITE_NEW_SETTINGS)->setToolTip(QStringLiteral("Write New Settings To Device"));
      m_menu.Button(TB_WRITE_ALL_TABLES)->setToolTip(QStringLiteral("Write All Tables To Device"));
      m_menu.Button(TB_DATA_FORMATTER)->setToolTip(QStringLiteral("Data Formatter Wizard"));
      ShowHideGroupTableComboBox(true);
      break;
    case IMAGING_VIEW:
      hide(TB_WRITE_NEW_SETTINGS, TB_SEP_11);
      ShowHideGroupTableComboBox(false);
      break;
    case DOWNLOAD_VIEW:
      hide(TB_OPEN, TB_DATA_FORMATTER);
      ShowHideGroupTableComboBox(false);
      break;
    default:
      break;
  }
}

void frmApplicationWindow::SetToolTip(int key) {
  const char* keys[3];
  if (key == SCAN) {
    keys[0] = "CMN_TOOLTIP_OPEN";
    keys[1] = "CMN_TOOLTIP_SAVE";
    keys[2] = "CMN_TOOLTIP_PRINT";
  } else if (key == IMAGING) {
    keys[0] = "CMN_TOOLTIP_OPEN_IMG";
    keys[1] = "CMN_TOOLTIP_SAVE_IMG";
    keys[2] = "CMN_TOOLTIP_PRINT";
  } else {
    keys[0] = "CMN_TOOLTIP_OPEN_DCF";
    keys[1] = "CMN_TOOLTIP_SAVE_SET_DCF";
    keys[2] = "CMN_TOOLTIP_PRINT_CONF";
  }
  // The button number is also the index into keys, which holds three entries, so TB_OPEN to
  // TB_PRINT must stay 0 to 2.
  for (int b = TB_OPEN; b <= TB_PRINT; ++b) m_menu.Button(b)->setToolTip(Literal(keys[b]));
}

// Sets the trigger and power items for the device state. Passing false also withdraws the ship
// image items and the table selector; passing true does not bring those back, so they have to be
// restored elsewhere.
void frmApplicationWindow::EnableScanOptions(bool enable) {
  for (int item : {device_item::TRIGGER_ON, device_item::TRIGGER_OFF}) {
    MainMenu::Enable(m_menu.Item(MENU_DEVICE, item), enable);
  }
  // Only an imager or a device of the newer platform holds its power on request; for any other the items would send
  // nothing and say nothing.
  const bool power = enable && (m_link.IsImager() || m_link.IsVantor());
  for (int item : {device_item::HOLD_POWER, device_item::REMOVE_POWER_HOLD}) {
    MainMenu::Enable(m_menu.Item(MENU_DEVICE, item), power);
  }
  if (!enable) {
    MainMenu::Enable(m_menu.Item(MENU_DEVICE, device_item::SHIP_IMAGE), false);
    MainMenu::Enable(m_menu.Item(MENU_DEVICE, device_item::SHIP_IMAGE_PROPERTIES), false);
    // Clearing the flag outlasts the hide below: a later switch to the configure view asks for the
    // selector with true, and it still stays hidden until the flag is set again.
    m_bCmbBoxDevTableExists = false;
    ShowHideGroupTableComboBox(false);
  }
}

// Follows whether settings have been read from the device. m_bCmbBoxDevTableExists must be up to
// date before the call, since it is read here and a later change to it does not reach these
// commands by itself.
void frmApplicationWindow::EnableSettingsCommands(bool settingsRead) {
  MainMenu::Enable(m_menu.Button(TB_WRITE_NEW_SETTINGS), settingsRead);
  MainMenu::Enable(m_menu.Button(TB_DATA_FORMATTER), settingsRead);
  MainMenu::Enable(m_menu.Item(MENU_DEVICE, device_item::WRITE_NEW_SETTINGS), settingsRead);
  MainMenu::Enable(m_menu.Item(MENU_WINDOW, window_item::NEXT), settingsRead);
  MainMenu::Enable(m_menu.Item(MENU_WINDOW, window_item::PREV), settingsRead);
  // Write All Tables is for a device with a table selector only.
  MainMenu::Enable(m_menu.Button(TB_WRITE_ALL_TABLES), settingsRead && m_bCmbBoxDevTableExists);
  // The menu item copies the state the button ended up with, so the button has to be set first and
  // the two stay alike.
  MainMenu::Enable(m_menu.Item(MENU_DEVICE, device_item::WRITE_ALL_TABLES),
                   m_menu.Button(TB_WRITE_ALL_TABLES)->isEnabled());
}

void frmApplicationWindow::ShowAndHidePortSettingsWindow(int key) {
  QAction* viewItem = m_menu.Item(MENU_VIEW, view_item::PORT_SETTINGS_WINDOW);
  // The panel shows the port-settings window; without one there is nothing to show.
  const bool hasContent = m_portSettingsDock->widget() != nullptr;
  if (key == SCAN || key == IMAGING || key == DOWNLOAD) {
    bool show = viewItem->isChecked();
    // The saved setting counts only the first time one of these three keys arrives; a key for
    // another module does not use it up. A stored "1" shows the panel even if the item is
    // unchecked, while "0" leaves the decision to the check mark, as on every later call.
    if (!m_bIntialCheckForPortSett) {
      m_bIntialCheckForPortSett = true;
      if (CApplicationSettings::ReadSetting(QStringLiteral("LayoutSettings\\Common\\PortSettingsVisible"), "0") ==
          QLatin1String("1")) {
        show = true;
        viewItem->setChecked(hasContent);
      }
    }
    m_portSettingsDock->setVisible(show && hasContent);
    // The button takes the dock's real state, not the requested one: with show true but no
    // content, the dock is hidden and the button is unchecked.
    m_menu.Button(TB_PORT_SETTINGS)->setChecked(m_portSettingsDock->isVisibleTo(this));
    m_menu.MenuAction(MENU_COMMUNICATIONS)->setVisible(true);
  } else {
    // The check mark is not changed, only hidden with its item, so the panel can come back when a
    // module that uses it is shown again.
    viewItem->setVisible(false);
    m_menu.Button(TB_PORT_SETTINGS)->setVisible(false);
    m_menu.MenuAction(MENU_COMMUNICATIONS)->setVisible(false);
    m_portSettingsDock->hide();
  }
}
