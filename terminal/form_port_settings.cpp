/*
 * Builds a fixed-size window that lists the ports with their state, offers the line settings and
 * switches RTS on the link's port. The constructor lays out the controls, fills the fixed lists,
 * and then calls RefreshPorts and UpdateLines. RefreshPorts keeps m_ports parallel to the port
 * list, and the index handler looks up a port's state there. SelectPortSettings and ShowPortState
 * are static and work on the widgets passed in, so they need no window of this class.
 */
#include "terminal/form_port_settings.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "devicelink/serial/communication_handler.h"
#include "model/device_link.h"
#include "services/application_settings.h"

namespace {

constexpr int kLeft = 16;
constexpr int kFieldWidth = 128;
constexpr int kLabelHeight = 16;
constexpr int kFieldHeight = 24;
constexpr int kRowGap = 8;

const QColor kAvailable(0, 255, 0);
const QColor kNotAvailable(255, 255, 128);

void Paint(QPushButton* button, const QColor& color) {
  QPalette palette = button->palette();
  palette.setColor(QPalette::Button, color);
  button->setPalette(palette);
  button->setAutoFillBackground(true);
}

}  // namespace

// With CustomizeWindowHint the default title-bar hints are off, so the window asks for a title but
// no close button.
FormPortSettings::FormPortSettings(QWidget* parent, DeviceLink* link)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_link(link != nullptr ? *link : FacadeDeviceLink::Instance()) {
  setObjectName(QStringLiteral("FormPortSettings"));
  setWindowTitle(QStringLiteral("Port Setting Window"));
  constexpr QSize kClientSize(160, 469);
  setFixedSize(kClientSize);

  // Running top edge of the next control. Each addList call moves it by 16 + 2 + 24 + 8 = 50, so
  // the six lists end at 312 and the three rows below them at 404, within the height of 469.
  int y = 12;
  const auto addList = [&](const char* caption, const char* name) {
    auto* label = new QLabel(QString::fromLatin1(caption), this);
    label->setGeometry(kLeft, y, kFieldWidth, kLabelHeight);
    y += kLabelHeight + 2;
    auto* list = new QComboBox(this);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(kLeft, y, kFieldWidth, kFieldHeight);
    label->setBuddy(list);
    y += kFieldHeight + kRowGap;
    return list;
  };
  m_cmbPortNumber = addList("Port Number:", "m_cmbPortNumber");
  m_cmbPortNumber->setEditable(true);
  m_cmbBaudRate = addList("Baud Rate:", "m_cmbBaudRate");
  m_cmbParity = addList("Parity", "m_cmbParity");
  m_cmbDataBits = addList("Data Bits:", "m_cmbDataBits");
  m_cmbStopBits = addList("Stop Bits:", "m_cmbStopBits");
  m_cmbHandShaking = addList("Hand Shaking", "m_cmbHandShaking");
  // Stored choices are applied by index, so the order of the items in these lists matters to
  // SelectPortSettings.
  m_cmbParity->addItems({QStringLiteral("None"), QStringLiteral("Even"), QStringLiteral("Odd"), QStringLiteral("Mark"),
                         QStringLiteral("Space")});
  m_cmbDataBits->addItems(
      {QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
  m_cmbDataBits->setCurrentIndex(4);  // 8 until a stored choice says otherwise
  m_cmbStopBits->addItems({QStringLiteral("1"), QStringLiteral("2")});
  m_cmbHandShaking->addItems(
      {QStringLiteral("0-None"), QStringLiteral("1-XonXoff"), QStringLiteral("2-RtsCts"), QStringLiteral("3-Both")});
  // Has to be filled before RefreshPorts, which passes the texts of this list on to
  // ChoosePortSettings.
  m_cmbBaudRate->addItems(CPortSettingsHandler::GetInstance()->GetAvailableBaudrates());

  y += 4;
  m_btnPortState = new QPushButton(QStringLiteral("Port Free"), this);
  m_btnPortState->setObjectName(QStringLiteral("m_btnPortState"));
  m_btnPortState->setGeometry(kLeft, y, kFieldWidth, kFieldHeight);
  y += kFieldHeight + kRowGap;
  m_btnRts = new QPushButton(QStringLiteral("RTS Active"), this);
  m_btnRts->setObjectName(QStringLiteral("m_btnRts"));
  m_btnRts->setGeometry(kLeft, y, kFieldWidth, kFieldHeight);
  y += kFieldHeight + kRowGap;
  m_lblCts = new QLabel(QStringLiteral("CTS ?"), this);
  m_lblCts->setObjectName(QStringLiteral("m_lblCts"));
  m_lblCts->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  m_lblCts->setAlignment(Qt::AlignCenter);
  m_lblCts->setGeometry(kLeft, y, kFieldWidth, kFieldHeight);

  connect(m_btnRts, &QPushButton::clicked, this, &FormPortSettings::OnRts);
  // The list is editable, so an entry typed by the user can get an index past m_ports, and an
  // emptied list reports -1. Both are shown as not available.
  connect(m_cmbPortNumber, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0 && index < static_cast<int>(m_ports.size())) {
      ShowPortState(m_btnPortState, m_ports[static_cast<std::size_t>(index)].state);
    } else {
      ShowPortState(m_btnPortState, CPortSettingsHandler::PortState::NotAvailable);
    }
  });

  RefreshPorts();
  UpdateLines();
}

void FormPortSettings::RefreshPorts() {
  m_ports = CPortSettingsHandler::GetInstance()->ListPorts();
  // Clearing and refilling would otherwise fire the index handler halfway through. The block lasts
  // to the end of the function, which is why SelectPortSettings colours the button itself.
  const QSignalBlocker block(m_cmbPortNumber);
  m_cmbPortNumber->clear();
  for (const auto& port : m_ports) m_cmbPortNumber->addItem(port.name);
  // SelectPortSettings relies on this order, which differs from the one on screen: stop bits come
  // before parity.
  QComboBox* lists[6] = {m_cmbPortNumber, m_cmbBaudRate, m_cmbDataBits, m_cmbStopBits, m_cmbParity, m_cmbHandShaking};
  SelectPortSettings(lists, m_btnPortState, m_ports);
  // SelectPortSettings may have appended the stored port. With two ports found and a third one
  // stored, the count is 3 against 2, so an entry is added at index 2 to keep both lists parallel.
  if (m_cmbPortNumber->count() > static_cast<int>(m_ports.size())) {
    m_ports.push_back(
        {m_cmbPortNumber->itemText(m_cmbPortNumber->count() - 1), CPortSettingsHandler::PortState::NotAvailable});
  }
}

void FormPortSettings::SelectPortSettings(QComboBox* lists[6], QPushButton* stateButton,
                                          const std::vector<CPortSettingsHandler::PortEntry>& ports) {
  QStringList baudRates, dataBits;
  for (int k = 0; k < lists[1]->count(); ++k) baudRates << lists[1]->itemText(k);
  for (int k = 0; k < lists[2]->count(); ++k) dataBits << lists[2]->itemText(k);
  const PortSettingsSelection selection =
      ChoosePortSettings(ports, baudRates, dataBits, lists[3]->count(), lists[4]->count());
  // The item must exist before setCurrentIndex below, since an index past the end would select
  // nothing. Without a stored name the added item is blank.
  if (selection.portAdded) {
    lists[0]->addItem(CApplicationSettings::ReadSetting(QStringLiteral("Preferences\\CommPort")).value_or(QString()));
  }
  lists[0]->setCurrentIndex(selection.port);
  ShowPortState(stateButton, selection.portState);
  const int picks[] = {selection.baudRate, selection.dataBits, selection.stopBits, selection.parity,
                       selection.handshaking};
  for (int k = 0; k < 5; ++k) {
    // Element 0 of `lists` is the port, hence the shift by one: picks[2], the stop bits, goes to
    // lists[3]. An index out of range leaves the list as it was, which is how the data bits stay
    // at 8.
    if (picks[k] >= 0 && picks[k] < lists[k + 1]->count()) lists[k + 1]->setCurrentIndex(picks[k]);
  }
}

void FormPortSettings::ShowPortState(QPushButton* button, CPortSettingsHandler::PortState state) {
  switch (state) {
    case CPortSettingsHandler::PortState::Available:
      button->setText(CApplicationSettings::GetStringLiteral("DWN_PORT_AVAILABLE"));
      Paint(button, kAvailable);
      break;
    // Shares its colour with Available, so only the text tells the two states apart.
    case CPortSettingsHandler::PortState::InUse:
      button->setText(CApplicationSettings::GetStringLiteral("CMN_PORT_IN_USE"));
      Paint(button, kAvailable);
      break;
    case CPortSettingsHandler::PortState::NotAvailable:
      button->setText(CApplicationSettings::GetStringLiteral("CMN_PORT_NOT_AVAI"));
      Paint(button, kNotAvailable);
      break;
  }
}

void FormPortSettings::UpdateLines() {
  CCommunicationHandler* port = m_link.Port();
  const bool open = port != nullptr && port->IsOpen() != 0;
  m_btnRts->setEnabled(open);
  // 2 means on and 1 means off; anything else, including the -1 used for a missing or closed port,
  // is shown as unknown. The label is a snapshot, so a later change of the line appears only after
  // another call.
  const int cts = open ? port->GetCTSFlowControl() : -1;
  m_lblCts->setText(cts == 2   ? QStringLiteral("CTS On")
                    : cts == 1 ? QStringLiteral("CTS Off")
                               : QStringLiteral("CTS ?"));
}

void FormPortSettings::OnRts() {
  // Asks for the opposite state first and flips the flag only on success, so flag and colour keep
  // matching the last request that was accepted. The first click raises the line.
  const int result = m_link.SetRts(!m_bRtsRaised);
  if (result < 0) {
    // The port has no RTS line (a pseudo-terminal, say).
    m_btnRts->setEnabled(false);
    return;
  }
  m_bRtsRaised = !m_bRtsRaised;
  if (m_bRtsRaised) {
    Paint(m_btnRts, QColor(124, 252, 0));
  } else {
    // Undoes both changes made by Paint, giving the button its default look again.
    m_btnRts->setAutoFillBackground(false);
    m_btnRts->setPalette(QPalette());
  }
}
