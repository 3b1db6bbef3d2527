// ModuleHost: the main window as the modules that work with the device connection (Configure, Imaging, port
// settings) see it: the frame and the explorer tree (ModuleWindow and ModuleExplorer, module_window.h), and the device
// model and connection. frmApplicationWindow implements it; the modules include this header only, so the window can
// include theirs without a circle.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "services/device_work_gate.h"
#include "shell/mainwindow/main_menu.h"
#include "shell/mainwindow/module_window.h"

class ApplicationEventHandler;
class ConfigureManager;
class Device;
class DeviceName;
class PortSettingsModule;
class ProgressReporter;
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
  [[nodiscard]] virtual QString GetCurrentConnectionString() const = 0;
  [[nodiscard]] static QString GetConnectionString(const QString& port, unsigned baud, char parity, int dataBits,
                                                   int stopBits);

  // --- configuration read aside ------------------------------------------------------------------------------------
  // Replaces the model and its settings-table file with a configuration read aside (from a file); the pages are
  // rebuilt by the caller.
  virtual void AdoptConfiguration(std::unique_ptr<Device> device, VantorDeviceDataFile tabFile) = 0;
  // Loads the settings-table file of a product into `file`; false (the user told why) when it cannot be loaded.
  virtual bool LoadDeviceTabFile(const QString& prodId, VantorDeviceDataFile& file) = 0;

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
  bool m_bDeviceConnected = false;
  bool m_bIsWorkingWithPortSettings = false;
  bool m_bProgressCallbackSet = false;
};
