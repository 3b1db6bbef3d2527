// The explorer tree, the module views it switches between, the docking panels and the layout kept in the settings
// store.
#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "devicelink/handler/device_handler.h"
#include "forms/config/configure_manager.h"
#include "forms/config/form_configure_progress_bar.h"
#include "model/config/control_info.h"
#include "services/application_settings.h"
#include "shell/mainwindow/application_window.h"
#include "shell/mainwindow/configuration_orchestrator.h"
#include "shell/mainwindow/imaging_module.h"
#include "shell/mainwindow/main_window_modules.h"
#include "shell/mainwindow/module_empty_view.h"
#include "shell/mainwindow/port_settings_module.h"
#include "shell/mainwindow/scan_data_module.h"
#include "shell/mainwindow/window_settings.h"
#include "terminal/scan_data_form.h"

namespace {

using namespace window_settings;

// Fills the explorer tree from a plan of labelled nodes, shows the module window or page that
// belongs to the selected node, and moves the docking panels between the screen and the settings
// store. A node change passes the focus check in OnCurrentNodeChanged and reaches DisplayForm,
// which hides the old window, shows the new one and then updates menus, settings and the port
// panel. Nodes are known by their label path, which m_treePlan turns into a key, and frmItems
// holds the window for a key. m_nLastDisplayFormIndex names the window to hide next, so hiding
// must come before showing.
constexpr int kPathRole = Qt::UserRole + 1;

const QString kSelectedNode = QStringLiteral("LayoutSettings\\Common\\SelectedNode");
const QString kTreeDockStyle = QStringLiteral("LayoutSettings\\Common\\TreeDockStyle");
const QString kTreeWidth = QStringLiteral("LayoutSettings\\Common\\TreeWidth");
const QString kTreeVisible = QStringLiteral("LayoutSettings\\Common\\TreeVisible");
const QString kPortVisible = QStringLiteral("LayoutSettings\\Common\\PortSettingsVisible");
const QString kPortDockStyle = QStringLiteral("LayoutSettings\\Common\\PortSettingsDockStyle");
const QString kPortWidth = QStringLiteral("LayoutSettings\\Common\\PortSettingsWidth");
// Stored values for the docked side. The readers compare with kDockRight alone, so any other
// stored number means left.
constexpr int kDockRight = 1;
constexpr int kDockLeft = 2;

// The module a key belongs to, and the key of its module window (pages and group nodes share the Configure one).
int ModuleOfKey(int key) {
  // A key that matches none of the three module keys counts as Configure, so a node without a page
  // still has a module to show.
  switch (key) {
    case SCAN:
      return SCAN_VIEW;
    case IMAGING:
      return IMAGING_VIEW;
    case DOWNLOAD:
      return DOWNLOAD_VIEW;
    default:
      return CONFIGURE_VIEW;
  }
}

}  // namespace

// --- building the tree -------------------------------------------------------------------------------------------

void frmApplicationWindow::LoadTreeView(bool deviceDetected, const QStringList& pageNames) {
  // Stays null when a device was detected; the progress window is only for the default tree, and
  // the test before closing it relies on that.
  std::unique_ptr<FormConfigureProgressBar> dialog;
  if (!deviceDetected) {
    dialog = std::make_unique<FormConfigureProgressBar>(1, this);
    dialog->setWindowTitle(Literal("CMN_MSG_TITLE"));
    if (QLabel* line = dialog->Item(0)) line->setText(Literal("CMN_LOAD_DEF_TREE_VIEW"));
    dialog->SetRange(0, 10);
    dialog->HighlightItem(0);
    dialog->SetPos(5);
    dialog->CenterOnScreen();
    dialog->show();
  }

  // Two guards cover the rebuild: the blocker silences the tree while items come and go, and this
  // flag makes OnCurrentNodeChanged return at once for a change that still arrives.
  m_bRebuildingTree = true;
  {
    const QSignalBlocker block(m_trvLeftDisplay);
    m_trvLeftDisplay->clear();
    // Without a detected device the page names passed in are ignored and the plan is built from an
    // empty list.
    m_treePlan = ExplorerTreePlan::Build(deviceDetected ? pageNames : QStringList());
    // A std::function, because the lambda has to call itself for the children. Each item stores
    // its full path under kPathRole: a child "B" of the top node "A" gets "A", the separator, then
    // "B". NodePath and the key lookup depend on this text.
    std::function<void(QTreeWidgetItem*, const ExplorerNode&, const QString&)> add =
        [&add](QTreeWidgetItem* item, const ExplorerNode& node, const QString& path) {
          item->setText(0, node.label);
          item->setData(0, kPathRole, path);
          for (const ExplorerNode& child : node.children) {
            add(new QTreeWidgetItem(item), child, path + ExplorerTreePlan::kSeparator + child.label);
          }
        };
    for (const ExplorerNode& top : m_treePlan.TopNodes()) {
      add(new QTreeWidgetItem(m_trvLeftDisplay), top, top.label);
    }
  }
  m_bRebuildingTree = false;
  if (dialog) {
    dialog->SetPos(10);
    dialog->close();
  }

  FitExplorerToTree();

  // Selects the remembered node or the nearest one still present. A null result leaves the tree
  // without a selection and shows no module.
  QTreeWidgetItem* node = RestorePrevModule();
  if (node != nullptr) {
    for (QTreeWidgetItem* up = node->parent(); up != nullptr; up = up->parent()) up->setExpanded(true);
    {
      // Selecting is silent and DisplayForm is called directly, so the module is shown once and
      // the focus check of a normal node change is skipped.
      const QSignalBlocker block(m_trvLeftDisplay);
      m_trvLeftDisplay->setCurrentItem(node);
    }
    DisplayForm(node);
  }
}

// Widens the explorer for its longest label and never acts on a floating or hidden panel.
// isVisibleTo asks whether the panel would show with its window, so this also works before the
// main window itself is on screen.
void frmApplicationWindow::FitExplorerToTree() {
  if (m_explorerDock->isFloating() || !m_explorerDock->isVisibleTo(this)) return;
  // Every node's name whole, as the tree shows it fully expanded, up to a third of the window.
  int needed = 0;
  const QFontMetrics metrics(m_trvLeftDisplay->font());
  for (QTreeWidgetItemIterator it(m_trvLeftDisplay); *it != nullptr; ++it) {
    int depth = 0;
    // Counts the ancestors, 0 for a top node. With an indentation of 20, a node at depth 2 whose
    // text is 100 wide needs 3 * 20 + 100 = 160.
    for (QTreeWidgetItem* up = (*it)->parent(); up != nullptr; up = up->parent()) ++depth;
    needed =
        std::max(needed, (depth + 1) * m_trvLeftDisplay->indentation() + metrics.horizontalAdvance((*it)->text(0)));
  }
  // The label widths leave out the frame, which is added for both sides, together with a fixed 24
  // pixels.
  needed += m_trvLeftDisplay->frameWidth() * 2 + 24;
  // A window 1200 wide allows 400; one 500 wide gives 166, so the lower bound of 200 applies. A
  // panel that is already wide enough for the labels keeps its width.
  const int limit = std::max(200, width() / 3);
  if (m_explorerDock->width() < needed) resizeDocks({m_explorerDock}, {std::min(needed, limit)}, Qt::Horizontal);
}

QTreeWidgetItem* frmApplicationWindow::RestorePrevModule() const {
  return FindNode(m_treePlan.Resolve(m_strSelectednode));
}

// Walks the labels from the top and returns the deepest node that matches: for A, B, C where B has
// no child C, the result is B. It is null only when the list is empty or the first label is not a
// top node. Callers that need an exact match must compare the path themselves.
QTreeWidgetItem* frmApplicationWindow::FindNode(const QStringList& labels) const {
  if (labels.isEmpty()) return nullptr;
  QTreeWidgetItem* node = nullptr;
  for (int i = 0; i < m_trvLeftDisplay->topLevelItemCount(); ++i) {
    // The loop runs on after a match, so of two top nodes with the same label the last is taken;
    // on the levels below, the first is.
    if (m_trvLeftDisplay->topLevelItem(i)->text(0) == labels[0]) node = m_trvLeftDisplay->topLevelItem(i);
  }
  for (qsizetype level = 1; node != nullptr && level < labels.size(); ++level) {
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < node->childCount() && next == nullptr; ++i) {
      if (node->child(i)->text(0) == labels[level]) next = node->child(i);
    }
    if (next == nullptr) break;
    node = next;
  }
  return node;
}

// Gives the path stored when the tree was built, or an empty string for no node, so callers may
// pass currentItem() unchecked.
QString frmApplicationWindow::NodePath(const QTreeWidgetItem* node) {
  return node != nullptr ? node->data(0, kPathRole).toString() : QString();
}

bool frmApplicationWindow::SelectNodePath(const QString& path) {
  QTreeWidgetItem* node = FindNode(path.split(ExplorerTreePlan::kSeparator));
  // FindNode may stop at a parent. Without comparing the whole path, asking for a page that is not
  // in the tree would select the node above it and report success.
  if (node == nullptr || NodePath(node) != path) return false;
  for (QTreeWidgetItem* up = node->parent(); up != nullptr; up = up->parent()) up->setExpanded(true);
  m_trvLeftDisplay->setCurrentItem(node);
  // OnCurrentNodeChanged can put the old node back when a page keeps the focus, so success is read
  // from the tree and not assumed.
  return m_trvLeftDisplay->currentItem() == node;
}

QString frmApplicationWindow::SelectedNodePath() const {
  return NodePath(m_trvLeftDisplay->currentItem());
}

QString frmApplicationWindow::RememberSelectedNode() {
  // With nothing selected, for example after ClearNodeSelection, the path remembered earlier is
  // kept and returned.
  if (m_trvLeftDisplay->currentItem() != nullptr) m_strSelectednode = SelectedNodePath();
  return m_strSelectednode;
}

void frmApplicationWindow::ClearNodeSelection() {
  // Blocked so that losing the selection triggers no handling of a node change; the module on
  // display stays.
  const QSignalBlocker block(m_trvLeftDisplay);
  m_trvLeftDisplay->setCurrentItem(nullptr);
}

void frmApplicationWindow::FocusTree() {
  m_trvLeftDisplay->setFocus();
}

void frmApplicationWindow::SelectAdjacentNode(int direction) {
  QTreeWidgetItem* current = m_trvLeftDisplay->currentItem();
  if (current == nullptr) return;
  // These calls step through the rows on view, so children of a collapsed node are skipped. At
  // either end they return null and the selection stays.
  QTreeWidgetItem* next = direction > 0 ? m_trvLeftDisplay->itemBelow(current) : m_trvLeftDisplay->itemAbove(current);
  if (next != nullptr) m_trvLeftDisplay->setCurrentItem(next);
  m_trvLeftDisplay->setFocus();
}

void frmApplicationWindow::EnableAdjacentNodeItems() {
  if (!KillFocus()) return;
  QTreeWidgetItem* node = m_trvLeftDisplay->currentItem();
  if (node == nullptr) return;
  QAction* next = m_menu.Item(MENU_WINDOW, window_item::NEXT);
  QAction* prev = m_menu.Item(MENU_WINDOW, window_item::PREV);
  const QString label = node->text(0);
  // Next from Configure is meant to step into its pages. While the node is collapsed, the row
  // below is another top node, so the item is disabled.
  if (label == QLatin1String("Configure")) {
    MainMenu::Enable(prev, false);
    MainMenu::Enable(next, node->isExpanded());
  } else if (label == QLatin1String("Interfaces")) {
    // The node with this label is treated as the end of the walk: only Prev stays available.
    MainMenu::Enable(next, false);
    MainMenu::Enable(prev, true);
  } else {
    MainMenu::Enable(next, true);
    MainMenu::Enable(prev, true);
  }
}

// --- node selection ----------------------------------------------------------------------------------------------

void frmApplicationWindow::OnCurrentNodeChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
  // Clearing the selection arrives as a null node and must not hide the module on display.
  if (m_bRebuildingTree || current == nullptr) return;
  if (!KillFocus()) {
    // The page refused to give up the focus: the old node stays selected.
    const QSignalBlocker block(m_trvLeftDisplay);
    // Signals are blocked here, or putting the old node back would enter this method again and ask
    // the page for its focus a second time.
    m_trvLeftDisplay->setCurrentItem(previous);
    return;
  }
  DisplayForm(current);
}

int frmApplicationWindow::GetConfigureItemIndex(QTreeWidgetItem* node) const {
  return m_treePlan.KeyOf(NodePath(node));
}

// Expects the node to be the tree's current item already, because the saved path and the Configure
// message are taken from the current item and not from this argument.
void frmApplicationWindow::DisplayForm(QTreeWidgetItem* node) {
  const int key = GetConfigureItemIndex(node);
  // Must run before CreateAndInitializeForm, which overwrites the index that tells this call which
  // window to hide.
  HidePreviousForm();
  CreateAndInitializeForm(key, NodePath(node));
  // CreateAndInitializeForm has just set both values. Moving from one Configure page to another
  // leaves them equal, so the toolbar and menus are not worked out again.
  if (m_CurrentNode.load() != m_PreviousNode) {
    ShowHideToolbarButton();
    ShowHideMenuItems();
  }
  m_modules->Imaging().SetPreviewModeActive(false);
  SaveTreeLayoutSettings();
  // Showing a window activates it and can take the focus, so it is handed back for the arrow keys
  // to go on moving through the tree.
  m_trvLeftDisplay->setFocus();
  SetToolTip(key);
  ShowAndHidePortSettingsWindow(key);
  m_modules->PortSettings().AfterNodeSelection(key);
}

QMdiSubWindow* frmApplicationWindow::ModuleWindow(int key) const {
  // Null for a key that has no window yet, which callers test to decide between creating and
  // reusing one.
  const auto it = frmItems.find(key);
  return it != frmItems.end() ? it->second.data() : nullptr;
}

void frmApplicationWindow::HidePreviousForm() {
  const int last = m_nLastDisplayFormIndex;
  // With -1 there is no module window to hide; the document windows are closed instead.
  if (last == -1) {
    for (QMdiSubWindow* window : DocumentWindows()) window->close();
    return;
  }
  if (last == SCAN) m_modules->ScanData().HideModule();
  if (QMdiSubWindow* window = ModuleWindow(last)) window->hide();
}

// Creates the placeholder view for a key on first use and shows the same one again later. The
// caption is set on each call, since the open file and node path in it can change.
QMdiSubWindow* frmApplicationWindow::ShowModuleView(int key, int module, const QString& caption) {
  QMdiSubWindow* window = m_moduleViewFrames.value(key);
  if (window == nullptr) {
    // Indexed by the module number, with an unused entry at 0, so the order must follow the values
    // of the *_VIEW constants.
    static const char* const titles[] = {"", "Scan Data", "Configure", "Imaging", "Download"};
    auto* view = new ModuleEmptyView(QString::fromLatin1(titles[module]));
    view->setObjectName(QStringLiteral("ModuleView%1").arg(key));
    window = m_mdiArea->addSubWindow(view, Qt::SubWindow);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowIcon(windowIcon());
    // This mark separates module windows from documents. Without it, DocumentWindows would list
    // the view and Close All Windows would close it.
    window->setProperty("imvaraModuleView", true);
    m_moduleViewFrames.insert(key, window);
    m_moduleViews.insert(key, view);
    // Called after both inserts, because it finds the views through m_moduleViews; earlier, the
    // new view would stay without its message.
    RefreshModuleViews();
  }
  // Set for a reused view too: OnLiveScanDataWindow may have put the live window's frame under the
  // SCAN key in the meantime.
  frmItems[key] = window;
  window->setWindowTitle(caption);
  window->showMaximized();
  m_mdiArea->setActiveSubWindow(window);
  return window;
}

void frmApplicationWindow::CreateAndInitializeForm(int key, const QString& nodePath) {
  m_nCurrentSelModule = key;
  // Taken before m_CurrentNode changes below; DisplayForm compares the pair to see whether the
  // module changed.
  m_PreviousNode = m_CurrentNode.load();
  for (int item :
       {file_item::SAVE, file_item::SAVE_AS, file_item::PRINT_SETUP, file_item::PRINT, file_item::PRINT_PREVIEW}) {
    MainMenu::Enable(m_menu.Item(MENU_FILE, item), true);
  }
  const int module = ModuleOfKey(key);
  m_CurrentNode = module;
  // Group nodes and nodes that name no page show the module's own page of the Configure module.
  const int windowKey = module == CONFIGURE_VIEW ? CONFIGURE : key;
  QString caption;
  switch (module) {
    case SCAN_VIEW:
      m_modules->ScanData().ShowModule();
      // Set by mnuRestoreDefaultLayout_Click when the layout was reset outside Scan Data and
      // Imaging. The postponed reset runs on the next visit to Scan Data, and clearing the flag
      // keeps it to one run.
      if (m_bRestoreScanModule) {
        m_modules->ScanData().SetScanDataDefaultSettings();
        SetTreeDefaultSettings();
        m_bRestoreScanModule = false;
      }
      m_nLastDisplayFormIndex = SCAN;
      return;
    case IMAGING_VIEW:
      // The view is recorded under its key so that HidePreviousForm can find it when another node
      // is chosen.
      frmItems[IMAGING] = m_modules->Imaging().ShowView();
      m_nLastDisplayFormIndex = IMAGING;
      return;
    case DOWNLOAD_VIEW:
      ShowDownloadModule();
      m_nLastDisplayFormIndex = DOWNLOAD;
      return;
    default:
      caption = m_modules->Configuration().CurrentOpenFile() + QStringLiteral(" - ") + nodePath;
      // Page keys run from 0 to CONFIGURE - 1. If no page can be supplied for the key, control
      // falls through to the general Configure view.
      if (key >= 0 && key < CONFIGURE && ShowConfigurationPage(key, caption)) {
        m_nLastDisplayFormIndex = key;
        return;
      }
      break;
  }
  ShowModuleView(windowKey, module, caption);
  // Its message names the selected node, so it is renewed on each display and not only when the
  // view is created.
  if (auto view = m_moduleViews.value(CONFIGURE); view && module == CONFIGURE_VIEW) RefreshModuleViews();
  m_nLastDisplayFormIndex = windowKey;
}

// Swaps the window behind the SCAN key: the live data window while it is shown, the placeholder
// view once it is gone.
void frmApplicationWindow::OnLiveScanDataWindow(bool shown) {
  if (shown) {
    if (QMdiSubWindow* own = m_moduleViewFrames.value(SCAN); own != nullptr && own->isVisible()) {
      // Left in its normal state: a maximized active window would pass its maximized state on to the next one.
      own->showNormal();
      own->hide();
    }
    frmItems[SCAN] = m_modules->ScanData().LiveFrame();
    return;
  }
  // Only when Scan Data is the current module; otherwise the placeholder would come up maximized
  // over the module in use.
  if (m_CurrentNode.load() == SCAN_VIEW) ShowModuleView(SCAN, SCAN_VIEW, QStringLiteral("Scan Data"));
}

void frmApplicationWindow::ShowDownloadModule() {
  // Form, frame and event connection are made once. Later calls only bring the frame to the front,
  // so an event is not handled twice.
  if (!m_DownloadForm) {
    m_DownloadForm = new frmDownload;
    m_DownloadForm->setObjectName(QStringLiteral("DownloadWindow"));
    connect(m_DownloadForm, &frmDownload::DownloadEvent, this,
            [this](QObject*, int code) { DownloadEventHandler(code); });
    QMdiSubWindow* frame = m_mdiArea->addSubWindow(m_DownloadForm);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowIcon(windowIcon());
    frame->setProperty("imvaraModuleView", true);
    frmItems[DOWNLOAD] = frame;
  }
  QMdiSubWindow* frame = ModuleWindow(DOWNLOAD);
  if (frame == nullptr) return;
  frame->setWindowTitle(QStringLiteral("Download"));
  frame->showMaximized();
  m_mdiArea->setActiveSubWindow(frame);
}

// Returns false when there is no configure manager or no form for the key, which lets the caller
// show the general view instead.
bool frmApplicationWindow::ShowConfigurationPage(int key, const QString& caption) {
  QMdiSubWindow* frame = ModuleWindow(key);
  if (frame == nullptr) {
    FormConfigure* page = m_pConfMgr ? m_pConfMgr->get_Form(key) : nullptr;
    if (page == nullptr) return false;
    // The pages may still report (losing the focus as they go) while the window ends: not to a module gone.
    ConfigurationOrchestrator* configuration = &m_modules->Configuration();
    connect(page, &FormConfigure::PageEvent, configuration, [configuration](QWidget* sender, int code) {
      configuration->ConfigureDelegatedEventHandler(sender, code);
    });
    frame = m_mdiArea->addSubWindow(page);
    frame->setWindowIcon(windowIcon());
    frame->setProperty("imvaraModuleView", true);
    // Later displays find this entry and skip the block above, so each page is framed and
    // connected once.
    frmItems[key] = frame;
  }
  frame->setWindowTitle(caption);
  frame->showMaximized();
  m_mdiArea->setActiveSubWindow(frame);
  return true;
}

// Rewrites the messages of the views that exist and skips the others, so it can be called whenever
// the connection or the tree changes.
void frmApplicationWindow::RefreshModuleViews() {
  // The modules may not exist yet, so they are tested first. Imaging options need both a
  // connection and an imager, and are updated only while Imaging is shown.
  if (m_modules && m_CurrentNode.load() == IMAGING_VIEW) {
    m_modules->Imaging().EnableImagingOptions(m_connection->IsDeviceConnected() && m_connection->IsImager());
  }
  const QString device = m_connection->DeviceDescription();
  const QString port = CApplicationSettings::ReadSetting(QStringLiteral("Preferences\\CommPort"), "/dev/ttyS0");
  const QString connectHint = QStringLiteral("Device > Connect looks for the device on %1.").arg(port);
  if (auto view = m_moduleViews.value(SCAN)) {
    if (device.isEmpty()) {
      view->SetMessage(QStringLiteral("No device is connected."), connectHint);
    } else {
      view->SetMessage(QStringLiteral("Connected to %1.").arg(device));
    }
  }
  // The order is the priority: pages in the tree come first, then a settings summary, and the hint
  // to connect only when there is neither.
  if (auto view = m_moduleViews.value(CONFIGURE)) {
    const bool hasPages = m_treePlan.ConfigureItems().size() > 0;
    if (hasPages) {
      // section with -1 takes the last label of the path, so a node below Configure is named
      // without its parents.
      view->SetMessage(QStringLiteral("Choose a page below %1 in the Application Explorer.")
                           .arg(SelectedNodePath().section(ExplorerTreePlan::kSeparator, -1)));
    } else if (!m_connection->SettingsSummary().isEmpty()) {
      view->SetMessage(m_connection->SettingsSummary());
    } else {
      view->SetMessage(QStringLiteral("No device settings are loaded."),
                       QStringLiteral("Connect a device to read its settings."));
    }
  }
  if (auto view = m_moduleViews.value(IMAGING)) {
    // The missing device is tested first; otherwise having no connection would be reported as a
    // device that is no imager.
    if (device.isEmpty()) {
      view->SetMessage(QStringLiteral("No imager is connected."), connectHint);
    } else if (!m_connection->IsImager()) {
      view->SetMessage(QStringLiteral("The device connected is no imager: %1.").arg(device));
    } else {
      view->SetMessage(QStringLiteral("Imager connected: %1.").arg(device));
    }
  }
  if (auto view = m_moduleViews.value(DOWNLOAD)) {
    if (device.isEmpty()) {
      view->SetMessage(QStringLiteral("No device is connected."), connectHint);
    } else {
      view->SetMessage(QStringLiteral("Connected to %1.").arg(device));
    }
  }
}

// --- windows -----------------------------------------------------------------------------------------------------

QList<QMdiSubWindow*> frmApplicationWindow::DocumentWindows() const {
  QList<QMdiSubWindow*> documents;
  for (QMdiSubWindow* window : m_mdiArea->subWindowList()) {
    // A window without the property reads as false and counts as a document, so a new kind of
    // module window must set it.
    if (!window->property("imvaraModuleView").toBool()) documents.append(window);
  }
  return documents;
}

void frmApplicationWindow::CloseAllWindows() {
  // The module views belong to the frame and stay; every document window goes.
  for (QMdiSubWindow* window : DocumentWindows()) window->close();
}

void frmApplicationWindow::CloseActiveDocument() {
  QMdiSubWindow* active = m_mdiArea->activeSubWindow();
  if (active != nullptr && !active->property("imvaraModuleView").toBool()) active->close();
}

// --- docking panels and layout -----------------------------------------------------------------------------------

void frmApplicationWindow::ShowHideApplicationExplorer() {
  QAction* item = m_menu.Item(MENU_VIEW, view_item::APPLICATION_EXPLORER);
  // The menu item and the panel's own close button both arrive here: the panel's state decides.
  const bool show = !m_explorerDock->isVisibleTo(this);
  // Set explicitly, because the panel's close button does not change the check mark on the menu
  // item.
  item->setChecked(show);
  m_explorerDock->setVisible(show);
  CApplicationSettings::WriteSetting(kTreeVisible, show ? 1 : 0);
}

void frmApplicationWindow::DockPanel(QDockWidget* panel, Qt::DockWidgetArea area, int width) {
  // A floating panel is put back first, since resizeDocks only works on panels docked in the
  // window. A width of 0 leaves the size to the layout.
  if (panel->isFloating()) panel->setFloating(false);
  addDockWidget(area, panel);
  if (width > 0) resizeDocks({panel}, {width}, Qt::Horizontal);
}

// Restores side and width only; whether a panel is visible is not decided here.
void frmApplicationWindow::RestoreTreeLayoutSettings() {
  const int style = Number(kTreeDockStyle, kDockLeft);
  DockPanel(m_explorerDock, style == kDockRight ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea,
            Number(kTreeWidth, 100));
  const int portStyle = Number(kPortDockStyle, kDockLeft);
  DockPanel(m_portSettingsDock, portStyle == kDockRight ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea,
            Number(kPortWidth, 100));
}

void frmApplicationWindow::SaveTreeLayoutSettings() {
  const CApplicationSettings::WriteBatch save;  // one replacement of the settings file
  if (m_trvLeftDisplay->currentItem() != nullptr) {
    m_strSelectednode = SelectedNodePath();
    CApplicationSettings::WriteSetting(kSelectedNode, m_strSelectednode);
  }
  // A floating panel writes neither side nor width, so the last docked place stays stored for the
  // next start. A hidden panel writes its side but not its width.
  if (!m_explorerDock->isFloating()) {
    CApplicationSettings::WriteSetting(
        kTreeDockStyle, dockWidgetArea(m_explorerDock) == Qt::RightDockWidgetArea ? kDockRight : kDockLeft);
    if (m_explorerDock->isVisibleTo(this)) CApplicationSettings::WriteSetting(kTreeWidth, m_explorerDock->width());
  }
}

void frmApplicationWindow::SavePortSettingsLayout() {
  const CApplicationSettings::WriteBatch save;  // one replacement of the settings file
  CApplicationSettings::WriteSetting(kPortVisible, m_portSettingsDock->isVisibleTo(this) ? 1 : 0);
  if (!m_portSettingsDock->isFloating()) {
    CApplicationSettings::WriteSetting(
        kPortDockStyle, dockWidgetArea(m_portSettingsDock) == Qt::RightDockWidgetArea ? kDockRight : kDockLeft);
  }
  // Here the width is stored for a floating panel as well, unlike the explorer's, which is stored
  // only while docked.
  if (m_portSettingsDock->isVisibleTo(this))
    CApplicationSettings::WriteSetting(kPortWidth, m_portSettingsDock->width());
  // Where the window stood, for the next start.
  const QRect normal = normalGeometry();
  // normalGeometry is the place without maximizing, and the last field tells whether the window
  // was maximized. At 100,80 with 1200 by 800 and maximized, the text is "100,80,1200,800,1".
  CApplicationSettings::WriteSetting(QStringLiteral("LayoutSettings\\Common\\WindowGeometry"),
                                     QStringLiteral("%1,%2,%3,%4,%5")
                                         .arg(normal.x())
                                         .arg(normal.y())
                                         .arg(normal.width())
                                         .arg(normal.height())
                                         .arg(isMaximized() ? 1 : 0));
}

// Hides the port panel on the right and brings the explorer back. The port controls in the menus
// and toolbar are left to the caller to uncheck.
void frmApplicationWindow::SetTreeDefaultSettings() {
  DockPanel(m_portSettingsDock, Qt::RightDockWidgetArea, 0);
  m_portSettingsDock->hide();
  m_menu.Item(MENU_VIEW, view_item::APPLICATION_EXPLORER)->setChecked(true);
  CApplicationSettings::WriteSetting(kTreeVisible, 1);
  const int style = Number(kTreeDockStyle, kDockLeft, true);
  DockPanel(m_explorerDock, style == kDockRight ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea,
            Number(kTreeWidth, 200, true));
  m_explorerDock->show();
}

void frmApplicationWindow::mnuRestoreDefaultLayout_Click() {
  const int key = m_nCurrentSelModule;
  if (key == SCAN) {
    m_modules->ScanData().SetScanDataDefaultSettings();
    SetTreeDefaultSettings();
  } else if (key == IMAGING) {
    SetTreeDefaultSettings();
    // Tiling comes after the panels have moved, so the windows are laid out in the area that
    // remains.
    m_mdiArea->tileSubWindows();
  } else {
    SetTreeDefaultSettings();
    // The Scan Data settings are not touched from another module; the flag makes the next visit
    // there do it.
    m_bRestoreScanModule = true;
  }
  // Each branch above has hidden the port panel, so the controls that show its state are unchecked
  // to match.
  m_menu.Button(TB_PORT_SETTINGS)->setChecked(false);
  m_menu.Item(MENU_VIEW, view_item::PORT_SETTINGS_WINDOW)->setChecked(false);
  m_menu.Item(MENU_COMMUNICATIONS, communications_item::PORT_SETTINGS)->setChecked(false);
}

frmApplicationWindow::DockSide frmApplicationWindow::DockDecision(const QRect& panel, const QRect& clientArea,
                                                                  int windowRight) {
  // Left wins when both edges are near. In a window 1000 wide with the client area at 0, a panel
  // at 4 docks left; one at 700 with width 295 reaches 1000 with the margin of 5 and docks right;
  // with width 294 it stays floating.
  if (panel.left() - clientArea.left() < 5) return DockSide::Left;
  if (panel.left() + panel.width() + 5 >= windowRight) return DockSide::Right;
  return DockSide::Floating;
}

void frmApplicationWindow::DockPanelOnMouseUp(QDockWidget* panel) {
  if (!panel->isFloating()) return;
  const QRect global = panel->frameGeometry();
  // A floating panel reports screen coordinates. They are converted to the window's own, in which
  // the client area and width() are given; the size needs no change.
  const QRect mine(mapFromGlobal(global.topLeft()), global.size());
  const QRect client(m_mdiArea->mapTo(this, QPoint(0, 0)), m_mdiArea->size());
  // The client area's left is replaced by 0, so a panel already docked at the left does not shift
  // the edge that is measured against.
  switch (DockDecision(mine, QRect(QPoint(0, client.top()), client.size()), width())) {
    case DockSide::Left:
      DockPanel(panel, Qt::LeftDockWidgetArea, panel->width());
      break;
    case DockSide::Right:
      DockPanel(panel, Qt::RightDockWidgetArea, panel->width());
      break;
    case DockSide::Floating:
      break;  // left where it was dropped
  }
  // Runs even if the explorer stays floating, in which case only the selected node is written. The
  // port panel's layout is not saved here.
  if (panel == m_explorerDock) SaveTreeLayoutSettings();
}
