// What the main window's modules (Configure, Scan Data, Imaging, port settings and their commands) see of the main
// window, by role. ModuleWindow is the frame: the top-level window (parent of dialogs and panels), menus and toolbar,
// status bar, document area, the port-settings panel, the module shown and its view, the configuration pages' focus
// check and the one-at-a-time rule of the user's device commands. ModuleExplorer is the explorer tree and the
// configuration pages it leads to, as modules use them: selecting, remembering and rebuilding, and the table the
// pages show. frmApplicationWindow implements both; the device connection is DeviceConnection (device_connection.h);
// tests give a module a stand-in (fake_module_window.h).
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>

#include "services/device_work_gate.h"

class ConfigureManager;
class MainMenu;
class ProgressReporter;
class QComboBox;
class QDockWidget;
class QMdiArea;

class ModuleWindow {
 public:
  virtual ~ModuleWindow() = default;

  // The top-level window: parent of the modules' dialogs and docking panels, its icon and cursor.
  [[nodiscard]] virtual QMainWindow& Frame() = 0;
  [[nodiscard]] virtual MainMenu& Menus() = 0;
  virtual void SetStatusPanelText(int panel, const QString& text) = 0;  // panels 1..6
  [[nodiscard]] virtual QMdiArea* DocumentArea() const = 0;
  // The module shown (CurrentSelection).
  [[nodiscard]] virtual int CurrentModule() const = 0;
  // The program is closing (its windows go one by one).
  [[nodiscard]] virtual bool IsClosing() const = 0;
  // The focus check of the configuration pages, asked before a command or a node change; true lets it go on.
  virtual bool KillFocus() = 0;
  // The scan items and buttons, by whether the port is open.
  virtual void EnableScanOptions(bool enable) = 0;
  // Write and data-formatter buttons and items, Window > Next and Prev, by whether the device's settings were read.
  virtual void EnableSettingsCommands(bool settingsRead) = 0;
  // The port-settings panel, and that panel shown or hidden as the module of a node's key has it.
  [[nodiscard]] virtual QDockWidget* PortSettingsPanel() const = 0;
  virtual void ShowAndHidePortSettingsWindow(int key) = 0;
  // What the module views say about the device and its settings, said again.
  virtual void RefreshModuleViews() = 0;

  // A command the user gave that talks to the device: run now, or, while device work runs, held until it has ended
  // or refused (the status bar says which). `name` is the command as the user knows it.
  DeviceWorkGate::Outcome RunDeviceCommand(const QString& name, std::function<void()> command) {
    return DeviceWorkGate::Instance().Run(name, &Frame(), std::move(command));
  }

 protected:
  ModuleWindow() = default;
  ModuleWindow(const ModuleWindow&) = default;
  ModuleWindow& operator=(const ModuleWindow&) = default;
};

class ModuleExplorer {
 public:
  virtual ~ModuleExplorer() = default;

  // Rebuilds the tree: the default one, or the device's pages; the remembered node is selected again.
  virtual void LoadTreeView(bool deviceDetected, const QStringList& pageNames = {}) = 0;
  // Selects the node of a path (parts joined by "."), as a click would; false when the selection was refused.
  virtual bool SelectNodePath(const QString& path) = 0;
  [[nodiscard]] virtual QString SelectedNodePath() const = 0;
  // The key of the node selected (a page, a group or a module).
  [[nodiscard]] virtual int CurrentKey() const = 0;
  // The selected node becomes the one selected again once the tree is rebuilt; its path.
  virtual QString RememberSelectedNode() = 0;
  // The node of `path` is the one selected once the tree is rebuilt.
  virtual void RememberNode(const QString& path) = 0;
  // No node selected, without the change of module a selection makes.
  virtual void ClearNodeSelection() = 0;
  virtual void FocusTree() = 0;
  // Rebuilds the configuration pages from the device model (`dialog` shows it as step `line`) and the tree; always
  // true.
  virtual bool CreateForms(ProgressReporter* dialog, int line) = 0;
  // The page builder of the configuration pages (none before the first build).
  [[nodiscard]] virtual ConfigureManager* ConfMgr() const = 0;
  // The table selector of a device with menu tables (on the toolbar): the table the pages show.
  [[nodiscard]] virtual QComboBox* TableSelector() const = 0;
  // Says once, in the status bar, that the device did not acknowledge a table selection since it was last said.
  virtual void ShowUnconfirmedTableSelection() = 0;

 protected:
  ModuleExplorer() = default;
  ModuleExplorer(const ModuleExplorer&) = default;
  ModuleExplorer& operator=(const ModuleExplorer&) = default;
};
