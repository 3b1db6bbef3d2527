// Which serial ports exist and can be used now, which baud rates the device link offers, and the choice of stored
// line settings in the lists of a port-settings window.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CCommunicationHandler;
class DeviceLink;

class CPortSettingsHandler {
 public:
  enum class PortState {
    Available,     // exists and nobody holds it
    InUse,         // the reader session holds it open
    NotAvailable,  // stored in the settings but gone (SelectPortSettings only)
  };
  struct PortEntry {
    QString name;
    PortState state = PortState::Available;
  };

  // The instance, created with its probe handler on first use; Finalize deletes both.
  static CPortSettingsHandler* GetInstance();
  static void Finalize();

  CPortSettingsHandler(const CPortSettingsHandler&) = delete;
  CPortSettingsHandler& operator=(const CPortSettingsHandler&) = delete;
  ~CPortSettingsHandler();

  // The ports the probe can open, in the enumeration's order, then the port the reader session holds open, which is
  // never probed, closed or reopened: its data in flight stays where it is. Ports are device paths with and without
  // the prefix alike.
  [[nodiscard]] std::vector<PortEntry> ListPorts();
  [[nodiscard]] QStringList GetAvailableCommPorts(bool withComPrefix);
  // The device link's rates as decimal texts, in its order; empty when it offers none (no reader session).
  [[nodiscard]] QStringList GetAvailableBaudrates();

  // The probe handler, created when missing.
  CCommunicationHandler* GetCommunicationHandler();

  // Line settings of the connection; true when its handler accepted them.
  bool SetCommPort(const QString& name);
  bool SetParity(char letter);
  bool SetBaudRate(int baud);
  bool SetDataBits(int bits);
  bool SetStopBits(int stopBits);

  // The device link asked for the rates and, by default, for the connection (null: the program's link). The link
  // must outlive its use here.
  void SetDeviceLink(DeviceLink* link);
  // The connection's handler (null without one): the device link's port by default.
  using ConnectionSource = std::function<CCommunicationHandler*()>;
  void SetConnectionSource(ConnectionSource source);

 private:
  CPortSettingsHandler();
  [[nodiscard]] CCommunicationHandler* Connection() const;

  static CPortSettingsHandler* m_pPortSettingHandler;
  std::unique_ptr<CCommunicationHandler> m_pCommunicationHandler;  // the probe
  DeviceLink* m_pLink;
  ConnectionSource m_connection;
};

// The stored choices of a port-settings window, found in its six lists (port, baud rate, data bits, stop bits,
// parity, handshaking). An index of -1 keeps the list's selection.
struct PortSettingsSelection {
  int port = -1;
  bool portAdded = false;  // the stored port is not in the list: it is added as its last entry
  CPortSettingsHandler::PortState portState = CPortSettingsHandler::PortState::NotAvailable;
  int baudRate = -1;
  int dataBits = -1;
  int stopBits = -1;
  int parity = -1;
  int handshaking = 0;
};

// Reads "Preferences\CommPort" and the "PortSettingsWindow" values. Port, baud rate and data bits are matched by
// text; stop bits and parity are stored as list positions; handshaking is the first entry.
[[nodiscard]] PortSettingsSelection ChoosePortSettings(const std::vector<CPortSettingsHandler::PortEntry>& ports,
                                                       const QStringList& baudRates, const QStringList& dataBits,
                                                       int stopBitsCount, int parityCount);
