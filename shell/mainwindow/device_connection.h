// DeviceConnection: the program's connection to its device, below the main window. It holds the device model and
// the identity found, the settings-table file, the connection state (in progress, settings read, the port opened by
// hand with the port panel's settings), the imager's sensor size and the connection's waits. It connects (finding,
// identifying and reading every setting with a progress dialog), disconnects, reconnects after a firmware download or
// a changed port preference, follows ports that come and go, runs the device menu's power and trigger commands, and
// keeps device work to one operation at a time (DeviceWorkGate).
//
// It talks to the device through a DeviceLink and to the screen through a ConnectionView, which the main window
// implements; the port panel's values come through a PortPanelView.
#pragma once

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "model/device.h"
#include "model/device_link.h"
#include "model/device_name.h"
#include "model/vantor_device_data_file.h"
#include "services/device_work_gate.h"
#include "shell/port_monitor.h"

class ConnectionProgressAccess;
class ProgressReporter;
class QTimer;
class UiInvoker;
class XEventHandler;

// Waits and switches of the connection; tests make the waits short.
struct ConnectionOptions {
  int reconnectPauseMs = 500;           // between closing the port and connecting again (Device > Connect)
  int firmwareReconnectPauseMs = 1000;  // between closing the port and reopening it after a firmware download
  int purgeMs = 50;                     // input waited for and discarded before the port is closed
  int manualOpenPauseMs = 1000;         // between closing the port and opening it with the panel's settings
  bool listenForPorts = true;           // start the udev port monitor
  int portWatchMs = 500;                // how often the open port is checked for a device that is gone; 0: never
};

// The connection progress dialog, made by the view: its steps as the model reports to them, and its bar and step
// lines as the baud-rate search moves them.
class ConnectionProgressDialog {
 public:
  virtual ~ConnectionProgressDialog() = default;
  virtual ProgressReporter& Reporter() = 0;
  virtual ConnectionProgressAccess& Bar() = 0;
};

// What the connection shows, and what the window does at fixed points of a connection.
class ConnectionView {
 public:
  virtual ~ConnectionView() = default;

  virtual void SetStatusPanelText(int panel, const QString& text) = 0;  // panels 1..6
  [[nodiscard]] virtual QString StatusPanelText(int panel) const = 0;
  // Paints the status bar now: the exchange that follows may hold this thread for seconds.
  virtual void PaintStatusNow() = 0;
  virtual void ShowMessage(const QString& text) = 0;
  // A dialog of four steps with a Cancel button; what it says it is doing shows in the status bar too.
  virtual std::unique_ptr<ConnectionProgressDialog> MakeConnectionProgress() = 0;

  // The configuration pages and the tree rebuilt from the device model (`dialog` shows it as step `line`), or the
  // default tree.
  virtual void RebuildPages(ProgressReporter* dialog, int line) = 0;
  virtual void ShowDefaultTree() = 0;
  // The table selector filled for the device; then set to the table the pages will show.
  virtual void BuildTableSelector() = 0;
  virtual void ShowDeviceTable() = 0;
  virtual void EnableSettingsCommands(bool settingsRead) = 0;
  virtual void EnableScanOptions(bool enable) = 0;
  // What the module views say about the device.
  virtual void RefreshModuleViews() = 0;
  // The selected node becomes the one selected again once the tree is rebuilt; its path.
  virtual QString RememberSelectedNode() = 0;
  [[nodiscard]] virtual bool IsClosing() const = 0;
};

// The port-settings panel as a connection uses it.
class PortPanelView {
 public:
  virtual ~PortPanelView() = default;
  // The port, baud rate and framing of the panel's fields; false when they hold no usable settings.
  virtual bool ManualConnectionSettings(QString* port, int* baud, QString* framing) const = 0;
  // The panel's baud rate, 0 when it holds none.
  [[nodiscard]] virtual int PanelBaudRate() const = 0;
  virtual void ShowOpenPortValues() = 0;
  virtual void SetDefaultPortSettingValue() = 0;
};

class DeviceConnection : public QObject {
  Q_OBJECT

 public:
  // `events` receives the device's progress reports and the data it sends; `invoker` hands the worker's callbacks
  // to this thread and is released whenever the session ends.
  DeviceConnection(DeviceLink& link, ConnectionView& view, XEventHandler& events, UiInvoker& invoker,
                   ConnectionOptions options = {}, QObject* parent = nullptr);
  ~DeviceConnection() override;
  DeviceConnection(const DeviceConnection&) = delete;
  DeviceConnection& operator=(const DeviceConnection&) = delete;

  void SetPortPanel(PortPanelView* panel) { m_portPanel = panel; }

  // --- the device ----------------------------------------------------------------------------------------------
  // The device model: a generic one until a device is identified or a configuration file is opened.
  [[nodiscard]] Device* GetDevice() const { return m_pDevice.get(); }
  // The identity of the device found by the last connection.
  [[nodiscard]] const DeviceName* DocDeviceName() const { return m_pDocDeviceName.get(); }
  [[nodiscard]] const VantorDeviceDataFile& DeviceDataFile() const { return m_pDeviceDataFile; }
  // Replaces the model and its settings-table file with a configuration read aside (from a file); the pages are
  // rebuilt by the caller.
  void AdoptConfiguration(std::unique_ptr<Device> device, VantorDeviceDataFile tabFile);
  // Loads the settings-table file of a product into `file`; false (the user told why) when it cannot be loaded.
  bool LoadDeviceTabFile(const QString& prodId, VantorDeviceDataFile& file);
  [[nodiscard]] int ImageWidth() const { return m_nImgWidth; }
  [[nodiscard]] int ImageHeight() const { return m_nImgHeight; }
  [[nodiscard]] bool IsImager() const { return m_bDeviceIsImager; }
  // What the module views say about the device and about the settings read (empty when nothing is to be said).
  [[nodiscard]] const QString& DeviceDescription() const { return m_strDeviceDescription; }
  [[nodiscard]] const QString& SettingsSummary() const { return m_strSettingsSummary; }

  // --- the connection state ------------------------------------------------------------------------------------
  // The device's settings were read and the pages built.
  [[nodiscard]] bool IsDeviceConnected() const { return m_bDeviceConnected; }
  [[nodiscard]] bool IsConnectionInProgress() const { return m_bIsConnectionInProgress; }
  // The port is open with the port panel's settings, the device neither sought nor identified.
  [[nodiscard]] bool IsManualMode() const { return m_bIsWorkingWithPortSettings; }
  void SetManualMode(bool manual) { m_bIsWorkingWithPortSettings = manual; }
  // The port of the connection in progress, else the model's.
  [[nodiscard]] QString DevicePortName() const;
  // The connection dialog's bar while a connection runs; null otherwise.
  [[nodiscard]] ConnectionProgressAccess* ConnectionProgress() const;

  // --- connecting ----------------------------------------------------------------------------------------------
  // The whole connection: true when the device's settings were read and the pages built.
  bool ConnectToDevice(const QString& port);
  // Device > Connect: the session is closed and the device on the preferred port connected again.
  void ConnectDevice();
  // Device > Disconnect.
  void DisconnectDevice();
  void OpenPortlessSession();
  // Runs `work` in a session without a port, which tells the port lists; the session is closed again.
  void InPortlessSession(const std::function<void()>& work);
  // After a firmware download: the session is opened again on the preferred port and the device identified.
  void AfterFirmWareDownLoadReconnectDevice();
  // After the preferences dialog changed the port: connect to the new port, or keep a portless session.
  void ApplyPortPreferenceChange(const QString& previousPort);
  // Ends the session (after waiting out and dropping pending input, with purge).
  void CloseSession(bool purge);
  // The port panel's manual opening: the session closed and the port opened with these settings, without a search
  // or identification; the settings read before no longer count. True when the port is open.
  bool OpenWithPanelSettings(const QString& port, int baud, const QString& framing);
  // The device menu's power and trigger commands.
  void HoldPower();
  void RemovePower();
  void TriggerOn();
  void TriggerOff();

  // --- device work -----------------------------------------------------------------------------------------------
  // Whether a device operation runs now (a nested event loop may be serving the user meanwhile).
  [[nodiscard]] bool IsDeviceWorkRunning() const { return DeviceWorkGate::Instance().Busy(); }
  // Counts a device operation in progress; what was put off meanwhile is taken up once the outermost has ended.
  class DeviceWork {
   public:
    explicit DeviceWork(const DeviceConnection& /*connection*/) {}

   private:
    DeviceWorkGate::Work m_work;
  };
  // A command the user gave that talks to the device: run now, or, while device work runs, held until it has ended
  // or refused (the status bar says which). `name` is the command as the user knows it.
  DeviceWorkGate::Outcome RunDeviceCommand(const QString& name, std::function<void()> command);

  // --- ports that come and go --------------------------------------------------------------------------------------
  [[nodiscard]] PortMonitor& Ports() { return *m_portMonitor; }
  // Starts the watch of the open port (when the options ask for one).
  void StartPortWatch();
  void OnDeviceChange(const PortEvent& event);
  // While the status bar shows an open port, a port that hung up or was closed under the session (a write or a
  // search that found no device) is closed and the device shown as gone, with a message that says so.
  void CheckPortStillThere();

  // --- connection text -------------------------------------------------------------------------------------------
  [[nodiscard]] QString GetCurrentConnectionString() const;
  [[nodiscard]] static QString GetConnectionString(const QString& port, unsigned baud, char parity, int dataBits,
                                                   int stopBits);

 signals:
  // The outermost device operation has ended (a close put off meanwhile can be carried out).
  void DeviceWorkEnded();
  // A connection has read the device's settings and built the pages: a new configuration, as yet unsaved.
  void SettingsRead();

 private:
  enum class ConnectFailure { Detection, Initialisation, Settings };
  bool ConnectionFailed(ConnectFailure failure);
  // The status bar's word on a failed connection: the port looked at and what was found there.
  [[nodiscard]] QString ConnectionFailureNote(ConnectFailure failure, bool denied) const;
  bool LoadSettingsFromDevice(ProgressReporter* dialog);
  void QueryDeviceForWidthHeight();
  void DoDisconnect();
  // Shows the disconnection at once, painted, before the port is closed for a new search.
  void ShowDisconnectedNow();
  void CreateNewDevice(DeviceRuntimeClass cls);
  [[nodiscard]] QString DescribeDevice() const;
  bool IdentifiesAsReadDevice();
  void UpdateGUIOnDeviceConnectDisconnect(bool connected);
  void SetReceiversOnce();
  void RunAction(DeviceLink::DeviceAction action);
  void DeviceWorkEnds();
  // What the device-work gate says about a command clicked meanwhile, in status panel 1.
  void ShowDeviceBusyNotice(const QString& text);

  DeviceLink& m_link;
  ConnectionView& m_view;
  XEventHandler& m_events;
  UiInvoker& m_invoker;
  PortPanelView* m_portPanel = nullptr;
  ConnectionOptions m_options;

  std::unique_ptr<Device> m_pDevice;
  std::unique_ptr<DeviceName> m_pDocDeviceName;
  VantorDeviceDataFile m_pDeviceDataFile;
  bool m_bDeviceConnected = false;
  bool m_bIsConnectionInProgress = false;
  bool m_bIsWorkingWithPortSettings = false;
  bool m_bProgressCallbackSet = false;
  bool m_bDeviceIsImager = false;
  int m_nImgWidth = 639;
  int m_nImgHeight = 479;
  QString m_strConnectingPort;     // the port of the connection in progress
  QString m_strDeviceDescription;  // what the module views say about the device
  QString m_strSettingsSummary;    // what was read, while no pages show it
  QString m_strBusyNotice;         // what panel 1 says about a command clicked during device work
  std::unique_ptr<ConnectionProgressDialog> m_progress;

  std::unique_ptr<PortMonitor> m_portMonitor;
  QTimer* m_portWatch = nullptr;
  std::vector<PortEvent> m_pendingPortEvents;
};
