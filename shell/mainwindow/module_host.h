// ModuleHost: the main window as the modules that work with the device connection (Configure, Imaging, port
// settings) see it: the frame and the explorer tree (ModuleWindow and ModuleExplorer, module_window.h), the device
// connection (DeviceConnection), the pages and the module views. frmApplicationWindow implements it; the modules
// include this header only, so the window can include theirs without a circle.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "shell/mainwindow/main_menu.h"
#include "shell/mainwindow/module_window.h"

class ConfigureManager;
class DeviceConnection;
class ProgressReporter;

class ModuleHost : public QMainWindow, public ModuleWindow, public ModuleExplorer {
 public:
  ~ModuleHost() override = default;
  ModuleHost(const ModuleHost&) = delete;
  ModuleHost& operator=(const ModuleHost&) = delete;

  [[nodiscard]] QMainWindow& Frame() override { return *this; }

  // --- menus and toolbar by the connection -------------------------------------------------------------------------
  virtual void EnableScanOptions(bool enable) = 0;
  // Write and data-formatter buttons and items, Window > Next and Prev, by whether the device's settings were read.
  virtual void EnableSettingsCommands(bool settingsRead) = 0;

  // --- device connection -------------------------------------------------------------------------------------------
  // The device model, the connection and device work.
  [[nodiscard]] virtual DeviceConnection& Connection() = 0;
  // Rebuilds the pages (through the page builder, when there is one) and the tree; always true.
  virtual bool CreateForms(ProgressReporter* dialog, int line) = 0;
  // The page builder of the configuration pages (none before the first build).
  [[nodiscard]] virtual ConfigureManager* ConfMgr() const = 0;
  // The port-settings panel shown or hidden as the module of `key` has it.
  virtual void ShowAndHidePortSettingsWindow(int key) = 0;
  // What the module views say about the device and its settings.
  virtual void RefreshModuleViews() = 0;

 protected:
  explicit ModuleHost(QWidget* parent) : QMainWindow(parent) {}
};
