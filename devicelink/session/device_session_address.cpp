// The device address: the name of a scanner behind a base station that commands are addressed to.
#include "devicelink/session/device_session.h"
#include "devicelink/session/device_session_internal.h"

namespace {

constexpr char RS = 0x1E;

}  // namespace

bool CDeviceSession::SetDeviceAddress(const TSTRING* name) {
  if (name != nullptr) {
    m_deviceAddress.Copy(name);
  } else {
    m_deviceAddress.SetSize(0);
  }
  return CheckDeviceAddress();
}

bool CDeviceSession::GetDeviceAddress(TSTRING* out) const {
  return out != nullptr && out->Copy(&m_deviceAddress);
}

bool CDeviceSession::CheckDeviceAddress() {
  m_bAddressInUse = false;
  if (m_deviceAddress.size == 0) return false;
  for (const TSTRING& name : m_scannerNames) {
    // Whole names, ignoring the case of a to z only.
    if (name.Compare(&m_deviceAddress, false) == 0) {
      m_bAddressInUse = true;
      break;
    }
  }
  return m_bAddressInUse;
}

bool CDeviceSession::ReadScannerNames() {
  m_scannerNames.clear();
  bool listed = false;
  {
    // Only the base station lists scanners: the question goes to it, not to the addressed scanner.
    device_session::FlagSuspension address(m_bAddressInUse);
    TSTRING reply;
    // "LSTSCN" names... ACK ".": at least one name byte between the tag and the status.
    if (SendMenuCommandWithResponse("LSTSCN.", &reply, false) && reply.size >= 9 &&
        reply.buffer[reply.size - 2] == DEVICE_ACK) {
      const unsigned end = reply.size - 2;
      unsigned start = 6;
      for (unsigned i = start; i <= end; ++i) {
        if (i == end || reply.buffer[i] == RS) {
          m_scannerNames.emplace_back(static_cast<const char*>(reply.buffer + start), i - start);
          start = i + 1;
        }
      }
      listed = true;
    }
  }
  CheckDeviceAddress();
  return listed;
}

bool CDeviceSession::GetScannerName(int index, TSTRING* out) const {
  if (out == nullptr || index < 0 || index >= GetScannerCount()) return false;
  return out->Copy(&m_scannerNames[static_cast<std::size_t>(index)]);
}
