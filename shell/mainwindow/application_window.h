// frmApplicationWindow: the program's one top-level window. It holds the four modules (Scan Data, Configure, Imaging,
// Download) as document windows, switches between them and the configuration pages through the explorer tree, sets
// its menus, toolbar and six-panel status bar for the module shown, owns the device connection (DeviceConnection,
// which it shows and to which it forwards the user's actions), the callback object that receives device events and
// the layout kept in the settings store.
//
// The operations are spread over application_window*.cpp by subject: creation, start-up and shut-down here;
// menus, toolbar and status bar; the explorer tree, module views and docking panels; the connection's view.
// The modules (mainwindow/*_module.cpp and their helpers) see the window only through ModuleWindow and ModuleExplorer
// (module_window.h), which it implements, so that the window can include their headers without their including this
// one; they are given the device connection and the siblings they work with when they are made. The window owns the
// modules (MainWindowModules) and tells them of its own events (a change of module, a page event, closing) directly.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "model/device_link.h"
#include "model/device_name.h"
#include "model/vantor_device_data_file.h"
#include "shell/application_event_sink.h"
#include "shell/mainwindow/device_connection.h"
#include "shell/mainwindow/explorer_tree_plan.h"
#include "shell/mainwindow/main_menu.h"
#include "shell/mainwindow/module_window.h"
#include "terminal/frm_download.h"
#include "terminal/scan_data_form.h"

class ApplicationEventHandler;
class ConfigureManager;
class Device;
class MainWindowModules;
class ModuleEmptyView;
class ProgressReporter;
class QComboBox;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class UiInvoker;

class frmApplicationWindow : public QMainWindow,
                             public ModuleWindow,
                             public ModuleExplorer,
                             public ApplicationEventSink,
                             public ConnectionView {
 public:
  static constexpr int kWindowTableSize = 100;

  explicit frmApplicationWindow(ConnectionOptions options = {}, QWidget* parent = nullptr);
  ~frmApplicationWindow() override;
  frmApplicationWindow(const frmApplicationWindow&) = delete;
  frmApplicationWindow& operator=(const frmApplicationWindow&) = delete;

  // The start-up sequence: layout, status bar, the portless session and the port lists, the connection (when the
  // preference asks for it) or the default tree, menus and toolbar for the module shown.
  void frmApplicationWindow_Load();
  // The modules the window owns (for the program's entry and tests; modules are given what they need instead).
  [[nodiscard]] MainWindowModules& Modules() { return *m_modules; }

  // --- menus, toolbar, status bar (application_window_menus.cpp) -------------------------------------------------
  [[nodiscard]] QMainWindow& Frame() override { return *this; }
  [[nodiscard]] MainMenu& Menus() override { return m_menu; }
  void ShowHideMenuItems();
  void HideAllMenuItems();
  void ShowHideToolbarButton();
  void ShowHideGroupTableComboBox(bool show);
  void SetToolTip(int key);
  void EnableScanOptions(bool enable) override;
  // Write and data-formatter buttons and items, Window > Next and Prev, by whether the device's settings were read.
  void EnableSettingsCommands(bool settingsRead) override;
  [[nodiscard]] QString StatusPanelText(int panel) const override;  // panels 1..6
  void SetStatusPanelText(int panel, const QString& text) override;
  [[nodiscard]] QComboBox* TableSelector() const override { return m_CmbBxDeviceTable; }

  // --- explorer tree, module views and docking panels (application_window_tree.cpp) ------------------------------
  void LoadTreeView(bool deviceDetected, const QStringList& pageNames = {}) override;
  [[nodiscard]] const ExplorerTreePlan& TreePlan() const { return m_treePlan; }
  [[nodiscard]] QTreeWidget* Tree() const { return m_trvLeftDisplay; }
  // Selects the node of a path (parts joined by "."), as a click would; false when the selection was refused.
  bool SelectNodePath(const QString& path) override;
  [[nodiscard]] QString SelectedNodePath() const override;
  QString RememberSelectedNode() override;
  void RememberNode(const QString& path) override { m_strSelectednode = path; }
  void ClearNodeSelection() override;
  void FocusTree() override;
  [[nodiscard]] int CurrentKey() const override { return m_nCurrentSelModule; }
  // The module window of a key, when one has been made.
  [[nodiscard]] QMdiSubWindow* ModuleWindow(int key) const;
  [[nodiscard]] QMdiArea* DocumentArea() const override { return m_mdiArea; }
  // Selects the next (+1) or previous (-1) visible explorer node.
  void SelectAdjacentNode(int direction);
  // Window > Next and Prev in the Configure module, by the node selected.
  void EnableAdjacentNodeItems();
  void ShowHideApplicationExplorer();
  void mnuRestoreDefaultLayout_Click();
  void SaveTreeLayoutSettings();
  void RestoreTreeLayoutSettings();
  void SavePortSettingsLayout();
  [[nodiscard]] QDockWidget* ExplorerPanel() const { return m_explorerDock; }
  [[nodiscard]] QDockWidget* PortSettingsPanel() const override { return m_portSettingsDock; }
  // Where a dragged panel goes when it is released: docked left, docked right or left floating.
  enum class DockSide { Left, Right, Floating };
  [[nodiscard]] static DockSide DockDecision(const QRect& panel, const QRect& clientArea, int windowRight);
  // Applies the rule to a panel released where it now stands.
  void DockPanelOnMouseUp(QDockWidget* panel);

  // The live scan-data window, once the Scan Data module has made it.
  [[nodiscard]] ScanDataForm* ScanDataWindow() const;

  // --- window commands ---------------------------------------------------------------------------------------------
  void CloseAllWindows();
  void CloseActiveDocument();
  // Document windows that are not module views (image windows and the like).
  [[nodiscard]] QList<QMdiSubWindow*> DocumentWindows() const;

  // --- the device connection and the pages and table selector it has rebuilt (application_window_connection.cpp) --
  // The connection below the window: the device model, connecting, device work, ports (device_connection.h).
  [[nodiscard]] DeviceConnection& Connection() { return *m_connection; }
  // Rebuilds the pages (through the page builder, when there is one) and the tree; always true.
  bool CreateForms(ProgressReporter* dialog, int line) override;
  void BuildTableBox();
  // Says once, in the status bar, that the device did not acknowledge a table selection since it was last said.
  void ShowUnconfirmedTableSelection() override;
  // The page builder of the configuration pages (none before the first build).
  [[nodiscard]] ConfigureManager* ConfMgr() const override { return m_pConfMgr.get(); }
  // The Download window, once the Download module has made it.
  [[nodiscard]] frmDownload* DownloadWindow() const { return m_DownloadForm; }
  // The Download window's events (show or hide the port-settings panel, its file dialog, reconnect).
  void DownloadEventHandler(int code);
  // The focus check of the configuration pages (the Configure module's), asked before a command or a node change.
  bool KillFocus() override;

  // --- ConnectionView (application_window_connection.cpp) ----------------------------------------------------------
  void PaintStatusNow() override;
  void ShowMessage(const QString& text) override;
  std::unique_ptr<ConnectionProgressDialog> MakeConnectionProgress() override;
  void RebuildPages(ProgressReporter* dialog, int line) override;
  void ShowDefaultTree() override;
  void BuildTableSelector() override;
  void ShowDeviceTable() override;

  // --- configuration state (the Configure module's) -----------------------------------------------------------------
  [[nodiscard]] const QString& CurrentOpenFile() const;
  [[nodiscard]] bool HasUnsavedConfiguration() const;
  void SetUnsavedConfiguration(bool unsaved);

  // --- shut-down -----------------------------------------------------------------------------------------------------
  // File > Exit: the closing sequence, then the window closes; false when the user cancelled.
  bool Exit();
  [[nodiscard]] bool IsClosing() const override { return m_bApplicationIsClosing; }

  // --- ApplicationEventSink
  // --------------------------------------------------------------------------------------------
  int CurrentModule() const override { return m_CurrentNode.load(); }
  int CurrentImageMode() const override;
  bool IsPreviewModeActive() const override;
  int ImageDelayMs() const override;
  ConnectionProgressAccess* ConnectionProgress() override;
  QString DevicePortName() override;
  void ShipImageProgress(int eventType, int totalTransmitted, int totalToBeSent) override;
  std::optional<int> DownloadReportProgress(int transferType, int eventType, int bytesSinceLastUpdate,
                                            int totalTransmitted, int totalToBeSent) override;
  bool AppendScanData(const QString& text) override;
  void ChangeCursorToWait() override;
  void ChangeMouseCursorToDefault() override;
  void SetCTSStatus() override;
  void ShowCallbackFailure(const QString& message) override;
  DeviceImageSink* Images() override;
  QString NewTemporaryFileName() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The port-settings panel and the module views (ModuleWindow).
  void ShowAndHidePortSettingsWindow(int key) override;
  void RefreshModuleViews() override;

  // Creation.
  void BuildControls();
  void BuildStatusBar();
  void WireCommands();
  // Start-up helpers.
  void ApplyStartupPortSettingsVisibility();

  // Menus (application_window_menus.cpp).
  void ShowHideToolbar();
  void OnHelpTopics();
  void OnPreferences();
  void OnAbout();
  // The help page of a module (CurrentSelection).
  [[nodiscard]] static QString ModuleHelpTopic(int module);

  // Tree and module views (application_window_tree.cpp).
  void OnCurrentNodeChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  void DisplayForm(QTreeWidgetItem* node);
  [[nodiscard]] int GetConfigureItemIndex(QTreeWidgetItem* node) const;
  void HidePreviousForm();
  void CreateAndInitializeForm(int key, const QString& nodePath);
  [[nodiscard]] QTreeWidgetItem* RestorePrevModule() const;
  [[nodiscard]] QTreeWidgetItem* FindNode(const QStringList& labels) const;
  [[nodiscard]] static QString NodePath(const QTreeWidgetItem* node);
  QMdiSubWindow* ShowModuleView(int key, int module, const QString& caption);
  // The Scan Data module showed (true) or hid its live window: the module's own view goes or takes its place.
  void OnLiveScanDataWindow(bool shown);
  void ShowDownloadModule();
  // A configuration page in its document window; false when the pages hold no page of that index.
  bool ShowConfigurationPage(int key, const QString& caption);
  void SetTreeDefaultSettings();
  // Widens the explorer panel so that no node's name is cut.
  void FitExplorerToTree();
  void DockPanel(QDockWidget* panel, Qt::DockWidgetArea area, int width);
  QWidget* MakePanelTitle(QDockWidget* panel, const QString& caption);

  // Shut-down.
  bool RunClosingSequence();

  // What the menus and toolbar ask of the device.
  DeviceLink& m_link = FacadeDeviceLink::Instance();

  // Controls.
  MainMenu m_menu;
  QToolBar* m_toolbar = nullptr;
  QComboBox* m_CmbBxDeviceTable = nullptr;
  QMdiArea* m_mdiArea = nullptr;
  QDockWidget* m_explorerDock = nullptr;
  QDockWidget* m_portSettingsDock = nullptr;
  QTreeWidget* m_trvLeftDisplay = nullptr;
  QLabel* m_statusPanels[6] = {};

  // Module state.
  std::atomic<int> m_CurrentNode{SCAN_VIEW};  // CurrentSelection shown; read by the callback object on its thread
  int m_PreviousNode = SCAN_VIEW;
  QString m_strSelectednode;  // the node selected again when the tree is rebuilt
  int m_nCurrentSelModule = SCAN;
  int m_nLastDisplayFormIndex = -1;
  ExplorerTreePlan m_treePlan;
  std::map<int, QPointer<QMdiSubWindow>> frmItems;  // window table, by key
  QHash<int, QPointer<ModuleEmptyView>> m_moduleViews;
  QHash<int, QPointer<QMdiSubWindow>> m_moduleViewFrames;
  bool m_bRestoreScanModule = false;
  bool m_bIntialCheckForPortSett = false;
  bool m_bRebuildingTree = false;

  // What the window shows of the device (the connection state itself is DeviceConnection's).
  bool m_bShipImageOffered = false;
  bool m_bShipImagePropertiesOffered = false;
  bool m_bCmbBoxDevTableExists = false;
  bool m_bCloseRequested = false;
  std::unique_ptr<ConfigureManager> m_pConfMgr;
  QPointer<frmDownload> m_DownloadForm;

  // Configuration and shut-down state.
  bool m_bApplicationIsClosing = false;
  bool m_bCloseApproved = false;

  // Device events.
  std::unique_ptr<UiInvoker> m_invoker;
  std::unique_ptr<ApplicationEventHandler> m_eventHandler;
  std::unique_ptr<DeviceConnection> m_connection;
  std::unique_ptr<MainWindowModules> m_modules;
};
