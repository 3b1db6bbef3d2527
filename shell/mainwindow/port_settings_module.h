// PortSettingsModule: the port-settings panel of the main window and the manual port configuration. It fills the
// panel from the stored values and from the open port, marks fields that no longer match the open port, opens the
// port with the panel's settings without identifying the device (Config Comm), applies the chosen flow control,
// drives RTS and shows CTS, offers a normal connection when a Configure node is selected while the port is open
// manually, keeps the View and Communications items and the toolbar button in step with the panel, and stores the
// fields at shut-down.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "shell/mainwindow/device_connection.h"
#include "shell/mainwindow/port_settings_panel.h"
#include "shell/mainwindow/port_settings_panel_model.h"

class CImagingModule;
class DeviceLink;
class DeviceConnection;
class ModuleExplorer;
class ModuleWindow;
class ModuleCommands;
class QDockWidget;

class PortSettingsModule : public QObject, public PortPanelView {
 public:
  // The panel goes into the window's port-settings panel; its commands are registered in `commands`; the Imaging
  // module's capture buttons follow a port opened with the panel's settings. The port's lines are driven through
  // `link`; none: the program's link.
  PortSettingsModule(ModuleWindow& window, ModuleExplorer& explorer, DeviceConnection& connection,
                     ModuleCommands& commands, CImagingModule& imaging, DeviceLink* link = nullptr);
  ~PortSettingsModule() override;
  PortSettingsModule(const PortSettingsModule&) = delete;
  PortSettingsModule& operator=(const PortSettingsModule&) = delete;

  [[nodiscard]] PortSettingsPanel* Panel() const { return m_panel; }

  // --- showing and hiding -------------------------------------------------------------------------------------------
  void ShowPortSettingWindow(bool show);
  // View > Port Settings Window and Communications > Port Settings.
  void TogglePortSettingsFromMenu(QAction* item);
  void PortSettingsFromToolbar();
  void PortSetting_Close();

  // --- filling the fields
  // --------------------------------------------------------------------------------------------- The port and
  // baud-rate lists (at start-up, while a session tells the rates).
  void FillLists();
  void SetDefaultPortSettingValue() override;
  // The open port's values; parityCode is the character code of its parity letter.
  void SetCurrentConnectionValueToPortSetting(const QString& port, const QString& baud, const QString& dataBits,
                                              const QString& stopBits, int parityCode);
  // The same from the communication handler of the open port.
  void ShowOpenPortValues() override;
  void SetBaudRateInPortSettingsWindow();
  // Fields and the panel's layout into the settings store.
  void SavePortSettings();

  // --- manual opening
  // ---------------------------------------------------------------------------------------------------
  void PortSetting_Configure();
  // The port, baud rate and framing a connection uses while the port is open manually; false when the fields hold
  // no usable settings.
  bool ManualConnectionSettings(QString* port, int* baud, QString* framing) const override;
  // The panel's baud rate, 0 when it holds none.
  [[nodiscard]] int PanelBaudRate() const override;

  // --- reconnection offer
  // ----------------------------------------------------------------------------------------------- After a node of
  // `key` was selected: the offer when the port is open manually and the node is no module of the panel, then what
  // follows it. Runs once the selection has finished.
  void AfterNodeSelection(int key);
  bool ReconnectToDevice();

  // --- lines
  // ----------------------------------------------------------------------------------------------------------
  void RTSActive_Click();
  void SetCTSStatus();

  // The port is open with the panel's settings.
  [[nodiscard]] bool IsManualMode() const;
  [[nodiscard]] const PortSettings& DefaultSettings() const { return m_PortSettingDefault; }
  [[nodiscard]] const PortSettings& ConfigCommSettings() const { return m_PortSettingConfigComm; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void WireControls();
  void WireCommands(ModuleCommands& commands);
  void m_pnlPortSettings_VisibleChanged(bool visible);
  void RefreshPortList();
  [[nodiscard]] QStringList ListedPorts() const;
  bool PortNumber_Validating();
  void ID_PORTNUMBERCombo_Leave();
  void OnListChanged();
  void SelectPosition(PortSettingsPanel::List list, int position);
  void SetChecks(bool checked);
  // Flow control on the open port; false when the port does not keep it.
  bool ApplyHandShaking(HandShaking handShaking);
  void ConfigCommEnding(bool success);
  void FollowUpReconnection();

  ModuleWindow& m_window;
  ModuleExplorer& m_explorer;
  DeviceConnection& m_connection;
  CImagingModule& m_imaging;
  DeviceLink& m_link;
  QDockWidget* m_dock = nullptr;
  QPointer<PortSettingsPanel> m_panel;
  bool m_bFilling = false;  // the fields are being filled by the program, not changed by the user

  PortSettings m_PortSettingCurrent;
  PortSettings m_PortSettingDefault;
  PortSettings m_PortSettingConfigComm;
  bool m_bDeviceReconnect = false;
  bool m_bIsReconnectinNo = false;
  bool m_bIsReconnectToDeviceExecFinished = false;
  bool m_bRetValReconnect = false;
  bool m_bOfferPending = false;
  QString m_pStrConfigCommNode;
  QString m_strNodeToSelect;
  int m_nLastCts = 0;
};
