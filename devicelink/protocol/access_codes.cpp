/*
 * Holds one process-wide set of access codes behind a mutex. Reads hand out a copy, so a later set
 * or reset leaves codes already fetched unchanged.
 */
#include "devicelink/protocol/access_codes.h"

#include <mutex>

namespace {

std::mutex& CodesMutex() {
  static std::mutex mutex;
  return mutex;
}

TTAG_ACCESS_CODES& Codes() {
  static TTAG_ACCESS_CODES codes;
  return codes;
}

}  // namespace

TTAG_ACCESS_CODES GetDeviceAccessCodes() {
  const std::lock_guard lock(CodesMutex());
  return Codes();
}

void SetDeviceAccessCodes(const TTAG_ACCESS_CODES& codes) {
  const std::lock_guard lock(CodesMutex());
  Codes() = codes;
}

void ResetDeviceAccessCodes() {
  SetDeviceAccessCodes(TTAG_ACCESS_CODES{});
}
