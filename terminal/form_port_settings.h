// A stand-alone port-settings window: the ports with their state, the line settings, and the RTS and CTS lines of
// the open port where it has them.
#pragma once

#include <QWidget>

#include "terminal/port_settings_handler.h"

class DeviceLink;
class QComboBox;
class QLabel;
class QPushButton;

class FormPortSettings : public QWidget {
  Q_OBJECT

 public:
  // The lines are those of `link`'s port (the program's link when null), which must outlive the window.
  explicit FormPortSettings(QWidget* parent = nullptr, DeviceLink* link = nullptr);

  QComboBox* m_cmbPortNumber = nullptr;
  QComboBox* m_cmbBaudRate = nullptr;
  QComboBox* m_cmbParity = nullptr;
  QComboBox* m_cmbDataBits = nullptr;
  QComboBox* m_cmbStopBits = nullptr;
  QComboBox* m_cmbHandShaking = nullptr;
  QPushButton* m_btnPortState = nullptr;
  QPushButton* m_btnRts = nullptr;
  QLabel* m_lblCts = nullptr;

  // Lists the ports again (the session's port is named, not touched) and selects the stored choices.
  void RefreshPorts();
  // The RTS and CTS state of the session's port.
  void UpdateLines();

  // Applies the stored choices to the six lists and colours the state button.
  static void SelectPortSettings(QComboBox* lists[6], QPushButton* stateButton,
                                 const std::vector<CPortSettingsHandler::PortEntry>& ports);
  // Shows a port's state on the button.
  static void ShowPortState(QPushButton* button, CPortSettingsHandler::PortState state);

 private:
  void OnRts();

  DeviceLink& m_link;
  std::vector<CPortSettingsHandler::PortEntry> m_ports;
  bool m_bRtsRaised = false;
};
