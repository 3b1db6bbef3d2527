// frmApplicationWindow: the program's one top-level window. It holds the four modules (Scan Data, Configure, Imaging,
// Download) as document windows, switches between them and the configuration pages through the explorer tree, sets
// its menus, toolbar and six-panel status bar for the module shown, connects to the device and owns the device model,
// the callback object that receives device events and the layout kept in the settings store.
//
// The operations are spread over application_window*.cpp by subject: creation, start-up and shut-down here;
// menus, toolbar and status bar; the explorer tree, module views and docking panels; the device connection.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "model/device_name.h"
#include "model/vantor_device_data_file.h"
#include "shell/application_event_sink.h"
#include "shell/mainwindow/explorer_tree_plan.h"
#include "shell/mainwindow/main_menu.h"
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

// Waits and switches of the main window; tests make the waits short.
struct ApplicationWindowOptions {
  int reconnectPauseMs = 500;           // between closing the port and connecting again (Device > Connect)
  int firmwareReconnectPauseMs = 1000;  // between closing the port and reopening it after a firmware download
  int purgeMs = 50;                     // input waited for and discarded before the port is closed
  int manualOpenPauseMs = 1000;         // between closing the port and opening it with the panel's settings
  bool listenForPorts = true;           // start the udev port monitor
  int portWatchMs = 500;                // how often the open port is checked for a device that is gone; 0: never
};

class frmApplicationWindow : public QMainWindow, public ApplicationEventSink {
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

  // --- module state shared with the other windows and the callback object --------------------------------------
  static std::atomic<int> m_CurrentNode;      // CurrentSelection shown; SCAN_VIEW at creation
  static std::atomic<int> m_CurrenImageMode;  // imaging mode (1 baseline .. 4 snapshot)
  static std::atomic<bool> m_bIsPreviewModeActive;
  static std::atomic<bool> m_bIsImageDelayOn;
  static std::atomic<int> m_nImageDelay;
  // Flags of the Scan Data module shared with its windows.
  static bool ScanFlag;
  static bool CommandFlag;
  static bool CloseCommandCenterFlag;
  static bool StatusFlag;
  static bool g_TViewScanDataFlag;
  static int StringCheckFlag;

  // --- menus, toolbar, status bar (application_window_menus.cpp) -------------------------------------------------
  [[nodiscard]] MainMenu& Menus() { return m_menu; }
  void ShowHideMenuItems();
  void HideAllMenuItems();
  void ShowHideToolbarButton();
  void ShowHideGroupTableComboBox(bool show);
  void SetToolTip(int key);
  void EnableScanOptions(bool enable);
  // Write and data-formatter buttons and items, Window > Next and Prev, by whether the device's settings were read.
  void EnableSettingsCommands(bool settingsRead);
  [[nodiscard]] QString StatusPanelText(int panel) const;  // panels 1..6
  void SetStatusPanelText(int panel, const QString& text);
  [[nodiscard]] QComboBox* TableSelector() const { return m_CmbBxDeviceTable; }

  // --- explorer tree, module views and docking panels (application_window_tree.cpp) ------------------------------
  void LoadTreeView(bool deviceDetected, const QStringList& pageNames = {});
  [[nodiscard]] const ExplorerTreePlan& TreePlan() const { return m_treePlan; }
  [[nodiscard]] QTreeWidget* Tree() const { return m_trvLeftDisplay; }
  // Selects the node of a path (parts joined by "."), as a click would; false when the selection was refused.
  bool SelectNodePath(const QString& path);
  [[nodiscard]] QString SelectedNodePath() const;
  [[nodiscard]] int CurrentKey() const { return m_nCurrentSelModule; }
  // The module window of a key, when one has been made.
  [[nodiscard]] QMdiSubWindow* ModuleWindow(int key) const;
  [[nodiscard]] QMdiArea* DocumentArea() const { return m_mdiArea; }
  // Selects the next (+1) or previous (-1) visible explorer node.
  void SelectAdjacentNode(int direction);
  void ShowHideApplicationExplorer();
  void mnuRestoreDefaultLayout_Click();
  void SaveTreeLayoutSettings();
  void RestoreTreeLayoutSettings();
  void SavePortSettingsLayout();
  [[nodiscard]] QDockWidget* ExplorerPanel() const { return m_explorerDock; }
  [[nodiscard]] QDockWidget* PortSettingsPanel() const { return m_portSettingsDock; }
  // Where a dragged panel goes when it is released: docked left, docked right or left floating.
  enum class DockSide { Left, Right, Floating };
  [[nodiscard]] static DockSide DockDecision(const QRect& panel, const QRect& clientArea, int windowRight);
  // Applies the rule to a panel released where it now stands.
  void DockPanelOnMouseUp(QDockWidget* panel);

  // The live scan-data window, once the Scan Data module has made it.
  [[nodiscard]] ScanDataForm* ScanDataWindow() const { return m_frmData; }
  // Shows the live scan-data window when ScanFlag asks for it, else hides it and shows the module's own view.
  void ShowScanDataView();

  // --- window commands ---------------------------------------------------------------------------------------------
  void CloseAllWindows();
  void CloseActiveDocument();
  // Document windows that are not module views (image windows and the like).
  [[nodiscard]] QList<QMdiSubWindow*> DocumentWindows() const;

  // --- device connection (application_window_connection.cpp) -----------------------------------------------------
  // The device model: a generic one until a device is identified or a configuration file is opened.
  [[nodiscard]] Device* GetDevice() const { return m_pDevice.get(); }
  // The identity of the device found by the last connection.
  [[nodiscard]] const DeviceName* DocDeviceName() const { return m_pDocDeviceName.get(); }
  [[nodiscard]] bool IsDeviceConnected() const { return m_bDeviceConnected; }
  [[nodiscard]] bool IsConnectionInProgress() const { return m_bIsConnectionInProgress; }
  // The whole connection: true when the device's settings were read and the pages built.
  bool ConnectToDevice(const QString& port);
  // Device > Connect: the session is closed and the device on the preferred port connected again.
  void ConnectDevice();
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
  bool CreateForms(ProgressReporter* dialog, int line);
  void BuildTableBox();
  // Says once, in the status bar, that the device did not acknowledge a table selection since it was last said.
  void ShowUnconfirmedTableSelection();
  void QueryDeviceForWidthHeight();
  [[nodiscard]] int ImageWidth() const { return m_nImgWidth; }
  [[nodiscard]] int ImageHeight() const { return m_nImgHeight; }
  [[nodiscard]] const VantorDeviceDataFile& DeviceDataFile() const { return m_pDeviceDataFile; }
  // The page builder of the configuration pages (none before the first build).
  [[nodiscard]] ConfigureManager* ConfMgr() const { return m_pConfMgr.get(); }
  // What the configuration pages' events do (code 10 a value changed or a page button, 11 the data formatter,
  // 12/13 text-box focus, 29 a list choice). Without one, a changed value marks the configuration changed and the
  // pages' command buttons are disabled.
  using PageEventHandler = std::function<void(QWidget* sender, int code)>;
  void SetPageEventHandler(PageEventHandler handler) { m_pageEventHandler = std::move(handler); }
  // The Download window, once the Download module has made it.
  [[nodiscard]] frmDownload* DownloadWindow() const { return m_DownloadForm; }
  // The Download window's events (show or hide the port-settings panel, its file dialog, reconnect).
  void DownloadEventHandler(int code);
  // What choosing a table in the table selector does (rebuilding the pages for it).
  void SetTableChangeHandler(std::function<void(int)> handler) { m_tableChangeHandler = std::move(handler); }
  // The focus check of the configuration pages, asked before a command or a node change; true lets it go on.
  void SetFocusCheck(std::function<bool()> check) { m_focusCheck = std::move(check); }
  bool KillFocus();
  // Runs at every change of module, before the menus are set for it (also once at start-up).
  void SetModuleMenuHook(std::function<void(int module)> hook) { m_moduleMenuHook = std::move(hook); }
  // The modules' own work: the Configure module's orchestration, the Scan Data module, the port-settings panel.
  [[nodiscard]] MainWindowModules& Modules() { return *m_modules; }
  // Whether a device operation runs now (a nested event loop may be serving the user meanwhile).
  [[nodiscard]] bool IsDeviceWorkRunning() const { return m_nDeviceWork > 0; }
  // Counts a device operation in progress. A close requested meanwhile (from a nested event loop) is carried out
  // once the outermost operation has finished.
  class DeviceWork {
   public:
    explicit DeviceWork(frmApplicationWindow* window);
    ~DeviceWork();
    DeviceWork(const DeviceWork&) = delete;
    DeviceWork& operator=(const DeviceWork&) = delete;

   private:
    frmApplicationWindow* m_window;
  };
  void OnDeviceChange(const PortEvent& event);
  void UpdateGUIOnDeviceConnectDisconnect(bool connected);
  // While the status bar shows an open port, a port that hung up or was closed under the session (a write or a
  // search that found no device) is closed and the device shown as gone, with a message that says so.
  void CheckPortStillThere();
  [[nodiscard]] QString GetCurrentConnectionString() const;
  [[nodiscard]] static QString GetConnectionString(const QString& port, unsigned baud, char parity, int dataBits,
                                                   int stopBits);
  [[nodiscard]] PortMonitor& Ports() { return *m_portMonitor; }

  // --- configuration state -----------------------------------------------------------------------------------------
  [[nodiscard]] const QString& CurrentOpenFile() const { return m_strCurrentOpenFile; }
  void SetCurrentOpenFile(const QString& file) { m_strCurrentOpenFile = file; }
  // Replaces the model and its settings-table file with a configuration read aside (from a file); the pages are
  // rebuilt by the caller.
  void AdoptConfiguration(std::unique_ptr<Device> device, VantorDeviceDataFile tabFile);
  // Loads the settings-table file of a product into `file`; false (the user told why) when it cannot be loaded.
  bool LoadDeviceTabFile(const QString& prodId, VantorDeviceDataFile& file);
  // The selected node becomes the one selected again once the tree is rebuilt.
  void RememberSelectedNode();
  [[nodiscard]] bool HasUnsavedConfiguration() const { return m_bForceUserToSaveFile; }
  void SetUnsavedConfiguration(bool unsaved) { m_bForceUserToSaveFile = unsaved; }
  // How a configuration is saved before the program ends; without one, the exit prompt offers No and Cancel only.
  // Answers false when the save was cancelled.
  void SetConfigurationSaver(std::function<bool()> saver) { m_configurationSaver = std::move(saver); }

  // --- shut-down -----------------------------------------------------------------------------------------------------
  // File > Exit: the closing sequence, then the window closes; false when the user cancelled.
  bool Exit();
  [[nodiscard]] bool IsClosing() const { return m_bApplicationIsClosing; }

  // --- ApplicationEventSink
  // --------------------------------------------------------------------------------------------
  int CurrentModule() const override { return m_CurrentNode.load(); }
  int CurrentImageMode() const override { return m_CurrenImageMode.load(); }
  bool IsPreviewModeActive() const override { return m_bIsPreviewModeActive.load(); }
  int ImageDelayMs() const override { return m_bIsImageDelayOn.load() ? m_nImageDelay.load() : 0; }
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
  // The port-settings panel's manual opening takes the session down and up as a connection does.
  friend class PortSettingsModule;

  // Creation.
  void BuildControls();
  void BuildStatusBar();
  void WireCommands();
  // Start-up helpers.
  void ApplyStartupPortSettingsVisibility();

  // Menus (application_window_menus.cpp).
  void ShowHideToolbar();
  void ShowAndHidePortSettingsWindow(int key);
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
  void RefreshModuleViews();
  // Creates the live scan-data window the first time the Scan Data module is shown, and shows it or the module's
  // own view.
  void ShowScanDataModule();
  void ShowDownloadModule();
  // A configuration page in its document window; false when the pages hold no page of that index.
  bool ShowConfigurationPage(int key, const QString& caption);
  void OnPageEvent(QWidget* sender, int code);
  void SetTreeDefaultSettings();
  // Widens the explorer panel so that no node's name is cut.
  void FitExplorerToTree();
  void DockPanel(QDockWidget* panel, Qt::DockWidgetArea area, int width);
  QWidget* MakePanelTitle(QDockWidget* panel, const QString& caption);

  // Connection (application_window_connection.cpp).
  enum class ConnectFailure { Detection, Initialisation, Settings };
  bool ConnectionFailed(ConnectFailure failure);
  void DoDisconnect();
  // Ends the session (after waiting out and dropping pending input, with purge).
  void CloseSession(bool purge);
  void CreateNewDevice(DeviceRuntimeClass cls);
  [[nodiscard]] QString DescribeDevice() const;
  bool IdentifiesAsReadDevice();
  void DeviceCommand(int (CDeviceHandler::*request)());
  // Whether a device operation runs now (a nested event loop may be serving the user meanwhile).

  // Shut-down.
  bool RunClosingSequence();
  bool ConfirmUnsavedConfiguration();

  static frmApplicationWindow* s_pInstance;
  ApplicationWindowOptions m_options;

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
  int m_PreviousNode = SCAN_VIEW;
  int m_nCurrentSelModule = SCAN;
  int m_nLastDisplayFormIndex = -1;
  QString m_strSelectednode;
  QString m_strCurrentOpenFile;
  ExplorerTreePlan m_treePlan;
  std::map<int, QPointer<QMdiSubWindow>> frmItems;  // window table, by key
  QHash<int, QPointer<ModuleEmptyView>> m_moduleViews;
  QHash<int, QPointer<QMdiSubWindow>> m_moduleViewFrames;
  QPointer<ScanDataForm> m_frmData;
  QPointer<QMdiSubWindow> m_scanDataFrame;
  bool m_bRestoreScanModule = false;
  bool m_bIntialCheckForPortSett = false;
  bool m_bRebuildingTree = false;

  // Connection state.
  bool m_bDeviceConnected = false;
  bool m_bIsConnected = false;
  bool m_bIsConnectionInProgress = false;
  bool m_bIsWorkingWithPortSettings = false;
  bool m_bProgressCallbackSet = false;
  bool m_bShipImageOffered = false;
  bool m_bShipImagePropertiesOffered = false;
  bool m_bCmbBoxDevTableExists = false;
  int m_nImgWidth = 639;
  int m_nImgHeight = 479;
  int m_nDeviceWork = 0;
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
  PageEventHandler m_pageEventHandler;
  QPointer<frmDownload> m_DownloadForm;
  std::function<void(int)> m_tableChangeHandler;
  std::function<bool()> m_focusCheck;
  std::function<void(int)> m_moduleMenuHook;
  std::vector<PortEvent> m_pendingPortEvents;

  // Configuration and shut-down state.
  bool m_bForceUserToSaveFile = false;
  bool m_bApplicationIsClosing = false;
  bool m_bCloseApproved = false;
  std::function<bool()> m_configurationSaver;

  // Device events.
  std::unique_ptr<UiInvoker> m_invoker;
  std::unique_ptr<ApplicationEventHandler> m_eventHandler;
  std::unique_ptr<PortMonitor> m_portMonitor;
  QTimer* m_portWatch = nullptr;
  std::unique_ptr<MainWindowModules> m_modules;
};
