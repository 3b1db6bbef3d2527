// The device connection: connecting at start and on demand, identifying the device, reading every setting with the
// progress dialog, disconnecting, the reconnections after a preference change and a firmware download, the device
// menu's power and trigger commands and serial ports that appear and disappear.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

#include "devicelink/handler/device_handler.h"
#include "devicelink/serial/communication_handler.h"
#include "devicelink/serial/mode_string.h"
#include "devicelink/strings/tstring.h"
#include "forms/config/configure_manager.h"
#include "forms/config/form_configure_progress_bar.h"
#include "model/device.h"
#include "model/device_link.h"
#include "services/application_settings.h"
#include "services/message_format.h"
#include "services/ui_invoker.h"
#include "shell/application_event_handler.h"
#include "shell/application_home.h"
#include "shell/mainwindow/application_window.h"
#include "shell/mainwindow/configuration_orchestrator.h"
#include "shell/mainwindow/main_window_modules.h"
#include "shell/mainwindow/port_access.h"
#include "shell/mainwindow/port_settings_module.h"
#include "shell/mainwindow/window_settings.h"
#include "shell/message_boxes.h"

namespace {

using namespace window_settings;

QString PreferredPort() {
  return CApplicationSettings::ReadSetting(QStringLiteral("Preferences\\CommPort"), "/dev/ttyS0");
}

using port_access::PortAccess;
using port_access::Wide;

// A failure message followed by what the model found wrong, when it said.
QString WithReason(const QString& message, const QString& reason) {
  return reason.isEmpty() ? message : message + QStringLiteral("\n\n") + reason;
}

}  // namespace

void frmApplicationWindow::DeviceWorkEnds() {
  if (!m_pendingPortEvents.empty()) {
    QTimer::singleShot(0, this, [this] {
      const std::vector<PortEvent> events = std::exchange(m_pendingPortEvents, {});
      for (const PortEvent& event : events) OnDeviceChange(event);
    });
  }
  if (m_bCloseRequested) {
    m_bCloseRequested = false;
    QTimer::singleShot(0, this, [this] { close(); });
  }
}

void frmApplicationWindow::ShowDeviceBusyNotice(const QString& text) {
  if (!text.isEmpty()) {
    m_strBusyNotice = text;
    SetStatusPanelText(1, text);
  } else if (!m_strBusyNotice.isEmpty() && StatusPanelText(1) == m_strBusyNotice) {
    // The command that waited has run.
    m_strBusyNotice.clear();
    SetStatusPanelText(1, QStringLiteral(" "));
  }
}

void frmApplicationWindow::CreateNewDevice(DeviceRuntimeClass cls) {
  m_pDevice = CreateDevice(cls);
  if (!DeviceName::SetDeviceFile(VantorDeviceDataFile::DeviceListPath(ApplicationHome()))) {
    MessageBoxes::ShowTitled(this, Literal("CMN_CORRUPT_DAT_FILE"));
  }
  m_pDevice->m_strEORCharacter = CApplicationSettings::ReadSetting(QStringLiteral("Configure\\EORCharacter"), "0D");
}

QString frmApplicationWindow::DevicePortName() {
  // While a connection runs its device is not the model yet.
  if (!m_strConnectingPort.isEmpty()) return m_strConnectingPort;
  return m_pDevice ? m_pDevice->GetCommPort() : QString();
}

namespace {

// The connection dialog's bar and step lines as the callback object moves them during the auto-baud search.
class ConnectionBar : public ConnectionProgressAccess {
 public:
  explicit ConnectionBar(FormConfigureProgressBar& dialog) : m_dialog(dialog) {}
  bool HasBar() const override { return m_dialog.PrgBar() != nullptr; }
  int Minimum() const override { return m_dialog.Minimum(); }
  int Maximum() const override { return m_dialog.Maximum(); }
  int Step() const override { return HasBar() ? m_dialog.PrgBar()->Step() : 0; }
  int Value() const override { return m_dialog.Pos(); }
  void SetRange(int minimum, int maximum) override { m_dialog.SetRange(minimum, maximum); }
  void SetStep(int step) override { m_dialog.SetStep(step); }
  void SetValue(int value) override {
    if (HasBar()) m_dialog.PrgBar()->SetValueClamped(value);
  }
  void PerformStep() override { m_dialog.StepIt(); }
  int StepLineCount() const override { return m_dialog.StepCount(); }
  void SetStepText(int line, const QString& text) override { m_dialog.SetStepText(line, text); }
  void HighlightStep(int line) override { m_dialog.HighlightItem(line); }
  void SetActivity(const QString& text) override { m_dialog.SetActivity(text); }
  bool IsCancelled() const override { return m_dialog.IsCancelled(); }

 private:
  FormConfigureProgressBar& m_dialog;
};

}  // namespace

ConnectionProgressAccess* frmApplicationWindow::ConnectionProgress() {
  return m_connectionBar.get();
}

// --- sessions --------------------------------------------------------------------------------------------------------

void frmApplicationWindow::CloseSession(bool purge) {
  CDeviceHandler* facade = CDeviceHandler::GetInstance();
  // The worker is released from any hand-over to this thread before this thread waits for it: for the port loan
  // of the purge as for the end of the session.
  m_invoker->Shutdown();
  if (purge) {
    PortAccess port;
    if (port.Comm() != nullptr) port.Comm()->WaitAndPurgeInput(static_cast<unsigned>(m_options.purgeMs));
  }
  facade->CloseDevice();
  facade->CloseReaderSession();
  m_invoker->Reopen();
}

void frmApplicationWindow::OpenPortlessSession() {
  CDeviceHandler::GetInstance()->OpenReaderSession(nullptr, 0);
  SetStatusPanelText(6, QStringLiteral("  "));
  SetStatusPanelText(5, Literal("CMN_SB_UNSYNCHRONIZED"));
  m_bDeviceConnected = false;
  EnableSettingsCommands(false);
  LoadTreeView(false);
}

void frmApplicationWindow::DisconnectDevice() {
  DeviceWork work(this);
  DoDisconnect();
}

void frmApplicationWindow::DoDisconnect() {
  ShowDisconnectedNow();
  CloseSession(true);
  EnableSettingsCommands(false);
  EnableScanOptions(false);
  m_strDeviceDescription.clear();
  RefreshModuleViews();
}

void frmApplicationWindow::ShowDisconnectedNow() {
  SetStatusPanelText(6, QStringLiteral(" "));
  SetStatusPanelText(5, Literal("CMN_SB_UNSYNCHRONIZED"));
  // The search that follows may hold this thread for seconds before the event loop paints again.
  statusBar()->repaint();
}

void frmApplicationWindow::ConnectDevice() {
  if (m_bIsConnectionInProgress) return;
  DeviceWork work(this);
  // Disconnected as Device > Disconnect does, so that nothing claims the old connection while the device is sought.
  DoDisconnect();
  port_access::PauseWithoutUserInput(m_options.reconnectPauseMs);
  if (m_trvLeftDisplay->currentItem() != nullptr) m_strSelectednode = SelectedNodePath();
  ConnectToDevice(PreferredPort());
}

void frmApplicationWindow::DeviceCommand(int (CDeviceHandler::*request)()) {
  DeviceWork work(this);
  (CDeviceHandler::GetInstance()->*request)();
}

// --- connecting ------------------------------------------------------------------------------------------------------

bool frmApplicationWindow::ConnectToDevice(const QString& requestedPort) {
  if (m_bIsConnectionInProgress) return false;
  QString port = requestedPort;
  DeviceWork work(this);
  m_bIsConnectionInProgress = true;
  m_strConnectingPort = port;
  struct Done {
    frmApplicationWindow* w;
    ~Done() {
      w->m_bIsConnectionInProgress = false;
      w->m_strConnectingPort.clear();
      w->m_connectionBar.reset();
      w->m_pFrmProgressBar.reset();
    }
  } done{this};

  // 1. The progress dialog.
  m_pFrmProgressBar = std::make_unique<FormConfigureProgressBar>(4, this);
  FormConfigureProgressBar& dialog = *m_pFrmProgressBar;
  m_connectionBar = std::make_unique<ConnectionBar>(dialog);
  dialog.SetTitle(QStringLiteral("Connecting To Device..."));
  dialog.SetStepText(0, QStringLiteral("Auto Baud Detection..."));
  dialog.SetStepText(1, QStringLiteral("Getting Ranges and Defaults..."));
  dialog.SetStepText(2, QStringLiteral("Building Tree View..."));
  dialog.SetRange(0, 200);
  dialog.OfferCancel(Literal("CMN_CANCEL"));
  // What is being done shows in the status bar as well, which stays in view whatever window is in front.
  connect(&dialog, &FormConfigureProgressBar::ActivityChanged, this, [this](const QString& text) {
    SetStatusPanelText(1, text.isEmpty() ? QStringLiteral(" ") : text);
    // Painted now: the exchange that follows holds this thread until the device answers or its time is up.
    statusBar()->repaint();
  });
  QString framing;
  int baud = 0;
  // While the port is open manually, the panel's port, rate and framing are used and nothing is searched.
  if (m_bIsWorkingWithPortSettings && !m_modules->PortSettings().ManualConnectionSettings(&port, &baud, &framing)) {
    port = requestedPort;
    baud = 0;
    framing.clear();
  }
  m_strConnectingPort = port;

  // 2. The device is found with a model of its own: whatever configuration is shown stays until a device has been
  // identified.
  std::unique_ptr<Device> candidate = CreateDevice(DeviceRuntimeClass::Device);
  candidate->SetCommPort(port);
  candidate->m_strEORCharacter = CApplicationSettings::ReadSetting(QStringLiteral("Configure\\EORCharacter"), "0D");
  dialog.Show();
  dialog.HighlightItem(0);
  // The first rate tried, named before the first byte goes out; the search names every further one.
  dialog.SetActivity(
      FormatMessageText(QStringLiteral("Checking Port {0} at {1:D} Baud"), {port, baud > 0 ? baud : 921600}));

  // 3. The progress receivers, once.
  CDeviceHandler* facade = CDeviceHandler::GetInstance();
  if (!m_bProgressCallbackSet) {
    facade->InitializeDeviceSession();
    facade->ProgressUpdateHandler(m_eventHandler.get());
    facade->ProgressUpdateWithParametersArrayHandler(m_eventHandler.get());
    m_bProgressCallbackSet = true;
  }

  // 4. Find and identify the device.
  if (!candidate->AutoDetect(port, baud, framing, &dialog)) return ConnectionFailed(ConnectFailure::Detection);

  // 5. The model class of the product.
  const std::optional<DeviceRuntimeClass> cls = candidate->GetDeviceName().GetDeviceRuntimeClass();
  const bool unknown = !cls.has_value();
  if (unknown) {
    dialog.Close();
    MessageBoxes::ShowTitled(this, Literal("CMN_UNKNOWN_DEVICE"));
    m_pDevice = std::move(candidate);
    m_strSettingsSummary.clear();
    LoadTreeView(false);
  }

  // 6, 7. The device's own model, initialised again.
  m_bIsWorkingWithPortSettings = false;
  if (!unknown) {
    CreateNewDevice(*cls);
    m_pDevice->SetCommPort(port);
    dialog.SetActivity(FormatMessageText(Literal("CONF_READING_IDENTIFY"), {port}));
    if (!m_pDevice->Initialize()) {
      dialog.Close();
      MessageBoxes::ShowTitled(this, WithReason(Literal("CMN_DEVICE_NOT_INITILIZED"), m_pDevice->LastError()));
      return ConnectionFailed(ConnectFailure::Initialisation);
    }
  }

  // 8. Received data, the open port's values, the connection text and the table selector.
  facade->ReceivedDataHandler(m_eventHandler.get());
  m_modules->PortSettings().ShowOpenPortValues();
  SetStatusPanelText(6, GetCurrentConnectionString());
  dialog.SetStep(10);
  dialog.StepIt();
  m_pDocDeviceName = std::make_unique<DeviceName>(m_pDevice->GetDeviceName());
  dialog.SetActivity(FormatMessageText(Literal("CONF_READING_TABLE_COUNT"), {port}));
  BuildTableBox();

  // 9. Every setting.
  const bool settingsRead = !unknown && LoadSettingsFromDevice(&dialog);
  dialog.SetActivity(QString());
  SetStatusPanelText(5, Literal(settingsRead ? "CMN_SB_SYNCHRONIZED" : "CMN_SB_UNSYNCHRONIZED"));
  // The selector names the table the pages will show: the device's current one, which need not be the first.
  if (m_CmbBxDeviceTable->count() > 0) {
    m_CmbBxDeviceTable->setCurrentIndex(std::clamp(m_pDevice->GetCurrentTable(), 0, m_CmbBxDeviceTable->count() - 1));
  }
  ShowUnconfirmedTableSelection();

  // 10. Pages and tree.
  m_strDeviceDescription = DescribeDevice();
  if (settingsRead) {
    m_strSettingsSummary = QStringLiteral("%1 settings in %2 table(s) were read from %3.")
                               .arg(m_pDevice->m_ObArraySettings.size())
                               .arg(m_pDevice->GetNumberOfTables())
                               .arg(m_pDevice->GetDeviceName().GetProductName());
    CreateForms(&dialog, 2);
    m_modules->Configuration().StartUntitled();
  } else if (!unknown) {
    MessageBoxes::ShowTitled(this, WithReason(Literal("CMN_DEVICE_SETTINGS_FAILED"), m_pDevice->LastError()));
  }

  // 11. What the settings allow.
  m_bDeviceConnected = settingsRead;
  EnableSettingsCommands(settingsRead);
  dialog.Close();

  // 12.
  if (settingsRead) {
    // The device is asked once more; what the status bar said of the read stays once that is done.
    const QString note = StatusPanelText(1);
    dialog.SetActivity(FormatMessageText(Literal("CONF_READING_IDENTIFY"), {port}));
    QueryDeviceForWidthHeight();
    dialog.SetActivity(QString());
    SetStatusPanelText(1, note);
    EnableScanOptions(true);
    RefreshModuleViews();
    return true;
  }
  if (unknown) {
    // The port stays open, so the Scan Data module can still talk to the device.
    EnableScanOptions(true);
    RefreshModuleViews();
    return false;
  }
  return ConnectionFailed(ConnectFailure::Settings);
}

bool frmApplicationWindow::ConnectionFailed(ConnectFailure failure) {
  SetStatusPanelText(6, QStringLiteral(" "));
  SetStatusPanelText(5, Literal("CMN_SB_UNSYNCHRONIZED"));
  m_bDeviceConnected = false;
  EnableSettingsCommands(false);
  // A port the user may not open is no missing device: say why and how to get the right to it.
  const QFileInfo portFile(m_strConnectingPort);
  const bool denied = portFile.exists() && (!portFile.isReadable() || !portFile.isWritable());
  if (failure == ConnectFailure::Detection && denied) {
    MessageBoxes::ShowTitled(this, FormatMessageText(Literal("CMN_PORT_ACCESS_DENIED"), {m_strConnectingPort}));
  }
  // The status bar says where the program looked, and what it found there, while the failure message is read and
  // after it.
  SetStatusPanelText(1, ConnectionFailureNote(failure, denied));
  MessageBoxes::ShowTitled(this, Literal("IDS_CONNECT_FAIL"));
  if (m_pFrmProgressBar) m_pFrmProgressBar->Close();
  DoDisconnect();
  // A device that was not found leaves the configuration shown as it was; one that was found but could not be
  // read has replaced it, and the default tree shows.
  if (failure != ConnectFailure::Detection || !m_pDevice || m_pDevice->m_ObArraySettings.isEmpty()) {
    m_strSettingsSummary.clear();
    LoadTreeView(false);
  }
  m_modules->PortSettings().SetDefaultPortSettingValue();
  EnableScanOptions(false);
  RefreshModuleViews();
  return false;
}

QString frmApplicationWindow::ConnectionFailureNote(ConnectFailure failure, bool denied) const {
  const QString& port = m_strConnectingPort;
  if (m_pFrmProgressBar && m_pFrmProgressBar->IsCancelled()) {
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

QString frmApplicationWindow::DescribeDevice() const {
  if (!m_pDevice) return {};
  const DeviceName& name = m_pDevice->GetDeviceName();
  QString product = name.GetProductName();
  if (product.isEmpty()) {
    product = name.GetProdIDString().isEmpty()
                  ? QStringLiteral("a device of unknown product")
                  : name.GetProdIDString() + QStringLiteral(" (a product the device list does not hold)");
  }
  const QString connection = StatusPanelText(6).trimmed();
  return connection.isEmpty() ? product : product + QStringLiteral(" on ") + connection;
}

bool frmApplicationWindow::LoadSettingsFromDevice(ProgressReporter* dialog) {
  dialog->HighlightItem(1);
  dialog->UnHighlightItem(0);
  dialog->SetStep(10);
  dialog->StepIt();
  if (!PrepareDeviceTabFileData()) return false;
  const bool read = m_pDevice->CreateSettingsTable(m_pDeviceDataFile, dialog);
  dialog->SetStep(10);
  dialog->StepIt();
  return read;
}

bool frmApplicationWindow::PrepareDeviceTabFileData() {
  return LoadDeviceTabFile(m_pDevice ? m_pDevice->GetDeviceName().GetProdIDString() : QString(), m_pDeviceDataFile);
}

bool frmApplicationWindow::LoadDeviceTabFile(const QString& prodId, VantorDeviceDataFile& file) {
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
  MessageBoxes::ShowTitled(this, message);
  return false;
}

void frmApplicationWindow::AdoptConfiguration(std::unique_ptr<Device> device, VantorDeviceDataFile tabFile) {
  if (!device) return;
  m_pDevice = std::move(device);
  m_pDeviceDataFile = std::move(tabFile);
}

bool frmApplicationWindow::CreateForms(ProgressReporter* dialog, int line) {
  // The old pages go with their windows; the window table forgets them.
  for (int key = 0; key < ConfigureManager::kMaxTreeItems; ++key) {
    if (QMdiSubWindow* window = ModuleWindow(key)) delete window;
    frmItems.erase(key);
  }
  if (m_nLastDisplayFormIndex >= 0 && m_nLastDisplayFormIndex < ConfigureManager::kMaxTreeItems) {
    m_nLastDisplayFormIndex = CONFIGURE;
  }
  m_pConfMgr.reset();
  m_pConfMgr = std::make_unique<ConfigureManager>();
  m_pConfMgr->SetupDeviceFile(*m_pDevice, m_pDeviceDataFile);
  m_pConfMgr->SyncDeviceToFile(*m_pDevice);
  const int built = m_pConfMgr->CreateConfigureForms();
  if (dialog != nullptr) {
    dialog->HighlightItem(line);
    dialog->SetStep(10);
    dialog->StepIt();
  }
  if (built > 0) {
    if (dialog != nullptr) {
      dialog->SetStep(10);
      dialog->StepIt();
      dialog->Close();
    }
    LoadTreeView(true, m_pConfMgr->GetTreeStringArray());
  } else {
    LoadTreeView(false);
  }
  return true;
}

void frmApplicationWindow::BuildTableBox() {
  const QSignalBlocker block(m_CmbBxDeviceTable);
  m_CmbBxDeviceTable->clear();
  const unsigned tables = m_pDevice ? m_pDevice->DetermineNumberOfTables(false) : 1;
  if (m_pDevice && m_pDevice->DisplayTableBox()) {
    for (unsigned t = 0; t < tables; ++t) {
      m_CmbBxDeviceTable->addItem(FormatMessageText(QStringLiteral("Group Table {0}"), {static_cast<int>(t)}));
    }
    m_CmbBxDeviceTable->setCurrentIndex(m_pDevice->GetCurrentTable());
    m_CmbBxDeviceTable->setEnabled(true);
    m_bCmbBoxDevTableExists = true;
  } else {
    m_CmbBxDeviceTable->setEnabled(false);
    m_bCmbBoxDevTableExists = false;
  }
  MainMenu::Enable(m_menu.Button(TB_WRITE_ALL_TABLES), m_bCmbBoxDevTableExists);
  // A reconnection within the Configure module shows the selector again, which the disconnection hid.
  ShowHideGroupTableComboBox(m_CurrentNode.load() == CONFIGURE_VIEW);
}

void frmApplicationWindow::ShowUnconfirmedTableSelection() {
  const QString note = Literal("CONF_DEVICE_TABLE_NOT_CONFIRMED");
  if (m_pDevice && m_pDevice->TakeUnconfirmedTableSelection()) {
    SetStatusPanelText(1, note);
  } else if (StatusPanelText(1) == note) {
    // Said of an earlier exchange; the last one was acknowledged.
    SetStatusPanelText(1, QStringLiteral(" "));
  }
}

void frmApplicationWindow::QueryDeviceForWidthHeight() {
  CDeviceHandler* facade = CDeviceHandler::GetInstance();
  m_bDeviceIsImager = facade->IsThisImagerDevice(1) != 0;
  if (!m_bDeviceIsImager) return;
  int width = 640;
  int height = 480;
  if (facade->GetImageSensorSize(&width, &height) == 0 || width <= 0 || height <= 0) {
    width = 640;
    height = 480;
  }
  m_nImgWidth = width - 1;
  m_nImgHeight = height - 1;
}

// --- connection text -------------------------------------------------------------------------------------------------

QString ModuleHost::GetConnectionString(const QString& port, unsigned baud, char parity, int dataBits, int stopBits) {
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

QString frmApplicationWindow::GetCurrentConnectionString() const {
  PortAccess access;
  CCommunicationHandler* comm = access.Comm();
  if (comm == nullptr || comm->IsOpen() == 0) return {};
  std::unique_ptr<TSTRING> name(comm->GetPortName());
  if (!name || name->buffer == nullptr) return {};
  const QString port = QString::fromLocal8Bit(name->buffer, static_cast<qsizetype>(name->size));
  return GetConnectionString(port, static_cast<unsigned>(comm->GetBaudRate()), comm->GetParity(), comm->GetDataBits(),
                             comm->GetStopBits());
}

// --- reconnections ---------------------------------------------------------------------------------------------------

bool frmApplicationWindow::IdentifiesAsReadDevice() {
  // The device that answers now must be the one whose settings were read: same product, same firmware family.
  if (!m_pDocDeviceName || !m_bDeviceConnected) return false;
  DeviceLink& link = FacadeDeviceLink::Instance();
  const auto partNumber = link.QueryMenu(QByteArrayLiteral("rev_kd."));
  if (!partNumber) return false;
  DeviceName now;
  if (const auto product = link.QueryMenu(QByteArrayLiteral("p_name."))) {
    now.SetProdID(QString::fromLatin1(*product).trimmed());
  }
  now.SetName(QString::fromLatin1(*partNumber));
  return now.GetBaseNumberString() == m_pDocDeviceName->GetBaseNumberString() &&
         DeviceName::IsProdIDMatch(now.GetProdIDString(), m_pDocDeviceName->GetProdIDString()) == PRODUCT_ID_FULL_MATCH;
}

void frmApplicationWindow::AfterFirmWareDownLoadReconnectDevice() {
  DeviceWork work(this);
  const QString port = PreferredPort();
  const int panelBaud = m_bIsWorkingWithPortSettings ? m_modules->PortSettings().PanelBaudRate() : 0;
  const int baud = panelBaud > 0 ? panelBaud : 921600;
  QByteArray framing = "8N1";
  {
    PortAccess access;
    if (CCommunicationHandler* comm = access.Comm(); comm != nullptr && comm->IsOpen() != 0) {
      framing = QByteArray::number(comm->GetDataBits()) + comm->GetParity() + QByteArray::number(comm->GetStopBits());
    }
  }
  ShowDisconnectedNow();
  CloseSession(false);
  port_access::PauseWithoutUserInput(m_options.firmwareReconnectPauseMs);
  CDeviceHandler* facade = CDeviceHandler::GetInstance();
  if (!m_bProgressCallbackSet) {
    facade->InitializeDeviceSession();
    facade->ProgressUpdateHandler(m_eventHandler.get());
    facade->ProgressUpdateWithParametersArrayHandler(m_eventHandler.get());
    m_bProgressCallbackSet = true;
  }
  int openResult = 0;
  int found = baud;
  const std::u16string widePort = Wide(port);
  const bool opened = facade->OpenReaderSessionAndIdentifyDevice(true, widePort.c_str(), baud, framing.constData(),
                                                                 &openResult, true, true, &found) != 0;
  facade->ReceivedDataHandler(m_eventHandler.get());
  // The firmware changed under the settings that were read: "Synchronized" only for the same device, identified.
  const bool same = opened && IdentifiesAsReadDevice();
  SetStatusPanelText(6, opened ? GetCurrentConnectionString() : QStringLiteral(" "));
  SetStatusPanelText(5, Literal(same ? "CMN_SB_SYNCHRONIZED" : "CMN_SB_UNSYNCHRONIZED"));
}

void frmApplicationWindow::ApplyPortPreferenceChange(const QString& previousPort) {
  const QString port = PreferredPort();
  if (port == previousPort) return;
  DeviceWork work(this);
  ShowDisconnectedNow();
  CloseSession(false);
  if (!port.isEmpty()) {
    ConnectToDevice(port);
    return;
  }
  OpenPortlessSession();
  m_strDeviceDescription.clear();
  RefreshModuleViews();
}

// --- ports that come and go ------------------------------------------------------------------------------------------

void frmApplicationWindow::OnDeviceChange(const PortEvent& event) {
  if (m_bApplicationIsClosing) return;
  if (IsDeviceWorkRunning()) {
    // Taken up once the device operation on the stack below has finished.
    m_pendingPortEvents.push_back(event);
    return;
  }
  DeviceWork work(this);
  const QByteArray name = event.portName.toLocal8Bit().left(256);
  bool arrived = false;
  bool removed = false;
  {
    PortAccess access;
    CCommunicationHandler* comm = access.Comm();
    if (comm == nullptr) return;
    switch (event.kind) {
      case PortEvent::Kind::Arrival:
        arrived = comm->OnPortArrival(name.constData()) != 0;
        break;
      case PortEvent::Kind::Removal:
        removed = comm->OnPortRemoval(name.constData()) != 0;
        break;
      case PortEvent::Kind::NodesChanged:
        arrived = comm->OnDeviceNodesChanged() != 0;
        break;
    }
  }
  if (removed) UpdateGUIOnDeviceConnectDisconnect(false);
  if (arrived && CDeviceHandler::GetInstance()->IsDeviceConnected() != 0) UpdateGUIOnDeviceConnectDisconnect(true);
}

void frmApplicationWindow::UpdateGUIOnDeviceConnectDisconnect(bool connected) {
  if (connected) {
    SetStatusPanelText(6, GetCurrentConnectionString());
    // Whatever answers on the port is not yet the device whose settings are shown: it is identified first.
    const bool same = !m_bIsWorkingWithPortSettings && IdentifiesAsReadDevice();
    SetStatusPanelText(5, Literal(same ? "CMN_SB_SYNCHRONIZED" : "CMN_SB_UNSYNCHRONIZED"));
  } else {
    SetStatusPanelText(6, QString());
    SetStatusPanelText(5, Literal("CMN_SB_UNSYNCHRONIZED"));
  }
}

void frmApplicationWindow::CheckPortStillThere() {
  // Only a port the status bar shows as open is watched, and never under a device operation that may be taking it
  // down and up again on purpose.
  if (m_bApplicationIsClosing || IsDeviceWorkRunning() || StatusPanelText(6).trimmed().isEmpty()) return;
  CDeviceHandler* facade = CDeviceHandler::GetInstance();
  if (facade->IsBusy() || !facade->IsPortLost()) return;
  DeviceWork work(this);
  QString port = DevicePortName();
  {
    PortAccess access;
    if (CCommunicationHandler* comm = access.Comm()) {
      std::unique_ptr<TSTRING> name(comm->GetPortName());
      if (name && name->buffer != nullptr && name->size > 0) {
        port = QString::fromLocal8Bit(name->buffer, static_cast<qsizetype>(name->size));
      }
      // Closed as a removal is: the descriptor of a vanished device goes, and the port is opened again when it
      // comes back.
      comm->OnPortRemoval(port.toLocal8Bit().left(256).constData());
    }
  }
  UpdateGUIOnDeviceConnectDisconnect(false);
  // The power and trigger items would only fail now.
  EnableScanOptions(false);
  MessageBoxes::ShowTitled(this, FormatMessageText(Literal("CMN_DEVICE_GONE"), {port}));
}
