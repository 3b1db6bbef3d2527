/*
 * Builds the menu bar and toolbar from constant tables, and works out which items a module shows
 * and which actions may be enabled. A row's place in its table becomes its position in the
 * finished menu, and the lookups and VisibleItems both speak in those positions, so table order
 * and the item constants must change together. Build has to run before the lookups can find
 * anything. Availability and the device-command mark are kept as dynamic properties on each
 * QAction, and Enable consults the first of them, so SetAvailable has to come before Enable.
 */
#include "shell/mainwindow/main_menu.h"

#include <QAction>
#include <QFont>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QVariant>

#include <optional>

#include "services/device_work_gate.h"
#include "shell/mainwindow/glyphs.h"

namespace {

constexpr char kMenuTypeProperty[] = "CvMenuType";
constexpr char kAvailableProperty[] = "imvaraAvailable";

// One row of a menu table. The defaults describe a plain item, so a row such as {"&Close"} has no
// shortcut, icon, check mark or submenu, and its menu type is 1.
struct ItemSpec {
  const char* caption;  // nullptr: separator
  const char* shortcut = nullptr;
  int menuType = 1;
  std::optional<Glyph> glyph;
  bool checkable = false;
  bool checked = false;
  // A non-empty list turns the row into a submenu holder; the captions become its entries in this
  // order.
  std::vector<const char*> subItems;
};

ItemSpec Sep() {
  return ItemSpec{nullptr};
}

// Positions count separators: Read Settings is 5, after the separator at 4. Inserting a row shifts
// every later position, so the file_item constants must move with it. The list is built on the
// first call and the returned reference stays valid afterwards.
const std::vector<ItemSpec>& FileItems() {
  static const std::vector<ItemSpec> items = {
      {"&Open", "Ctrl+O", 0, Glyph::Open},
      {"&Close"},
      {"&Save", "Ctrl+S", 0, Glyph::Save},
      {"Save &As"},
      Sep(),
      {"Read Settings", nullptr, 1, {}, false, false, {"Load Settings from INI", "Read Settings from Device"}},
      {"Write Settings", nullptr, 1, {}, false, false, {"Save Settings To INI File", "Write New Settings to Device"}},
      Sep(),
      {"Print Set&up..."},
      {"Print Pre&view..."},
      {"&Print...", "Ctrl+P", 0, Glyph::Print},
      {"Print Configuration...", nullptr, 0, Glyph::Print},
      {"Print Cloning Bar code..."},
      {"Print RS232 Configuration Bar code..."},
      Sep(),
      {"Pre&ferences"},
      Sep(),
      {"E&xit"},
  };
  return items;
}

const std::vector<ItemSpec>& EditItems() {
  static const std::vector<ItemSpec> items = {
      {"Cu&t", "Ctrl+X", 0},
      {"&Copy", "Ctrl+C", 0},
      {"&Paste", "Ctrl+V", 0},
      {"C&lear All Data"},
      Sep(),
      {"Modify Str&ing Set"},
      {"Select String S&et",
       nullptr,
       1,
       {},
       false,
       false,
       {"String Set 1", "String Set 2", "String Set 3", "String Set 4", "String Set 5", "String Set 6", "String Set 7",
        "String Set 8", "String Set 9", "String Set 10"}},
      {"File Description"},
  };
  return items;
}

const std::vector<ItemSpec>& ViewItems() {
  static const std::vector<ItemSpec> items = {
      {"&Toolbar", nullptr, 1, {}, true, true},
      {"&Application Explorer", nullptr, 1, {}, true, true},
      Sep(),
      {"&Port Settings Window", nullptr, 1, Glyph::PortSettings, true, false},
      {"Image Settings", nullptr, 1, {}, true, true},
      {"Scan &Data Window", nullptr, 1, {}, true, true},
      {"Serial Command Window", nullptr, 1, {}, true, true},
      Sep(),
      {"Zoom &In", nullptr, 0, Glyph::ZoomIn},
      {"Zoom &Out", nullptr, 0, Glyph::ZoomOut},
      Sep(),
      {"&Strings", nullptr, 1, {}, false, false, {"F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"}},
      {"Restore Default Layout"},
  };
  return items;
}

const std::vector<ItemSpec>& DeviceItems() {
  static const std::vector<ItemSpec> items = {
      {"&Connect", nullptr, 0, Glyph::Connect},
      {"&Disconnect", nullptr, 0, Glyph::Disconnect},
      Sep(),
      {"Write New Settings To Device", nullptr, 0, Glyph::WriteNew},
      {"Write All Tables To Device", nullptr, 0, Glyph::WriteAll},
      {"&Stop Reader"},
      Sep(),
      {"&Hold Power"},
      {"&Remove Power Hold"},
      Sep(),
      {"Trigger &On"},
      {"Trigger Of&f"},
      Sep(),
      {"Ship Image To &Serial Port"},
      {"Ship Image Properties", nullptr, 1, {}, false, false, {"To Frame Buffer 0", "To Frame Buffer 1"}},
  };
  return items;
}

const std::vector<ItemSpec>& CommunicationsItems() {
  static const std::vector<ItemSpec> items = {{"&Port Settings", nullptr, 0, Glyph::PortSettings}};
  return items;
}

// The closing separator at position 5 counts as a fixed item, so anything appended to this menu at
// run time starts at position 6.
const std::vector<ItemSpec>& WindowItems() {
  static const std::vector<ItemSpec> items = {
      {"&Cascade"}, {"&Tile"}, {"Close A&ll Windows"}, {"Next"}, {"Prev"}, Sep(),
  };
  return items;
}

const std::vector<ItemSpec>& HelpItems() {
  static const std::vector<ItemSpec> items = {
      {"&Help Topics", nullptr, 0, Glyph::Help},
      {"&About", nullptr, 0, Glyph::About},
  };
  return items;
}

// The rows are reached through a function, so each list is built when first asked for and not
// during static initialisation.
struct MenuSpec {
  const char* caption;
  const std::vector<ItemSpec>& (*items)();
};

// Indexed by the MENU_ constants, so the order must match them. A missing row would still compile
// but leave a null function pointer, which Build would then call.
const MenuSpec kMenus[MENU_COUNT] = {
    {"&File", FileItems},
    {"&Edit", EditItems},
    {"&View", ViewItems},
    {"&Device", DeviceItems},
    {"&Communications", CommunicationsItems},
    {"&Window", WindowItems},
    {"&Help", HelpItems},
};

QFont MenuFont() {
  QFont font(QStringLiteral("Microsoft Sans Serif"));
  // The fractional size needs setPointSizeF, as setPointSize takes whole points only.
  font.setPointSizeF(8.25);
  return font;
}

// Adds one table row at the end of the menu and returns its action. Plain actions and submenus get
// the owner widget as parent, while separators and submenu entries belong to the menu they are
// added to.
QAction* MakeItem(QWidget* owner, QMenu* menu, const ItemSpec& spec) {
  if (spec.caption == nullptr) {
    QAction* separator = menu->addSeparator();
    separator->setProperty(kMenuTypeProperty, 1);
    return separator;
  }
  QAction* action = nullptr;
  if (!spec.subItems.empty()) {
    QMenu* sub = new QMenu(QString::fromUtf8(spec.caption), owner);
    sub->setFont(MenuFont());
    for (const char* subCaption : spec.subItems) {
      QAction* subAction = sub->addAction(QString::fromUtf8(subCaption));
      subAction->setProperty(kMenuTypeProperty, 1);
      subAction->setFont(MenuFont());
    }
    // addMenu returns the submenu's own menuAction, so the shortcut, icon, check state and type
    // set below apply to the holder item just as to a plain one.
    action = menu->addMenu(sub);
  } else {
    action = new QAction(QString::fromUtf8(spec.caption), owner);
    menu->addAction(action);
  }
  if (spec.shortcut != nullptr) action->setShortcut(QKeySequence(QString::fromLatin1(spec.shortcut)));
  if (spec.glyph) action->setIcon(GlyphIcon(*spec.glyph));
  // Checkable goes first because a check state has meaning only on a checkable action. In the View
  // table, Toolbar starts checked and Port Settings Window starts unchecked.
  action->setCheckable(spec.checkable);
  action->setChecked(spec.checked);
  action->setFont(MenuFont());
  action->setProperty(kMenuTypeProperty, spec.menuType);
  return action;
}

struct ButtonSpec {
  std::optional<Glyph> glyph;  // none: separator
  const char* tooltip = "";
  bool checkable = false;
};

// Indexed by the TB_ constants. An empty row has no glyph and becomes a separator, and so would
// any row left out at the end.
const ButtonSpec kButtons[TB_COUNT] = {
    {Glyph::Open, "Open"},
    {Glyph::Save, "Save"},
    {Glyph::Print, "Print"},
    {},
    {Glyph::ZoomIn, "ZoomIn"},
    {Glyph::ZoomOut, "ZoomOut"},
    {},
    {Glyph::WriteNew, "Write New Settings To Device"},
    {Glyph::WriteAll, "Write All Tables To Device"},
    {},
    {Glyph::DataFormatter, "Data Formatter Wizard"},
    {},
    {Glyph::Connect, "Connect"},
    {Glyph::Disconnect, "Disconnect"},
    {},
    {Glyph::PortSettings, "Port Settings Window", true},
    {},
    {Glyph::Help, "Invoke Context Senstive Help"},
    {Glyph::About, "About"},
};

}  // namespace

// Meant for one run per menu bar and toolbar: the two lists are cleared first, but nothing is
// removed from the widgets, so a second run would add a second set of menus and buttons.
void MainMenu::Build(QWidget* owner, QMenuBar* bar, QToolBar* toolbar) {
  m_menus.clear();
  for (const MenuSpec& menuSpec : kMenus) {
    QMenu* menu = bar->addMenu(QString::fromUtf8(menuSpec.caption));
    menu->setFont(MenuFont());
    menu->menuAction()->setProperty(kMenuTypeProperty, 2);
    for (const ItemSpec& spec : menuSpec.items()) MakeItem(owner, menu, spec);
    // Appended in table order, so the index in m_menus equals the menu constant.
    m_menus.append(menu);
  }
  m_buttons.clear();
  for (const ButtonSpec& spec : kButtons) {
    if (!spec.glyph) {
      // Separators are stored too; skipping them would shift every later button away from its TB_
      // index. Connect, for instance, is at 12 only because the four separators before it are
      // counted.
      m_buttons.append(toolbar->addSeparator());
      continue;
    }
    QAction* button = toolbar->addAction(GlyphIcon(*spec.glyph), QString::fromUtf8(spec.tooltip));
    button->setToolTip(QString::fromUtf8(spec.tooltip));
    button->setCheckable(spec.checkable);
    m_buttons.append(button);
  }
}

QAction* MainMenu::MenuAction(int menu) const {
  QMenu* m = Menu(menu);
  return m != nullptr ? m->menuAction() : nullptr;
}

// Looks in the live menu, so separators, hidden items and actions added after Build all count. An
// unknown menu or a position outside the list gives null.
QAction* MainMenu::Item(int menu, int position) const {
  QMenu* m = Menu(menu);
  if (m == nullptr) return nullptr;
  const QList<QAction*> actions = m->actions();
  return position >= 0 && position < actions.size() ? actions[position] : nullptr;
}

// Null both for a missing item and for one without a submenu. SubMenu(MENU_FILE, 5) gives the two
// Read Settings entries, while position 0, Open, gives null.
QMenu* MainMenu::SubMenu(int menu, int position) const {
  QAction* item = Item(menu, position);
  return item != nullptr ? item->menu() : nullptr;
}

// Counts table rows, not live actions, so the result stays the same when a menu grows: 6 for the
// Window menu however many entries follow. An unknown menu gives 0.
int MainMenu::FixedItemCount(int menu) const {
  return menu >= 0 && menu < MENU_COUNT ? static_cast<int>(kMenus[menu].items().size()) : 0;
}

// Returns (menu, position) pairs for the items to show, separators included, because a separator
// has to be shown or left out along with the group it divides. The result depends on the arguments
// alone; no action is touched here.
std::vector<std::pair<int, int>> MainMenu::VisibleItems(int module, bool ship, bool shipProperties) {
  using namespace file_item;
  std::vector<std::pair<int, int>> items;
  auto add = [&items](int menu, std::initializer_list<int> positions) {
    for (int p : positions) items.emplace_back(menu, p);
  };
  namespace e = edit_item;
  namespace v = view_item;
  namespace d = device_item;
  namespace w = window_item;
  switch (module) {
    case SCAN_VIEW:
      add(MENU_FILE,
          {OPEN, CLOSE, SAVE, SAVE_AS, SEP_4, PRINT_SETUP, PRINT_PREVIEW, PRINT, SEP_14, PREFERENCES, SEP_16, EXIT});
      add(MENU_EDIT,
          {e::CUT, e::COPY, e::PASTE, e::CLEAR_ALL_DATA, e::SEP_4, e::MODIFY_STRING_SET, e::SELECT_STRING_SET});
      add(MENU_VIEW, {v::TOOLBAR, v::APPLICATION_EXPLORER, v::SEP_2, v::PORT_SETTINGS_WINDOW, v::SCAN_DATA_WINDOW,
                      v::SERIAL_COMMAND_WINDOW, v::SEP_7, v::ZOOM_IN, v::ZOOM_OUT, v::SEP_10, v::STRINGS,
                      v::RESTORE_DEFAULT_LAYOUT});
      add(MENU_DEVICE, {d::CONNECT, d::DISCONNECT, d::SEP_6, d::HOLD_POWER, d::REMOVE_POWER_HOLD, d::SEP_9,
                        d::TRIGGER_ON, d::TRIGGER_OFF});
      // The separator appears only when something follows it. With ship alone the Device menu ends
      // in 12, 13; with shipProperties alone in 12, 14; with neither it ends at Trigger Off.
      if (ship || shipProperties) add(MENU_DEVICE, {d::SEP_12});
      if (ship) add(MENU_DEVICE, {d::SHIP_IMAGE});
      if (shipProperties) add(MENU_DEVICE, {d::SHIP_IMAGE_PROPERTIES});
      add(MENU_WINDOW, {w::CASCADE, w::TILE, w::CLOSE_ALL_WINDOWS, w::SEP_5});
      break;
    case CONFIGURE_VIEW:
      add(MENU_FILE, {OPEN, SAVE, SAVE_AS, SEP_4, PRINT_SETUP, PRINT_PREVIEW, PRINT_CONFIGURATION,
                      PRINT_CLONING_BAR_CODE, PRINT_RS232_BAR_CODE, SEP_14, PREFERENCES, SEP_16, EXIT});
      add(MENU_EDIT, {e::CUT, e::COPY, e::PASTE, e::SEP_4, e::FILE_DESCRIPTION});
      add(MENU_VIEW, {v::TOOLBAR, v::APPLICATION_EXPLORER, v::SEP_2, v::RESTORE_DEFAULT_LAYOUT});
      add(MENU_DEVICE, {d::CONNECT, d::DISCONNECT, d::SEP_2, d::WRITE_NEW_SETTINGS, d::WRITE_ALL_TABLES});
      add(MENU_WINDOW, {w::NEXT, w::PREV});
      break;
    // No Edit or Window positions are listed here or for the download module, in step with
    // MenuVisible, which hides both menus for these two.
    case IMAGING_VIEW:
      add(MENU_FILE, {OPEN, SAVE, SAVE_AS, SEP_4, READ_SETTINGS, WRITE_SETTINGS, SEP_7, PRINT_SETUP, PRINT_PREVIEW,
                      PRINT, SEP_14, PREFERENCES, SEP_16, EXIT});
      add(MENU_VIEW, {v::TOOLBAR, v::APPLICATION_EXPLORER, v::SEP_2, v::PORT_SETTINGS_WINDOW, v::IMAGE_SETTINGS,
                      v::SEP_7, v::ZOOM_IN, v::ZOOM_OUT, v::SEP_10, v::RESTORE_DEFAULT_LAYOUT});
      add(MENU_DEVICE, {d::CONNECT, d::DISCONNECT});
      break;
    case DOWNLOAD_VIEW:
      add(MENU_FILE, {PREFERENCES, SEP_16, EXIT});
      add(MENU_VIEW, {v::TOOLBAR, v::APPLICATION_EXPLORER, v::SEP_2, v::PORT_SETTINGS_WINDOW, v::SEP_10,
                      v::RESTORE_DEFAULT_LAYOUT});
      add(MENU_DEVICE, {d::CONNECT, d::DISCONNECT});
      break;
    // An unknown module still gets the Communications and Help items added below.
    default:
      break;
  }
  items.emplace_back(MENU_COMMUNICATIONS, communications_item::PORT_SETTINGS);
  items.emplace_back(MENU_HELP, help_item::HELP_TOPICS);
  items.emplace_back(MENU_HELP, help_item::ABOUT);
  return items;
}

// Edit and Window are the only menus that can disappear; a new module shows them unless it is
// named here.
bool MainMenu::MenuVisible(int menu, int module) {
  if (menu == MENU_EDIT || menu == MENU_WINDOW) return module != IMAGING_VIEW && module != DOWNLOAD_VIEW;
  return true;
}

// Works in one direction only: withdrawing availability disables the action at once, but granting
// it leaves the action as it was until Enable is called.
void MainMenu::SetAvailable(QAction* action, bool available) {
  if (action == nullptr) return;
  action->setProperty(kAvailableProperty, available);
  if (!available) action->setEnabled(false);
}

// An action that never went through SetAvailable has no such property; the invalid variant reads
// as false, so it counts as unavailable.
bool MainMenu::IsAvailable(const QAction* action) {
  return action != nullptr && action->property(kAvailableProperty).toBool();
}

// The mark is only ever set here, never cleared, and it does not affect whether the action is
// enabled.
void MainMenu::MarkDeviceCommand(QAction* action) {
  if (action != nullptr) action->setProperty("imvaraDeviceCommand", true);
}

bool MainMenu::IsDeviceCommand(const QAction* action) {
  return action != nullptr && action->property("imvaraDeviceCommand").toBool();
}

// The name is derived from the action's current text, so it follows a changed caption. A null
// action gives an empty string.
QString MainMenu::CommandName(const QAction* action) {
  return action == nullptr ? QString() : DeviceWorkGate::DisplayName(action->text());
}

// Availability overrides the request: Enable(action, true) on an unavailable action disables it.
// Calling setEnabled directly would bypass that check.
void MainMenu::Enable(QAction* action, bool enabled) {
  if (action != nullptr) action->setEnabled(enabled && IsAvailable(action));
}
