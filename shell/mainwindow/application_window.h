// frmApplicationWindow: the program's one top-level window. It holds the four modules (Scan Data, Configure, Imaging,
// Download) as document windows, switches between them and the configuration pages through the explorer tree, sets
// its menus, toolbar and six-panel status bar for the module shown, connects to the device and owns the device model,
// the callback object that receives device events and the layout kept in the settings store.
//
// The operations are spread over application_window*.cpp by subject: creation, start-up and shut-down here;
// menus, toolbar and status bar; the explorer tree, module views and docking panels; the device connection.
// The modules (mainwindow/*_module.cpp and their helpers) see the window only through ModuleWindow and ModuleExplorer
// (module_window.h) and, for the device connection, ModuleHost (module_host.h), which it implements, so that the
// window can include their headers without their including this one. The window owns the modules
// (MainWindowModules) and tells them of its own events (a change of module, a page event, closing) directly.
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
#include "shell/mainwindow/explorer_tree_plan.h"
#include "shell/mainwindow/main_menu.h"
#include "shell/mainwindow/module_host.h"
#include "shell/port_monitor.h"
#include "terminal/frm_download.h"
#include "terminal/scan_data_form.h"

class ApplicationEventHandler;
class ConfigureManager;
class CDeviceHandler;
class Device;
class FormConfigureProgressBar;
class MainWindowModules;
class ModuleEmptyView;
class ProgressReporter;
class QComboBox;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class UiInvoker;

class frmApplicationWindow : public ModuleHost, public ApplicationEventSink {
 public:
  static constexpr int kWindowTableSize = 100;

  explicit frmApplicationWindow(ApplicationWindowOptions options = {}, QWidget* parent = nullptr);
  ~frmApplicationWindow() override;
  frmApplicationWindow(const frmApplicationWindow&) = delete;
  frmApplicationWindow& operator=(const frmApplicationWindow&) = delete;

  // The start-up sequence: layout, status bar, the portless session and the port lists, the connection (when the
  // preference asks for it) or the default tree, menus and toolbar for the module shown.
  void frmApplicationWindow_Load();
  // The window the program runs; null outside a run (tests create their own).
  static frmApplicationWindow* Instance() { return s_pInstance; }
  // The modules the window owns (for the program's entry and tests; modules are given what they need instead).
  [[nodiscard]] MainWindowModules& Modules() { return *m_modules; }

  // --- menus, toolbar, status bar (application_window_menus.cpp) -------------------------------------------------
  [[nodiscard]] MainMenu& Menus() override { return m_menu; }
  void ShowHideMenuItems();
  void HideAllMenuItems();
  void ShowHideToolbarButton();
  void ShowHideGroupTableComboBox(bool show);
  void SetToolTip(int key);
  void EnableScanOptions(bool enable) override;
  // Write and data-formatter buttons and items, Window > Next and Prev, by whether the device's settings were read.
  void EnableSettingsCommands(bool settingsRead) override;
  [[nodiscard]] QString StatusPanelText(int panel) const;  // panels 1..6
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

  // --- device connection (application_window_connection.cpp) -----------------------------------------------------
  // The device model: a generic one until a device is identified or a configuration file is opened.
  [[nodiscard]] Device* GetDevice() const override { return m_pDevice.get(); }
  // The identity of the device found by the last connection.
  [[nodiscard]] const DeviceName* DocDeviceName() const override { return m_pDocDeviceName.get(); }
  [[nodiscard]] bool IsDeviceConnected() const { return m_bDeviceConnected; }
  [[nodiscard]] bool IsConnectionInProgress() const override { return m_bIsConnectionInProgress; }
  // The whole connection: true when the device's settings were read and the pages built.
  bool ConnectToDevice(const QString& port) override;
  // Device > Connect: the session is closed and the device on the preferred port connected again.
  void ConnectDevice() override;
  // Device > Disconnect.
  void DisconnectDevice();
  void OpenPortlessSession();
  // After a firmware download: the session is opened again on the preferred port and the device identified.
  void AfterFirmWareDownLoadReconnectDevice();
  // After the preferences dialog changed the port: connect to the new port, or keep a portless session.
  void ApplyPortPreferenceChange(const QString& previousPort);
  bool PrepareDeviceTabFileData();
  bool LoadSettingsFromDevice(ProgressReporter* dialog);
  // Rebuilds the pages (through the page builder, when there is one) and the tree; always true.
  bool CreateForms(ProgressReporter* dialog, int line) override;
  void BuildTableBox();
  // Says once, in the status bar, that the device did not acknowledge a table selection since it was last said.
  void ShowUnconfirmedTableSelection() override;
  void QueryDeviceForWidthHeight();
  [[nodiscard]] int ImageWidth() const override { return m_nImgWidth; }
  [[nodiscard]] int ImageHeight() const override { return m_nImgHeight; }
  [[nodiscard]] const VantorDeviceDataFile& DeviceDataFile() const { return m_pDeviceDataFile; }
  // The page builder of the configuration pages (none before the first build).
  [[nodiscard]] ConfigureManager* ConfMgr() const override { return m_pConfMgr.get(); }
  // The Download window, once the Download module has made it.
  [[nodiscard]] frmDownload* DownloadWindow() const { return m_DownloadForm; }
  // The Download window's events (show or hide the port-settings panel, its file dialog, reconnect).
  void DownloadEventHandler(int code);
  // The focus check of the configuration pages (the Configure module's), asked before a command or a node change.
  bool KillFocus() override;
  void OnDeviceChange(const PortEvent& event);
  void UpdateGUIOnDeviceConnectDisconnect(bool connected);
  // While the status bar shows an open port, a port that hung up or was closed under the session (a write or a
  // search that found no device) is closed and the device shown as gone, with a message that says so.
  void CheckPortStillThere();
  [[nodiscard]] QString GetCurrentConnectionString() const override;
  [[nodiscard]] PortMonitor& Ports() { return *m_portMonitor; }

  // --- configuration state (the Configure module's) -----------------------------------------------------------------
  [[nodiscard]] const QString& CurrentOpenFile() const;
  // Replaces the model and its settings-table file with a configuration read aside (from a file); the pages are
  // rebuilt by the caller.
  void AdoptConfiguration(std::unique_ptr<Device> device, VantorDeviceDataFile tabFile) override;
  // Loads the settings-table file of a product into `file`; false (the user told why) when it cannot be loaded.
  bool LoadDeviceTabFile(const QString& prodId, VantorDeviceDataFile& file) override;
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
  // What the port-settings panel's manual opening uses (ModuleHost).
  void ShowAndHidePortSettingsWindow(int key) override;
  void RefreshModuleViews() override;
  void CloseSession(bool purge) override;
  [[nodiscard]] ApplicationEventHandler* EventHandler() const override { return m_eventHandler.get(); }
  // Once the outermost device operation has ended: what was put off meanwhile (port events, a close request).
  void DeviceWorkEnds();
  // What the device-work gate says about a command clicked meanwhile, in status panel 1.
  void ShowDeviceBusyNotice(const QString& text);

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

  // Connection (application_window_connection.cpp).
  enum class ConnectFailure { Detection, Initialisation, Settings };
  bool ConnectionFailed(ConnectFailure failure);
  // The status bar's word on a failed connection: the port looked at and what was found there.
  [[nodiscard]] QString ConnectionFailureNote(ConnectFailure failure, bool denied) const;
  void DoDisconnect();
  void CreateNewDevice(DeviceRuntimeClass cls);
  [[nodiscard]] QString DescribeDevice() const;
  bool IdentifiesAsReadDevice();
  void DeviceCommand(int (CDeviceHandler::*request)());
  // Shows the disconnection at once, painted, before the port is closed for a new search.
  void ShowDisconnectedNow();

  // Shut-down.
  bool RunClosingSequence();

  static frmApplicationWindow* s_pInstance;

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

  // Connection state.
  bool m_bIsConnected = false;
  bool m_bIsConnectionInProgress = false;
  bool m_bShipImageOffered = false;
  bool m_bShipImagePropertiesOffered = false;
  bool m_bCmbBoxDevTableExists = false;
  int m_nImgWidth = 639;
  int m_nImgHeight = 479;
  QString m_strBusyNotice;  // what panel 1 says about a command clicked during device work
  bool m_bCloseRequested = false;
  QString m_strDeviceDescription;  // what the module views say about the device
  QString m_strConnectingPort;     // the port of the connection in progress
  QString m_strSettingsSummary;    // what was read, while no pages show it
  bool m_bDeviceIsImager = false;
  std::unique_ptr<Device> m_pDevice;
  std::unique_ptr<DeviceName> m_pDocDeviceName;
  VantorDeviceDataFile m_pDeviceDataFile;
  std::unique_ptr<FormConfigureProgressBar> m_pFrmProgressBar;
  std::unique_ptr<ConnectionProgressAccess> m_connectionBar;  // the same dialog, as the auto-baud search moves it
  std::unique_ptr<ConfigureManager> m_pConfMgr;
  QPointer<frmDownload> m_DownloadForm;
  std::vector<PortEvent> m_pendingPortEvents;

  // Configuration and shut-down state.
  bool m_bApplicationIsClosing = false;
  bool m_bCloseApproved = false;

  // Device events.
  std::unique_ptr<UiInvoker> m_invoker;
  std::unique_ptr<ApplicationEventHandler> m_eventHandler;
  std::unique_ptr<PortMonitor> m_portMonitor;
  QTimer* m_portWatch = nullptr;
  std::unique_ptr<MainWindowModules> m_modules;
};
