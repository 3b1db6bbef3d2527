/*
 * Builds the column of port fields, the RTS button, the CTS indicator and the Config Comm button,
 * and paints their state. The constructor creates the controls from top to bottom and fills the
 * lists whose entries are fixed; the port and baud-rate lists stay empty for the owner to fill. A
 * change of the port text runs FitFieldsToPort, which hands a width to SetFieldWidth, so the whole
 * column widens together. When the port list loses the focus, eventFilter asks the handler given
 * by the owner whether the text is accepted. The match and RTS states are kept as flags beside the
 * colours that show them.
 */
#include "shell/mainwindow/port_settings_panel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

#include "shell/mainwindow/port_settings_panel_model.h"

const QColor PortSettingsPanel::kLawnGreen(124, 252, 0);
const QColor PortSettingsPanel::kRed(255, 0, 0);

namespace {

const char* const kHelp = "common_port_settings_window.htm";

// A null anchor leaves the bare page name; "rts" gives "common_port_settings_window.htm#rts".
void SetHelp(QWidget* widget, const char* anchor) {
  QString keyword = QString::fromLatin1(kHelp);
  if (anchor != nullptr) keyword += QLatin1Char('#') + QString::fromLatin1(anchor);
  widget->setProperty("helpTopic", keyword);
}

}  // namespace

PortSettingsPanel::PortSettingsPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PortSettingsPanel"));
  SetHelp(this, nullptr);
  setMinimumWidth(kPanelWidth);
  auto* column = new QVBoxLayout(this);
  // The side margins are (128 - 108) / 2 = 10 pixels, so a field of the normal width exactly fills
  // the panel's minimum width.
  column->setContentsMargins((kPanelWidth - kFieldWidth) / 2, 6, (kPanelWidth - kFieldWidth) / 2, 6);
  column->setSpacing(2);

  // Label and list come in as references to the member pointers, so each call fills two members.
  // One name yields both object names: "BaudRate" gives m_lblBaudRate and ID_BAUDRATECombo. The
  // order of the calls is the order on screen.
  const auto addList = [&](QLabel*& label, QComboBox*& list, const char* caption, const char* name, const char* help) {
    label = new QLabel(QString::fromLatin1(caption), this);
    label->setObjectName(QStringLiteral("m_lbl") + QString::fromLatin1(name));
    list = new QComboBox(this);
    list->setObjectName(QStringLiteral("ID_") + QString::fromLatin1(name).toUpper() + QStringLiteral("Combo"));
    label->setBuddy(list);
    SetHelp(list, help);
    column->addWidget(label);
    column->addWidget(list);
    column->addSpacing(4);
  };
  addList(m_lblPortNumber, m_cmbPortNumber, "Port Number:", "PortNumber", "port_number");
  addList(m_lblBaudRate, m_cmbBaudRate, "Baud Rate:", "BaudRate", "baud_rate");
  addList(m_lblParity, m_cmbParity, "Parity Bits", "Parity", "parity_data_stop_bits");
  addList(m_lblDataBit, m_cmbDataBits, "Data Bits:", "DataBits", "parity_data_stop_bits");
  addList(m_lblStopBit, m_cmbStopBits, "Stop Bits", "StopBits", "parity_data_stop_bits");
  addList(m_lblHandShaking, m_cmbHandShaking, "Hand Shaking", "HandShaking", "hand_shaking");
  // addList has derived plural names for these two labels; they are replaced by the names of the
  // members.
  m_lblDataBit->setObjectName(QStringLiteral("m_lblDataBit"));
  m_lblStopBit->setObjectName(QStringLiteral("m_lblStopBit"));

  m_cmbPortNumber->setEditable(true);
  // Without this, pressing Enter would add the typed text to the list as if it were a listed port.
  m_cmbPortNumber->setInsertPolicy(QComboBox::NoInsert);
  // Device paths are longer than the field: the list opens as wide as its longest entry.
  m_cmbPortNumber->view()->setTextElideMode(Qt::ElideNone);
  // The size hint must not follow the longest entry, since the width comes from SetFieldWidth.
  m_cmbPortNumber->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // The list takes the focus for its edit field (the field's focus proxy): its focus-out is the field's.
  m_cmbPortNumber->installEventFilter(this);
  // Device paths are longer than the Windows port names the column was made for: the column widens to show the
  // port whole, up to a limit; a longer path shows its end, and the whole of it is in the tip.
  connect(m_cmbPortNumber, &QComboBox::editTextChanged, this, [this](const QString& text) {
    m_cmbPortNumber->setToolTip(text);
    // The signal also comes when the program sets the text or an entry is chosen, so the width
    // follows each of these.
    FitFieldsToPort(text);
  });
  m_cmbParity->addItems(PortSettingsPanelModel::ParityTexts());
  m_cmbDataBits->addItems(PortSettingsPanelModel::DataBitsTexts());
  m_cmbStopBits->addItems(PortSettingsPanelModel::StopBitsTexts());
  m_cmbHandShaking->addItems(PortSettingsPanelModel::HandShakingTexts());
  if (auto* model = qobject_cast<QStandardItemModel*>(m_cmbHandShaking->model())) {
    for (int k = 0; k < model->rowCount(); ++k) {
      // The row number is taken as the enum value: rows 0 and 2 stay enabled, 1 and 3 are greyed.
      // The leading :: is needed because inside this class HandShaking names the entry of List.
      if (PortSettingsPanelModel::IsSupported(static_cast<::HandShaking>(k))) continue;
      QStandardItem* item = model->item(k);
      item->setEnabled(false);
      item->setToolTip(
          QStringLiteral("Software flow control would remove bytes from the scanner's binary data; not available."));
    }
  }

  m_btnRts = new QPushButton(QStringLiteral("RTS Active"), this);
  m_btnRts->setObjectName(QStringLiteral("ID_RTSButton"));
  SetHelp(m_btnRts, "rts");
  column->addSpacing(4);
  column->addWidget(m_btnRts);

  m_pTxtCTS = new QLabel(QStringLiteral("CTS?"), this);
  m_pTxtCTS->setObjectName(QStringLiteral("ID_PORTSETTINGSText"));
  m_pTxtCTS->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  m_pTxtCTS->setAlignment(Qt::AlignCenter);
  m_pTxtCTS->setMinimumHeight(m_btnRts->sizeHint().height());
  // A label does not fill its background by default, and the colour set by ShowCts would stay
  // invisible.
  m_pTxtCTS->setAutoFillBackground(true);
  SetHelp(m_pTxtCTS, "cts");
  column->addSpacing(4);
  column->addWidget(m_pTxtCTS);

  m_pBtnConfigComm = new QPushButton(QStringLiteral("Config Comm"), this);
  m_pBtnConfigComm->setObjectName(QStringLiteral("m_pBtnConfigComm"));
  SetHelp(m_pBtnConfigComm, "config_comm");
  column->addSpacing(4);
  column->addWidget(m_pBtnConfigComm);
  column->addStretch(1);

  // Only the colour is set here, as the button's caption and m_bRtsActive already start as active.
  Paint(m_btnRts, kLawnGreen);
  SetConfigCommMatches(false);
  // This has to come last, because SetFieldWidth dereferences all nine controls. For the same
  // reason no port text may be set earlier in the constructor, as its change handler ends there
  // too.
  SetFieldWidth(kFieldWidth);
}

void PortSettingsPanel::SetFieldWidth(int width) {
  for (QWidget* field :
       std::initializer_list<QWidget*>{m_cmbPortNumber, m_cmbBaudRate, m_cmbParity, m_cmbDataBits, m_cmbStopBits,
                                       m_cmbHandShaking, m_btnRts, m_pTxtCTS, m_pBtnConfigComm}) {
    field->setFixedWidth(width);
  }
  // The margins are added back: a field of 108 pixels needs a panel of 128, the widest field of
  // 324 needs 344.
  setMinimumWidth(width + kPanelWidth - kFieldWidth);
}

int PortSettingsPanel::FieldWidth() const {
  return m_cmbPortNumber->width();
}

// The style adds the frame and the arrow to the measured text, so the result suits whichever style
// is running. The limits then apply: a need of 60 pixels becomes 108 and a need of 400 becomes
// 324.
void PortSettingsPanel::FitFieldsToPort(const QString& port) {
  QStyleOptionComboBox option;
  option.initFrom(m_cmbPortNumber);
  option.editable = true;
  const QFontMetrics metrics(m_cmbPortNumber->font());
  // The edit field's own margins and cursor come on top of the text.
  const QSize text(metrics.horizontalAdvance(port) + 8, metrics.height());
  const int needed =
      m_cmbPortNumber->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, m_cmbPortNumber).width();
  SetFieldWidth(std::clamp(needed, kFieldWidth, kMaxFieldWidth));
}

QComboBox* PortSettingsPanel::ListAt(List list) const {
  switch (list) {
    case Port:
      return m_cmbPortNumber;
    case BaudRate:
      return m_cmbBaudRate;
    case Parity:
      return m_cmbParity;
    case DataBits:
      return m_cmbDataBits;
    case StopBits:
      return m_cmbStopBits;
    case HandShaking:
      return m_cmbHandShaking;
  }
  // Reached only with a value outside the enum; the switch has no default, so the compiler can
  // warn when an entry is added to List.
  return nullptr;
}

QLineEdit* PortSettingsPanel::PortEdit() const {
  return m_cmbPortNumber->lineEdit();
}

// The text is fixed to black so that it does not depend on the desktop theme's text colour.
// ButtonColor reads back the same palette role that is set here.
void PortSettingsPanel::Paint(QPushButton* button, const QColor& color) {
  QPalette palette = button->palette();
  palette.setColor(QPalette::Button, color);
  palette.setColor(QPalette::ButtonText, Qt::black);
  button->setPalette(palette);
  button->setAutoFillBackground(true);
}

QColor PortSettingsPanel::ButtonColor(const QPushButton* button) {
  return button->palette().color(QPalette::Button);
}

void PortSettingsPanel::SetConfigCommMatches(bool matches) {
  m_bConfigCommMatches = matches;
  Paint(m_pBtnConfigComm, matches ? kLawnGreen : kRed);
}

void PortSettingsPanel::ShowRts(bool active) {
  m_bRtsActive = active;
  m_btnRts->setText(active ? QStringLiteral("RTS Active") : QStringLiteral("RTS Idle"));
  Paint(m_btnRts, active ? kLawnGreen : kRed);
}

void PortSettingsPanel::ShowCts(int status) {
  QPalette palette = m_pTxtCTS->palette();
  if (status == 1) {
    m_pTxtCTS->setText(QStringLiteral("CTS Low"));
    palette.setColor(QPalette::Window, kRed);
  } else if (status == 2) {
    m_pTxtCTS->setText(QStringLiteral("CTS High"));
    palette.setColor(QPalette::Window, kLawnGreen);
  } else {
    m_pTxtCTS->setText(QStringLiteral("CTS?"));
    // An empty palette drops the colour set earlier, and the label takes its parent's background
    // again.
    palette = QPalette();
  }
  m_pTxtCTS->setPalette(palette);
}

bool PortSettingsPanel::eventFilter(QObject* watched, QEvent* event) {
  // A handler that shows a message moves the focus itself and can cause another focus-out while it
  // runs; m_bInPortLeave keeps it from being entered twice. Without a handler any text may be
  // left.
  if (watched == m_cmbPortNumber && event->type() == QEvent::FocusOut && m_portLeave && !m_bInPortLeave) {
    m_bInPortLeave = true;
    const bool accepted = m_portLeave();
    m_bInPortLeave = false;
    // Refused: the field gets the focus back once the focus change has finished.
    if (!accepted) QTimer::singleShot(0, m_cmbPortNumber, [list = m_cmbPortNumber] { list->setFocus(); });
  }
  // The event is only watched, not consumed, so the list still does its own focus-out work, even
  // after a refusal.
  return QWidget::eventFilter(watched, event);
}
