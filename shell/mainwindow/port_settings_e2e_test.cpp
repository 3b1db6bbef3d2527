// The port-settings panel in the main window against the simulated device: fields from the stored values and from
// the open port, changes marked on the Config Comm button, the manual opening with its endings, port texts that name
// no serial device, flow control on the line, hiding the panel, and the offer to synchronise when a Configure node is
// selected while the port is open manually.
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

#include "devicelink/handler/device_handler.h"
#include "devicelink/serial/communication_handler.h"
#include "services/message_format.h"
#include "shell/mainwindow/main_window_modules.h"
#include "shell/mainwindow/module_test_fixture.h"
#include "shell/mainwindow/port_settings_module.h"
#include "tests/devsim/menu_protocol.h"

namespace {

using module_test::ModuleTest;

class PortSettingsTest : public ModuleTest {
 public:
  // A linear scanner behind the port; at rates other than its own it answers a garbled NAK at once, so that a rate
  // search needs no time limit to run out.
  void PlugInScanner() {
    PlugIn<devsim::LinearScanner>();
    sim->SetNoiseAnswer({devsim::kNak});
  }
  PortSettingsModule& Ports() const { return window->Modules().PortSettings(); }
  PortSettingsPanel& Panel() const { return *Ports().Panel(); }
  QAction* ViewItem() const { return window->Menus().Item(MENU_VIEW, view_item::PORT_SETTINGS_WINDOW); }
  void TogglePanel() {
    ViewItem()->trigger();
    QApplication::processEvents();
  }
  static void Choose(QComboBox* list, const QString& text) {
    const int index = list->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    list->setCurrentIndex(index);
  }
  bool Matches() const {
    return PortSettingsPanel::ButtonColor(Panel().m_pBtnConfigComm) == PortSettingsPanel::kLawnGreen;
  }
  bool Mismatch() const { return PortSettingsPanel::ButtonColor(Panel().m_pBtnConfigComm) == PortSettingsPanel::kRed; }
  // The fields set to the simulated device's port at a rate, and Config Comm pressed with Yes.
  void ConfigComm(const QString& baud) {
    Panel().m_cmbPortNumber->setEditText(link);
    Choose(Panel().m_cmbBaudRate, baud);
    answers.push_back(QMessageBox::Yes);
    widgettest::ClickEnabled(Panel().m_pBtnConfigComm);
  }
  static bool PortOpen() {
    CCommunicationHandler* comm = CDeviceHandler::GetInstance()->GetCommunicationHandler();
    return comm != nullptr && comm->IsOpen() != 0;
  }
  static QString Preference() { return CApplicationSettings::ReadSetting(QStringLiteral("Preferences\\CommPort"), ""); }
};

TEST_F(PortSettingsTest, StoredValuesAndThenTheOpenPortFillThePanel) {
  PlugInScanner();
  Prefer(false);
  CApplicationSettings::WriteSetting(QStringLiteral("PortSettingsWindow\\Baudrate"), 12345);
  frmApplicationWindow& w = Start();
  TogglePanel();
  ASSERT_TRUE(w.PortSettingsPanel()->isVisible());
  EXPECT_TRUE(ViewItem()->isChecked());
  EXPECT_TRUE(w.Menus().Button(TB_PORT_SETTINGS)->isChecked());

  // A stored rate the list does not hold: the sixth entry; no stored data bits: "8".
  EXPECT_EQ(Panel().m_cmbBaudRate->currentIndex(), 5);
  EXPECT_EQ(Panel().m_cmbBaudRate->currentText(), QStringLiteral("38400"));
  EXPECT_EQ(Panel().m_cmbDataBits->currentText(), QStringLiteral("8"));
  EXPECT_EQ(Panel().m_cmbHandShaking->currentIndex(), 0);
  EXPECT_TRUE(Mismatch());

  w.Connection().ConnectDevice();
  ASSERT_TRUE(w.Connection().IsDeviceConnected()) << boxes.join(u'|').toStdString();
  EXPECT_EQ(Panel().m_cmbPortNumber->currentText(), link);
  // The port in use is shown whole: the column of fields widens for its path, every field alike.
  QLineEdit* portEdit = Panel().PortEdit();
  EXPECT_GE(portEdit->contentsRect().width(), portEdit->fontMetrics().horizontalAdvance(link) + 4)
      << link.toStdString();
  EXPECT_EQ(Panel().m_pBtnConfigComm->width(), Panel().m_cmbPortNumber->width());
  EXPECT_GE(Panel().width(), Panel().m_cmbPortNumber->width() + 20);
  EXPECT_EQ(Panel().m_cmbBaudRate->currentText(), QString::number(sim->Line().baud));
  EXPECT_EQ(Panel().m_cmbParity->currentText(), QStringLiteral("None"));
  EXPECT_EQ(Panel().m_cmbStopBits->currentText(), QStringLiteral("1"));
  EXPECT_TRUE(Matches());

  ASSERT_TRUE(w.SelectNodePath(QStringLiteral("Scan Data")));
  Grab(QStringLiteral("port_settings_panel_in_window"));

  // Every caption whole at the panel's own width of 128 pixels.
  PortSettingsPanel narrow;
  narrow.resize(PortSettingsPanel::kPanelWidth, narrow.sizeHint().height());
  narrow.show();
  QApplication::processEvents();
  widgettest::GrabToPng(narrow, QStringLiteral("port_settings_panel_128"));
  EXPECT_EQ(narrow.width(), PortSettingsPanel::kPanelWidth);
  for (QWidget* control : narrow.findChildren<QWidget*>()) {
    if (!control->isVisibleTo(&narrow) || control->parentWidget() != &narrow) continue;
    EXPECT_TRUE(narrow.rect().contains(control->geometry())) << control->objectName().toStdString();
    if (auto* label = qobject_cast<QLabel*>(control)) {
      EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
          << label->text().toStdString();
    }
    if (auto* button = qobject_cast<QPushButton*>(control)) {
      EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + 8)
          << button->text().toStdString();
    }
  }
}

TEST_F(PortSettingsTest, ChangesTurnConfigCommRedAndAManualOpeningTurnsItGreen) {
  PlugInScanner();
  Prefer(false);
  frmApplicationWindow& w = Start();
  TogglePanel();
  w.Connection().ConnectDevice();
  ASSERT_TRUE(Matches());

  Choose(Panel().m_cmbParity, QStringLiteral("Even"));
  EXPECT_TRUE(Mismatch());
  Choose(Panel().m_cmbParity, QStringLiteral("None"));
  EXPECT_TRUE(Mismatch()) << "a change back is still a change";

  // The port opened with the panel's settings, without identification.
  CApplicationSettings::WriteSetting(QStringLiteral("Preferences\\CommPort"), QStringLiteral("/dev/ttyS0"));
  boxes.clear();
  ConfigComm(QStringLiteral("9600"));
  EXPECT_EQ(boxes, QStringList{Text("CMN_DEVICE_CONNECTION_LOST")});
  EXPECT_TRUE(Matches());
  EXPECT_TRUE(Ports().IsManualMode());
  EXPECT_EQ(w.StatusPanelText(6), link + QStringLiteral(":9600,N,8,1"));
  EXPECT_EQ(w.StatusPanelText(5), Text("CMN_SB_UNSYNCHRONIZED"));
  ASSERT_TRUE(sim->ProgramLine().has_value());
  EXPECT_EQ(sim->ProgramLine()->baud, 9600u);
  EXPECT_EQ(Preference(), link) << "the port that opened is the preferred one";
  // The trigger items talk to whatever device is on the port; a linear scanner holds no power on request.
  EXPECT_TRUE(w.Menus().Item(MENU_DEVICE, device_item::TRIGGER_ON)->isEnabled());
  EXPECT_FALSE(w.Menus().Item(MENU_DEVICE, device_item::HOLD_POWER)->isEnabled());

  // Hiding the panel changes the view only.
  TogglePanel();
  EXPECT_FALSE(w.PortSettingsPanel()->isVisible());
  EXPECT_FALSE(ViewItem()->isChecked());
  EXPECT_TRUE(PortOpen());
  EXPECT_EQ(sim->ProgramLine()->baud, 9600u);
  EXPECT_EQ(w.StatusPanelText(6), link + QStringLiteral(":9600,N,8,1"));
  EXPECT_TRUE(Ports().IsManualMode());
  TogglePanel();
  EXPECT_EQ(Panel().m_cmbPortNumber->currentText(), link) << "the open port stays listed and selected";
  EXPECT_TRUE(Matches());

  // The fields are kept for the next start.
  Choose(Panel().m_cmbStopBits, QStringLiteral("2"));
  ASSERT_TRUE(w.close());
  EXPECT_EQ(CApplicationSettings::ReadSetting(QStringLiteral("PortSettingsWindow\\Baudrate"), ""),
            QStringLiteral("9600"));
  EXPECT_EQ(CApplicationSettings::ReadSetting(QStringLiteral("PortSettingsWindow\\StopBits"), ""), QStringLiteral("1"));
}

TEST_F(PortSettingsTest, AFailedManualOpeningKeepsTheStoredPort) {
  PlugInScanner();
  Prefer(false);
  CApplicationSettings::WriteSetting(QStringLiteral("Preferences\\CommPort"), QStringLiteral("/dev/ttyS0"));
  frmApplicationWindow& w = Start();
  TogglePanel();
  // A pseudo-terminal cannot carry parity: the port opens with other settings than those asked for.
  Choose(Panel().m_cmbParity, QStringLiteral("Even"));
  ConfigComm(QString::number(sim->Line().baud));
  EXPECT_TRUE(Mismatch());
  EXPECT_FALSE(Ports().IsManualMode());
  EXPECT_EQ(w.StatusPanelText(6), QStringLiteral(" "));
  EXPECT_EQ(w.StatusPanelText(5), Text("CMN_SB_UNSYNCHRONIZED"));
  EXPECT_FALSE(PortOpen());
  EXPECT_FALSE(w.Menus().Item(MENU_DEVICE, device_item::HOLD_POWER)->isEnabled());
  EXPECT_EQ(Preference(), QStringLiteral("/dev/ttyS0"));
}

TEST_F(PortSettingsTest, APortTextThatNamesNoSerialDeviceIsRefused) {
  PlugInScanner();
  Prefer(false);
  frmApplicationWindow& w = Start();
  TogglePanel();
  const QString refused = FormatMessageText(Text("PORTNO_VALIDATION"), {QStringLiteral("COM3")});
  EXPECT_TRUE(refused.contains(QStringLiteral("\"COM3\" is not a serial device"))) << refused.toStdString();

  // Config Comm asks nothing and closes nothing.
  Panel().m_cmbPortNumber->setEditText(QStringLiteral("COM3"));
  boxes.clear();
  widgettest::ClickEnabled(Panel().m_pBtnConfigComm);
  EXPECT_EQ(boxes, QStringList{refused});
  EXPECT_EQ(Preference(), link);

  // Leaving the field is refused too, and the focus comes back.
  QComboBox* edit = Panel().m_cmbPortNumber;
  edit->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 30000));
  boxes.clear();
  Panel().m_cmbBaudRate->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.isEmpty() && edit->hasFocus(); }, 30000));
  EXPECT_EQ(boxes, QStringList{refused});
  // A device path is taken.
  edit->setEditText(link);
  Panel().m_cmbBaudRate->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Panel().m_cmbBaudRate->hasFocus(); }, 30000));
  EXPECT_EQ(boxes.size(), 1);
  (void)w;
}

TEST_F(PortSettingsTest, HandShakingReachesThePort) {
  PlugInScanner();
  Prefer(false);
  Start();
  TogglePanel();
  // Software flow control is offered disabled: it would take bytes out of the device's binary data.
  auto* model = qobject_cast<QStandardItemModel*>(Panel().m_cmbHandShaking->model());
  ASSERT_NE(model, nullptr);
  EXPECT_TRUE(model->item(0)->isEnabled());
  EXPECT_FALSE(model->item(1)->isEnabled());
  EXPECT_TRUE(model->item(2)->isEnabled());
  EXPECT_FALSE(model->item(3)->isEnabled());

  const QString baud = QString::number(sim->Line().baud);
  for (const auto& [choice, hardware, cts] :
       {std::tuple{"2-RtsCts", true, "CTS High"}, std::tuple{"0-None", false, "CTS Low"}}) {
    SCOPED_TRACE(choice);
    Choose(Panel().m_cmbHandShaking, QString::fromLatin1(choice));
    ConfigComm(baud);
    ASSERT_TRUE(Matches());
    EXPECT_EQ(sim->ProgramHardwareFlowControl(), std::optional<bool>(hardware));
    EXPECT_EQ(Panel().m_pTxtCTS->text(), QString::fromLatin1(cts));
  }
}

TEST_F(PortSettingsTest, NoToTheOfferToSynchroniseKeepsTheManualOpening) {
  PlugInScanner();
  Prefer(false);
  frmApplicationWindow& w = Start();
  TogglePanel();
  ConfigComm(QString::number(sim->Line().baud));
  ASSERT_TRUE(Ports().IsManualMode());
  const QString connection = w.StatusPanelText(6);

  QString title;
  onBox = [&title](const MessageBoxes::Box& box) { title = box.title; };
  boxes.clear();
  answers.push_back(QMessageBox::No);
  ASSERT_TRUE(w.SelectNodePath(QStringLiteral("Configure")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.isEmpty(); }, 30000));
  EXPECT_EQ(boxes, QStringList{Text("CMN_NOT_CONNECT")});
  EXPECT_EQ(title, Text("CONF_AUTO_DETECT"));
  QApplication::processEvents();
  EXPECT_EQ(w.SelectedNodePath(), QStringLiteral("Configure"));
  EXPECT_TRUE(Ports().IsManualMode());
  EXPECT_TRUE(PortOpen());
  EXPECT_EQ(w.StatusPanelText(6), connection);
  EXPECT_EQ(w.StatusPanelText(5), Text("CMN_SB_UNSYNCHRONIZED"));
  EXPECT_FALSE(w.PortSettingsPanel()->isVisible()) << "the Configure module has no port-settings panel";
  Grab(QStringLiteral("port_settings_offer_declined"));
}

TEST_F(PortSettingsTest, YesToTheOfferToSynchroniseConnectsNormally) {
  PlugInScanner();
  Prefer(false);
  frmApplicationWindow& w = Start();
  TogglePanel();
  ConfigComm(QString::number(sim->Line().baud));
  ASSERT_TRUE(Ports().IsManualMode());

  boxes.clear();
  answers.push_back(QMessageBox::Yes);
  ASSERT_TRUE(w.SelectNodePath(QStringLiteral("Configure")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Connection().IsDeviceConnected(); }, 30000))
      << boxes.join(u'|').toStdString();
  QApplication::processEvents();
  EXPECT_EQ(boxes, QStringList{Text("CMN_NOT_CONNECT")});
  EXPECT_FALSE(Ports().IsManualMode());
  EXPECT_EQ(w.StatusPanelText(5), Text("CMN_SB_SYNCHRONIZED"));
  EXPECT_EQ(w.SelectedNodePath(), QStringLiteral("Configure"));
  EXPECT_GT(w.Tree()->topLevelItem(1)->childCount(), 0) << "the device's pages are in the tree";
  EXPECT_EQ(Panel().m_cmbBaudRate->currentText(), QString::number(sim->Line().baud));
}

}  // namespace
