// frmImagingView: captures, snapshot and preview, and the imager's configuration items, through the device handler.
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

#include "devicelink/handler/device_handler.h"
#include "imaging/capture_commands.h"
#include "imaging/imaging_view.h"

namespace {

constexpr int kSnapReplyCapacity = 100;

CDeviceHandler* Device() {
  return CDeviceHandler::GetInstance();
}

QString Text(const char* key) {
  return frmImagingView::GetStringLiteral(QString::fromLatin1(key));
}

}  // namespace

void frmImagingView::ShowCaptureButtonTexts() {
  if (m_settings.m_pBtnSnapShot != nullptr) m_settings.m_pBtnSnapShot->setText(Text("IMG_SNAP"));
  if (m_settings.m_pBtnPreviewMode != nullptr) m_settings.m_pBtnPreviewMode->setText(Text("IMG_PREVIEW"));
}

void frmImagingView::btnCaptureImage_Click(int width, int height) {
  CancelSnapshotPreviewMode();
  LoadSaveStructWithValue();
  char reply[kSnapReplyCapacity] = {};
  int length = 0;
  Device()->SendMenuCommandWithResponse(CCaptureCommands::SnapCommand(m_saveSettings).c_str(), reply, &length,
                                        kSnapReplyCapacity, false, false);
  Device()->SendMenuCommand(CCaptureCommands::BaselineCommand(width, height).c_str());
  m_bIsBaseline = true;
}

void frmImagingView::btnCaptureProcess_Click(int width, int height) {
  CancelSnapshotPreviewMode();
  LoadSaveStructWithValue();
  char reply[kSnapReplyCapacity] = {};
  int length = 0;
  Device()->SendMenuCommandWithResponse(CCaptureCommands::SnapCommand(m_saveSettings).c_str(), reply, &length,
                                        kSnapReplyCapacity, false, false);
  Device()->SendMenuCommand(CCaptureCommands::ProcessedCommand(m_saveSettings, width, height).c_str());
  m_bIsBaseline = false;
}

void frmImagingView::btnSnapShot_Click() {
  CDeviceHandler* device = Device();
  if (device->IsThisImagerDevice(0) != 1) return;
  device->PreviewMode(false, 0, 0, 0);
  m_bIsPreviewModeOn = false;
  if (m_settings.m_pBtnPreviewMode != nullptr) m_settings.m_pBtnPreviewMode->setText(Text("IMG_PREVIEW"));
  // The button says "Cancel Snapshot" until the picture comes: a trigger that fired without one leaves the device
  // no longer armed, and the click still cancels rather than arming again.
  if (device->IsSnapshotMode() == 1 || m_bIsSnapShot) {
    device->CancelSnapshot();
    m_bIsSnapShot = false;
    if (m_settings.m_pBtnSnapShot != nullptr) m_settings.m_pBtnSnapShot->setText(Text("IMG_SNAP"));
    return;
  }
  const bool blackWhite = m_settings.m_pOptBlackWhite != nullptr && m_settings.m_pOptBlackWhite->isChecked();
  const bool leds = m_settings.m_pChkLedDuringCapture != nullptr && m_settings.m_pChkLedDuringCapture->isChecked();
  if (device->Snapshot(m_crop.Left(), m_crop.Right(), m_crop.Top(), m_crop.Bottom(), 1, blackWhite ? 1 : 8, leds) !=
      1) {
    return;
  }
  if (m_settings.m_pBtnSnapShot != nullptr) {
    m_settings.m_pBtnSnapShot->setText(Text("CMN_CANCEL") + QLatin1Char(' ') + Text("IMG_SNAP"));
  }
  m_bIsSnapShot = true;
}

void frmImagingView::btnPreviewMode_Click() {
  CDeviceHandler* device = Device();
  device->CancelSnapshot();
  m_bIsSnapShot = false;
  if (device->IsPreviewModeEnabled() == 1) {
    if (m_settings.m_pBtnPreviewMode != nullptr) m_settings.m_pBtnPreviewMode->setText(Text("IMG_PREVIEW"));
    device->PreviewMode(false, 1, 8, 100);
    m_bIsPreviewModeOn = false;
  } else if (device->PreviewMode(true, 3, 6, 30) == 1) {
    if (m_settings.m_pBtnPreviewMode != nullptr) {
      m_settings.m_pBtnPreviewMode->setText(Text("CMN_CANCEL") + QLatin1Char(' ') + Text("IMG_PREVIEW"));
    }
    m_bIsPreviewModeOn = true;
  }
  if (m_settings.m_pBtnSnapShot != nullptr) m_settings.m_pBtnSnapShot->setText(Text("IMG_SNAP"));
}

void frmImagingView::CancelSnapshotPreviewMode() {
  m_bIsPreviewModeOn = false;
  m_bIsSnapShot = false;
  // Through the handler: the worker reads the preview state while it parses what the device sends.
  CDeviceHandler* device = Device();
  device->PreviewMode(false, 4, 0, 0);
  device->CancelSnapshot();
  ShowCaptureButtonTexts();
  // A frame still waiting to be shown is shown, not dropped.
  if (m_pendingFrame) RenderPendingFrame();
}

void frmImagingView::SensorSize(int* width, int* height) const {
  CDeviceHandler* device = Device();
  *width = device->GetCachedSensorWidth();
  *height = device->GetCachedSensorHeight();
  if (*width <= 0 || *height <= 0) device->GetImageSensorSize(width, height);
}

bool frmImagingView::ReadConfigItems(SAVE_LOAD_SETTINGS* record) {
  _tagIMAGE_ACQUISITION acquisition;
  _tagIMAGE_TRANSFER transfer;
  CImagingSettingsModel::PrepareConfigItems(&acquisition, &transfer);
  CDeviceHandler* device = Device();
  if (device->ReadConfigItem(SETUP_CURRENT, CONFIG_IMAGE_ACQUISITION, &acquisition) != 1) return false;
  if (device->ReadConfigItem(SETUP_CURRENT, CONFIG_IMAGE_TRANSFER, &transfer) != 1) return false;
  m_model.ApplyConfigItems(acquisition, transfer, record, &m_crop);
  SyncControls();
  DisplayCompressSize(m_model.Attributes());
  UpdateImage(m_model.Attributes());
  return true;
}

bool frmImagingView::WriteSettingsToDevice() {
  LoadSaveStructWithValue();
  int sensorWidth = 0, sensorHeight = 0;
  SensorSize(&sensorWidth, &sensorHeight);
  _tagIMAGE_ACQUISITION acquisition;
  _tagIMAGE_TRANSFER transfer;
  CImagingSettingsModel::BuildConfigItems(m_saveSettings, sensorWidth, sensorHeight, &acquisition, &transfer);
  CDeviceHandler* device = Device();
  const bool written = device->WriteConfigItem(CONFIG_IMAGE_ACQUISITION, &acquisition) == 1 &&
                       device->WriteConfigItem(CONFIG_IMAGE_TRANSFER, &transfer) == 1;
  if (written) {
    device->SendMenuCommand(CCaptureCommands::kExecuteCommand);
    return true;
  }
  // The user sees what the device kept, not what it refused.
  ReadConfigItems(&m_saveSettings);
  ShowMessage(Text("IMG_CONF_WRITE_FAIL"), Text("CMN_MSG_TITLE"));
  return false;
}

bool frmImagingView::ReadSettingsFromDevice() {
  SAVE_LOAD_SETTINGS record = m_saveSettings;
  if (!ReadConfigItems(&record)) {
    ShowMessage(Text("IMG_CONF_READ_FAIL"), Text("CMN_MSG_TITLE"));
    return false;
  }
  m_saveSettings = record;
  Device()->SendMenuCommand(CCaptureCommands::kExecuteCommand);
  return true;
}
