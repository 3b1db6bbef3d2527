// Firmware download: the checks of an image against the device, the device's preparation, the block transfer and
// the wait until the device has stored what it received.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "devicelink/handler/transfer_status.h"
#include "devicelink/protocol/access_codes.h"
#include "devicelink/protocol/tmodem.h"
#include "devicelink/protocol/ttag.h"
#include "devicelink/serial/serial_communication_handler.h"
#include "devicelink/session/device_session.h"
#include "devicelink/session/device_session_internal.h"
#include "devicelink/session/download_answers.h"
#include "devicelink/session/firmware_image.h"
#include "devicelink/session/reply_sorter.h"
#include "devicelink/winutil/win_util.h"

using device_session::FlagSuspension;
using device_session::OperationScope;
using download_answers::ParseDecimal;
using download_answers::ParseDeviceTypeAnswer;
using download_answers::ParseHex32;

namespace {

// These numbers go to TransferScope for the length of a download, so the progress sink can tell an
// application transfer from a boot code one.
constexpr int kApplicationTransferType = 1;
constexpr int kBootCodeTransferType = 3;
// Fallback limits in bytes, 917504 for an application and 16384 for boot code, used when the
// device gives no usable limit of its own.
constexpr int kDefaultApplicationLimit = 0xE0000;
constexpr int kDefaultBootCodeLimit = 0x4000;

constexpr char kSuccessText[] = "Successfully flashed ";
constexpr char kIncompatibleText[] = "Binary code is not compatible with product";
constexpr char kNoDeviceTypeText[] = "No response to device type query";
constexpr char kDeviceTypeMismatchText[] = "Device type doesn't match binary code";
constexpr char kApplicationTypeMismatchText[] = "Application type doesn't match binary code";
constexpr char kPreparationFailedText[] = "Device could not be prepared for download";
constexpr char kUserTerminatedText[] = "TModem Download - User terminated download";
constexpr char kStorageTimeoutText[] = "TModem Download - Timeout waiting for device to complete storage";

// What differs between the two kinds of download, so that both can share the size and marker
// checks. tooLargeFormat is handed to snprintf with the limit as its single argument, so it must
// hold exactly one %d.
struct FirmwareKind {
  int transferType;
  const char* limitTag;
  int defaultLimit;
  const char* tooLargeFormat;
  const char* emptyText;
};

constexpr FirmwareKind kApplication = {kApplicationTransferType, "MSZAPP", kDefaultApplicationLimit,
                                       "Application is too large; must not be greater than %d bytes",
                                       "Application size must be greater than zero"};
constexpr FirmwareKind kBootCode = {kBootCodeTransferType, "MSZBOT", kDefaultBootCodeLimit,
                                    "Boot code is too large; must not be greater than %d bytes",
                                    "Boot code size must be greater than zero"};

// Meant for failed transfers only: TMODEM_SUCCESS has no case here, so callers test for it first.
// A code without a case gets the general error text.
const char* TransferResultText(int result) {
  switch (result) {
    case 5:
      return "TModem Download - Reader not responding after download completion";
    case 6:
      return "TModem Download - Reader NAKed download operation; terminating...";
    case TMODEM_RECEIVER_UNRESPONSIVE:
      return "TModem Download - Timeout while waiting for reader response";
    case TMODEM_RECEIVER_NOT_READY:
      return "TModem Download - Reader not ready to receive data";
    case TMODEM_TERMINATED_BY_PEER:
      return "TModem Download - Reader terminated download";
    case TMODEM_CANCELLED:
      return kUserTerminatedText;
    default:
      return "TModem Download Error";
  }
}

// Returning false lets a caller set the text and give up in one expression, as in "return ok ||
// Fail(...)", where the text is left alone if ok holds.
bool Fail(char* resultText, const char* text) {
  SetTagResultText(resultText, text);
  return false;
}

// The status byte comes last in an answer. The size test keeps an empty answer from being indexed
// at size - 1. Callers pass size - 1 on to the parsers so that the ACK is not read as part of the
// value.
bool EndsWithAck(const TSTRING& value) {
  return value.size > 0 && value.buffer[value.size - 1] == DEVICE_ACK;
}

// The size checks; false with the result text set.
bool CheckFirmwareSize(const FirmwareKind& kind, int limit, int length, char* resultText) {
  // The limit itself is allowed: with a limit of 4096, 4096 bytes pass and 4097 are refused.
  if (length > limit) {
    char text[TTAG_RESULT_TEXT_SIZE];
    std::snprintf(text, sizeof text, kind.tooLargeFormat, limit);
    return Fail(resultText, text);
  }
  if (length <= 0) return Fail(resultText, kind.emptyText);
  return true;
}

}  // namespace

// Settings read completely before the download, to be written back afterwards.
struct CDeviceSession::DownloadPreparation {
  // The saved texts count only while their Kept flag is true. A flag left false means that the
  // restore sends nothing for that setting.
  TSTRING wordFormat;
  bool wordFormatKept = false;
  TSTRING asyncStatus;
  bool asyncStatusKept = false;
  bool framingSaved = false;
};

// Falls back to the default if the query fails, the answer lacks its ACK or the value is not a
// plain decimal number. "4096" with ACK gives 4096, while "12k" with ACK gives the default.
int CDeviceSession::QueryFirmwareLimit(const char* tag, int defaultLimit) {
  TSTRING value;
  int limit = defaultLimit;
  if (!QueryMenu(tag, &value, true, true) || !EndsWithAck(value)) return defaultLimit;
  return ParseDecimal(value.buffer, value.size - 1, &limit) ? limit : defaultLimit;
}

// Gives -1 when no reply came, which the caller reports as its own error. Whatever did arrive is
// left to the parser to judge.
int CDeviceSession::QueryDeviceType(bool* bootRunning) {
  TSTRING reply;
  if (!SendNonMenuCommandWithResponse("DEVICETYPE", "", &reply)) return -1;
  return ParseDeviceTypeAnswer(reply, bootRunning);
}

bool CDeviceSession::ApplicationMaskMatches(const char* image, int length) {
  TSTRING value;
  // A device that reports no mask is not checked.
  if (!QueryMenu("APPMSK", &value, true, true) || !EndsWithAck(value)) return true;
  uint32_t deviceMask = 0;
  // A mask that was acknowledged but cannot be read refuses the image, unlike a missing one.
  if (!ParseHex32(value.buffer, value.size - 1, &deviceMask)) return false;
  int productClass = 0;
  // All bits are set in -1, so an image mask left at this value matches every device mask except
  // zero.
  int mask = -1;
  if (!GetImageProductClass(image, length, &productClass, &mask, nullptr) || productClass == 0) return true;
  // One common bit is enough.
  return (static_cast<uint32_t>(mask) & deviceMask) != 0;
}

bool CDeviceSession::WriteAcknowledged(const char* command) {
  TSTRING reply;
  return SendMenuCommandWithResponse(command, &reply, false) &&
         SortDeviceReply(DeviceReplyChannel::Menu, reply.buffer, reply.size, false) == DeviceReplyEnd::Ack;
}

// A setting the device doesn't have is no obstacle: the result is true with *kept false, so it is
// neither changed nor put back. Any other failure to read it stops the preparation, because the
// old value could not be restored.
bool CDeviceSession::KeepForDownload(const char* tag, TSTRING* saved, bool* kept) {
  const SavedSetting found = SaveSetting(tag, saved);
  *kept = found == SavedSetting::Kept;
  return *kept || found == SavedSetting::Absent;
}

// The order matters: the device is switched to the new word format while the port still has the
// old framing, then the port follows, and ASYSTA is exchanged at 8N1. Each step is noted in
// preparation before it can fail, so after false the caller can still undo what was begun.
bool CDeviceSession::PrepareApplicationDownload(bool waitForSecondAck, DownloadPreparation* preparation) {
  if (!KeepForDownload("232WRD", &preparation->wordFormat, &preparation->wordFormatKept)) return false;
  if (preparation->wordFormatKept && !WriteAcknowledged("232WRD2!")) return false;
  preparation->framingSaved = true;
  if (m_pCommunicationHandler->SaveFramingAndSet8N1() == 0) return false;
  if (!KeepForDownload("ASYSTA", &preparation->asyncStatus, &preparation->asyncStatusKept)) return false;
  // Status reports are switched on only if the storage acknowledgement will be waited for, and off
  // otherwise. Without the setting there is nothing to write, which counts as success.
  return !preparation->asyncStatusKept || WriteAcknowledged(waitForSecondAck ? "ASYSTA1!" : "ASYSTA0!");
}

// Undoes the preparation in reverse. Both settings are sent while the port is still at 8N1, and
// the port's own framing returns last; changed earlier, it would garble the commands for a device
// still listening at 8N1.
void CDeviceSession::RestoreAfterApplicationDownload(bool withReply, const DownloadPreparation& preparation) {
  const auto sendBack = [&](const TSTRING& saved) {
    if (withReply) {
      RestoreSetting(saved);
      return;
    }
    // The framing changes next: the command must have left the port at the download's framing.
    TSTRING frame;
    BuildFrame(Channel::Menu, saved.buffer, nullptr, &frame);
    m_pCommunicationHandler->Write(&frame, 0, static_cast<int>(frame.size), true);
  };
  if (preparation.asyncStatusKept) sendBack(preparation.asyncStatus);
  if (preparation.wordFormatKept) sendBack(preparation.wordFormat);
  if (preparation.framingSaved) m_pCommunicationHandler->RestoreFraming();
}

// The framed command is given to the transfer as its opening header instead of being sent
// separately. The cast of length relies on CheckFirmwareSize having refused zero and negative
// values.
int CDeviceSession::SendFirmware(const char* image, int length, const char* command, bool waitForFinalAck,
                                 int compressionMode) {
  TSTRING header;
  BuildFrame(Channel::NonMenu, command, "", &header);
  TMODEM modem(m_pCommunicationHandler.get(), m_pTransferStatus, this);
  return modem.Send(image, static_cast<unsigned>(length), header.buffer, header.size, waitForFinalAck, true,
                    compressionMode);
}

bool CDeviceSession::CheckFirmwareAndAskDeviceType(bool bootCode, const char* image, int length, char* resultText,
                                                   int* deviceType, bool* bootRunning) {
  const FirmwareKind& kind = bootCode ? kBootCode : kApplication;
  SetTagResultText(resultText, kSuccessText);
  // Stale input must go first, or it could be taken for the answer to the limit query.
  m_pCommunicationHandler->WaitAndPurgeInput(0);
  m_pTransferStatus->ReportSubPhase(0);
  const int limit = QueryFirmwareLimit(kind.limitTag, kind.defaultLimit);
  if (!CheckFirmwareSize(kind, limit, length, resultText)) return false;
  // Runs after the size check, so the search always gets a positive length. A negative position
  // means that the marker was not found.
  if ((bootCode ? FindBootMarker(image, length) : FindAppMarker(image, length)) < 0) {
    return Fail(resultText, kIncompatibleText);
  }
  m_pTransferStatus->ReportSubPhase(1);
  *deviceType = QueryDeviceType(bootRunning);
  return *deviceType >= 0 || Fail(resultText, kNoDeviceTypeText);
}

// Up to the mask check nothing on the device has been changed, so a refusal may simply return.
// Once preparation starts, every outcome has to pass through the restore at the end. If the port
// is closed, the result is false and resultText stays untouched.
bool CDeviceSession::DownloadApplication(const char* image, int length, char* resultText, int compressionMode,
                                         bool waitForSecondAck, bool writeToFlash) {
  if (!IsPortOpen()) return false;
  // A null image thus fails the size check as empty before its bytes are read.
  if (image == nullptr) length = 0;
  // Commands go out without the scanner address during the download; the guard brings the flag
  // back on every return, refusals included.
  const FlagSuspension address(m_bAddressInUse);
  m_bActivityReporting = true;
  const OperationScope operation(*m_pTransferStatus);
  const TransferScope transfer(m_pTransferStatus, kApplication.transferType);
  int deviceType = 0;
  bool bootRunning = false;
  if (!CheckFirmwareAndAskDeviceType(false, image, length, resultText, &deviceType, &bootRunning)) return false;
  if (!IsDeviceTypeInAppImage(image, length, deviceType)) return Fail(resultText, kDeviceTypeMismatchText);
  if (!ApplicationMaskMatches(image, length)) return Fail(resultText, kApplicationTypeMismatchText);

  DownloadPreparation preparation;
  // Holds the text of the outcome so far and becomes null only when storage is confirmed.
  const char* failure = kPreparationFailedText;
  if (PrepareApplicationDownload(waitForSecondAck, &preparation)) {
    m_pTransferStatus->ReportSubPhase(2);
    // The transfer is told not to wait for a final acknowledgement, because WaitForStorage counts
    // those afterwards.
    const int result = SendFirmware(image, length, writeToFlash ? "NEWAPP" : "NEWAPPRAM", false, compressionMode);
    if (result == TMODEM_SUCCESS) {
      // Two are expected only if the boot code is running and the image carries the tag. A device
      // answering "APP,5" gets one even with the tag, as does "BOOT,5" without it; if no wait was
      // asked for, the count is 0.
      const int acknowledgements = !waitForSecondAck ? 0 : (bootRunning && HasBootAckTag(image, length) ? 2 : 1);
      switch (WaitForStorage(acknowledgements)) {
        case StorageWaitResult::Stored:
          failure = nullptr;
          break;
        case StorageWaitResult::Cancelled:
          failure = kUserTerminatedText;
          break;
        case StorageWaitResult::NotConfirmed:
          failure = kStorageTimeoutText;
          break;
      }
    } else {
      failure = TransferResultText(result);
    }
  }
  // An Escape has done its work once the download stopped; left standing it would cut the put-back's exchanges
  // short and leave their answers on the line for the next command to take as its own.
  if (IsAbortFlagSet()) ClearAbortFlag();
  // Also runs after a failed preparation, where the flags limit it to what was begun. The success
  // text set by the checks survives unless failure is set.
  RestoreAfterApplicationDownload(waitForSecondAck, preparation);
  return failure == nullptr || Fail(resultText, failure);
}

// Unlike an application download, this changes no word format, status setting or port framing, so
// there is nothing to restore on any return.
bool CDeviceSession::DownloadBootCode(const char* image, int length, char* resultText, int compressionMode,
                                      bool waitForFinalAck) {
  if (!IsPortOpen()) return false;
  if (image == nullptr) length = 0;
  const FlagSuspension address(m_bAddressInUse);
  const OperationScope operation(*m_pTransferStatus);
  const TransferScope transfer(m_pTransferStatus, kBootCode.transferType);
  int deviceType = 0;
  bool bootRunning = false;
  if (!CheckFirmwareAndAskDeviceType(true, image, length, resultText, &deviceType, &bootRunning)) return false;
  // Boot code is taken only by a device that runs its application.
  if (deviceType == 0 || bootRunning || deviceType != GetBootDeviceType(image, length)) {
    return Fail(resultText, kDeviceTypeMismatchText);
  }

  m_pTransferStatus->ReportSubPhase(2);
  TSTRING ignored;
  // The access code is read at the time of use, so a replacement set by the application takes
  // effect. The reply is not examined; the transfer's result alone decides the outcome.
  SendNonMenuCommandWithResponse(GetDeviceAccessCodes().bootDownload.c_str(), "", &ignored);
  // Here the transfer itself waits for the final acknowledgement if asked to, and no storage wait
  // follows.
  const int result = SendFirmware(image, length, "NEWBOOT", waitForFinalAck, compressionMode);
  return result == TMODEM_SUCCESS || Fail(resultText, TransferResultText(result));
}
