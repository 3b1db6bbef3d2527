// Creation, start-up, shut-down and the device-event sink of the main window.
#include "shell/mainwindow/application_window.h"
#include "shell/mainwindow/window_settings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWhatsThis>

#include "devicelink/handler/device_handler.h"
#include "forms/config/configure_manager.h"
#include "forms/config/form_configure_progress_bar.h"
#include "model/device.h"
#include "model/device_link.h"
#include "services/application_settings.h"
#include "services/message_format.h"
#include "services/ui_invoker.h"
#include "shell/about_dlg.h"
#include "shell/application_event_handler.h"
#include "shell/mainwindow/configuration_orchestrator.h"
#include "shell/mainwindow/glyphs.h"
#include "shell/mainwindow/imaging_module.h"
#include "shell/mainwindow/main_window_modules.h"
#include "shell/mainwindow/module_empty_view.h"
#include "shell/mainwindow/port_settings_module.h"
#include "shell/mainwindow/scan_data_module.h"
#include "shell/message_boxes.h"
#include "shell/unhandled_exception.h"
#include "terminal/scan_data_form.h"

namespace {

using namespace window_settings;

}  // namespace

frmApplicationWindow::frmApplicationWindow(ConnectionOptions options, QWidget* parent) : QMainWindow(parent) {
  // A failure here leaves no usable window: it propagates to the program entry, which logs it and tells the user.
  m_nCurrentSelModule = SCAN;
  m_strSelectednode = Text(QStringLiteral("LayoutSettings\\Common\\SelectedNode"), "Scan Data");
  m_invoker = std::make_unique<UiInvoker>(this);
  m_eventHandler = std::make_unique<ApplicationEventHandler>(*this, *m_invoker);
  m_connection = std::make_unique<DeviceConnection>(m_link, *this, *m_eventHandler, *m_invoker, options);
  CDeviceHandler::GetInstance();
  BuildControls();
  m_CurrentNode = SCAN_VIEW;
  m_PreviousNode = SCAN_VIEW;
  m_modules = std::make_unique<MainWindowModules>(*this, *this, *m_connection);
  connect(&m_modules->ScanData(), &ScanDataModule::LiveWindowShown, this,
          [this](bool shown) { OnLiveScanDataWindow(shown); });
  m_connection->SetPortPanel(&m_modules->PortSettings());
  // A close asked for during device work is carried out once the work has ended.
  connect(m_connection.get(), &DeviceConnection::DeviceWorkEnded, this, [this] {
    if (!m_bCloseRequested) return;
    m_bCloseRequested = false;
    QTimer::singleShot(0, this, [this] { close(); });
  });
  // Settings read from the device are a configuration of its own, not yet saved anywhere.
  connect(m_connection.get(), &DeviceConnection::SettingsRead, this,
          [this] { m_modules->Configuration().StartUntitled(); });
  FormConfigureProgressBar::SetOwner(this);
}

frmApplicationWindow::~frmApplicationWindow() {
  // The worker must never wait for this thread while this thread waits for it to end.
  m_invoker->Shutdown();
  // The modules go before the connection: it must not keep the port panel they own.
  m_connection->SetPortPanel(nullptr);
  FormConfigureProgressBar::SetOwner(nullptr);
  if (CDeviceHandler* facade = CDeviceHandler::GetInstance()) facade->CloseReaderSession();
  CDeviceHandler::CloseInstance();
}

void frmApplicationWindow::BuildControls() {
  setWindowIcon(ApplicationIcon());
  setWindowTitle(Literal("PRODUCT_NAME"));

  m_mdiArea = new QMdiArea(this);
  m_mdiArea->setViewMode(QMdiArea::SubWindowView);
  m_mdiArea->setBackground(palette().brush(QPalette::Dark));
  setCentralWidget(m_mdiArea);

  m_toolbar = new QToolBar(QStringLiteral("Toolbar"), this);
  m_toolbar->setObjectName(QStringLiteral("MainToolbar"));
  m_toolbar->setMovable(false);
  m_toolbar->setIconSize(QSize(16, 16));
  addToolBar(Qt::TopToolBarArea, m_toolbar);
  m_menu.Build(this, menuBar(), m_toolbar);

  // The table selector of a device with menu tables; filled at every connection.
  m_CmbBxDeviceTable = new QComboBox(m_toolbar);
  m_CmbBxDeviceTable->setObjectName(QStringLiteral("GroupTableSelector"));
  m_CmbBxDeviceTable->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  m_CmbBxDeviceTable->setEnabled(false);
  QAction* selector = m_toolbar->addWidget(m_CmbBxDeviceTable);
  selector->setObjectName(QStringLiteral("GroupTableSelectorAction"));
  selector->setVisible(false);
  // A committed choice of the user; the window's own changes of the selection are no choice.
  connect(m_CmbBxDeviceTable, &QComboBox::activated, this, [this](int index) {
    if (m_modules) m_modules->Configuration().OnTableChosen(index);
  });

  // The explorer: a docking panel holding the tree.
  m_explorerDock = new QDockWidget(this);
  m_explorerDock->setObjectName(QStringLiteral("ApplicationExplorer"));
  m_explorerDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  m_explorerDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                              QDockWidget::DockWidgetClosable);
  m_explorerDock->setTitleBarWidget(MakePanelTitle(m_explorerDock, QStringLiteral("Application Explorer")));
  m_trvLeftDisplay = new QTreeWidget(m_explorerDock);
  m_trvLeftDisplay->setObjectName(QStringLiteral("ExplorerTree"));
  m_trvLeftDisplay->setHeaderHidden(true);
  m_trvLeftDisplay->setColumnCount(1);
  // Long node names scroll rather than lose their ends.
  m_trvLeftDisplay->setTextElideMode(Qt::ElideNone);
  m_trvLeftDisplay->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  m_trvLeftDisplay->header()->setStretchLastSection(false);
  m_explorerDock->setWidget(m_trvLeftDisplay);
  addDockWidget(Qt::LeftDockWidgetArea, m_explorerDock);
  connect(m_trvLeftDisplay, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { OnCurrentNodeChanged(current, previous); });

  // The port-settings panel; its content comes with the port-settings window.
  m_portSettingsDock = new QDockWidget(this);
  m_portSettingsDock->setObjectName(QStringLiteral("PortSettings"));
  m_portSettingsDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  m_portSettingsDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                                  QDockWidget::DockWidgetClosable);
  m_portSettingsDock->setTitleBarWidget(MakePanelTitle(m_portSettingsDock, QStringLiteral("Port Settings")));
  addDockWidget(Qt::RightDockWidgetArea, m_portSettingsDock);
  m_portSettingsDock->hide();

  for (QDockWidget* panel : {m_explorerDock, m_portSettingsDock}) panel->installEventFilter(this);

  BuildStatusBar();
  WireCommands();
}

QWidget* frmApplicationWindow::MakePanelTitle(QDockWidget* panel, const QString& caption) {
  auto* title = new QWidget(panel);
  auto* label = new QLabel(caption, title);
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(9);
  label->setFont(font);
  label->setAutoFillBackground(true);
  QPalette pal = label->palette();
  pal.setColor(QPalette::Window, QColor(0xD4, 0xD0, 0xC8));
  pal.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(pal);
  label->setContentsMargins(4, 1, 4, 1);
  label->setMinimumHeight(18);
  auto* close = new QToolButton(title);
  close->setText(QStringLiteral("X"));
  close->setFixedSize(14, 14);
  close->setAutoRaise(true);
  close->setToolTip(QStringLiteral("Close"));
  connect(close, &QToolButton::clicked, this, [this, panel] {
    if (panel == m_explorerDock) {
      ShowHideApplicationExplorer();
    } else if (panel == m_portSettingsDock && m_modules) {
      m_modules->PortSettings().PortSetting_Close();
    } else {
      panel->hide();
    }
  });
  auto* row = new QHBoxLayout(title);
  row->setContentsMargins(5, 2, 3, 2);
  row->setSpacing(2);
  row->addWidget(label, 1);
  row->addWidget(close, 0, Qt::AlignTop);
  return title;
}

void frmApplicationWindow::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  for (int i = 0; i < 6; ++i) {
    m_statusPanels[i] = new QLabel(bar);
    m_statusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
    m_statusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_statusPanels[i]->setContentsMargins(3, 0, 3, 0);
    bar->addWidget(m_statusPanels[i], i == 0 ? 1 : 0);
  }
  m_statusPanels[5]->setMinimumWidth(120);
}

QString frmApplicationWindow::StatusPanelText(int panel) const {
  return panel >= 1 && panel <= 6 ? m_statusPanels[panel - 1]->text() : QString();
}

void frmApplicationWindow::SetStatusPanelText(int panel, const QString& text) {
  if (panel < 1 || panel > 6) return;
  m_statusPanels[panel - 1]->setText(text);
  // The synchronisation panel is sized to its contents; the others keep their place.
  m_statusPanels[panel - 1]->adjustSize();
}

void frmApplicationWindow::frmApplicationWindow_Load() {
  // 1. Captions, and the splash goes.
  const QString product = Literal("PRODUCT_NAME");
  m_menu.Item(MENU_HELP, help_item::ABOUT)->setText(QStringLiteral("&About ") + product);
  m_menu.Button(TB_ABOUT)->setToolTip(QStringLiteral("About ") + product);
  setWindowTitle(product);
  AboutDlg::CloseForm();

  // 2. Module state.
  frmItems.clear();
  m_nLastDisplayFormIndex = -1;
  activateWindow();

  // 3. The panels' layout.
  RestoreTreeLayoutSettings();

  // 4. Explorer visibility.
  const bool treeVisible = Number(QStringLiteral("LayoutSettings\\Common\\TreeVisible"), 1) > 0;
  m_menu.Item(MENU_VIEW, view_item::APPLICATION_EXPLORER)->setChecked(treeVisible);
  m_explorerDock->setVisible(treeVisible);
  CApplicationSettings::WriteSetting(QStringLiteral("LayoutSettings\\Common\\TreeVisible"), treeVisible ? 1 : 0);

  // 5. Status bar.
  SetStatusPanelText(1, QStringLiteral(" "));
  SetStatusPanelText(4, QString());
  SetStatusPanelText(5, Literal("CMN_SB_UNSYNCHRONIZED"));
  SetStatusPanelText(6, QString(17, u' '));

  // 6. Connection preferences.
  const bool autoDetect = Text(QStringLiteral("Preferences\\AutoDetectDevice"), "") == QLatin1String("1");
  const QString port = Text(QStringLiteral("Preferences\\CommPort"), "/dev/ttyS0");

  // 7. A session without a port tells the port lists; it is closed again.
  m_connection->InPortlessSession([this] { m_modules->PortSettings().FillLists(); });

  // 8. Connect, or keep a portless session with the default tree.
  if (autoDetect && !port.isEmpty()) {
    m_connection->ConnectToDevice(port);
  } else {
    m_connection->OpenPortlessSession();
    m_modules->PortSettings().SetDefaultPortSettingValue();
  }

  // 9. Ship-image items.
  m_bShipImageOffered = Text(QStringLiteral("ScanData\\ShipImage"), "0") == QLatin1String("1");
  m_bShipImagePropertiesOffered = Text(QStringLiteral("ScanData\\ShipImageProperties"), "0") != QLatin1String("0");
  m_menu.Item(MENU_DEVICE, device_item::SHIP_IMAGE)->setEnabled(false);
  m_menu.Item(MENU_DEVICE, device_item::SHIP_IMAGE_PROPERTIES)->setEnabled(false);

  // 10. Menus and toolbar for the module shown.
  m_trvLeftDisplay->setFocus();
  ShowHideToolbarButton();
  ShowHideMenuItems();

  // 11. The port-settings panel as it was left.
  ApplyStartupPortSettingsVisibility();

  m_connection->StartPortWatch();
}

void frmApplicationWindow::ApplyStartupPortSettingsVisibility() {
  ShowAndHidePortSettingsWindow(m_nCurrentSelModule);
}

// --- shut-down
// --------------------------------------------------------------------------------------------------------

bool frmApplicationWindow::RunClosingSequence() {
  m_bApplicationIsClosing = true;
  const bool ending = unhandled_exception::IsEnding();
  // Ask first and disconnect after: a cancelled exit keeps the program running with its device connected.
  if (!ending && !m_modules->Configuration().ConfirmUnsavedAtExit()) {
    m_bApplicationIsClosing = false;
    return false;
  }
  // Disconnecting serves the event loop; a batch opened before it would hold back whatever handlers write meanwhile
  // (lost if the disconnect hangs), so the batch covers only the layout saves after it.
  m_connection->DisconnectDevice();
  // Every window saves its layout on the way out: the settings file is replaced once, at the end.
  const CApplicationSettings::WriteBatch layoutSave;
  m_modules->Imaging().OnMainWindowClosing();
  m_modules->ScanData().OnMainWindowClosing();
  const QList<QMdiSubWindow*> windows = m_mdiArea->subWindowList();
  for (QMdiSubWindow* window : windows) window->close();
  SaveTreeLayoutSettings();
  m_modules->PortSettings().SavePortSettings();
  SavePortSettingsLayout();
  return true;
}

bool frmApplicationWindow::Exit() {
  return close();
}

void frmApplicationWindow::closeEvent(QCloseEvent* event) {
  if (m_bCloseApproved) {
    event->accept();
    return;
  }
  if (m_connection->IsDeviceWorkRunning()) {
    // A device operation is on the stack below this nested event loop: close once it has finished.
    m_bCloseRequested = true;
    event->ignore();
    return;
  }
  if (!RunClosingSequence()) {
    event->ignore();
    return;
  }
  m_bCloseApproved = true;
  event->accept();
}

bool frmApplicationWindow::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == m_explorerDock || watched == m_portSettingsDock) &&
      (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::NonClientAreaMouseButtonRelease)) {
    auto* panel = static_cast<QDockWidget*>(watched);
    if (panel->isFloating())
      QMetaObject::invokeMethod(
          this, [this, panel] { DockPanelOnMouseUp(panel); }, Qt::QueuedConnection);
  }
  return QMainWindow::eventFilter(watched, event);
}

// --- device events ---------------------------------------------------------------------------------------------------

void frmApplicationWindow::ShipImageProgress(int eventType, int totalTransmitted, int totalToBeSent) {
  m_modules->Imaging().ShipImageProgress(eventType, totalTransmitted, totalToBeSent);
}

std::optional<int> frmApplicationWindow::DownloadReportProgress(int transferType, int eventType,
                                                                int bytesSinceLastUpdate, int totalTransmitted,
                                                                int totalToBeSent) {
  if (!m_DownloadForm) return std::nullopt;
  return m_DownloadForm->ReportProgress(transferType, eventType, bytesSinceLastUpdate, totalTransmitted, totalToBeSent);
}

void frmApplicationWindow::DownloadEventHandler(int code) {
  switch (code) {
    case frmDownload::EV_SHOW_PORT_SETTING_WINDOW:
      if (m_portSettingsDock->widget() != nullptr) m_portSettingsDock->show();
      break;
    case frmDownload::EV_HIDE_PORT_SETTING_WINDOW:
      m_portSettingsDock->hide();
      break;
    case frmDownload::EV_RECONNECTDEVICE:
      m_connection->AfterFirmWareDownLoadReconnectDevice();
      break;
    case frmDownload::EV_DEVICE_MISSING:
      // The port may still be open, but what answers there is no longer the device whose settings are shown.
      SetStatusPanelText(5, Literal("CMN_SB_UNSYNCHRONIZED"));
      break;
    default:
      // The toolbar events change nothing; the file dialog describes firmware files on its own.
      break;
  }
}

bool frmApplicationWindow::AppendScanData(const QString& text) {
  // Dropped when the scan-data window was never opened.
  return m_modules && m_modules->ScanData().AppendScanData(text);
}

int frmApplicationWindow::CurrentImageMode() const {
  return m_modules ? m_modules->Imaging().CurrentImageMode() : 1;
}

bool frmApplicationWindow::IsPreviewModeActive() const {
  return m_modules && m_modules->Imaging().IsPreviewModeActive();
}

int frmApplicationWindow::ImageDelayMs() const {
  return m_modules ? m_modules->Imaging().ImageDelayMs() : 0;
}

ScanDataForm* frmApplicationWindow::ScanDataWindow() const {
  return m_modules->ScanData().LiveWindow();
}

const QString& frmApplicationWindow::CurrentOpenFile() const {
  return m_modules->Configuration().CurrentOpenFile();
}

bool frmApplicationWindow::HasUnsavedConfiguration() const {
  return m_modules->Configuration().HasUnsavedChanges();
}

void frmApplicationWindow::SetUnsavedConfiguration(bool unsaved) {
  m_modules->Configuration().SetUnsaved(unsaved);
}

void frmApplicationWindow::ChangeCursorToWait() {
  m_modules->Imaging().ChangeCursorToWait();
}

void frmApplicationWindow::ChangeMouseCursorToDefault() {
  m_modules->Imaging().ChangeMouseCursorToDefault();
}

DeviceImageSink* frmApplicationWindow::Images() {
  return m_modules ? &m_modules->Imaging() : nullptr;
}

void frmApplicationWindow::SetCTSStatus() {
  if (m_modules) m_modules->PortSettings().SetCTSStatus();
}

void frmApplicationWindow::ShowCallbackFailure(const QString& message) {
  MessageBoxes::Show(this, QStringLiteral("A Fatal Error has occurred. Please try later."), QString());
  MessageBoxes::Show(this, message, QString());
}

QString frmApplicationWindow::NewTemporaryFileName() {
  return CApplicationSettings::GetTemporaryFileName();
}
