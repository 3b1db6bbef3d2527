// The Download module's window: the connected device's firmware revision, the choice of a firmware file with the
// device class the device list names, and the download into the device's memory or its flash. The writing belongs to
// the device model; this window passes the file on and shows the result.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class Device;
class DeviceLink;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmDownload : public QWidget {
  Q_OBJECT

 public:
  // The codes of DownloadEvent; this window raises 5 to 8.
  enum m_downloadEvents {
    EV_SHOW_TOOLBAR = 1,
    EV_HIDE_TOOLBAR = 2,
    EV_SHOW_PORT_SETTING_WINDOW = 3,
    EV_HIDE_PORT_SETTING_WINDOW = 4,
    EV_BROWSE_ON = 5,
    EV_BROWSE_OFF = 6,
    EV_RECONNECTDEVICE = 7,
    // A command found no device answering.
    EV_DEVICE_MISSING = 8,
  };

  // The device is reached through `link`; none: the program's link.
  explicit frmDownload(QWidget* parent = nullptr, DeviceLink* link = nullptr);
  ~frmDownload() override;

  // The state at load: a new device object of the base class, the last firmware folder, an empty path box.
  void frmDownload_Load();
  void m_btnQueryDevFWRev_Click();
  void butt_Browse_Click();
  void m_btnDWToRAM_Click();
  void m_btnDwnToDev_Click();
  // Keeps the firmware folder of the path box.
  void frmDownload_Closed();
  // Makes the device object one of the class the device list names for the connected device.
  bool ChooseTypeOfDevice();
  // Transfer progress of the download, for the device object's dialog.
  int ReportProgress(int transferType, int eventType, int bytesSinceLast, int bytesSent, int bytesToSend);
  [[nodiscard]] Device* get_Device() const { return m_pDevice.get(); }

  [[nodiscard]] QLineEdit* FilePathBox() const { return m_tbFilepath; }

 signals:
  // Raised to the window's subscribers (the main window) with one of m_downloadEvents.
  void DownloadEvent(QObject* sender, int code);

 protected:
  // A message box; an empty title stays empty. Tests record it.
  virtual void ShowMessage(const QString& text, const QString& title);
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  using Command = void (frmDownload::*)();
  // Runs a clicked command that talks to the device, one at a time with the program's other device work: a second
  // click on the command that runs (a double click) is dropped, another command waits for the work to end. The device
  // link serves the windows while it waits for the device, and a command started then would find the link busy and
  // the device not identified, or replace the device object under the command that uses it.
  void RunDeviceCommand(QPushButton* button, Command command);
  // Says that no device answers, and raises EV_DEVICE_MISSING.
  void ReportDeviceMissing();
  void Write(bool toFlash);
  void OpenHelp(QWidget* control);

  QGroupBox* m_gbDeviceFWRevision = nullptr;
  QLabel* m_lProduct = nullptr;
  QLineEdit* m_tbProduct = nullptr;
  QLabel* m_lRevision = nullptr;
  QLineEdit* m_tbRevision = nullptr;
  QLabel* m_lDate = nullptr;
  QLineEdit* m_tbDate = nullptr;
  QPushButton* m_btnQueryDevFWRev = nullptr;
  QGroupBox* m_gbFWDownLoad = nullptr;
  QLineEdit* m_tbFilepath = nullptr;
  QPushButton* m_btnBrowse = nullptr;
  QPushButton* m_btnDWToRAM = nullptr;
  QPushButton* m_btnDwnToDev = nullptr;

  DeviceLink& m_link;
  std::unique_ptr<Device> m_pDevice;
  QString m_strFileName;
  QString m_ApplicationPath;
  bool m_closed = false;
};
