// Snapshots, preview and the device's activity reports.
#include "devicelink/session/device_session.h"

int CDeviceSession::Snapshot(int, int, int, int, int, int, bool) {
  return 0;
}

void CDeviceSession::OnTriggerEvent(int) {}

bool CDeviceSession::CancelSnapshot() {
  return false;
}

bool CDeviceSession::PreviewMode(bool, int, int, int) {
  return false;
}

bool CDeviceSession::ResendPreviewCommand() {
  return false;
}

void CDeviceSession::ProcessImage(int* result, char* message, TTAG* tag) {
  if (m_links.imageDelivery != nullptr) m_links.imageDelivery->ProcessImage(result, message, tag);
}

void CDeviceSession::ProcessActivityStatus(int* result, char* message, TTAG* tag) {
  if (m_links.imageDelivery != nullptr) m_links.imageDelivery->ProcessActivityStatus(result, message, tag);
}
