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

#include "shell/mainwindow/main_menu.h"

class ConfigureManager;
class DeviceConnection;
class MainWindowModules;
class ProgressReporter;
class QComboBox;
class QDockWidget;
class QMdiArea;
class QTreeWidget;
class ScanDataForm;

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
  // The device model, the connection and device work.
  [[nodiscard]] virtual DeviceConnection& Connection() = 0;
  // Rebuilds the pages (through the page builder, when there is one) and the tree; always true.
  virtual bool CreateForms(ProgressReporter* dialog, int line) = 0;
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

  // --- configuration state -----------------------------------------------------------------------------------------
  [[nodiscard]] virtual const QString& CurrentOpenFile() const = 0;
  virtual void SetCurrentOpenFile(const QString& file) = 0;
  // The selected node becomes the one selected again once the tree is rebuilt.
  virtual void RememberSelectedNode() = 0;
  // The node kept so, and the one to keep instead.
  [[nodiscard]] virtual QString RememberedNode() const = 0;
  virtual void SetRememberedNode(const QString& path) = 0;
  [[nodiscard]] virtual bool HasUnsavedConfiguration() const = 0;
  virtual void SetUnsavedConfiguration(bool unsaved) = 0;
  // How a configuration is saved before the program ends; answers false when the save was cancelled.
  virtual void SetConfigurationSaver(std::function<bool()> saver) = 0;
  [[nodiscard]] virtual bool IsClosing() const = 0;

  // The port-settings panel shown or hidden as the module of `key` has it.
  virtual void ShowAndHidePortSettingsWindow(int key) = 0;
  // What the module views say about the device and its settings.
  virtual void RefreshModuleViews() = 0;

 protected:
  explicit ModuleHost(QWidget* parent) : QMainWindow(parent) {}

  QString m_strSelectednode;
};
