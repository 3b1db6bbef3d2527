/*
 * Keeps the port-settings panel, the open port and the panel's menu and toolbar checks in step.
 * Stored values, or those of the open port, are written to the lists while m_bFilling is set, so
 * that only other changes turn Config Comm to its mismatch state. Config Comm parses the fields,
 * asks, opens the port without identification, checks what it really took and ends in
 * ConfigCommEnding. The positions last in force are held in m_PortSettingConfigComm. While such a
 * manual opening lasts, selecting certain nodes leads from AfterNodeSelection through
 * ReconnectToDevice to FollowUpReconnection, which share several flags and must run in that order.
 */
#include "shell/mainwindow/port_settings_module.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

#include "devicelink/handler/device_handler.h"
#include "devicelink/serial/communication_handler.h"
#include "devicelink/strings/tstring.h"
#include "model/device_link.h"
#include "services/application_settings.h"
#include "services/message_format.h"
#include "shell/mainwindow/device_connection.h"
#include "shell/mainwindow/explorer_tree_plan.h"
#include "shell/mainwindow/imaging_module.h"
#include "shell/mainwindow/main_menu.h"
#include "shell/mainwindow/module_commands.h"
#include "shell/mainwindow/module_window.h"
#include "shell/mainwindow/port_access.h"
#include "shell/mainwindow/window_settings.h"
#include "shell/message_boxes.h"
#include "terminal/port_settings_handler.h"

namespace {

using namespace window_settings;

// Texts come in list order, so a position found in the copy is also an index of the combo box.
QStringList Entries(const QComboBox* list) {
  QStringList entries;
  for (int k = 0; k < list->count(); ++k) entries << list->itemText(k);
  return entries;
}

}  // namespace

// The dock must already exist in the window, since the panel is created as its child. WireControls
// needs that panel, and FillLists comes last because the signals it raises are ignored through
// m_bFilling.
PortSettingsModule::PortSettingsModule(ModuleWindow& window, ModuleExplorer& explorer, DeviceConnection& connection,
                                       ModuleCommands& commands, CImagingModule& imaging, DeviceLink* link)
    : m_window(window),
      m_explorer(explorer),
      m_connection(connection),
      m_imaging(imaging),
      m_link(link != nullptr ? *link : FacadeDeviceLink::Instance()),
      m_dock(window.PortSettingsPanel()) {
  m_panel = new PortSettingsPanel(m_dock);
  m_dock->setWidget(m_panel);
  m_dock->installEventFilter(this);
  WireControls();
  WireCommands(commands);
  FillLists();
}

PortSettingsModule::~PortSettingsModule() {
  if (m_dock != nullptr) m_dock->removeEventFilter(this);
  // The panel belongs to the dock and can outlive this module. Its leave handler captures `this`,
  // so it has to be taken off here; the signal connections end by themselves with their context
  // object.
  if (m_panel) m_panel->SetPortFieldLeaveHandler({});
}

void PortSettingsModule::WireControls() {
  for (int list = PortSettingsPanel::Port; list <= PortSettingsPanel::HandShaking; ++list) {
    // One slot serves every list, because a change is only marked and not compared: which list it
    // came from does not matter.
    connect(m_panel->ListAt(static_cast<PortSettingsPanel::List>(list)), &QComboBox::currentIndexChanged, this,
            [this] { OnListChanged(); });
  }
  // False tells the panel that the field may not be left. The comparison with the recorded port is
  // made only for a text that passed the check.
  m_panel->SetPortFieldLeaveHandler([this] {
    if (!PortNumber_Validating()) return false;
    ID_PORTNUMBERCombo_Leave();
    return true;
  });
  // Both talk to the port: one command at a time with the program's other device work.
  connect(m_panel->m_pBtnConfigComm, &QPushButton::clicked, this, [this] {
    // The gate may hold the command until other device work ends. PortSetting_Configure reads the
    // fields when it runs, so it takes what they hold then and not what they held at the click.
    m_window.RunDeviceCommand(m_panel->m_pBtnConfigComm->text(), [this] { PortSetting_Configure(); });
  });
  connect(m_panel->m_btnRts, &QPushButton::clicked, this,
          [this] { m_window.RunDeviceCommand(m_panel->m_btnRts->text(), [this] { RTSActive_Click(); }); });
}

void PortSettingsModule::WireCommands(ModuleCommands& commands) {
  QAction* viewItem = m_window.Menus().Item(MENU_VIEW, view_item::PORT_SETTINGS_WINDOW);
  QAction* commItem = m_window.Menus().Item(MENU_COMMUNICATIONS, communications_item::PORT_SETTINGS);
  // Without this, the setChecked calls in SetChecks would have no effect on the Communications
  // item.
  commItem->setCheckable(true);
  commands.Register(
      viewItem, ModuleCommands::kAnyModule, [this, viewItem] { TogglePortSettingsFromMenu(viewItem); }, false);
  commands.Register(
      commItem, ModuleCommands::kAnyModule, [this, commItem] { TogglePortSettingsFromMenu(commItem); }, false);
  commands.Register(
      m_window.Menus().Button(TB_PORT_SETTINGS), ModuleCommands::kAnyModule, [this] { PortSettingsFromToolbar(); },
      false);
}

// --- showing and hiding ----------------------------------------------------------------------------------------------

void PortSettingsModule::SetChecks(bool checked) {
  // All three get the same value instead of being turned over, since the one that was clicked may
  // already have changed its own check.
  m_window.Menus().Item(MENU_VIEW, view_item::PORT_SETTINGS_WINDOW)->setChecked(checked);
  m_window.Menus().Item(MENU_COMMUNICATIONS, communications_item::PORT_SETTINGS)->setChecked(checked);
  m_window.Menus().Button(TB_PORT_SETTINGS)->setChecked(checked);
}

// Showing or hiding the dock also raises the event that eventFilter watches, so hiding reads the
// port list again before the checks are set.
void PortSettingsModule::ShowPortSettingWindow(bool show) {
  m_dock->setVisible(show);
  SetChecks(show);
}

void PortSettingsModule::TogglePortSettingsFromMenu(QAction* /*item*/) {
  // The action has already turned its own check over: the panel's state says what the click asked for.
  ShowPortSettingWindow(!m_dock->isVisibleTo(&m_window.Frame()));
}

void PortSettingsModule::PortSettingsFromToolbar() {
  // isVisibleTo asks whether the dock is shown within the frame; it stays true while only the
  // frame itself is hidden, where isVisible would turn false.
  ShowPortSettingWindow(!m_dock->isVisibleTo(&m_window.Frame()));
}

void PortSettingsModule::PortSetting_Close() {
  ShowPortSettingWindow(false);
}

bool PortSettingsModule::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_dock) {
    // Only the panel's own showing and hiding; the whole window going counts for neither.
    if (event->type() == QEvent::Show && m_dock->isVisibleTo(&m_window.Frame())) m_pnlPortSettings_VisibleChanged(true);
    // When the whole window is hidden, the dock gets a Hide event too, but isVisibleTo still says
    // true and nothing happens. Only a dock hidden by itself gets past this test.
    if (event->type() == QEvent::Hide && !m_dock->isVisibleTo(&m_window.Frame()))
      m_pnlPortSettings_VisibleChanged(false);
  }
  // The event is only observed: passing it on lets the dock show or hide as usual.
  return QObject::eventFilter(watched, event);
}

void PortSettingsModule::m_pnlPortSettings_VisibleChanged(bool visible) {
  if (visible) {
    m_window.Menus().Item(MENU_VIEW, view_item::PORT_SETTINGS_WINDOW)->setChecked(true);
    m_window.Menus().Button(TB_PORT_SETTINGS)->setChecked(true);
    return;
  }
  // Hiding changes the view only: the port list is read again, the port in use stays open.
  if (!m_window.IsClosing()) RefreshPortList();
}

// --- filling the fields ----------------------------------------------------------------------------------------------

QStringList PortSettingsModule::ListedPorts() const {
  return Entries(m_panel->m_cmbPortNumber);
}

void PortSettingsModule::FillLists() {
  m_bFilling = true;
  // clear() also empties the edit field, so a typed port would be lost. It is put back as text,
  // whether or not the new list holds it.
  const QString kept = m_panel->m_cmbPortNumber->currentText();
  m_panel->m_cmbPortNumber->clear();
  m_panel->m_cmbPortNumber->addItems(CPortSettingsHandler::GetInstance()->GetAvailableCommPorts(false));
  if (!kept.isEmpty()) m_panel->m_cmbPortNumber->setEditText(kept);
  const QStringList rates = CPortSettingsHandler::GetInstance()->GetAvailableBaudrates();
  // The rates are replaced only when they differ. Clearing an equal list would needlessly throw
  // the chosen rate back to the first entry.
  if (!rates.isEmpty() && rates != Entries(m_panel->m_cmbBaudRate)) {
    m_panel->m_cmbBaudRate->clear();
    m_panel->m_cmbBaudRate->addItems(rates);
  }
  m_bFilling = false;
}

void PortSettingsModule::SelectPosition(PortSettingsPanel::List list, int position) {
  QComboBox* combo = m_panel->ListAt(list);
  // A position outside the list is ignored and the former selection stays. With five entries, 0 to
  // 4 are taken, while -1 or 5 change nothing.
  if (position >= 0 && position < combo->count()) combo->setCurrentIndex(position);
}

// Reads the ports again and finds the current one at its new place. If "/dev/ttyS1" moves from
// position 2 to 1, the recorded position becomes 1 and the button keeps its colour. The recorded
// position must follow the list, because ID_PORTNUMBERCombo_Leave looks the port up by it.
void PortSettingsModule::RefreshPortList() {
  m_bFilling = true;
  QComboBox* ports = m_panel->m_cmbPortNumber;
  const QString kept = ports->currentText().trimmed();
  ports->clear();
  ports->addItems(CPortSettingsHandler::GetInstance()->GetAvailableCommPorts(false));
  if (const auto position = PortSettingsPanelModel::FindPort(Entries(ports), kept)) {
    m_PortSettingConfigComm.nPortNumber = *position;
  } else {
    // The port is no longer listed: the first entry takes its place, and the button shows that the
    // fields no longer match.
    m_panel->SetConfigCommMatches(false);
    m_PortSettingConfigComm.nPortNumber = 0;
  }
  SelectPosition(PortSettingsPanel::Port, m_PortSettingConfigComm.nPortNumber);
  m_bFilling = false;
}

// Fills the fields when no open port supplies them. Config Comm is left in its mismatch state, as
// these values describe a wish and not a connection.
void PortSettingsModule::SetDefaultPortSettingValue() {
  m_bFilling = true;
  const PortSettings positions =
      PortSettingsPanelModel::Defaults(m_panel->m_cmbPortNumber->count(), Entries(m_panel->m_cmbBaudRate));
  SelectPosition(PortSettingsPanel::BaudRate, positions.nBaudRate);
  SelectPosition(PortSettingsPanel::DataBits, positions.nDataBits);
  SelectPosition(PortSettingsPanel::StopBits, positions.nStopBit);
  SelectPosition(PortSettingsPanel::Parity, positions.nParityBits);
  if (positions.nPortNumber >= 0) {
    SelectPosition(PortSettingsPanel::Port, positions.nPortNumber);
  } else {
    // A negative port position means that there is no entry to select, so a port is written as
    // text. The recorded position then stays negative, which ID_PORTNUMBERCombo_Leave reads as an
    // empty entry.
    m_panel->m_cmbPortNumber->setEditText(PortSettingsPanelModel::FallbackPort());
  }
  SelectPosition(PortSettingsPanel::HandShaking, positions.nHandShaking);
  m_PortSettingDefault = positions;
  m_PortSettingConfigComm = positions;
  m_panel->SetConfigCommMatches(false);
  m_bFilling = false;
}

// Shows a connection in the fields and records it as the one in force. Texts are looked up in the
// lists; parity comes as a character code and is translated to a position.
void PortSettingsModule::SetCurrentConnectionValueToPortSetting(const QString& port, const QString& baud,
                                                                const QString& dataBits, const QString& stopBits,
                                                                int parityCode) {
  m_bFilling = true;
  QComboBox* ports = m_panel->m_cmbPortNumber;
  std::optional<int> position = PortSettingsPanelModel::FindPort(Entries(ports), port);
  // A port in use need not be among those found by the search. It is appended, so with three ports
  // listed it gets position 3.
  if (!position) {
    ports->addItem(port.trimmed());
    position = ports->count() - 1;
  }
  ports->setCurrentIndex(*position);
  m_PortSettingConfigComm.nPortNumber = *position;
  // A value that the list does not hold leaves both the selection and the recorded position as
  // they were.
  const auto selectText = [this](PortSettingsPanel::List list, const QString& text, int* recorded) {
    const int found = m_panel->ListAt(list)->findText(text.trimmed());
    if (found < 0) return;
    m_panel->ListAt(list)->setCurrentIndex(found);
    *recorded = found;
  };
  selectText(PortSettingsPanel::BaudRate, baud, &m_PortSettingConfigComm.nBaudRate);
  selectText(PortSettingsPanel::DataBits, dataBits, &m_PortSettingConfigComm.nDataBits);
  selectText(PortSettingsPanel::StopBits, stopBits, &m_PortSettingConfigComm.nStopBit);
  if (const auto parity = PortSettingsPanelModel::ParityPositionOfCode(parityCode)) {
    m_panel->m_cmbParity->setCurrentIndex(*parity);
  }
  // Recorded from the list and not from the code, so that it is what the field shows even when the
  // code is unknown.
  m_PortSettingConfigComm.nParityBits = m_panel->m_cmbParity->currentIndex();
  // The parameters carry no flow control, so the field goes to its first entry.
  m_panel->m_cmbHandShaking->setCurrentIndex(0);
  m_PortSettingConfigComm.nHandShaking = 0;
  m_panel->SetConfigCommMatches(true);
  m_bFilling = false;
}

// Copies the open port's values to the panel, and leaves the fields alone when no port is open.
void PortSettingsModule::ShowOpenPortValues() {
  QString port;
  int baud = -1;
  int dataBits = -1;
  int stopBits = -1;
  char parity = 0;
  {
    // The loan ends with this block. The worker has the port back before the fields are filled and
    // SetCTSStatus asks the link for the line state.
    port_access::PortAccess loan(&m_link);
    CCommunicationHandler* comm = loan.OpenComm();
    if (comm == nullptr) return;
    // GetPortName hands over the string; the unique_ptr frees it.
    std::unique_ptr<TSTRING> name(comm->GetPortName());
    if (name && name->buffer != nullptr)
      port = QString::fromLocal8Bit(name->buffer, static_cast<qsizetype>(name->size));
    baud = comm->GetBaudRate();
    dataBits = comm->GetDataBits();
    stopBits = comm->GetStopBits();
    parity = comm->GetParity();
  }
  // Plain char may be signed, so the cast keeps a parity code above 127 from becoming negative.
  SetCurrentConnectionValueToPortSetting(port, QString::number(baud), QString::number(dataBits),
                                         QString::number(stopBits), static_cast<unsigned char>(parity));
  SetCTSStatus();
}

void PortSettingsModule::SetBaudRateInPortSettingsWindow() {
  int baud = -1;
  {
    port_access::PortAccess loan(&m_link);
    if (CCommunicationHandler* comm = loan.Comm()) baud = comm->GetBaudRate();
  }
  // Still -1 when there is no handler, or when the handler itself reports that value: the rate
  // shown stays.
  if (baud == -1) return;
  const int found = m_panel->m_cmbBaudRate->findText(QString::number(baud));
  if (found >= 0) m_panel->m_cmbBaudRate->setCurrentIndex(found);
}

// Rate and data bits are passed as text, the other fields as list positions. Stop bits "2", the
// second entry, is therefore stored as 1.
void PortSettingsModule::SavePortSettings() {
  const SavedPortSettings values =
      PortSettingsPanelModel::ValuesToSave(m_panel->m_cmbBaudRate->currentText(), m_panel->m_cmbDataBits->currentText(),
                                           m_panel->m_cmbStopBits->currentIndex(), m_panel->m_cmbParity->currentIndex(),
                                           m_panel->m_cmbHandShaking->currentIndex());
  // ValuesToSave put another rate in place of the one shown; the list follows, so that panel and
  // stored value agree.
  if (values.baudReplaced) {
    const int found = m_panel->m_cmbBaudRate->findText(QStringLiteral("921600"));
    if (found >= 0) m_panel->m_cmbBaudRate->setCurrentIndex(found);
  }
  PortSettingsPanelModel::Store(values);
}

// --- marking changes -------------------------------------------------------------------------------------------------

void PortSettingsModule::OnListChanged() {
  // Changes made by the module's own filling, or while the panel is hidden, are not the user's.
  // Otherwise any change counts, even one back to the former value, because nothing is compared.
  if (m_bFilling || !m_dock->isVisibleTo(&m_window.Frame())) return;
  m_panel->SetConfigCommMatches(false);
}

bool PortSettingsModule::PortNumber_Validating() {
  const QString text = m_panel->m_cmbPortNumber->currentText();
  if (PortSettingsPanelModel::NamesSerialDevice(text, ListedPorts())) return true;
  MessageBoxes::ShowTitled(&m_window.Frame(), FormatMessageText(Literal("PORTNO_VALIDATION"), {text.trimmed()}));
  return false;
}

// Typing a port need not change the list's index, so OnListChanged may not hear of it; the text is
// compared with the recorded entry instead. With "/dev/ttyS0" recorded and "/dev/ttyS1" typed, the
// button turns to mismatch. Typing the old port again does not turn it back.
void PortSettingsModule::ID_PORTNUMBERCombo_Leave() {
  const QComboBox* ports = m_panel->m_cmbPortNumber;
  const int recorded = m_PortSettingConfigComm.nPortNumber;
  // A recorded position can lie outside the list, for example when no port was found. The entry
  // then counts as empty, and any text differs from it.
  const QString entry = recorded >= 0 && recorded < ports->count() ? ports->itemText(recorded).trimmed() : QString();
  if (ports->currentText().trimmed() != entry) m_panel->SetConfigCommMatches(false);
}

// --- manual opening --------------------------------------------------------------------------------------------------

bool PortSettingsModule::ManualConnectionSettings(QString* port, int* baud, QString* framing) const {
  const auto parsed = PortSettingsPanelModel::ParseFields(
      m_panel->m_cmbPortNumber->currentText(), m_panel->m_cmbBaudRate->currentText(),
      m_panel->m_cmbParity->currentText(), m_panel->m_cmbDataBits->currentText(), m_panel->m_cmbStopBits->currentText(),
      m_panel->m_cmbHandShaking->currentIndex(), ListedPorts());
  const auto* settings = std::get_if<ManualPortSettings>(&parsed);
  // On a refused field the three outputs are left untouched, so the caller must look at the result
  // first. No message is shown here.
  if (settings == nullptr) return false;
  *port = settings->port;
  *baud = settings->baud;
  *framing = settings->framing;
  return true;
}

// Gives 0 for an empty field or one that is not a whole number; " 38400 " gives 38400.
int PortSettingsModule::PanelBaudRate() const {
  bool ok = false;
  const int baud = m_panel->m_cmbBaudRate->currentText().trimmed().toInt(&ok);
  return ok ? baud : 0;
}

// Sets flow control on the port already open and checks it by reading it back. Only RtsCts opens
// the port again; for other choices nothing is set and just the check is made. False also means
// that no port was open.
bool PortSettingsModule::ApplyHandShaking(HandShaking handShaking) {
  const bool hardware = handShaking == HandShaking::RtsCts;
  port_access::PortAccess loan(&m_link);
  CCommunicationHandler* comm = loan.OpenComm();
  if (comm == nullptr) return false;
  if (hardware) {
    // The open port again with hardware flow control; the queues are kept.
    std::unique_ptr<TSTRING> mode(comm->BuildModeString(static_cast<unsigned>(comm->GetBaudRate()), comm->GetParity(),
                                                        comm->GetDataBits(), comm->GetStopBits(), nullptr));
    if (!mode || comm->Open(mode.get(), true, true, false, true) == 0) return false;
  }
  // What the port reports must be what was asked for; a port that cannot tell is taken at its word for "none".
  const int cts = comm->GetCTSFlowControl();
  // With hardware flow control wanted, only 2 will do: a reported 0 fails. Without it, only 2
  // fails, so 0 or a negative answer passes.
  return hardware ? cts == 2 : cts != 2;
}

// Opens the port with the panel's settings in place of the current session. Refused fields or a No
// return before anything is touched; after that, every path ends in ConfigCommEnding.
void PortSettingsModule::PortSetting_Configure() {
  if (m_connection.IsConnectionInProgress()) return;
  // The fields are checked before anything is closed: a refused field leaves the port as it is.
  const auto parsed = PortSettingsPanelModel::ParseFields(
      m_panel->m_cmbPortNumber->currentText(), m_panel->m_cmbBaudRate->currentText(),
      m_panel->m_cmbParity->currentText(), m_panel->m_cmbDataBits->currentText(), m_panel->m_cmbStopBits->currentText(),
      m_panel->m_cmbHandShaking->currentIndex(), ListedPorts());
  if (const auto* error = std::get_if<PortFieldError>(&parsed)) {
    if (*error == PortFieldError::NotSerialDevice) {
      // Called for its message only: the text has already been refused, so the result is not
      // needed.
      PortNumber_Validating();
    } else {
      MessageBoxes::ShowTitled(&m_window.Frame(), Literal("CMN_INVALID_DATA_FORMAT"));
    }
    return;
  }
  // Taken before the question, so that the opening and the later comparison use the same values.
  const ManualPortSettings settings = std::get<ManualPortSettings>(parsed);

  // 1. The question.
  if (MessageBoxes::ShowTitled(&m_window.Frame(), Literal("CMN_DEVICE_CONNECTION_LOST"),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) != QMessageBox::Yes) {
    return;
  }
  DeviceConnection& connection = m_connection;
  // Lives until the function returns, so that opening, check and ending are one stretch of device
  // work. An offer queued by AfterNodeSelection waits while such work runs.
  DeviceConnection::DeviceWork work(connection);

  // 2-5. The session ends, and the port opens with the panel's settings, without identification or rate search.
  const bool opened = connection.OpenWithPanelSettings(settings.port, settings.baud, settings.framing);

  // 6, 7. The configuration read before belongs to a device no longer spoken to: the default tree.
  if (opened) {
    if (m_window.CurrentModule() == IMAGING_VIEW) m_imaging.ShowImageButtons();
  } else {
    m_window.SetStatusPanelText(6, QStringLiteral(" "));
  }
  // The node has to be remembered before the selection is cleared, or there would be no path left
  // to keep. LoadTreeView then selects it again in the default tree.
  m_pStrConfigCommNode = m_explorer.RememberSelectedNode();
  m_explorer.ClearNodeSelection();
  m_window.EnableSettingsCommands(false);
  m_explorer.LoadTreeView(false);

  bool success = opened;
  if (opened) {
    // Both strings have the form "/dev/ttyS0:9600,N,8,1". If even parity was asked for and the
    // port stayed at none, they differ, and ApplyHandShaking is not even tried.
    const QString wanted = DeviceConnection::GetConnectionString(settings.port, static_cast<unsigned>(settings.baud),
                                                                 settings.parity, settings.dataBits, settings.stopBits);
    // A port that took other settings than those asked for, or does not keep the flow control, is not what the
    // user chose.
    success = wanted == connection.GetCurrentConnectionString() && ApplyHandShaking(settings.handShaking);
    // Closed before the ending, so that a port with the wrong settings is not left open behind a
    // panel that reports failure.
    if (!success) connection.CloseSession(true);
  }

  // 8, 9, 10.
  ConfigCommEnding(success);
}

// Brings window, panel and stored preference to the result of the manual opening. The device
// counts as unsynchronized either way, since no settings were read from it. Failure leaves the
// recorded positions and the preferred port as they were.
void PortSettingsModule::ConfigCommEnding(bool success) {
  // Set before RefreshModuleViews, so that views asking for the mode find the new one.
  m_connection.SetManualMode(success);
  m_window.SetStatusPanelText(6, success ? m_connection.GetCurrentConnectionString() : QStringLiteral(" "));
  m_window.SetStatusPanelText(5, Literal("CMN_SB_UNSYNCHRONIZED"));
  m_window.EnableScanOptions(success);
  m_window.RefreshModuleViews();
  if (!success) {
    m_panel->SetConfigCommMatches(false);
    return;
  }
  // The port that opened is the preferred one from now on, and the fields it opened with are the recorded ones.
  m_bFilling = true;
  QComboBox* ports = m_panel->m_cmbPortNumber;
  const QString port = ports->currentText().trimmed();
  std::optional<int> position = PortSettingsPanelModel::FindPort(Entries(ports), port);
  // A port typed by hand may be missing from the list. It is appended, because the record below
  // needs a position for it.
  if (!position) {
    ports->addItem(port);
    position = ports->count() - 1;
  }
  ports->setCurrentIndex(*position);
  m_bFilling = false;
  // The values must stand in the order in which PortSettings declares its members: port, rate,
  // parity, data bits, stop bits, flow control. They are plain positions, so two of them swapped
  // would still compile.
  m_PortSettingConfigComm = {*position,
                             m_panel->m_cmbBaudRate->currentIndex(),
                             m_panel->m_cmbParity->currentIndex(),
                             m_panel->m_cmbDataBits->currentIndex(),
                             m_panel->m_cmbStopBits->currentIndex(),
                             m_panel->m_cmbHandShaking->currentIndex()};
  CApplicationSettings::WriteSetting(QStringLiteral("Preferences\\CommPort"), port);
  m_panel->SetConfigCommMatches(true);
  // Forgetting the last state makes SetCTSStatus show that of the new port even if it equals the
  // old one's. A state of 0 still counts as unchanged.
  m_nLastCts = 0;
  SetCTSStatus();
}

bool PortSettingsModule::IsManualMode() const {
  return m_connection.IsManualMode();
}

// --- reconnection offer ----------------------------------------------------------------------------------------------

void PortSettingsModule::AfterNodeSelection(int key) {
  // Selecting one of these modules leaves the manual opening as it is, without a question.
  if (key == SCAN || key == IMAGING || key == DOWNLOAD) return;
  // Several selections in quick succession lead to one offer, because the first one's flag stays
  // set until its timer fires.
  if (!IsManualMode() || m_bOfferPending) return;
  // The offer may rebuild the tree: it waits until the selection that led to it has finished.
  m_bOfferPending = true;
  // With `this` as context, the call is dropped if the module is destroyed first. Mode and closing
  // are tested again, since both may have changed by the time it runs.
  QTimer::singleShot(0, this, [this] {
    m_bOfferPending = false;
    if (!IsManualMode() || m_window.IsClosing()) return;
    if (m_connection.IsDeviceWorkRunning()) {
      // Queues the offer again until the device work has ended. The key is read afresh, so the
      // offer lapses if the user has meanwhile gone to Scan Data. The pending flag was cleared
      // above, or this call would return at once.
      AfterNodeSelection(m_explorer.CurrentKey());
      return;
    }
    m_bRetValReconnect = ReconnectToDevice();
    FollowUpReconnection();
  });
}

bool PortSettingsModule::ReconnectToDevice() {
  // Read before the panel is hidden: hiding runs RefreshPortList, which puts the first entry in
  // place of a port that is no longer listed.
  const QString port = m_panel->m_cmbPortNumber->currentText().trimmed();
  m_window.ShowAndHidePortSettingsWindow(CONFIGURE);
  m_bDeviceReconnect = true;
  // Manual mode is off while the question is open and the connection is made, so a node selected
  // in between makes no second offer. FollowUpReconnection turns it on again when this method
  // returns false.
  m_connection.SetManualMode(false);
  const auto answer = MessageBoxes::Show(&m_window.Frame(), Literal("CMN_NOT_CONNECT"), Literal("CONF_AUTO_DETECT"),
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Question);
  if (answer != QMessageBox::Yes) {
    m_bIsReconnectinNo = true;
    m_bIsReconnectToDeviceExecFinished = true;
    return false;
  }
  m_bIsReconnectinNo = false;
  DeviceConnection::DeviceWork work(m_connection);
  m_connection.CloseSession(true);
  // Kept before ConnectToDevice, which may rebuild the tree; FollowUpReconnection compares the
  // selection with it afterwards.
  m_strNodeToSelect = m_explorer.RememberSelectedNode();
  if (!m_connection.ConnectToDevice(port)) {
    m_bIsReconnectToDeviceExecFinished = true;
    return false;
  }
  SetBaudRateInPortSettingsWindow();
  m_bIsReconnectToDeviceExecFinished = true;
  return true;
}

// Does the tree's part once ReconnectToDevice has finished. Both flags are needed and both are
// cleared, so a second call does nothing.
void PortSettingsModule::FollowUpReconnection() {
  if (!m_bIsReconnectToDeviceExecFinished || !m_bDeviceReconnect) return;
  m_bIsReconnectToDeviceExecFinished = false;
  // After a No, the default tree is loaded with Configure selected. After a Yes, the node chosen
  // before is selected again, unless the rebuilt tree already has it.
  if (m_bIsReconnectinNo) {
    m_explorer.RememberNode(QStringLiteral("Configure"));
    m_explorer.LoadTreeView(false);
  } else if (m_explorer.SelectedNodePath() != m_strNodeToSelect) {
    m_explorer.SelectNodePath(m_strNodeToSelect);
  }
  // Comes after the tree work: a node selected with manual mode already on could make
  // AfterNodeSelection queue the same offer again.
  if (!m_bRetValReconnect) m_connection.SetManualMode(true);
  m_bDeviceReconnect = false;
}

// --- lines -----------------------------------------------------------------------------------------------------------

void PortSettingsModule::RTSActive_Click() {
  // The click asks for the opposite of what the button shows; the line itself is not read.
  const bool raise = !m_panel->IsRtsShownActive();
  // A port without an RTS line refuses; the button stays as it was.
  if (m_link.SetRts(raise) == -1) return;
  m_panel->ShowRts(raise);
}

void PortSettingsModule::SetCTSStatus() {
  // The device layer reports no change of its own: a state other than the one shown is the change.
  const int status = m_link.CtsState();
  if (status == m_nLastCts) return;
  // Recorded along with the display, so that a repeated call with the same state leaves the panel
  // alone.
  m_nLastCts = status;
  m_panel->ShowCts(status);
}
