// frmImagingView: captures, snapshot and preview, and the imager's configuration items, through the device link.
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

#include "devicelink/session/image_items.h"
#include "imaging/capture_commands.h"
#include "imaging/imaging_view.h"
#include "model/device_link.h"

namespace {

// Turns the view's buttons into traffic on m_link and keeps button texts and mode flags in step
// with it. A capture first ends any snapshot or preview, then refreshes m_saveSettings from the
// controls, then sends its commands, because those are built from that record. Snapshot and
// preview exclude each other: starting one cancels the other. Configuration items go through the
// model in both directions, and after a refused write the device is read again so that controls
// and record can match it.
QString Text(const char* key) {
  return frmImagingView::GetStringLiteral(QString::fromLatin1(key));
}

}  // namespace

void frmImagingView::ShowCaptureButtonTexts() {
  if (m_settings.m_pBtnSnapShot != nullptr) m_settings.m_pBtnSnapShot->setText(Text("IMG_SNAP"));
  if (m_settings.m_pBtnPreviewMode != nullptr) m_settings.m_pBtnPreviewMode->setText(Text("IMG_PREVIEW"));
}

// The snap command is built from m_saveSettings, so the record has to be refreshed from the
// controls before it; the baseline command, sent second, takes only the size.
void frmImagingView::btnCaptureImage_Click(int width, int height) {
  CancelSnapshotPreviewMode();
  LoadSaveStructWithValue();
  m_link.SendMenuCommand(QByteArray::fromStdString(CCaptureCommands::SnapCommand(m_saveSettings)), false, false);
  m_link.SendCommand(DeviceLink::CommandKind::Menu,
                     QByteArray::fromStdString(CCaptureCommands::BaselineCommand(width, height)));
  m_bIsBaseline = true;
}

// Unlike the baseline capture, the second command here also carries m_saveSettings, so a stale
// record would spoil both commands.
void frmImagingView::btnCaptureProcess_Click(int width, int height) {
  CancelSnapshotPreviewMode();
  LoadSaveStructWithValue();
  m_link.SendMenuCommand(QByteArray::fromStdString(CCaptureCommands::SnapCommand(m_saveSettings)), false, false);
  m_link.SendCommand(DeviceLink::CommandKind::Menu,
                     QByteArray::fromStdString(CCaptureCommands::ProcessedCommand(m_saveSettings, width, height)));
  m_bIsBaseline = false;
}

void frmImagingView::btnSnapShot_Click() {
  if (!m_link.IsImager()) return;
  // Preview ends even when this click only goes on to cancel a snapshot.
  m_link.SetPreview(false, 0, 0, 0);
  m_bIsPreviewModeOn = false;
  if (m_settings.m_pBtnPreviewMode != nullptr) m_settings.m_pBtnPreviewMode->setText(Text("IMG_PREVIEW"));
  // The button says "Cancel Snapshot" until the picture comes: a trigger that fired without one leaves the device
  // no longer armed, and the click still cancels rather than arming again.
  if (m_link.IsSnapshotArmed() || m_bIsSnapShot) {
    m_link.CancelSnapshot();
    m_bIsSnapShot = false;
    if (m_settings.m_pBtnSnapShot != nullptr) m_settings.m_pBtnSnapShot->setText(Text("IMG_SNAP"));
    return;
  }
  // A view without this option button asks for 8, as for grey; only a checked black and white
  // option gives 1.
  const bool blackWhite = m_settings.m_pOptBlackWhite != nullptr && m_settings.m_pOptBlackWhite->isChecked();
  const bool leds = m_settings.m_pChkLedDuringCapture != nullptr && m_settings.m_pChkLedDuringCapture->isChecked();
  // A refused snapshot leaves the text and m_bIsSnapShot as they were, so the flag does not turn
  // the next click into a cancel.
  if (!m_link.Snapshot(m_crop.Left(), m_crop.Right(), m_crop.Top(), m_crop.Bottom(), 1, blackWhite ? 1 : 8, leds))
    return;
  if (m_settings.m_pBtnSnapShot != nullptr) {
    m_settings.m_pBtnSnapShot->setText(Text("CMN_CANCEL") + QLatin1Char(' ') + Text("IMG_SNAP"));
  }
  m_bIsSnapShot = true;
}

void frmImagingView::btnPreviewMode_Click() {
  m_link.CancelSnapshot();
  m_bIsSnapShot = false;
  // The link decides which way the button toggles, not m_bIsPreviewModeOn; if it refuses to start,
  // the preview text and flag stay unchanged.
  if (m_link.IsPreviewOn()) {
    if (m_settings.m_pBtnPreviewMode != nullptr) m_settings.m_pBtnPreviewMode->setText(Text("IMG_PREVIEW"));
    m_link.SetPreview(false, 1, 8, 100);
    m_bIsPreviewModeOn = false;
  } else if (m_link.SetPreview(true, 3, 6, 30)) {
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
  // Through the link: the worker reads the preview state while it parses what the device sends.
  m_link.SetPreview(false, 4, 0, 0);
  m_link.CancelSnapshot();
  ShowCaptureButtonTexts();
  // A frame still waiting to be shown is shown, not dropped.
  if (m_pendingFrame) RenderPendingFrame();
}

void frmImagingView::SensorSize(int* width, int* height) const {
  const QSize size = m_link.SensorSize(true);
  *width = size.width();
  *height = size.height();
}

bool frmImagingView::ReadConfigItems(SAVE_LOAD_SETTINGS* record) {
  _tagIMAGE_ACQUISITION acquisition;
  _tagIMAGE_TRANSFER transfer;
  CImagingSettingsModel::PrepareConfigItems(&acquisition, &transfer);
  // On failure only the local structures have been filled: record, crop, model and controls keep
  // their values.
  if (!m_link.ReadImagingItems(acquisition, transfer)) return false;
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
  if (m_link.WriteImagingItems(acquisition, transfer)) {
    // The execute command follows only an accepted write.
    m_link.SendCommand(DeviceLink::CommandKind::Menu, CCaptureCommands::kExecuteCommand);
    return true;
  }
  // The user sees what the device kept, not what it refused.
  ReadConfigItems(&m_saveSettings);
  ShowMessage(Text("IMG_CONF_WRITE_FAIL"), Text("CMN_MSG_TITLE"));
  return false;
}

bool frmImagingView::ReadSettingsFromDevice() {
  // Reading into a copy of the current record lets any field that ApplyConfigItems leaves alone
  // keep its value, and m_saveSettings is replaced only after success.
  SAVE_LOAD_SETTINGS record = m_saveSettings;
  if (!ReadConfigItems(&record)) {
    ShowMessage(Text("IMG_CONF_READ_FAIL"), Text("CMN_MSG_TITLE"));
    return false;
  }
  m_saveSettings = record;
  m_link.SendCommand(DeviceLink::CommandKind::Menu, CCaptureCommands::kExecuteCommand);
  return true;
}
