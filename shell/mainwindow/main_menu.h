// The main window's seven menus and its toolbar. Every item keeps a fixed position: other windows reach items by
// position, so items are hidden or shown, never removed or reordered.
#pragma once

#include <QList>
#include <QString>

#include <utility>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

enum MainMenuIndex : int {
  MENU_FILE = 0,
  MENU_EDIT = 1,
  MENU_VIEW = 2,
  MENU_DEVICE = 3,
  MENU_COMMUNICATIONS = 4,
  MENU_WINDOW = 5,
  MENU_HELP = 6,
  MENU_COUNT = 7,
};

namespace file_item {
enum : int {
  OPEN,
  CLOSE,
  SAVE,
  SAVE_AS,
  SEP_4,
  READ_SETTINGS,
  WRITE_SETTINGS,
  SEP_7,
  PRINT_SETUP,
  PRINT_PREVIEW,
  PRINT,
  PRINT_CONFIGURATION,
  PRINT_CLONING_BAR_CODE,
  PRINT_RS232_BAR_CODE,
  SEP_14,
  PREFERENCES,
  SEP_16,
  EXIT,
};
}
namespace edit_item {
enum : int { CUT, COPY, PASTE, CLEAR_ALL_DATA, SEP_4, MODIFY_STRING_SET, SELECT_STRING_SET, FILE_DESCRIPTION };
}
namespace view_item {
enum : int {
  TOOLBAR,
  APPLICATION_EXPLORER,
  SEP_2,
  PORT_SETTINGS_WINDOW,
  IMAGE_SETTINGS,
  SCAN_DATA_WINDOW,
  SERIAL_COMMAND_WINDOW,
  SEP_7,
  ZOOM_IN,
  ZOOM_OUT,
  SEP_10,
  STRINGS,
  RESTORE_DEFAULT_LAYOUT,
};
}
namespace device_item {
enum : int {
  CONNECT,
  DISCONNECT,
  SEP_2,
  WRITE_NEW_SETTINGS,
  WRITE_ALL_TABLES,
  STOP_READER,
  SEP_6,
  HOLD_POWER,
  REMOVE_POWER_HOLD,
  SEP_9,
  TRIGGER_ON,
  TRIGGER_OFF,
  SEP_12,
  SHIP_IMAGE,
  SHIP_IMAGE_PROPERTIES,
};
}
namespace communications_item {
enum : int { PORT_SETTINGS };
}
namespace window_item {
enum : int { CASCADE, TILE, CLOSE_ALL_WINDOWS, NEXT, PREV, SEP_5 };
}
namespace help_item {
enum : int { HELP_TOPICS, ABOUT };
}

// The toolbar's 19 buttons; the index is the command.
enum ToolbarButton : int {
  TB_OPEN,
  TB_SAVE,
  TB_PRINT,
  TB_SEP_3,
  TB_ZOOM_IN,
  TB_ZOOM_OUT,
  TB_SEP_6,
  TB_WRITE_NEW_SETTINGS,
  TB_WRITE_ALL_TABLES,
  TB_SEP_9,
  TB_DATA_FORMATTER,
  TB_SEP_11,
  TB_CONNECT,
  TB_DISCONNECT,
  TB_SEP_14,
  TB_PORT_SETTINGS,
  TB_SEP_16,
  TB_HELP,
  TB_ABOUT,
  TB_COUNT,
};

// Module views (CurrentSelection).
enum CurrentSelection : int { SCAN_VIEW = 1, CONFIGURE_VIEW = 2, IMAGING_VIEW = 3, DOWNLOAD_VIEW = 4 };

class MainMenu {
 public:
  // Builds the seven menus into `bar` and the toolbar's buttons into `toolbar`. Every action is parented to `owner`.
  void Build(QWidget* owner, QMenuBar* bar, QToolBar* toolbar);

  [[nodiscard]] QMenu* Menu(int menu) const { return m_menus.value(menu); }
  // The menu's own action (for hiding a whole menu).
  [[nodiscard]] QAction* MenuAction(int menu) const;
  // The item at a fixed position of a menu (separators included).
  [[nodiscard]] QAction* Item(int menu, int position) const;
  [[nodiscard]] QAction* Button(int index) const { return m_buttons.value(index); }
  // Sub-items: Select String Set (10), Strings (11), Ship Image Properties (2), Read and Write Settings (2 each).
  [[nodiscard]] QMenu* SubMenu(int menu, int position) const;
  [[nodiscard]] int FixedItemCount(int menu) const;

  // The items shown in a module, as (menu, position) pairs, by the module table; `ship` and `shipProperties` say
  // whether the two Ship Image items are offered.
  [[nodiscard]] static std::vector<std::pair<int, int>> VisibleItems(int module, bool ship, bool shipProperties);
  // Whether the whole menu is shown in a module (Edit and Window are hidden in Imaging and Download).
  [[nodiscard]] static bool MenuVisible(int menu, int module);

  // Marks an action whose work exists in this build. An action not marked stays disabled whatever the enabling
  // rules say: its work belongs to a part of the program that is not there yet.
  static void SetAvailable(QAction* action, bool available);
  [[nodiscard]] static bool IsAvailable(const QAction* action);
  // Enables or disables by the rules, never enabling an unavailable action.
  static void Enable(QAction* action, bool enabled);
  // Marks an action whose command talks to the device: it runs one at a time with the program's other device work
  // (DeviceWorkGate), which the dispatchers of the menus and the toolbar look at.
  static void MarkDeviceCommand(QAction* action);
  [[nodiscard]] static bool IsDeviceCommand(const QAction* action);
  // The command as the user reads it: the caption without its mnemonic and its dots.
  [[nodiscard]] static QString CommandName(const QAction* action);

 private:
  QList<QMenu*> m_menus;
  QList<QAction*> m_buttons;
};
