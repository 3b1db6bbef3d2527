// The controls of the port-settings panel, top to bottom: the port (an editable list of device paths), baud rate,
// parity, data bits, stop bits and hand shaking, the RTS button, the CTS indicator and the Config Comm button, whose
// colour tells whether the fields match the open port. What the controls do is the main window's (see
// PortSettingsModule); this is the view.
#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class PortSettingsPanel : public QWidget {
 public:
  static constexpr int kPanelWidth = 128;
  static constexpr int kFieldWidth = 108;
  static constexpr int kMaxFieldWidth = 3 * kFieldWidth;
  static const QColor kLawnGreen;
  static const QColor kRed;

  explicit PortSettingsPanel(QWidget* parent = nullptr);

  QLabel* m_lblPortNumber = nullptr;
  QComboBox* m_cmbPortNumber = nullptr;  // ID_PORTNUMBERCombo
  QLabel* m_lblBaudRate = nullptr;
  QComboBox* m_cmbBaudRate = nullptr;  // ID_BAUDRATECombo
  QLabel* m_lblParity = nullptr;
  QComboBox* m_cmbParity = nullptr;  // ID_PARITYCombo
  QLabel* m_lblDataBit = nullptr;
  QComboBox* m_cmbDataBits = nullptr;  // ID_DATABITSCombo
  QLabel* m_lblStopBit = nullptr;
  QComboBox* m_cmbStopBits = nullptr;  // ID_STOPBITSCombo
  QLabel* m_lblHandShaking = nullptr;
  QComboBox* m_cmbHandShaking = nullptr;  // ID_HANDSHAKINGCombo
  QPushButton* m_btnRts = nullptr;        // ID_RTSButton
  QLabel* m_pTxtCTS = nullptr;            // ID_PORTSETTINGSText
  QPushButton* m_pBtnConfigComm = nullptr;

  // The six lists in the order of the port-setting records' fields.
  enum List { Port, BaudRate, Parity, DataBits, StopBits, HandShaking };
  [[nodiscard]] QComboBox* ListAt(List list) const;

  // Lawn green when the fields match the open port, red when they do not.
  void SetConfigCommMatches(bool matches);
  [[nodiscard]] bool ConfigCommMatches() const { return m_bConfigCommMatches; }
  [[nodiscard]] static QColor ButtonColor(const QPushButton* button);

  // "RTS Active" on lawn green or "RTS Idle" on red.
  void ShowRts(bool active);
  [[nodiscard]] bool IsRtsShownActive() const { return m_bRtsActive; }
  // 1 "CTS Low" on red, 2 "CTS High" on green; anything else "CTS?".
  void ShowCts(int status);

  // Runs when the port field loses the focus; answering false keeps the focus there.
  void SetPortFieldLeaveHandler(std::function<bool()> handler) { m_portLeave = std::move(handler); }
  [[nodiscard]] QLineEdit* PortEdit() const;
  // The width the fields share: 108 pixels, or wider while the port field holds a longer path.
  [[nodiscard]] int FieldWidth() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static void Paint(QPushButton* button, const QColor& color);
  void SetFieldWidth(int width);
  void FitFieldsToPort(const QString& port);

  bool m_bConfigCommMatches = false;
  bool m_bRtsActive = true;
  bool m_bInPortLeave = false;
  std::function<bool()> m_portLeave;
};
