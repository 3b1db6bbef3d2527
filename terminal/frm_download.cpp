/*
 * Builds the firmware window and runs its commands against the connected device. A click passes
 * through RunDeviceCommand to the shared work gate, which calls the command's method. Browse first
 * has ChooseTypeOfDevice replace m_pDevice with an object of the class that fits the device; that
 * object then picks the file, whose name is kept in m_strFileName and shown in the path box. Both
 * downloads end in Write, which hands the name to the same object, so a useful download follows a
 * successful browse. Results appear in message boxes, and DownloadEvent tells the subscribers what
 * happened.
 */
#include "terminal/frm_download.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "model/device.h"
#include "model/device_link.h"
#include "model/firmware_prompts.h"
#include "model/vantor_device_data_file.h"
#include "services/application_settings.h"
#include "services/device_work_gate.h"
#include "services/help_viewer.h"
#include "terminal/firmware_file_chooser.h"

namespace {

// The same mode goes to OnLoadFirmware and FlashFirmWareFile, so choosing a file and sending it
// agree on it.
constexpr int kCompressionMode = 6;
const char* const kHelpTopic = help::kTopicProperty;

// A button at its designed place, at least its designed width and as wide as its text needs in the font in use.
void Place(QPushButton* button, int x, int y, int width, int height) {
  // Rounded up so that a fraction of a pixel is not cut from the text. With a designed width of
  // 184, a text 170.3 wide needs 171 + 24 = 195 and widens the button, while one 120 wide needs
  // 144 and leaves it at 184.
  const int text = static_cast<int>(std::ceil(QFontMetricsF(button->font()).horizontalAdvance(button->text())));
  button->setGeometry(x, y, std::max(width, text + 24), height);
}

// Sets the cursor for as long as it lives.
class CursorScope {
 public:
  // Qt stacks override cursors, so each one set needs exactly one restore. The destructor gives it
  // on every way out of the block, early returns included.
  explicit CursorScope(Qt::CursorShape shape) { QApplication::setOverrideCursor(shape); }
  ~CursorScope() { QApplication::restoreOverrideCursor(); }
  // A copy would restore the cursor a second time and take an outer scope's cursor off the stack.
  CursorScope(const CursorScope&) = delete;
  CursorScope& operator=(const CursorScope&) = delete;
};

}  // namespace

// m_link is a reference, so a link passed in must outlive the window.
frmDownload::frmDownload(QWidget* parent, DeviceLink* link)
    : QWidget(parent), m_link(link != nullptr ? *link : FacadeDeviceLink::Instance()) {
  setWindowTitle(QStringLiteral("Download"));
  setObjectName(QStringLiteral("frmDownload"));
  resize(704, 446);

  // The help page travels with the widget as a property, and the part after '#' names a place
  // within the page. A control added without this call has no page of its own.
  const auto topic = [](QWidget* w, const char* page) { w->setProperty(kHelpTopic, QString::fromLatin1(page)); };

  m_gbDeviceFWRevision = new QGroupBox(QStringLiteral("Device Firmware Revision"), this);
  m_gbDeviceFWRevision->setObjectName(QStringLiteral("m_gbDeviceFWRevision"));
  m_gbDeviceFWRevision->setGeometry(40, 56, 512, 160);
  topic(m_gbDeviceFWRevision, "group_query_device_firmware_revision.htm");

  // A caption over its box: at its designed place and width (or as wide as its text), as high as its text, and
  // ending above the box. The designed 24 pixels would reach into the box, and a label centres its text in them.
  const auto label = [](const QString& text, QWidget* owner, const QRect& r, int boxTop, const char* name) {
    auto* l = new QLabel(text, owner);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    const QFontMetricsF metrics(l->font());
    const int height = static_cast<int>(std::ceil(metrics.height()));
    const int width = std::max(r.width(), static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + 2);
    // The smaller y wins, which keeps the caption at least one pixel clear of the box. For a box
    // at 56, a text 17 high gives min(40, 38) = 38 and ends at 55; a text 12 high gives min(40,
    // 43) = 40 and keeps its designed place.
    l->setGeometry(r.x(), std::min(r.y(), boxTop - height - 1), width, height);
    return l;
  };
  const auto box = [](QWidget* owner, const QRect& r, const char* name) {
    auto* b = new QLineEdit(owner);
    b->setObjectName(QString::fromLatin1(name));
    b->setReadOnly(true);
    b->setGeometry(r);
    return b;
  };
  m_lProduct = label(QStringLiteral("Product :"), m_gbDeviceFWRevision, {24, 40, 56, 24}, 56, "m_lProduct");
  m_tbProduct = box(m_gbDeviceFWRevision, {24, 56, 112, 20}, "m_tbProduct");
  m_lRevision = label(QStringLiteral("Revision :"), m_gbDeviceFWRevision, {152, 40, 88, 24}, 56, "m_lRevision");
  m_tbRevision = box(m_gbDeviceFWRevision, {144, 56, 144, 20}, "m_tbRevision");
  m_lDate = label(QStringLiteral("Date :"), m_gbDeviceFWRevision, {296, 40, 80, 24}, 56, "m_lDate");
  m_tbDate = box(m_gbDeviceFWRevision, {296, 56, 192, 20}, "m_tbDate");
  topic(m_tbProduct, "group_query_device_firmware_revision.htm#product");
  topic(m_tbRevision, "group_query_device_firmware_revision.htm#revision");
  topic(m_tbDate, "group_query_device_firmware_revision.htm#date");
  m_btnQueryDevFWRev = new QPushButton(QStringLiteral("Query Device Firmware Revision"), m_gbDeviceFWRevision);
  m_btnQueryDevFWRev->setObjectName(QStringLiteral("m_btnQueryDevFWRev"));
  Place(m_btnQueryDevFWRev, 24, 96, 184, 32);
  topic(m_btnQueryDevFWRev, "group_query_device_firmware_revision.htm");

  m_gbFWDownLoad = new QGroupBox(QStringLiteral("Firmware Download"), this);
  m_gbFWDownLoad->setObjectName(QStringLiteral("m_gbFWDownLoad"));
  m_gbFWDownLoad->setGeometry(40, 272, 512, 152);
  topic(m_gbFWDownLoad, "group_firmware_download.htm");
  m_tbFilepath = box(m_gbFWDownLoad, {24, 48, 352, 20}, "m_tbFilepath");
  topic(m_tbFilepath, "group_firmware_download.htm#file");
  m_btnBrowse = new QPushButton(QStringLiteral("..."), m_gbFWDownLoad);
  m_btnBrowse->setObjectName(QStringLiteral("m_btnBrowse"));
  // Its caption is only dots: the name read aloud, and said when the click has to wait for the device.
  m_btnBrowse->setAccessibleName(QStringLiteral("Browse"));
  m_btnBrowse->setGeometry(384, 48, 24, 23);
  topic(m_btnBrowse, "group_firmware_download.htm#File");
  m_btnDWToRAM = new QPushButton(QStringLiteral("Download To Device RAM"), m_gbFWDownLoad);
  m_btnDWToRAM->setObjectName(QStringLiteral("m_btnDWToRAM"));
  Place(m_btnDWToRAM, 24, 88, 144, 32);
  topic(m_btnDWToRAM, "group_firmware_download.htm#download_to_device_ram");
  m_btnDwnToDev = new QPushButton(QStringLiteral("Download To Device"), m_gbFWDownLoad);
  m_btnDwnToDev->setObjectName(QStringLiteral("m_btnDwnToDev"));
  Place(m_btnDwnToDev, 224, 88, 144, 32);
  topic(m_btnDwnToDev, "group_firmware_download.htm#download_to_device");

  // Button and method pointer are captured by value because both lambdas outlive this constructor.
  // With the window as context object, the connection ends when the window is destroyed.
  const auto command = [this](QPushButton* button, Command run) {
    connect(button, &QPushButton::clicked, this, [this, button, run] { RunDeviceCommand(button, run); });
  };
  command(m_btnQueryDevFWRev, &frmDownload::m_btnQueryDevFWRev_Click);
  command(m_btnBrowse, &frmDownload::butt_Browse_Click);
  command(m_btnDWToRAM, &frmDownload::m_btnDWToRAM_Click);
  command(m_btnDwnToDev, &frmDownload::m_btnDwnToDev_Click);

  // Comes last because loading clears the path box, which must exist by then.
  frmDownload_Load();
}

// Defined here, where Device is a complete type: the header only declares it, and unique_ptr needs
// the full type to delete it.
frmDownload::~frmDownload() = default;

void frmDownload::frmDownload_Load() {
  m_pDevice = std::make_unique<Device>(&m_link);
  // The stored folder goes into m_strFileName only, as the starting point for the next browse. The
  // path box stays empty, and Write takes an empty box to mean that no file was chosen.
  m_strFileName = CApplicationSettings::ReadSetting(kLastFirmwarePathSetting, "");
  m_ApplicationPath = CApplicationSettings::ReadSetting(QStringLiteral("ApplicationHome"), "");
  m_tbFilepath->clear();
  // The program normally installs the firmware dialogs at start; a window used alone brings its own.
  if (!FirmwarePrompts::Current().fileChooser) InstallFirmwarePrompts(this);
}

void frmDownload::RunDeviceCommand(QPushButton* button, Command command) {
  const QString name = button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
  // The gate may run the command after this method has returned, so the lambda holds its own copy
  // of the method pointer and nothing that lives on this stack frame.
  DeviceWorkGate::Instance().Run(name, this, [this, command] { (this->*command)(); });
}

void frmDownload::m_btnQueryDevFWRev_Click() {
  const CursorScope wait(Qt::WaitCursor);
  if (const auto firmware = m_link.ReadFirmwareRevision()) {
    m_tbProduct->setText(firmware->product);
    m_tbRevision->setText(firmware->revision);
    m_tbDate->setText(firmware->date);
    return;
  }
  // Without an answer the old values must go, or they would be read as those of the device now
  // connected.
  m_tbProduct->clear();
  m_tbRevision->clear();
  m_tbDate->clear();
  ReportDeviceMissing();
}

void frmDownload::ReportDeviceMissing() {
  // The message box blocks until the user closes it, so the event goes out after that.
  ShowMessage(CApplicationSettings::GetStringLiteral("CMN_RECONNNECT_DEVICE"),
              CApplicationSettings::GetStringLiteral("CMN_MSG_TITLE"));
  // The main window must stop showing the device as synchronized.
  emit DownloadEvent(this, EV_DEVICE_MISSING);
}

// Works in two steps: a base-class Device identifies what is connected, then an object of the
// matching class takes its place. Each false return has already shown its message, so callers add
// none. After a failure m_pDevice still holds the base-class object and is not null.
bool frmDownload::ChooseTypeOfDevice() {
  m_ApplicationPath = CApplicationSettings::ReadSetting(QStringLiteral("ApplicationHome"), "");
  const QString port = CApplicationSettings::ReadSetting(QStringLiteral("Preferences\\CommPort"), "/dev/ttyS0");
  m_pDevice = std::make_unique<Device>(&m_link);
  m_pDevice->SetCommPort(port);
  // A device list that cannot be set is reported but does not end the method; identification goes
  // on, and the class lookup below decides the outcome.
  if (!DeviceName::SetDeviceFile(VantorDeviceDataFile::DeviceListPath(m_ApplicationPath)))
    ShowMessage(CApplicationSettings::GetStringLiteral("CMN_CORRUPT_DAT_FILE"),
                CApplicationSettings::GetStringLiteral("CMN_MSG_TITLE"));
  // A device that does not tell its part number is not there: it is no product to pick from the list.
  if (!m_pDevice->Initialize()) {
    ReportDeviceMissing();
    return false;
  }
  const auto cls = m_pDevice->GetDeviceName().GetDeviceRuntimeClass();
  // The device answered here but has no known class, so this case has its own message and does not
  // raise EV_DEVICE_MISSING.
  if (!cls) {
    ShowMessage(CApplicationSettings::GetStringLiteral("DWN_UNKNOW_DEVICE"),
                CApplicationSettings::GetStringLiteral("CMN_MSG_TITLE"));
    return false;
  }
  std::unique_ptr<Device> device = CreateDevice(*cls, &m_link);
  *device->m_pDeviceName = m_pDevice->GetDeviceName();
  // Name and port must be handed over before the move below, which destroys the object that
  // identified the device.
  device->SetCommPort(port);
  m_pDevice = std::move(device);
  return true;
}

void frmDownload::butt_Browse_Click() {
  // ON and OFF form a pair: no return stands between them, so OFF also follows a failed
  // identification or a cancelled choice.
  emit DownloadEvent(this, EV_BROWSE_ON);
  if (ChooseTypeOfDevice()) {
    QString result;
    bool reconnect = false;
    // m_strFileName goes in as the last known path and is read again after the call for the name
    // to show. When nothing was chosen, the path box keeps its earlier text.
    const bool chosen = m_pDevice->OnLoadFirmware(result, m_strFileName, kCompressionMode, reconnect, false, false);
    if (!result.isEmpty()) ShowMessage(result, QString());
    if (chosen) m_tbFilepath->setText(m_strFileName);
  }
  emit DownloadEvent(this, EV_BROWSE_OFF);
}

void frmDownload::m_btnDWToRAM_Click() {
  Write(false);
}

void frmDownload::m_btnDwnToDev_Click() {
  Write(true);
}

void frmDownload::Write(bool toFlash) {
  const QString title = CApplicationSettings::GetStringLiteral("CMN_MSG_TITLE");
  // The connection is checked before the file, so with both missing the user hears about the
  // device first.
  if (!m_pDevice->Link().IsDeviceConnected()) {
    ReportDeviceMissing();
    return;
  }
  const QString path = m_tbFilepath->text().trimmed();
  // Only the RAM download takes its name from the box. The flash download uses m_strFileName as it
  // stands, and the box tells it just whether a file was chosen.
  if (!toFlash) m_strFileName = path;
  if (path.isEmpty()) {
    ShowMessage(CApplicationSettings::GetStringLiteral("CMN_FILE_NOT_SELECTED"), title);
    return;
  }
  // isFile is false for a folder too, so a bare folder such as the one restored at load is refused
  // like a missing file.
  if (!QFileInfo(m_strFileName).isFile()) {
    ShowMessage(m_strFileName + u' ' + CApplicationSettings::GetStringLiteral("CMN_FILE_NOT_EXIST"), title);
    return;
  }
  QString result;
  {
    // The inner block ends before the result is shown, so the normal cursor is back when the
    // message box opens.
    const CursorScope wait(Qt::WaitCursor);
    m_pDevice->FlashFirmWareFile(result, m_strFileName, kCompressionMode, toFlash, toFlash);
  }
  ShowMessage(result, title);
  // Raised after every attempted transfer, whatever the result text says, and only once the
  // message is closed.
  emit DownloadEvent(this, EV_RECONNECTDEVICE);
}

void frmDownload::frmDownload_Closed() {
  const QString path = m_tbFilepath->text().trimmed();
  // An empty box leaves the stored folder untouched, so opening and closing the window without a
  // choice does not lose it.
  if (path.isEmpty()) return;
  if (QFileInfo(path).isDir()) {
    CApplicationSettings::WriteSetting(kLastFirmwarePathSetting, path);
    return;
  }
  const qsizetype slash = path.lastIndexOf(u'/');
  // The slash stays in the stored folder: in "/home/fw/app.bin" the last one is at index 8, and
  // left(9) gives "/home/fw/". A name without a slash stores an empty text.
  CApplicationSettings::WriteSetting(kLastFirmwarePathSetting, slash < 0 ? QString() : path.left(slash + 1));
}

int frmDownload::ReportProgress(int transferType, int eventType, int bytesSinceLast, int bytesSent, int bytesToSend) {
  return m_pDevice ? m_pDevice->ReportProgress(transferType, eventType, bytesSinceLast, bytesSent, bytesToSend) : 1;
}

void frmDownload::ShowMessage(const QString& text, const QString& title) {
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, this);
  box.exec();
}

void frmDownload::closeEvent(QCloseEvent* event) {
  // The folder is stored at the first close event only; a widget can get several in its life, and
  // m_closed is not reset.
  if (!m_closed) frmDownload_Closed();
  m_closed = true;
  QWidget::closeEvent(event);
}

void frmDownload::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    // Returning without the base call marks the key as handled, so F1 does not travel on to a
    // parent widget.
    OpenHelp(QApplication::focusWidget());
    return;
  }
  QWidget::keyPressEvent(event);
}

void frmDownload::OpenHelp(QWidget* control) {
  // The focus may be nowhere or in another window; the help then opens for this window as a whole.
  HelpViewer::ShowContextHelp(control != nullptr && isAncestorOf(control) ? control : this);
}
