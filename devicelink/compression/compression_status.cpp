/*
 * Turns result codes into fixed texts and passes codec messages to one process-wide hook, which a
 * mutex keeps from being replaced while it runs.
 */
#include "devicelink/compression/compression_status.h"

#include <mutex>
#include <utility>

namespace imvara::compression {

std::string_view CompressionStatusText(CompressionStatus status) {
  switch (status) {
    case CompressionStatus::kOk:
      return "ok";
    case CompressionStatus::kUnknownMode:
      return "unknown compression mode";
    case CompressionStatus::kBadArguments:
      return "arguments unusable for the compression mode";
    case CompressionStatus::kDamagedData:
      return "compressed data damaged";
    case CompressionStatus::kTruncatedData:
      return "compressed data truncated";
    case CompressionStatus::kOutputTooLarge:
      return "expanded data larger than expected";
    case CompressionStatus::kUnsupportedImage:
      return "JPEG image of unsupported form or size";
    case CompressionStatus::kCodecError:
      return "codec error";
    case CompressionStatus::kOutputOverflow:
      return "compressed data larger than the output area";
    case CompressionStatus::kOutOfMemory:
      return "out of memory";
  }
  // Reached only by a value that is no enumerator, such as one cast from an integer.
  return "unknown status";
}

namespace {

// A function-local static is built on first use, so logging also works while other static objects
// are still being set up.
std::mutex& HookMutex() {
  static std::mutex mutex;
  return mutex;
}

CompressionLogHook& Hook() {
  static CompressionLogHook hook;
  return hook;
}

}  // namespace

void SetCompressionLogHook(CompressionLogHook hook) {
  std::lock_guard lock(HookMutex());
  Hook() = std::move(hook);
}

void LogCompressionMessage(std::string_view message) noexcept {
  try {
    // The lock is held during the call. Once SetCompressionLogHook returns, the old hook is no
    // longer running; a hook must not call either function itself, since std::mutex is not
    // recursive.
    std::lock_guard lock(HookMutex());
    if (Hook()) Hook()(message);
  } catch (...) {
    // A failing log hook must not end a conversion.
  }
}

}  // namespace imvara::compression
