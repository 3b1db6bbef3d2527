// Identification: which device answers on the port, what it can do, and at which baud rate it listens.
#include <algorithm>
#include <climits>
#include <vector>

#include "devicelink/handler/transfer_status.h"
#include "devicelink/serial/serial_communication_handler.h"
#include "devicelink/session/device_session.h"
#include "devicelink/session/device_session_internal.h"

using device_session::FlagSuspension;
using device_session::OperationScope;
using device_session::ValueOverride;

namespace {

// Progress of baud-rate detection goes out as this transfer type.
constexpr int kBaudRateDetection = 37;
constexpr int kProgressBegin = 0;
constexpr int kProgressEnd = 1;
constexpr int kProgressTrying = 2;

// No port offers more rates than this; a larger count is not believed.
constexpr int kMaxBaudRates = 64;
// Older imagers answer the sensor size only to the bare tag, and take their time for it.
constexpr int kBareSensorQueryTimeoutMs = 1000;
// A larger sensor dimension is a garbled answer, not a sensor.
constexpr int kMaxSensorDimension = 1000000;

// The exchange ended with ACK before its terminator and is at least minimum bytes long.
bool Acknowledged(const TSTRING& reply, unsigned minimum) {
  return reply.size >= minimum && reply.size >= 2 && reply.buffer[reply.size - 2] == DEVICE_ACK;
}

// Acknowledged with "1" as the value's last character: a switch that is on.
bool AcknowledgedOn(const TSTRING& reply) {
  return Acknowledged(reply, 9) && reply.buffer[reply.size - 3] == '1';
}

}  // namespace

bool CDeviceSession::DetermineDeviceType() {
  m_bAddressInUse = false;
  OperationScope operation(*m_pTransferStatus);
  m_bVantorDevice = m_bImagerDevice = m_b2DDevice = m_bPdfDevice = m_bImageQuality = m_bScripting = false;
  m_scannerNames.clear();
  if (!ProbeDevice()) return false;

  // The questions would make the device beep; it stays quiet meanwhile. Once the beeper command went out the
  // beeper is switched on again whatever happens next: a device left silent looks broken to its user. Both go
  // to the device itself, not to an addressed scanner, so the beeper that was silenced is the one restored.
  const bool silenced = SendMenuCommandWithResponse("MNUBEP0!", nullptr, false);
  const bool asked = silenced && AskDeviceIdentity();
  bool restored = false;
  {
    FlagSuspension address(m_bAddressInUse);
    // After a failed question the line has just waited out a whole reply timeout: a device that still listens
    // answers the beeper at once, and one that is gone must not cost the user a second timeout.
    const int wait = asked ? m_nResponseTimeoutMs : std::min(m_nResponseTimeoutMs, m_nByteTimeoutMs);
    ValueOverride<int> timeout(m_nResponseTimeoutMs, wait);
    restored = SendMenuCommandWithResponse("MNUBEP1!", nullptr, false);
  }
  // The address is used only when the device listed it (an empty list after a failure: never).
  CheckDeviceAddress();
  return asked && restored;
}

bool CDeviceSession::AskDeviceIdentity() {
  TSTRING reply;
  if (!SendMenuCommandWithResponse("VANCMD?.", &reply, false)) return false;
  // Noise may come before the echo.
  int echo = -1;
  if (reply.Find("VANCMD", 6, false, 1, &echo) && echo >= 0) {
    reply.Remove(0, static_cast<unsigned>(echo));
    m_bVantorDevice =
        reply.size >= 8 && reply.buffer[reply.size - 2] == DEVICE_ACK && reply.buffer[reply.size - 1] == '.';
  }

  if (!SendMenuCommandWithResponse("IMGSHP?.", &reply, false)) return false;
  if (Acknowledged(reply, 8)) {
    int width = 0;
    int height = 0;
    m_bImagerDevice = GetImageSensorSize(&width, &height) && height > 1;
  }

  if (!SendMenuCommandWithResponse("AZTENA?.", &reply, false)) return false;
  m_b2DDevice = Acknowledged(reply, 8);

  if (!SendMenuCommandWithResponse("PDFENA?.", &reply, false)) return false;
  m_bPdfDevice = Acknowledged(reply, 8);

  // Only the newer platform has the third channel; these may fail.
  if (m_bVantorDevice) {
    m_bImageQuality = SendThirdChannelCommandWithResponse("IQEPRO?.", &reply) && AcknowledgedOn(reply);
    m_bScripting = SendThirdChannelCommandWithResponse("SCRIPT?.", &reply) && AcknowledgedOn(reply);
  }

  SendMenuCommandWithResponse("CURTBL*.", nullptr, false);
  ReadScannerNames();
  return true;
}

bool CDeviceSession::QuerySensorDimension(const char* tag, int* value) {
  TSTRING reply;
  if (!QueryMenu(tag, &reply, false, true)) return false;
  if (reply.size == 0) {
    ValueOverride<int> timeout(m_nResponseTimeoutMs, kBareSensorQueryTimeoutMs);
    if (!QueryMenu(tag, &reply, false, false) || reply.size == 0) return false;
  }
  int number = 0;
  unsigned i = 0;
  for (; i < reply.size && reply.buffer[i] >= '0' && reply.buffer[i] <= '9'; ++i) {
    number = number * 10 + (reply.buffer[i] - '0');
    if (number > kMaxSensorDimension) return false;
  }
  if (i == 0) return false;
  *value = number;
  return true;
}

bool CDeviceSession::GetImageSensorSize(int* width, int* height) {
  OperationScope operation(*m_pTransferStatus);
  int w = 0;
  int h = 0;
  if (!QuerySensorDimension("IMGMXX.", &w)) return false;
  m_pCommunicationHandler->WaitAndPurgeInput(0);
  if (!QuerySensorDimension("IMGMXY.", &h)) return false;
  m_nSensorWidth = w;
  m_nSensorHeight = h;
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return true;
}

int CDeviceSession::AutoDetectBaudRate(bool tryAllBaudRates, int* baudOut) {
  if (!IsPortOpen()) return 1;
  const int startRate = m_pCommunicationHandler->GetBaudRate();
  std::vector<int> rates;
  const int listed = m_pCommunicationHandler->GetBaudRateCount(u"");
  if (listed > 0 && listed <= kMaxBaudRates) {
    rates.resize(static_cast<std::size_t>(listed));
    int count = 0;
    if (m_pCommunicationHandler->GetBaudRates(u"", &count, rates.data(), listed) == 0 || count < 0 || count > listed) {
      count = 0;
    }
    rates.resize(static_cast<std::size_t>(count));
  }
  const int count = static_cast<int>(rates.size());
  char16_t noName[] = u"";
  // (event, the rate being tried or 0, its index, the number of rates); the answer is "go on".
  const auto report = [&](int event, int rate, int index, int total) {
    return NotifyProgressWithParametersArray(kBaudRateDetection, event, rate, index, total, noName, false, nullptr, 0);
  };

  report(kProgressBegin, 0, 0, count);
  if (count > 0 && startRate == rates[0]) report(kProgressTrying, startRate, 0, count);
  int goOn = report(kProgressTrying, 0, 0, count);
  bool found = DetermineDeviceType();
  if (tryAllBaudRates) {
    for (int i = 0; i < count && goOn != 0 && !found; ++i) {
      const int rate = rates[static_cast<std::size_t>(i)];
      if (m_pCommunicationHandler->SetBaudRate(rate) == 0) continue;
      report(kProgressTrying, rate, i, count);
      goOn = report(kProgressTrying, 0, i, count);
      found = DetermineDeviceType();
    }
  }
  if (!found) m_pCommunicationHandler->SetBaudRate(startRate);
  report(kProgressEnd, 0, 0, 0);
  if (baudOut != nullptr) *baudOut = m_pCommunicationHandler->GetBaudRate();
  return found ? 3 : 2;
}

bool CDeviceSession::FactAfter(bool requery, const bool& fact) {
  if (requery) DetermineDeviceType();
  return fact;
}

bool CDeviceSession::IsVantorDevice(bool requery) {
  return FactAfter(requery, m_bVantorDevice);
}

bool CDeviceSession::IsImagerDevice(bool requery) {
  return FactAfter(requery, m_bImagerDevice);
}

bool CDeviceSession::Is2DDevice(bool requery) {
  return FactAfter(requery, m_b2DDevice);
}

bool CDeviceSession::IsPdfDevice(bool requery) {
  return FactAfter(requery, m_bPdfDevice);
}

bool CDeviceSession::HasImageQuality(bool requery) {
  return FactAfter(requery, m_bImageQuality);
}

bool CDeviceSession::HasScripting(bool requery) {
  return FactAfter(requery, m_bScripting);
}

bool CDeviceSession::SetDeviceAddress(const TSTRING* name, bool requery) {
  if (requery) DetermineDeviceType();
  return SetDeviceAddress(name);
}

bool CDeviceSession::CheckDeviceAddress(bool requery) {
  if (requery) DetermineDeviceType();
  return CheckDeviceAddress();
}

int CDeviceSession::GetScannerCount(bool requery) {
  if (requery) DetermineDeviceType();
  return GetScannerCount();
}

bool CDeviceSession::GetScannerName(int index, TSTRING* out, bool requery) {
  if (requery) DetermineDeviceType();
  return GetScannerName(index, out);
}
