// Snapshots, preview and the device's activity reports.
#include <string>
#include <string_view>

#include "devicelink/handler/transfer_status.h"
#include "devicelink/protocol/tag_classes.h"
#include "devicelink/session/device_session.h"
#include "devicelink/session/device_session_internal.h"
#include "devicelink/strings/twstring.h"

using device_session::OperationScope;

namespace {

// Transfer types of an activity report with ACTIVITY 1, and with any other value.
constexpr int kActivityActive = 36;
constexpr int kActivityOther = 35;
// The application shows its wait cursor while a triggered snapshot is taken.
constexpr int kSnapshotFired = 39;

// The device answered every command of the exchange with ACK: a refusal (ENQ, NAK) is no success.
bool Accepted(bool exchanged, const TSTRING& reply) {
  if (!exchanged) return false;
  for (unsigned i = 0; i < reply.size; ++i) {
    if (reply.buffer[i] == DEVICE_ENQ || reply.buffer[i] == DEVICE_NAK) return false;
  }
  return true;
}

}  // namespace

bool CDeviceSession::SendAccepted(const std::string& command) {
  TSTRING reply;
  return Accepted(SendMenuCommandWithResponse(command.c_str(), &reply, false), reply);
}

int CDeviceSession::Snapshot(int left, int right, int top, int bottom, int subsample, int depth, bool aimer) {
  if (!m_bImagerDevice) return 0;
  OperationScope operation(*m_pTransferStatus);
  m_bSnapshotArmed = false;
  if (!IsPortOpen()) return 0;

  if (!m_bVantorDevice) {
    // The older imager sends the picture as a raw image of its own accord; power stays held for it.
    m_savedTriggerMode.SetSize(0);
    if (!HoldPower()) return 0;
    const std::string command = "IMGCAP" + std::to_string(left) + "L" + std::to_string(top) + "T" +
                                std::to_string(right) + "R" + std::to_string(bottom) + "B" + std::to_string(subsample) +
                                "S" + (aimer ? "1" : "0") + "A" + std::to_string(depth) + "D!";
    if (!SendAccepted(command)) return 0;
    m_bSnapshotArmed = true;
    return 1;
  }

  // The newer imager waits for its trigger; the trigger mode it had is put back when the snapshot fires.
  if (SaveSetting("TRGMOD", &m_savedTriggerMode) != SavedSetting::Kept) return 0;
  m_nSnapshotLeft = left;
  m_nSnapshotRight = right;
  m_nSnapshotTop = top;
  m_nSnapshotBottom = bottom;
  m_nSnapshotSubsample = subsample;
  m_nSnapshotDepth = depth;
  m_bSnapshotAimer = aimer;
  // A device that will not wait for the trigger would never take the picture.
  if (!SendAccepted("TRGMOD5;TSTAOF!")) {
    RestoreSetting(m_savedTriggerMode);
    m_savedTriggerMode.SetSize(0);
    return 0;
  }
  m_bSnapshotArmed = true;
  if (aimer) SendAccepted("TSTAON!");
  return 1;
}

void CDeviceSession::OnTriggerEvent(int /*value*/) {
  OperationScope operation(*m_pTransferStatus);
  // Only a snapshot waiting for the trigger fires; the older imager's capture is already on its way.
  if (!m_bSnapshotArmed || m_savedTriggerMode.size == 0) return;
  m_bSnapshotArmed = false;

  std::string command = "IMGSNP1L1P,SHP6F";
  if (m_nSnapshotLeft >= 0) command += std::to_string(m_nSnapshotLeft) + "L";
  if (m_nSnapshotTop >= 0) command += std::to_string(m_nSnapshotTop) + "T";
  // The stored window's right and bottom are exclusive; the device takes the last column and row.
  if (m_nSnapshotRight > 0) command += std::to_string(m_nSnapshotRight - 1) + "R";
  if (m_nSnapshotBottom > 0) command += std::to_string(m_nSnapshotBottom - 1) + "B";
  if (m_nSnapshotSubsample > 0) command += std::to_string(m_nSnapshotSubsample) + "S";
  if (m_nSnapshotDepth > 0) command += std::to_string(m_nSnapshotDepth) + "D";
  command += ".";

  NotifyProgress(kSnapshotFired, 0, 0, 0, 0);
  SendAccepted("TSTAOF!");
  RestoreSetting(m_savedTriggerMode);
  m_savedTriggerMode.SetSize(0);
  // The picture comes as a JPEG stream or an IMGSHP message, not as a reply.
  SendMenuCommand(command.c_str());
}

bool CDeviceSession::CancelSnapshot() {
  if (!m_bImagerDevice) return false;
  OperationScope operation(*m_pTransferStatus);
  if (m_bVantorDevice) {
    if (m_bSnapshotArmed && m_savedTriggerMode.size > 0) {
      SendAccepted("TSTAOF!");
      RestoreSetting(m_savedTriggerMode);
    }
    m_savedTriggerMode.SetSize(0);
    m_bSnapshotArmed = false;
    return true;
  }
  if (!SendAccepted("IMGABT.")) return false;
  m_bSnapshotArmed = false;
  return true;
}

bool CDeviceSession::PreviewMode(bool on, int subsample, int format, int jpegQuality) {
  m_nPreviewSubsample = subsample;
  m_nPreviewFormat = format;
  m_nPreviewQuality = jpegQuality;
  m_bPreviewOn = on;
  if (!on) {
    m_bPreviewPending = false;
    return true;
  }
  // Preview needs a newer-platform imager on an open port.
  if (IsPortOpen()) {
    DetermineDeviceType();
    if (m_bVantorDevice && m_bImagerDevice && ResendPreviewCommand()) return true;
  }
  m_bPreviewOn = false;
  return false;
}

bool CDeviceSession::ResendPreviewCommand() {
  if (!m_bPreviewOn) return false;
  const int subsample = m_nPreviewSubsample;
  const int format = m_nPreviewFormat;
  std::string command = "IMGSNP1U1P;IMGSHP";
  if (subsample > 0) command += std::to_string(subsample) + "S";
  if (format >= 0) command += std::to_string(format) + "F" + std::to_string(m_nPreviewQuality) + "J";
  command += ".";
  // The image is the answer; it arrives through the received-data parser.
  if (!SendMenuCommand(command.c_str())) return false;
  m_bPreviewPending = true;
  return true;
}

void CDeviceSession::ProcessImage(int* result, char* message, TTAG* tag) {
  // Preview is off while its last request is still unanswered: that image is not wanted. Every other goes on.
  const bool stalePreview = !m_bPreviewOn && m_bPreviewPending;
  if (!stalePreview && m_links.imageDelivery != nullptr) m_links.imageDelivery->ProcessImage(result, message, tag);
  m_bPreviewPending = false;
  // During preview every image asks for the next one.
  ResendPreviewCommand();
}

void CDeviceSession::ProcessActivityStatus(int* result, char* message, TTAG* tag) {
  m_bActivitySeen = true;
  auto* report = dynamic_cast<TTAG_ACTIVITY_STATUS*>(tag);
  bool isNew = false;
  if (report != nullptr) {
    const TSTRING& text = *report->m_pRfScan;
    isNew = std::string_view(text.buffer, text.size) !=
            std::string_view(m_lastActivityText.buffer, m_lastActivityText.size);
    if (isNew) m_lastActivityText.Copy(&text);
  }
  if (report == nullptr || !m_bActivityReporting) {
    if (m_links.imageDelivery != nullptr) m_links.imageDelivery->ProcessActivityStatus(result, message, tag);
    return;
  }

  const int previousType =
      m_pTransferStatus->SetTransferType(report->m_nActivity == 1 ? kActivityActive : kActivityOther);
  if (isNew) {
    TWSTRING name;
    name.CopyWidened(&m_lastActivityText);
    m_pTransferStatus->StartActivity(&name);
  }
  // Counts from the device: a negative one would read as "keep the total".
  const int processed = report->m_nProcessed < 0 ? 0 : report->m_nProcessed;
  const int total = report->m_nTotal < 0 ? 0 : report->m_nTotal;
  m_pTransferStatus->SetPosition(processed, total);
  m_pTransferStatus->SetTransferType(previousType);
}
