// ModuleHost: the main window as its modules (Configure, Scan Data, Imaging, port settings, their commands and the
// document windows) see it: status text, the document area, menus and toolbar, the explorer tree, the current module,
// the device model and connection, the configuration state, and the module state the windows share.
// frmApplicationWindow implements it; the modules include this header only, so the window can include theirs
// without a circle.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

#include "services/device_work_gate.h"
#include "shell/mainwindow/main_menu.h"

class ApplicationEventHandler;
class ConfigureManager;
class Device;
class DeviceName;
class MainWindowModules;
class PortSettingsModule;
class ProgressReporter;
class QComboBox;
class QDockWidget;
class QMdiArea;
class QTreeWidget;
class ScanDataForm;
class VantorDeviceDataFile;

// Waits and switches of the main window; tests make the waits short.
struct ApplicationWindowOptions {
  int reconnectPauseMs = 500;           // between closing the port and connecting again (Device > Connect)
  int firmwareReconnectPauseMs = 1000;  // between closing the port and reopening it after a firmware download
  int purgeMs = 50;                     // input waited for and discarded before the port is closed
  int manualOpenPauseMs = 1000;         // between closing the port and opening it with the panel's settings
  bool listenForPorts = true;           // start the udev port monitor
  int portWatchMs = 500;                // how often the open port is checked for a device that is gone; 0: never
};

class ModuleHost : public QMainWindow {
 public:
  ~ModuleHost() override = default;
  ModuleHost(const ModuleHost&) = delete;
  ModuleHost& operator=(const ModuleHost&) = delete;

  // The window the program runs; null outside a run.
  static ModuleHost* Instance();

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

  // --- menus, toolbar, status bar --------------------------------------------------------------------------------
  [[nodiscard]] virtual MainMenu& Menus() = 0;
  virtual void EnableScanOptions(bool enable) = 0;
  // Write and data-formatter buttons and items, Window > Next and Prev, by whether the device's settings were read.
  virtual void EnableSettingsCommands(bool settingsRead) = 0;
  virtual void SetStatusPanelText(int panel, const QString& text) = 0;  // panels 1..6
  // Says once, in the status bar, that the device did not acknowledge a table selection since it was last said.
  virtual void ShowUnconfirmedTableSelection() = 0;
  [[nodiscard]] virtual QComboBox* TableSelector() const = 0;

  // --- explorer tree, module views and docking panels ------------------------------------------------------------
  virtual void LoadTreeView(bool deviceDetected, const QStringList& pageNames = {}) = 0;
  [[nodiscard]] virtual QTreeWidget* Tree() const = 0;
  // Selects the node of a path (parts joined by "."), as a click would; false when the selection was refused.
  virtual bool SelectNodePath(const QString& path) = 0;
  [[nodiscard]] virtual QString SelectedNodePath() const = 0;
  [[nodiscard]] virtual int CurrentKey() const = 0;
  [[nodiscard]] virtual int CurrentModule() const = 0;
  [[nodiscard]] virtual QMdiArea* DocumentArea() const = 0;
  [[nodiscard]] virtual QDockWidget* PortSettingsPanel() const = 0;
  // The live scan-data window, once the Scan Data module has made it.
  [[nodiscard]] virtual ScanDataForm* ScanDataWindow() const = 0;
  // Shows the live scan-data window when ScanFlag asks for it, else hides it and shows the module's own view.
  virtual void ShowScanDataView() = 0;

  // --- device connection -------------------------------------------------------------------------------------------
  [[nodiscard]] virtual Device* GetDevice() const = 0;
  [[nodiscard]] virtual const DeviceName* DocDeviceName() const = 0;
  [[nodiscard]] virtual bool IsConnectionInProgress() const = 0;
  // The whole connection: true when the device's settings were read and the pages built.
  virtual bool ConnectToDevice(const QString& port) = 0;
  // Device > Connect: the session is closed and the device on the preferred port connected again.
  virtual void ConnectDevice() = 0;
  // Rebuilds the pages (through the page builder, when there is one) and the tree; always true.
  virtual bool CreateForms(ProgressReporter* dialog, int line) = 0;
  [[nodiscard]] virtual int ImageWidth() const = 0;
  [[nodiscard]] virtual int ImageHeight() const = 0;
  // The page builder of the configuration pages (none before the first build).
  [[nodiscard]] virtual ConfigureManager* ConfMgr() const = 0;
  // What the configuration pages' events do (see frmApplicationWindow).
  using PageEventHandler = std::function<void(QWidget* sender, int code)>;
  virtual void SetPageEventHandler(PageEventHandler handler) = 0;
  // What choosing a table in the table selector does (rebuilding the pages for it).
  virtual void SetTableChangeHandler(std::function<void(int)> handler) = 0;
  // The focus check of the configuration pages, asked before a command or a node change; true lets it go on.
  virtual void SetFocusCheck(std::function<bool()> check) = 0;
  virtual bool KillFocus() = 0;
  // Runs at every change of module, before the menus are set for it (also once at start-up).
  virtual void SetModuleMenuHook(std::function<void(int module)> hook) = 0;
  // The modules' own work: the Configure module's orchestration, the Scan Data module, the port-settings panel.
  [[nodiscard]] virtual MainWindowModules& Modules() = 0;
  // Whether a device operation runs now (a nested event loop may be serving the user meanwhile).
  [[nodiscard]] bool IsDeviceWorkRunning() const { return DeviceWorkGate::Instance().Busy(); }
  // Counts a device operation in progress. A close requested meanwhile (from a nested event loop) is carried out
  // once the outermost operation has finished.
  class DeviceWork {
   public:
    explicit DeviceWork(ModuleHost* /*window*/) {}

   private:
    DeviceWorkGate::Work m_work;
  };
  // A command the user gave that talks to the device: run now, or, while device work runs, held until it has ended
  // or refused (the status bar says which). `name` is the command as the user knows it.
  DeviceWorkGate::Outcome RunDeviceCommand(const QString& name, std::function<void()> command) {
    return DeviceWorkGate::Instance().Run(name, this, std::move(command));
  }
  [[nodiscard]] virtual QString GetCurrentConnectionString() const = 0;
  [[nodiscard]] static QString GetConnectionString(const QString& port, unsigned baud, char parity, int dataBits,
                                                   int stopBits);

  // --- configuration state -----------------------------------------------------------------------------------------
  [[nodiscard]] virtual const QString& CurrentOpenFile() const = 0;
  virtual void SetCurrentOpenFile(const QString& file) = 0;
  // Replaces the model and its settings-table file with a configuration read aside (from a file); the pages are
  // rebuilt by the caller.
  virtual void AdoptConfiguration(std::unique_ptr<Device> device, VantorDeviceDataFile tabFile) = 0;
  // Loads the settings-table file of a product into `file`; false (the user told why) when it cannot be loaded.
  virtual bool LoadDeviceTabFile(const QString& prodId, VantorDeviceDataFile& file) = 0;
  // The selected node becomes the one selected again once the tree is rebuilt.
  virtual void RememberSelectedNode() = 0;
  [[nodiscard]] virtual bool HasUnsavedConfiguration() const = 0;
  virtual void SetUnsavedConfiguration(bool unsaved) = 0;
  // How a configuration is saved before the program ends; answers false when the save was cancelled.
  virtual void SetConfigurationSaver(std::function<bool()> saver) = 0;
  [[nodiscard]] virtual bool IsClosing() const = 0;

 protected:
  explicit ModuleHost(ApplicationWindowOptions options, QWidget* parent) : QMainWindow(parent), m_options(options) {}

  // The port-settings panel's manual opening takes the session down and up as a connection does.
  friend class PortSettingsModule;
  virtual void ShowAndHidePortSettingsWindow(int key) = 0;
  virtual void RefreshModuleViews() = 0;
  // Ends the session (after waiting out and dropping pending input, with purge).
  virtual void CloseSession(bool purge) = 0;
  [[nodiscard]] virtual ApplicationEventHandler* EventHandler() const = 0;

  ApplicationWindowOptions m_options;
  QString m_strSelectednode;
  bool m_bDeviceConnected = false;
  bool m_bIsWorkingWithPortSettings = false;
  bool m_bProgressCallbackSet = false;
};
