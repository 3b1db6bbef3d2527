/*
 * Lists the usable serial ports and passes line settings to the open connection. Two handlers are
 * kept apart: the probe, owned here, enumerates and tests ports, while the connection's handler is
 * borrowed through m_connection and receives the settings. ListPorts joins the two views by naming
 * the connection's port without testing it. ChoosePortSettings takes that list and turns the
 * stored settings into list positions for a window.
 */
#include "terminal/port_settings_handler.h"

#include <memory>
#include <optional>

#include "devicelink/serial/serial_communication_handler.h"
#include "devicelink/strings/tstring.h"
#include "model/device_link.h"
#include "services/application_settings.h"

CPortSettingsHandler* CPortSettingsHandler::m_pPortSettingHandler = nullptr;

namespace {

// The capacity, in UTF-16 units, of the buffer that receives each enumerated name.
constexpr std::size_t kPortNameUnits = 4096;

std::u16string Wide(const QString& text) {
  // QString already holds UTF-16, so the units are copied unchanged. The result owns its text and
  // must live as long as a pointer from its c_str() is used.
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

// The handler's port name; "" without one.
QString PortNameOf(CCommunicationHandler* handler) {
  // The returned object is owned here and deleted on every way out.
  std::unique_ptr<TSTRING> name(handler->GetPortName());
  if (!name || name->buffer == nullptr) return QString();
  // The length comes from size, so the buffer needs no terminating zero.
  return QString::fromLatin1(name->buffer, static_cast<qsizetype>(name->size));
}

std::optional<int> StoredInt(const char* path) {
  const auto text = CApplicationSettings::ReadSetting(QString::fromLatin1(path));
  if (!text) return std::nullopt;
  bool ok = false;
  const int value = text->trimmed().toInt(&ok);
  // A missing value and one that is no number give the same empty result: " 2 " reads as 2, "2x"
  // as nothing.
  return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

CPortSettingsHandler::CPortSettingsHandler()
    : m_pCommunicationHandler(std::make_unique<CSerialCommunicationHandler>()),
      m_pLink(&FacadeDeviceLink::Instance()),
      m_connection([this] { return m_pLink->Port(); }) {}

CPortSettingsHandler::~CPortSettingsHandler() = default;

CPortSettingsHandler* CPortSettingsHandler::GetInstance() {
  if (m_pPortSettingHandler == nullptr) m_pPortSettingHandler = new CPortSettingsHandler();
  return m_pPortSettingHandler;
}

void CPortSettingsHandler::Finalize() {
  // Pointers from GetInstance are invalid after this. The next GetInstance builds a new object
  // with the default link and connection source, so earlier settings of both are lost.
  delete m_pPortSettingHandler;
  m_pPortSettingHandler = nullptr;
}

void CPortSettingsHandler::SetDeviceLink(DeviceLink* link) {
  m_pLink = link != nullptr ? link : &FacadeDeviceLink::Instance();
}

void CPortSettingsHandler::SetConnectionSource(ConnectionSource source) {
  // Once the default source is replaced, SetDeviceLink affects only the baud rates. An empty
  // function means no connection, and the setters below then return false.
  m_connection = std::move(source);
}

CCommunicationHandler* CPortSettingsHandler::Connection() const {
  // Asked anew each time and not stored, because the handler belongs to someone else and may
  // change between calls.
  return m_connection ? m_connection() : nullptr;
}

CCommunicationHandler* CPortSettingsHandler::GetCommunicationHandler() {
  if (!m_pCommunicationHandler) m_pCommunicationHandler = std::make_unique<CSerialCommunicationHandler>();
  return m_pCommunicationHandler.get();
}

std::vector<CPortSettingsHandler::PortEntry> CPortSettingsHandler::ListPorts() {
  // The session's port is only named, never touched: no probe, no close, no reopen with a purge.
  QString held;
  // A connection that exists but is not open holds nothing, so its port is probed like the others.
  if (CCommunicationHandler* connection = Connection(); connection != nullptr && connection->IsOpen() != 0) {
    held = PortNameOf(connection);
  }

  std::vector<PortEntry> ports;
  CCommunicationHandler* probe = GetCommunicationHandler();
  probe->EnumeratePorts();
  const int count = probe->GetPortCount();
  std::u16string name(kPortNameUnits, u'\0');
  for (int index = 0; index < count; ++index) {
    if (probe->GetEnumeratedPortName(name.data(), name.size(), index) == 0) continue;
    const QString port = QString::fromUtf16(name.c_str());
    // The held port must be skipped before IsPortAvailable is reached, since that call would probe
    // it.
    if (port.isEmpty() || port == held) continue;
    if (probe->IsPortAvailable(name.c_str()) != 0) ports.push_back({port, PortState::Available});
  }
  // Added even when the enumeration did not name it. With ttyS0 free, ttyS1 held and ttyS2
  // unavailable, the list is ttyS0 as Available, then ttyS1 as InUse.
  if (!held.isEmpty()) ports.push_back({held, PortState::InUse});
  return ports;
}

QStringList CPortSettingsHandler::GetAvailableCommPorts(bool /*withComPrefix*/) {
  // Ports are device paths: there is no "COM" prefix to add or take away.
  QStringList names;
  // Includes the port in use, whose state is lost in this plain list.
  for (const PortEntry& entry : ListPorts()) names << entry.name;
  return names;
}

QStringList CPortSettingsHandler::GetAvailableBaudrates() {
  QStringList texts;
  for (const int rate : m_pLink->AvailableBaudRates()) texts << QString::number(rate);
  return texts;
}

bool CPortSettingsHandler::SetCommPort(const QString& name) {
  CCommunicationHandler* connection = Connection();
  // The temporary wide string lives until the end of the statement, which covers the call. False
  // means either no connection or a refused value, as in the other setters.
  return connection != nullptr && connection->SetPortName(Wide(name).c_str()) != 0;
}

bool CPortSettingsHandler::SetParity(char letter) {
  CCommunicationHandler* connection = Connection();
  return connection != nullptr && connection->SetParity(letter) != 0;
}

bool CPortSettingsHandler::SetBaudRate(int baud) {
  CCommunicationHandler* connection = Connection();
  return connection != nullptr && connection->SetBaudRate(baud) != 0;
}

bool CPortSettingsHandler::SetDataBits(int bits) {
  CCommunicationHandler* connection = Connection();
  return connection != nullptr && connection->SetDataBits(bits) != 0;
}

bool CPortSettingsHandler::SetStopBits(int stopBits) {
  CCommunicationHandler* connection = Connection();
  return connection != nullptr && connection->SetStopBits(stopBits) != 0;
}

PortSettingsSelection ChoosePortSettings(const std::vector<CPortSettingsHandler::PortEntry>& ports,
                                         const QStringList& baudRates, const QStringList& dataBits, int stopBitsCount,
                                         int parityCount) {
  PortSettingsSelection selection;
  const QString stored = CApplicationSettings::ReadSetting(QStringLiteral("Preferences\\CommPort")).value_or(QString());
  for (std::size_t k = 0; k < ports.size(); ++k) {
    if (ports[k].name == stored) {
      selection.port = static_cast<int>(k);
      selection.portState = ports[k].state;
      break;
    }
  }
  if (selection.port < 0) {
    // The position the stored port gets once the caller appends it: with 2 ports in the list, at 0
    // and 1, it is 2. The caller has to add the entry before selecting it.
    selection.port = static_cast<int>(ports.size());
    selection.portAdded = true;
    selection.portState = CPortSettingsHandler::PortState::NotAvailable;
  }
  const auto byText = [](const QStringList& list, const char* path) {
    const auto text = CApplicationSettings::ReadSetting(QString::fromLatin1(path));
    // Compares whole texts, not numbers: "9600" in {"4800", "9600"} gives 1, and a rate not
    // offered gives -1.
    return text ? static_cast<int>(list.indexOf(text->trimmed())) : -1;
  };
  const auto byPosition = [](int count, const char* path) {
    const auto position = StoredInt(path);
    // A stored position is checked against the present list: with 3 entries 0 to 2 are accepted,
    // while 3, a negative number or no number gives -1.
    return position && *position >= 0 && *position < count ? *position : -1;
  };
  selection.baudRate = byText(baudRates, "PortSettingsWindow\\Baudrate");
  selection.dataBits = byText(dataBits, "PortSettingsWindow\\DataBits");
  selection.stopBits = byPosition(stopBitsCount, "PortSettingsWindow\\StopBits");
  selection.parity = byPosition(parityCount, "PortSettingsWindow\\Parity");
  selection.handshaking = 0;
  return selection;
}
