#include "shell/mainwindow/device_connection.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "devicelink/serial/mode_string.h"
#include "model/device_link.h"
#include "model/progress_reporter.h"
#include "services/application_settings.h"
#include "services/message_format.h"
#include "services/ui_invoker.h"
#include "shell/application_event_sink.h"
#include "shell/application_home.h"
#include "shell/mainwindow/port_access.h"

namespace {

QString Literal(const char* key) {
  return CApplicationSettings::GetStringLiteral(QString::fromLatin1(key));
}

QString PreferredPort() {
  return CApplicationSettings::ReadSetting(QStringLiteral("Preferences\\CommPort"), "/dev/ttyS0");
}

QString EorCharacter() {
  return CApplicationSettings::ReadSetting(QStringLiteral("Configure\\EORCharacter"), "0D");
}

// A failure message followed by what the model found wrong, when it said.
QString WithReason(const QString& message, const QString& reason) {
  return reason.isEmpty() ? message : message + QStringLiteral("\n\n") + reason;
}

}  // namespace

DeviceConnection::DeviceConnection(DeviceLink& link, ConnectionView& view, XEventHandler& events, UiInvoker& invoker,
                                   ConnectionOptions options, QObject* parent)
    : QObject(parent), m_link(link), m_view(view), m_events(events), m_invoker(invoker), m_options(options) {
  CreateNewDevice(DeviceRuntimeClass::Device);
  m_portMonitor = std::make_unique<PortMonitor>([this](const PortEvent& event) { OnDeviceChange(event); }, this);
  if (m_options.listenForPorts) m_portMonitor->Start();
  // A pseudo-terminal or a hung-up line makes no udev event: the open port is also looked at now and then.
  m_portWatch = new QTimer(this);
  connect(m_portWatch, &QTimer::timeout, this, [this] { CheckPortStillThere(); });
  // Device commands clicked while device work runs are said in the status bar; what waited for the end of the work
  // is taken up then.
  DeviceWorkGate::Instance().SetHooks(
      this, [this](const QString& text) { ShowDeviceBusyNotice(text); }, [this] { DeviceWorkEnds(); });
}

DeviceConnection::~DeviceConnection() {
  DeviceWorkGate::Instance().ReleaseHooks(this);
}

// --- device work -----------------------------------------------------------------------------------------------------

DeviceWorkGate::Outcome DeviceConnection::RunDeviceCommand(const QString& name, std::function<void()> command) {
  return DeviceWorkGate::Instance().Run(name, this, std::move(command));
}

void DeviceConnection::DeviceWorkEnds() {
  if (!m_pendingPortEvents.empty()) {
    QTimer::singleShot(0, this, [this] {
      const std::vector<PortEvent> events = std::exchange(m_pendingPortEvents, {});
      for (const PortEvent& event : events) OnDeviceChange(event);
    });
  }
  emit DeviceWorkEnded();
}

void DeviceConnection::ShowDeviceBusyNotice(const QString& text) {
  if (!text.isEmpty()) {
    m_strBusyNotice = text;
    m_view.SetStatusPanelText(1, text);
  } else if (!m_strBusyNotice.isEmpty() && m_view.StatusPanelText(1) == m_strBusyNotice) {
    // The command that waited has run.
    m_strBusyNotice.clear();
    m_view.SetStatusPanelText(1, QStringLiteral(" "));
  }
}

// --- the device ------------------------------------------------------------------------------------------------------

void DeviceConnection::CreateNewDevice(DeviceRuntimeClass cls) {
  m_pDevice = CreateDevice(cls, &m_link);
  if (!DeviceName::SetDeviceFile(VantorDeviceDataFile::DeviceListPath(ApplicationHome()))) {
    m_view.ShowMessage(Literal("CMN_CORRUPT_DAT_FILE"));
  }
  m_pDevice->m_strEORCharacter = EorCharacter();
}

QString DeviceConnection::DevicePortName() const {
  // While a connection runs its device is not the model yet.
  if (!m_strConnectingPort.isEmpty()) return m_strConnectingPort;
  return m_pDevice ? m_pDevice->GetCommPort() : QString();
}

ConnectionProgressAccess* DeviceConnection::ConnectionProgress() const {
  return m_progress ? &m_progress->Bar() : nullptr;
}

void DeviceConnection::AdoptConfiguration(std::unique_ptr<Device> device, VantorDeviceDataFile tabFile) {
  if (!device) return;
  m_pDevice = std::move(device);
  m_pDeviceDataFile = std::move(tabFile);
}

bool DeviceConnection::LoadDeviceTabFile(const QString& prodId, VantorDeviceDataFile& file) {
  const QString path = VantorDeviceDataFile::TabFilePath(ApplicationHome(), prodId);
  file = VantorDeviceDataFile(path, VantorDeviceDataFile::TabFileTitles(), QStringLiteral(","));
  // A product ID that cannot name a file in the data folder is a file that cannot be opened.
  const int result = path.isEmpty() ? VantorDeviceDataFile::LOAD_CANNOT_OPEN : file.LoadData();
  const QString shown = QDir::toNativeSeparators(path.isEmpty() ? prodId : path);
  QString message;
  switch (result) {
    case VantorDeviceDataFile::LOAD_OK:
      return true;
    case VantorDeviceDataFile::LOAD_NO_DATA:
      message =
          Literal("CONF_DEVICE_TAB_FILE_ERR_NODATA") + shown + QStringLiteral(". ") + Literal("CONF_CONTACT_VENDOR");
      break;
    case VantorDeviceDataFile::LOAD_CANNOT_OPEN:
      message =
          Literal("CONF_DEVICE_TAB_FILE_ERR_NOFILE") + shown + QStringLiteral(". ") + Literal("CONF_CONTACT_VENDOR");
      break;
    case VantorDeviceDataFile::LOAD_MALFORMED:
      message = Literal("CONF_DEVICE_TAB_FILE_ERR_CORRUPT") + shown + Literal("CONF_IS_CORRUPT") +
                Literal("CONF_CONTACT_VENDOR");
      break;
    default:
      break;
  }
  m_view.ShowMessage(message);
  return false;
}

// --- sessions --------------------------------------------------------------------------------------------------------

void DeviceConnection::SetReceiversOnce() {
  if (m_bProgressCallbackSet) return;
  m_link.SetProgressReceiver(&m_events);
  m_bProgressCallbackSet = true;
}

void DeviceConnection::CloseSession(bool purge) {
  // The worker is released from any hand-over to this thread before this thread waits for it: for the port loan
  // of the purge as for the end of the session.
  m_invoker.Shutdown();
  if (purge) m_link.PurgePortInput(m_options.purgeMs);
  m_link.CloseDevice();
  m_link.CloseReaderSession();
  m_invoker.Reopen();
}

void DeviceConnection::OpenPortlessSession() {
  m_link.OpenPortlessSession();
  m_view.SetStatusPanelText(6, QStringLiteral("  "));
  m_view.SetStatusPanelText(5, Literal("CMN_SB_UNSYNCHRONIZED"));
  m_bDeviceConnected = false;
  m_view.EnableSettingsCommands(false);
  m_view.ShowDefaultTree();
}

void DeviceConnection::InPortlessSession(const std::function<void()>& work) {
  m_link.OpenPortlessSession();
  if (work) work();
  m_link.CloseDevice();
  m_link.CloseReaderSession();
}

void DeviceConnection::DisconnectDevice() {
  DeviceWork work(*this);
  DoDisconnect();
}

void DeviceConnection::DoDisconnect() {
  ShowDisconnectedNow();
  CloseSession(true);
  m_view.EnableSettingsCommands(false);
  m_view.EnableScanOptions(false);
  m_strDeviceDescription.clear();
  m_view.RefreshModuleViews();
}

void DeviceConnection::ShowDisconnectedNow() {
  m_view.SetStatusPanelText(6, QStringLiteral(" "));
  m_view.SetStatusPanelText(5, Literal("CMN_SB_UNSYNCHRONIZED"));
  // The search that follows may hold this thread for seconds before the event loop paints again.
  m_view.PaintStatusNow();
}

void DeviceConnection::ConnectDevice() {
  if (m_bIsConnectionInProgress) return;
  DeviceWork work(*this);
  // Disconnected as Device > Disconnect does, so that nothing claims the old connection while the device is sought.
  DoDisconnect();
  port_access::PauseWithoutUserInput(m_options.reconnectPauseMs);
  m_view.RememberSelectedNode();
  ConnectToDevice(PreferredPort());
}

void DeviceConnection::RunAction(DeviceLink::DeviceAction action) {
  DeviceWork work(*this);
  m_link.RunDeviceAction(action);
}

void DeviceConnection::HoldPower() {
  RunAction(DeviceLink::DeviceAction::HoldPower);
}

void DeviceConnection::RemovePower() {
  RunAction(DeviceLink::DeviceAction::RemovePower);
}

void DeviceConnection::TriggerOn() {
  RunAction(DeviceLink::DeviceAction::TriggerOn);
}

void DeviceConnection::TriggerOff() {
  RunAction(DeviceLink::DeviceAction::TriggerOff);
}

bool DeviceConnection::OpenWithPanelSettings(const QString& port, int baud, const QString& framing) {
  DeviceWork work(*this);
  CloseSession(true);
  port_access::PauseWithoutUserInput(m_options.manualOpenPauseMs);
  SetReceiversOnce();
  int found = 921600;
  // Neither identified nor sought at other rates: the port as the panel says.
  const bool opened =
      m_link.OpenSession(port, baud, framing.toLatin1(), false, false, &found) && m_link.OpenPortLine().has_value();
  if (opened) m_link.SetReceivedDataReceiver(&m_events);
  // The settings read before belong to a device no longer spoken to.
  m_bDeviceConnected = false;
  return opened;
}

// --- connecting ------------------------------------------------------------------------------------------------------

bool DeviceConnection::ConnectToDevice(const QString& requestedPort) {
  if (m_bIsConnectionInProgress) return false;
  QString port = requestedPort;
  DeviceWork work(*this);
  m_bIsConnectionInProgress = true;
  m_strConnectingPort = port;
  struct Done {
    DeviceConnection* c;
    ~Done() {
      c->m_bIsConnectionInProgress = false;
      c->m_strConnectingPort.clear();
      c->m_progress.reset();
    }
  } done{this};

  // 1. The progress dialog.
  m_progress = m_view.MakeConnectionProgress();
  ProgressReporter& dialog = m_progress->Reporter();
  QString framing;
  int baud = 0;
  // While the port is open manually, the panel's port, rate and framing are used and nothing is searched.
  if (m_bIsWorkingWithPortSettings &&
      (m_portPanel == nullptr || !m_portPanel->ManualConnectionSettings(&port, &baud, &framing))) {
    port = requestedPort;
    baud = 0;
    framing.clear();
  }
  m_strConnectingPort = port;

  // 2. The device is found with a model of its own: whatever configuration is shown stays until a device has been
  // identified.
  std::unique_ptr<Device> candidate = CreateDevice(DeviceRuntimeClass::Device, &m_link);
  candidate->SetCommPort(port);
  candidate->m_strEORCharacter = EorCharacter();
  dialog.Show();
  dialog.HighlightItem(0);
  // The first rate tried, named before the first byte goes out; the search names every further one.
  dialog.SetActivity(
      FormatMessageText(QStringLiteral("Checking Port {0} at {1:D} Baud"), {port, baud > 0 ? baud : 921600}));

  // 3. The progress receivers, once.
  SetReceiversOnce();

  // 4. Find and identify the device.
  if (!candidate->AutoDetect(port, baud, framing, &dialog)) return ConnectionFailed(ConnectFailure::Detection);

  // 5. The model class of the product.
  const std::optional<DeviceRuntimeClass> cls = candidate->GetDeviceName().GetDeviceRuntimeClass();
  const bool unknown = !cls.has_value();
  if (unknown) {
    dialog.Close();
    m_view.ShowMessage(Literal("CMN_UNKNOWN_DEVICE"));
    m_pDevice = std::move(candidate);
    m_strSettingsSummary.clear();
    m_view.ShowDefaultTree();
  }

  // 6, 7. The device's own model, initialised again.
  m_bIsWorkingWithPortSettings = false;
  if (!unknown) {
    CreateNewDevice(*cls);
    m_pDevice->SetCommPort(port);
    dialog.SetActivity(FormatMessageText(Literal("CONF_READING_IDENTIFY"), {port}));
    if (!m_pDevice->Initialize()) {
      dialog.Close();
      m_view.ShowMessage(WithReason(Literal("CMN_DEVICE_NOT_INITILIZED"), m_pDevice->LastError()));
      return ConnectionFailed(ConnectFailure::Initialisation);
    }
  }

  // 8. Received data, the open port's values, the connection text and the table selector.
  m_link.SetReceivedDataReceiver(&m_events);
  if (m_portPanel != nullptr) m_portPanel->ShowOpenPortValues();
  m_view.SetStatusPanelText(6, GetCurrentConnectionString());
  dialog.SetStep(10);
  dialog.StepIt();
  m_pDocDeviceName = std::make_unique<DeviceName>(m_pDevice->GetDeviceName());
  dialog.SetActivity(FormatMessageText(Literal("CONF_READING_TABLE_COUNT"), {port}));
  m_view.BuildTableSelector();

  // 9. Every setting.
  const bool settingsRead = !unknown && LoadSettingsFromDevice(&dialog);
  dialog.SetActivity(QString());
  m_view.SetStatusPanelText(5, Literal(settingsRead ? "CMN_SB_SYNCHRONIZED" : "CMN_SB_UNSYNCHRONIZED"));
  // The selector names the table the pages will show: the device's current one, which need not be the first.
  m_view.ShowDeviceTable();

  // 10. Pages and tree.
  m_strDeviceDescription = DescribeDevice();
  if (settingsRead) {
    m_strSettingsSummary = QStringLiteral("%1 settings in %2 table(s) were read from %3.")
                               .arg(m_pDevice->m_ObArraySettings.size())
                               .arg(m_pDevice->GetNumberOfTables())
                               .arg(m_pDevice->GetDeviceName().GetProductName());
    m_view.RebuildPages(&dialog, 2);
    emit SettingsRead();
  } else if (!unknown) {
    m_view.ShowMessage(WithReason(Literal("CMN_DEVICE_SETTINGS_FAILED"), m_pDevice->LastError()));
  }

  // 11. What the settings allow.
  m_bDeviceConnected = settingsRead;
  m_view.EnableSettingsCommands(settingsRead);
  dialog.Close();

  // 12.
  if (settingsRead) {
    // The device is asked once more; what the status bar said of the read stays once that is done.
    const QString note = m_view.StatusPanelText(1);
    dialog.SetActivity(FormatMessageText(Literal("CONF_READING_IDENTIFY"), {port}));
    QueryDeviceForWidthHeight();
    dialog.SetActivity(QString());
    m_view.SetStatusPanelText(1, note);
    m_view.EnableScanOptions(true);
    m_view.RefreshModuleViews();
    return true;
  }
  if (unknown) {
    // The port stays open, so the Scan Data module can still talk to the device.
    m_view.EnableScanOptions(true);
    m_view.RefreshModuleViews();
    return false;
  }
  return ConnectionFailed(ConnectFailure::Settings);
}

bool DeviceConnection::ConnectionFailed(ConnectFailure failure) {
  m_view.SetStatusPanelText(6, QStringLiteral(" "));
  m_view.SetStatusPanelText(5, Literal("CMN_SB_UNSYNCHRONIZED"));
  m_bDeviceConnected = false;
  m_view.EnableSettingsCommands(false);
  // A port the user may not open is no missing device: say why and how to get the right to it.
  const QFileInfo portFile(m_strConnectingPort);
  const bool denied = portFile.exists() && (!portFile.isReadable() || !portFile.isWritable());
  if (failure == ConnectFailure::Detection && denied) {
    m_view.ShowMessage(FormatMessageText(Literal("CMN_PORT_ACCESS_DENIED"), {m_strConnectingPort}));
  }
  // The status bar says where the program looked, and what it found there, while the failure message is read and
  // after it.
  m_view.SetStatusPanelText(1, ConnectionFailureNote(failure, denied));
  m_view.ShowMessage(Literal("IDS_CONNECT_FAIL"));
  if (m_progress) m_progress->Reporter().Close();
  DoDisconnect();
  // A device that was not found leaves the configuration shown as it was; one that was found but could not be
  // read has replaced it, and the default tree shows.
  if (failure != ConnectFailure::Detection || !m_pDevice || m_pDevice->m_ObArraySettings.isEmpty()) {
    m_strSettingsSummary.clear();
    m_view.ShowDefaultTree();
  }
  if (m_portPanel != nullptr) m_portPanel->SetDefaultPortSettingValue();
  m_view.EnableScanOptions(false);
  m_view.RefreshModuleViews();
  return false;
}

QString DeviceConnection::ConnectionFailureNote(ConnectFailure failure, bool denied) const {
  const QString& port = m_strConnectingPort;
  if (m_progress && m_progress->Reporter().IsCancelled()) {
    return FormatMessageText(Literal("CMN_CONNECT_CANCELLED"), {port});
  }
  if (failure != ConnectFailure::Detection) {
    const QString reason = m_pDevice ? m_pDevice->LastError() : QString();
    return reason.isEmpty() ? QStringLiteral(" ") : reason;
  }
  // A dangling link counts as missing too: it names no device.
  if (!QFileInfo::exists(port)) return FormatMessageText(Literal("CMN_PORT_NOT_FOUND"), {port});
  // The first line of the message about the group, which the box shows whole.
  if (denied) return FormatMessageText(Literal("CMN_PORT_ACCESS_DENIED"), {port}).section(QStringLiteral("\r\n"), 0, 0);
  return FormatMessageText(Literal("CMN_NO_DEVICE_ON_PORT"), {port});
}

QString DeviceConnection::DescribeDevice() const {
  if (!m_pDevice) return {};
  const DeviceName& name = m_pDevice->GetDeviceName();
  QString product = name.GetProductName();
  if (product.isEmpty()) {
    product = name.GetProdIDString().isEmpty()
                  ? QStringLiteral("a device of unknown product")
                  : name.GetProdIDString() + QStringLiteral(" (a product the device list does not hold)");
  }
  const QString connection = m_view.StatusPanelText(6).trimmed();
  return connection.isEmpty() ? product : product + QStringLiteral(" on ") + connection;
}

bool DeviceConnection::LoadSettingsFromDevice(ProgressReporter* dialog) {
  dialog->HighlightItem(1);
  dialog->UnHighlightItem(0);
  dialog->SetStep(10);
  dialog->StepIt();
  if (!LoadDeviceTabFile(m_pDevice ? m_pDevice->GetDeviceName().GetProdIDString() : QString(), m_pDeviceDataFile)) {
    return false;
  }
  const bool read = m_pDevice->CreateSettingsTable(m_pDeviceDataFile, dialog);
  dialog->SetStep(10);
  dialog->StepIt();
  return read;
}

void DeviceConnection::QueryDeviceForWidthHeight() {
  m_bDeviceIsImager = m_link.AskIsImager();
  if (!m_bDeviceIsImager) return;
  QSize size = m_link.AskSensorSize();
  if (size.width() <= 0 || size.height() <= 0) size = QSize(640, 480);
  m_nImgWidth = size.width() - 1;
  m_nImgHeight = size.height() - 1;
}

// --- connection text -------------------------------------------------------------------------------------------------

QString DeviceConnection::GetConnectionString(const QString& port, unsigned baud, char parity, int dataBits,
                                              int stopBits) {
  ModeSettings settings;
  settings.port = port.toStdString();
  settings.baud = baud;
  settings.parity = parity;
  settings.dataBits = dataBits;
  settings.stopBits = stopBits;
  QString text = QString::fromStdString(FormatModeString(settings));
  if (text.startsWith(QLatin1String("\\\\.\\"))) text.remove(0, 4);
  return text;
}

QString DeviceConnection::GetCurrentConnectionString() const {
  const std::optional<DeviceLink::LineSettings> line = m_link.OpenPortLine();
  if (!line) return {};
  return GetConnectionString(line->port, static_cast<unsigned>(line->baud), line->parity, line->dataBits,
                             line->stopBits);
}

// --- reconnections ---------------------------------------------------------------------------------------------------

bool DeviceConnection::IdentifiesAsReadDevice() {
  // The device that answers now must be the one whose settings were read: same product, same firmware family.
  if (!m_pDocDeviceName || !m_bDeviceConnected) return false;
  const auto partNumber = m_link.QueryMenu(QByteArrayLiteral("rev_kd."));
  if (!partNumber) return false;
  DeviceName now;
  if (const auto product = m_link.QueryMenu(QByteArrayLiteral("p_name."))) {
    now.SetProdID(QString::fromLatin1(*product).trimmed());
  }
  now.SetName(QString::fromLatin1(*partNumber));
  return now.GetBaseNumberString() == m_pDocDeviceName->GetBaseNumberString() &&
         DeviceName::IsProdIDMatch(now.GetProdIDString(), m_pDocDeviceName->GetProdIDString()) == PRODUCT_ID_FULL_MATCH;
}

void DeviceConnection::AfterFirmWareDownLoadReconnectDevice() {
  DeviceWork work(*this);
  const QString port = PreferredPort();
  const int panelBaud = m_bIsWorkingWithPortSettings && m_portPanel != nullptr ? m_portPanel->PanelBaudRate() : 0;
  const int baud = panelBaud > 0 ? panelBaud : 921600;
  QByteArray framing = "8N1";
  if (const auto line = m_link.OpenPortLine()) {
    framing = QByteArray::number(line->dataBits) + line->parity + QByteArray::number(line->stopBits);
  }
  ShowDisconnectedNow();
  CloseSession(false);
  port_access::PauseWithoutUserInput(m_options.firmwareReconnectPauseMs);
  SetReceiversOnce();
  int found = baud;
  const bool opened = m_link.OpenSession(port, baud, framing, true, true, &found);
  m_link.SetReceivedDataReceiver(&m_events);
  // The firmware changed under the settings that were read: "Synchronized" only for the same device, identified.
  const bool same = opened && IdentifiesAsReadDevice();
  m_view.SetStatusPanelText(6, opened ? GetCurrentConnectionString() : QStringLiteral(" "));
  m_view.SetStatusPanelText(5, Literal(same ? "CMN_SB_SYNCHRONIZED" : "CMN_SB_UNSYNCHRONIZED"));
}

void DeviceConnection::ApplyPortPreferenceChange(const QString& previousPort) {
  const QString port = PreferredPort();
  if (port == previousPort) return;
  DeviceWork work(*this);
  ShowDisconnectedNow();
  CloseSession(false);
  if (!port.isEmpty()) {
    ConnectToDevice(port);
    return;
  }
  OpenPortlessSession();
  m_strDeviceDescription.clear();
  m_view.RefreshModuleViews();
}

// --- ports that come and go ------------------------------------------------------------------------------------------

void DeviceConnection::StartPortWatch() {
  if (m_options.portWatchMs > 0) m_portWatch->start(m_options.portWatchMs);
}

void DeviceConnection::OnDeviceChange(const PortEvent& event) {
  if (m_view.IsClosing()) return;
  if (IsDeviceWorkRunning()) {
    // Taken up once the device operation on the stack below has finished.
    m_pendingPortEvents.push_back(event);
    return;
  }
  DeviceWork work(*this);
  bool arrived = false;
  bool removed = false;
  switch (event.kind) {
    case PortEvent::Kind::Arrival:
      arrived = m_link.OnPortChange(DeviceLink::PortChange::Arrival, event.portName);
      break;
    case PortEvent::Kind::Removal:
      removed = m_link.OnPortChange(DeviceLink::PortChange::Removal, event.portName);
      break;
    case PortEvent::Kind::NodesChanged:
      arrived = m_link.OnPortChange(DeviceLink::PortChange::NodesChanged, event.portName);
      break;
  }
  if (removed) UpdateGUIOnDeviceConnectDisconnect(false);
  if (arrived && m_link.IsDeviceConnected()) UpdateGUIOnDeviceConnectDisconnect(true);
}

void DeviceConnection::UpdateGUIOnDeviceConnectDisconnect(bool connected) {
  if (connected) {
    m_view.SetStatusPanelText(6, GetCurrentConnectionString());
    // Whatever answers on the port is not yet the device whose settings are shown: it is identified first.
    const bool same = !m_bIsWorkingWithPortSettings && IdentifiesAsReadDevice();
    m_view.SetStatusPanelText(5, Literal(same ? "CMN_SB_SYNCHRONIZED" : "CMN_SB_UNSYNCHRONIZED"));
  } else {
    m_view.SetStatusPanelText(6, QString());
    m_view.SetStatusPanelText(5, Literal("CMN_SB_UNSYNCHRONIZED"));
  }
}

void DeviceConnection::CheckPortStillThere() {
  // Only a port the status bar shows as open is watched, and never under a device operation that may be taking it
  // down and up again on purpose.
  if (m_view.IsClosing() || IsDeviceWorkRunning() || m_view.StatusPanelText(6).trimmed().isEmpty()) return;
  if (m_link.IsBusy() || !m_link.IsPortLost()) return;
  DeviceWork work(*this);
  const QString port = m_link.DropLostPort(DevicePortName());
  UpdateGUIOnDeviceConnectDisconnect(false);
  // The power and trigger items would only fail now.
  m_view.EnableScanOptions(false);
  m_view.ShowMessage(FormatMessageText(Literal("CMN_DEVICE_GONE"), {port}));
}
