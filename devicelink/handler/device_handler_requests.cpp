// The public operations of the facade: each one is a numbered request that runs one call of the command engine (or
// of its tag processor) on the executing thread.
#include <algorithm>

#include "devicelink/handler/device_handler.h"
#include "devicelink/protocol/tag_classes.h"
#include "devicelink/protocol/tag_command_processor.h"
#include "devicelink/protocol/ttag.h"
#include "devicelink/serial/serial_communication_handler.h"
#include "devicelink/session/device_session.h"
#include "devicelink/strings/tstring.h"

namespace {

// TransferRequest picks among these texts. A success text goes into the caller's buffer before the
// transfer runs, and a refused or port-closed text replaces it when the transfer could not start.
constexpr const char* kFlashedText = "Successfully flashed ";
constexpr const char* kImageSentText = "Image successfully sent ";
constexpr const char* kFlashRefused = "Failed to flash into device\r\nNo reader session";
constexpr const char* kFlashPortClosed = "Failed to flash into device\r\nUnable to open the comm port";
constexpr const char* kFlashImageRefused = "Failed to flash image into device\r\nNo reader session";
constexpr const char* kFlashImagePortClosed = "Failed to flash image into device\r\nUnable to open the comm port";
constexpr const char* kRetrieveRefused = "Failed to start flash image retrieval\r\nNo reader session";
constexpr const char* kRetrievePortClosed = "Failed to start flash image retrieval\r\nUnable to open the comm port";
constexpr const char* kShipRefused = "Failed to send image to device\r\nNo reader session";
constexpr const char* kShipPortClosed = "Failed to send image to device\r\nUnable to open the comm port";

// Compression mode of the transfers that may compress.
constexpr int kCompressed = 6;

// The public operations take a bool, while the engine takes a mode number: true becomes 6 and
// false becomes 0, which requests no compression.
int CompressionMode(bool compress) {
  return compress ? kCompressed : 0;
}

// A negative length counts as empty. A plain cast would turn -1 into 4294967295 and make the
// receiver read far past the data.
unsigned Length(int length) {
  return length > 0 ? static_cast<unsigned>(length) : 0u;
}

}  // namespace

// Copies an engine reply into the caller's buffer, cut to fit and zero-terminated, and records in
// m_bReplyTruncated whether anything was lost. The template serves both narrow and char16_t
// buffers. The flag describes the latest copy only, so it has to be read before another operation
// with a reply runs.
template <typename Char>
void CDeviceHandler::CopyReply(const TSTRING& reply, Char* out, int* length, int capacity) {
  // With no usable buffer this stays 0, so the length comes back as 0 and a non-empty reply still
  // counts as truncated.
  unsigned copied = 0;
  if (out != nullptr && capacity > 0) {
    // One element is kept back for the terminator. A 12-byte reply with capacity 10 copies 9
    // bytes, puts the zero at index 9, reports length 9 and sets the truncated flag. Capacity 1
    // yields just the terminator. The capacity test above has to come first, because 0 - 1 in
    // unsigned arithmetic would allow any size.
    copied = std::min(reply.size, static_cast<unsigned>(capacity) - 1);
    // Wide buffers get each byte widened as Latin-1.
    for (unsigned i = 0; i < copied; ++i) out[i] = static_cast<Char>(static_cast<unsigned char>(reply.buffer[i]));
    // The index is at most capacity - 1, so the terminator stays inside the buffer even when the
    // reply was cut.
    out[copied] = 0;
  }
  // Reports the elements copied, without the terminator and not the full reply size. A caller
  // learns of a cut reply from the flag set next, not from this number.
  if (length != nullptr) *length = static_cast<int>(copied);
  m_bReplyTruncated.store(copied < reply.size);
}

// Common frame of the transfers: it runs the given call as one request, refuses to start it while
// the port is closed, and leaves a text that matches the outcome in resultText. The call receives
// the same buffer through its own captures, so a transfer can replace the text with a more precise
// one. Returns the transfer's result, or 0 when the port is closed.
int CDeviceHandler::TransferRequest(int code, char* resultText, const char* successText, const char* refusedText,
                                    const char* portClosedText, RequestCall transfer) {
  // Written before the request so that the later texts win. Setting it after the transfer would
  // erase a failure text that the transfer had put there.
  SetTagResultText(resultText, successText);
  // The port is tested inside the request rather than before it, so the answer belongs to the
  // moment the transfer would start and the session pointer is used only on the executing thread.
  auto work = [&] {
    if (!m_pDeviceSession->IsPortOpen()) {
      SetTagResultText(resultText, portClosedText);
      return 0;
    }
    // The context refers to a lambda in the public method's frame, which captures that method's
    // parameters by reference. This works because the request finishes before that frame is left.
    return transfer.invoke(transfer.context);
  };
  // Kept apart from the result because 0 alone is ambiguous: a closed port and a failed transfer
  // return 0 as well, and their texts must not be overwritten by the refusal text.
  bool refused = false;
  const int result = Request(code, work, &refused);
  if (refused) SetTagResultText(resultText, refusedText);
  return result;
}

// --- port and session -------------------------------------------------------------------------------------------

int CDeviceHandler::CloseDevice() {
  // The engine's own value is passed on unchanged, unlike the queries below, which reduce a bool
  // to 1 or 0.
  return Request(REQUEST_CLOSE_DEVICE, [] { return m_pDeviceSession->ClosePort(); });
}

// Asks the engine to probe the device, so it is a request of its own and not a look at a stored
// flag.
int CDeviceHandler::IsDeviceConnected() {
  return Request(REQUEST_IS_DEVICE_CONNECTED, [] { return m_pDeviceSession->ProbeDevice() ? 1 : 0; });
}

int CDeviceHandler::DetermineDeviceType() {
  return Request(REQUEST_DETERMINE_DEVICE_TYPE, [] { return m_pDeviceSession->DetermineDeviceType() ? 1 : 0; });
}

// --- registrations ----------------------------------------------------------------------------------------------

int CDeviceHandler::SetProgressWithoutTypeCallback(ProgressWithoutTypeCallback fn) {
  return Request(REQUEST_SET_PROGRESS_WITHOUT_TYPE_CALLBACK, [fn] {
    m_pDeviceSession->SetProgressWithoutTypeCallback(fn);
    return 1;
  });
}

int CDeviceHandler::SetProgressCallback(ProgressCallback fn) {
  return Request(REQUEST_SET_PROGRESS_CALLBACK, [fn] {
    m_pDeviceSession->SetProgressCallback(fn);
    return 1;
  });
}

int CDeviceHandler::SetProgressWithParametersCallback(ProgressWithParametersCallback fn) {
  return Request(REQUEST_SET_PROGRESS_WITH_PARAMETERS_CALLBACK, [fn] {
    m_pDeviceSession->SetProgressWithParametersCallback(fn);
    return 1;
  });
}

// The callback is kept in two places. The session calls it, and the copy in m_pfnReceivedData lets
// ProcessStoreFlashImage decide whether there is a plain receiver at all. Both must change
// together, or flash-store messages would be delivered by an outdated decision.
int CDeviceHandler::SetReceivedDataCallback(ReceivedDataCallback fn) {
  return Request(REQUEST_SET_RECEIVED_DATA_CALLBACK, [this, fn] {
    m_pDeviceSession->SetReceivedDataCallback(fn);
    // Set within the request, after the session has the new callback, so the copy stays as it was
    // if the request does not run.
    m_pfnReceivedData = fn;
    return 1;
  });
}

int CDeviceHandler::ProgressUpdateHandler(XEventHandler* handler) {
  return Request(REQUEST_PROGRESS_UPDATE_HANDLER, [handler] {
    m_pDeviceSession->SetProgressUpdateHandler(handler);
    return 1;
  });
}

int CDeviceHandler::ProgressUpdateWithParametersArrayHandler(XEventHandler* handler) {
  return Request(REQUEST_PROGRESS_WITH_PARAMETERS_HANDLER, [handler] {
    m_pDeviceSession->SetProgressUpdateWithParametersArrayHandler(handler);
    return 1;
  });
}

int CDeviceHandler::ProgressUpdateWithoutTransferTypeHandler(XEventHandler* handler) {
  return Request(REQUEST_PROGRESS_WITHOUT_TYPE_HANDLER, [handler] {
    m_pDeviceSession->SetProgressUpdateWithoutTransferTypeHandler(handler);
    return 1;
  });
}

// Like the plain callback, the handler is stored in the session and here. ProcessImage,
// ProcessTextMessage and ProcessDecodeResult test the copy and deliver nothing while it is null,
// so registering null switches off those three deliveries.
int CDeviceHandler::ReceivedDataHandler(XEventHandler* handler) {
  return Request(REQUEST_RECEIVED_DATA_HANDLER, [this, handler] {
    m_pDeviceSession->SetReceivedDataHandler(handler);
    m_pReceivedDataHandler = handler;
    return 1;
  });
}

// --- received data ------------------------------------------------------------------------------------------------

int CDeviceHandler::ParseReceivedData(const char* data, int length, bool loop) {
  return Request(REQUEST_PARSE_RECEIVED_DATA, [&] {
    // Null data is given size 0 whatever length says, and a negative length also becomes 0, so the
    // parser then sees an empty input.
    TSTRING input(data, data != nullptr ? Length(length) : 0u);
    m_pDeviceSession->ProcessReceivedData(&input, loop);
    return 1;
  });
}

// The six switches are passed in the order of the parameters. Since they are all bool, swapping
// two of them would compile without complaint and change the translation.
int CDeviceHandler::SetReceivedTextTranslationParameters(bool translateControls, bool controlsAsHex,
                                                         bool backslashStyle, bool translatePrintable,
                                                         bool translateHigh, bool breakAfterCrLf) {
  return Request(REQUEST_SET_TEXT_TRANSLATION, [&] {
    m_pDeviceSession->SetReceivedTextTranslationParameters(translateControls, controlsAsHex, backslashStyle,
                                                           translatePrintable, translateHigh, breakAfterCrLf);
    return 1;
  });
}

int CDeviceHandler::SetReceivedTextPassThrough(bool on) {
  return Request(REQUEST_SET_TEXT_PASS_THROUGH, [on] {
    m_pDeviceSession->SetReceivedTextPassThrough(on);
    return 1;
  });
}

// --- transfers (every one finishes before its request returns) -----------------------------------------------------

int CDeviceHandler::SendScriptSession(const char* name, int wg, const char* data, int length, char* resultText,
                                      int protocol, int isDefault) {
  auto send = [&] {
    return m_pDeviceSession->GetTagProcessor()->WriteScriptSession(resultText, name, wg, protocol, isDefault != 0, data,
                                                                   Length(length))
               ? 1
               : 0;
  };
  return TransferRequest(REQUEST_SEND_SCRIPT_SESSION, resultText, kFlashedText, kFlashRefused, kFlashPortClosed,
                         MakeCall(send));
}

// Same frame and same texts as SendScriptSession; the request code and the processor call differ.
// A change to the argument handling of one usually has to be repeated in the other.
int CDeviceHandler::SendScriptMessage(const char* name, int wg, const char* data, int length, char* resultText,
                                      int protocol, int isDefault) {
  auto send = [&] {
    return m_pDeviceSession->GetTagProcessor()->WriteScriptMessage(resultText, name, wg, protocol, isDefault != 0, data,
                                                                   Length(length))
               ? 1
               : 0;
  };
  return TransferRequest(REQUEST_SEND_SCRIPT_MESSAGE, resultText, kFlashedText, kFlashRefused, kFlashPortClosed,
                         MakeCall(send));
}

// Goes to the session directly and not to its tag processor. The length is handed over as a signed
// value here, without the clamping to 0 that the script transfers apply.
int CDeviceHandler::WriteVantorApplication(const char* image, int length, char* resultText, bool compress,
                                           bool waitForSecondAck, bool writeToFlash) {
  auto send = [&] {
    return m_pDeviceSession->DownloadApplication(image, length, resultText, CompressionMode(compress), waitForSecondAck,
                                                 writeToFlash)
               ? 1
               : 0;
  };
  return TransferRequest(REQUEST_WRITE_APPLICATION, resultText, kFlashedText, kFlashRefused, kFlashPortClosed,
                         MakeCall(send));
}

// Follows the path of the application download but has no writeToFlash choice, and its wait flag
// concerns the final acknowledgement.
int CDeviceHandler::WriteVantorBootCode(const char* image, int length, char* resultText, bool compress,
                                        bool waitForFinalAck) {
  auto send = [&] {
    return m_pDeviceSession->DownloadBootCode(image, length, resultText, CompressionMode(compress), waitForFinalAck)
               ? 1
               : 0;
  };
  return TransferRequest(REQUEST_WRITE_BOOT_CODE, resultText, kFlashedText, kFlashRefused, kFlashPortClosed,
                         MakeCall(send));
}

// Takes a complete flash image message, not bare image bytes. The message is parsed first, and its
// own fields supply the protocol, start address, reboot, boot mode and compression settings; the
// caller decides only about the final acknowledgement.
int CDeviceHandler::StoreFlashImage(const char* message, int length, char* resultText, bool waitForFinalAck,
                                    int /*reserved*/) {
  auto send = [&] {
    // The message is parsed in a copy: loading may unescape its body in place.
    TSTRING bytes(message, message != nullptr ? Length(length) : 0u);
    // The tag is both parser and result: loading the message is expected to fill the members that
    // are read below, so they mean nothing before LoadMessage has succeeded.
    TTAG_READER_CODE tag("FLSSTO", m_pDeviceSession->GetCommunicationHandler(), this, m_pDeviceSession);
    // The payload is handed out as a pointer and a length, and it may lie inside the copied
    // message. The copy therefore has to stay alive until WriteFlashImage has returned, which its
    // place in the same scope ensures.
    char* payload = nullptr;
    int payloadLength = 0;
    const int loaded = tag.LoadMessage(&bytes, &payload, &payloadLength);
    // A message that cannot be loaded ends here, before anything is written to the device. The
    // text must be set explicitly, because the buffer still holds the success text from
    // TransferRequest.
    if (!TagResultContinues(loaded)) {
      SetTagResultText(resultText, "Failed to flash image into device\r\nIllegal flash image message");
      return 0;
    }
    // The integer fields of the tag become bools where the processor wants a switch, so any
    // nonzero reboot or boot mode value counts as on. The compression value passes through as the
    // message gave it, without CompressionMode.
    return m_pDeviceSession->GetTagProcessor()->WriteFlashImage(
               resultText, payload, Length(payloadLength), tag.m_nProtocol, tag.m_nStartAddress, tag.m_nReboot != 0,
               tag.m_nBootModeFlashImage != 0, tag.m_nCmp, waitForFinalAck, TTAG_CODE_TRANSFER_GUARD)
               ? 1
               : 0;
  };
  return TransferRequest(REQUEST_STORE_FLASH_IMAGE, resultText, kFlashedText, kFlashImageRefused, kFlashImagePortClosed,
                         MakeCall(send));
}

// The reverse direction of StoreFlashImage: here the caller supplies the protocol, address, size
// and switches as arguments, since there is no message to take them from. The result tells whether
// the read was carried out; the image bytes are not returned through a parameter.
int CDeviceHandler::RetrieveFlashImage(char* resultText, bool compress, int protocol, int startAddress, int size,
                                       bool reboot, bool bootModeFlashImage) {
  auto send = [&] {
    return m_pDeviceSession->GetTagProcessor()->ReadFlashImage(resultText, protocol, startAddress, size, reboot,
                                                               bootModeFlashImage, CompressionMode(compress),
                                                               TTAG_CODE_TRANSFER_GUARD)
               ? 1
               : 0;
  };
  return TransferRequest(REQUEST_RETRIEVE_FLASH_IMAGE, resultText, kFlashedText, kRetrieveRefused, kRetrievePortClosed,
                         MakeCall(send));
}

// The payload length is clamped, so a negative length sends an empty file instead of a huge one.
// Name, wg and type are passed on without a check.
int CDeviceHandler::StoreFile(const char* name, int protocol, const char* data, int length, char* resultText,
                              bool compress, int wg, int type) {
  auto send = [&] {
    return m_pDeviceSession->GetTagProcessor()->WriteFile(resultText, name, protocol, CompressionMode(compress), wg,
                                                          type, data, Length(length))
               ? 1
               : 0;
  };
  return TransferRequest(REQUEST_STORE_FILE, resultText, kFlashedText, kFlashImageRefused, kFlashPortClosed,
                         MakeCall(send));
}

// Sends over the session and port that are already open. Width, height and format are passed on as
// given and are not compared with length, so the caller must keep them consistent with the data.
int CDeviceHandler::ShipImage(const char* data, int length, int width, int height, char* resultText, int protocol,
                              int format) {
  auto send = [&] {
    return m_pDeviceSession->GetTagProcessor()->WriteImage(resultText, data, Length(length), width, height, protocol,
                                                           format)
               ? 1
               : 0;
  };
  return TransferRequest(REQUEST_SHIP_IMAGE, resultText, kImageSentText, kShipRefused, kShipPortClosed, MakeCall(send));
}

// A complete one-shot send: open a session, open its port, ship the image, then close the session.
// These are separate calls and not one request, so each step needs its own failure path and has to
// undo the steps before it.
int CDeviceHandler::SendImageToDevice(const char* port, int baud, const char* data, int length, int width, int height,
                                      char* resultText, int protocol, int format,
                                      ProgressWithoutTypeCallback progressCallback) {
  std::u16string widePort;
  // The cast to unsigned char prevents sign extension: byte 0xE9 becomes 0x00E9, while a signed
  // char would give 0xFFE9. A null port leaves the string empty.
  for (const char* p = port; p != nullptr && *p != 0; ++p) widePort.push_back(static_cast<unsigned char>(*p));
  // The image goes over a session of its own; one that is open (or opened meanwhile by another thread) keeps its
  // port and is left alone.
  if (OpenReaderSessionAndIdentifyDevice(false, nullptr, 0, "", nullptr, false, false, nullptr) == 0) {
    SetTagResultText(resultText, kShipPortClosed);
    return 0;
  }
  if (OpenPort(widePort.c_str(), baud) == 0) {
    CloseReaderSession();  // the session opened, its port did not
    SetTagResultText(resultText, kShipPortClosed);
    return 0;
  }
  // Registered after the port has opened and cleared again before the session closes, so the
  // caller's callback is not kept beyond this transfer.
  SetProgressWithoutTypeCallback(progressCallback);
  // The result is saved first, so that the callback is removed and the session closed after a
  // failed transfer as well as after a good one.
  const int result = ShipImage(data, length, width, height, resultText, protocol, format);
  SetProgressWithoutTypeCallback(nullptr);
  CloseReaderSession();
  return result;
}

// --- ports and rates ----------------------------------------------------------------------------------------------

int CDeviceHandler::EnumeratePorts() {
  return Request(REQUEST_ENUMERATE_PORTS, [] {
    m_pDeviceSession->EnumeratePorts();
    return 1;
  });
}

int CDeviceHandler::GetPortCount() {
  return Request(REQUEST_GET_PORT_COUNT, [] { return m_pDeviceSession->GetPortCount(); });
}

// The capacity is checked before the request because the cast to size_t would turn -1 into an
// enormous buffer size. With a null or empty buffer the method returns 0 and issues no request.
int CDeviceHandler::GetEnumeratedPortName(char16_t* out, int capacity, int index) {
  if (out == nullptr || capacity <= 0) return 0;
  return Request(REQUEST_GET_PORT_NAME, [&] {
    return m_pDeviceSession->GetEnumeratedPortName(out, static_cast<std::size_t>(capacity), index) ? 1 : 0;
  });
}

// Same checks and index use as GetEnumeratedPortName, but it asks for the device name of the
// entry.
int CDeviceHandler::GetEnumeratedDeviceName(char16_t* out, int capacity, int index) {
  if (out == nullptr || capacity <= 0) return 0;
  return Request(REQUEST_GET_DEVICE_NAME, [&] {
    return m_pDeviceSession->GetEnumeratedDeviceName(out, static_cast<std::size_t>(capacity), index) ? 1 : 0;
  });
}

int CDeviceHandler::GetMaximumBaudRate(const char16_t* port) {
  return Request(REQUEST_GET_MAXIMUM_BAUD_RATE, [port] { return m_pDeviceSession->GetMaximumBaudRate(port); });
}

int CDeviceHandler::GetBaudRateCount(const char16_t* port) {
  return Request(REQUEST_GET_BAUD_RATE_COUNT, [port] { return m_pDeviceSession->GetBaudRateCount(port); });
}

// Returns 1 whenever the query has run, even if no rate was reported, so callers have to look at
// count. If the request does not run, count and rates keep their earlier contents.
int CDeviceHandler::GetAvailableBaudRates(const char16_t* port, int* count, int* rates, int capacity) {
  return Request(REQUEST_GET_AVAILABLE_BAUD_RATES, [&] {
    int n = 0;
    // A null rates pointer forces the capacity to 0, so the session is told that there is no room
    // to write. The count goes to a local first, which lets the caller pass null for it.
    m_pDeviceSession->GetBaudRates(port, &n, rates, rates != nullptr ? capacity : 0);
    if (count != nullptr) *count = n;
    return 1;
  });
}

// --- commands and queries -----------------------------------------------------------------------------------------

int CDeviceHandler::SendRawCommand(const char* text, const char* reserved) {
  return Request(REQUEST_SEND_RAW_COMMAND, [&] { return m_pDeviceSession->SendRawCommand(text, reserved) ? 1 : 0; });
}

// The pattern of the commands with a reply: the engine fills a local TSTRING, CopyReply moves it
// to the caller's buffer, and the result reports success. The copy happens after a failure too, so
// the buffer then holds whatever arrived, or an empty string, instead of old contents.
int CDeviceHandler::SendNonMenuCommandWithResponse(const char* command, const char* argument, char* reply, int* length,
                                                   int capacity) {
  return Request(REQUEST_SEND_NON_MENU_WITH_RESPONSE, [&] {
    TSTRING answer;
    const bool ok = m_pDeviceSession->SendNonMenuCommandWithResponse(command, argument, &answer);
    CopyReply(answer, reply, length, capacity);
    return ok ? 1 : 0;
  });
}

int CDeviceHandler::SendNonMenuCommand(const char* command, const char* argument) {
  return Request(REQUEST_SEND_NON_MENU,
                 [&] { return m_pDeviceSession->SendNonMenuCommand(command, argument) ? 1 : 0; });
}

// The two flags are not independent. With slidingTimeout on, the sliding variant is called and
// stopAtFirstData has no effect, because that variant does not take it.
int CDeviceHandler::SendMenuCommandWithResponse(const char* command, char* reply, int* length, int capacity,
                                                bool stopAtFirstData, bool slidingTimeout) {
  return Request(REQUEST_SEND_MENU_WITH_RESPONSE, [&] {
    TSTRING answer;
    const bool ok = slidingTimeout ? m_pDeviceSession->SendMenuCommandSliding(command, &answer)
                                   : m_pDeviceSession->SendMenuCommandWithResponse(command, &answer, stopAtFirstData);
    CopyReply(answer, reply, length, capacity);
    return ok ? 1 : 0;
  });
}

int CDeviceHandler::SendMenuCommand(const char* command) {
  return Request(REQUEST_SEND_MENU, [&] { return m_pDeviceSession->SendMenuCommand(command) ? 1 : 0; });
}

// Differs from WriteCustomDefault in collecting the device's answer; the return value still
// reports the command's success and not the length of the answer.
int CDeviceHandler::WriteCustomDefaultWithResponse(const char* command, char* reply, int* length, int capacity) {
  return Request(REQUEST_WRITE_CUSTOM_DEFAULT_WITH_RESPONSE, [&] {
    TSTRING answer;
    const bool ok = m_pDeviceSession->WriteCustomDefaultWithResponse(command, &answer);
    CopyReply(answer, reply, length, capacity);
    return ok ? 1 : 0;
  });
}

int CDeviceHandler::WriteCustomDefault(const char* command) {
  return Request(REQUEST_WRITE_CUSTOM_DEFAULT, [&] { return m_pDeviceSession->WriteCustomDefault(command) ? 1 : 0; });
}

int CDeviceHandler::SendThirdChannelCommandWithResponse(const char* command, char* reply, int* length, int capacity) {
  return Request(REQUEST_SEND_THIRD_CHANNEL_WITH_RESPONSE, [&] {
    TSTRING answer;
    const bool ok = m_pDeviceSession->SendThirdChannelCommandWithResponse(command, &answer);
    CopyReply(answer, reply, length, capacity);
    return ok ? 1 : 0;
  });
}

int CDeviceHandler::SendThirdChannelCommand(const char* command) {
  return Request(REQUEST_SEND_THIRD_CHANNEL,
                 [&] { return m_pDeviceSession->SendThirdChannelCommand(command) ? 1 : 0; });
}

// The tag's reply is returned as text through CopyReply. Any nonzero keepStatusByte asks the
// engine to leave the status byte in the answer, so such a caller has to allow for it when reading
// the text and sizing the buffer.
int CDeviceHandler::QueryMenu(const char* tag, char* reply, int* length, int capacity, int keepStatusByte) {
  return Request(REQUEST_QUERY_MENU, [&] {
    TSTRING answer;
    const bool ok = m_pDeviceSession->QueryMenu(tag, &answer, keepStatusByte != 0, true);
    CopyReply(answer, reply, length, capacity);
    return ok ? 1 : 0;
  });
}

// The third-channel counterpart of QueryMenu, with the same handling of the reply and the status
// byte.
int CDeviceHandler::QueryThirdChannel(const char* tag, char* reply, int* length, int capacity, int keepStatusByte) {
  return Request(REQUEST_QUERY_THIRD_CHANNEL, [&] {
    TSTRING answer;
    const bool ok = m_pDeviceSession->QueryThirdChannel(tag, &answer, keepStatusByte != 0);
    CopyReply(answer, reply, length, capacity);
    return ok ? 1 : 0;
  });
}

// There are two lengths: length belongs to the script text and goes to the session unclamped,
// while replyLength receives the number of characters copied into reply.
int CDeviceHandler::SendScript(const char* text, int length, char* reply, int* replyLength, int capacity,
                               bool alsoApply) {
  return Request(REQUEST_SEND_SCRIPT, [&] {
    TSTRING answer;
    const bool ok = m_pDeviceSession->SendScript(text, length, &answer, alsoApply);
    CopyReply(answer, reply, replyLength, capacity);
    return ok ? 1 : 0;
  });
}

int CDeviceHandler::SendThirdChannelScript(const char* text, int length, char* reply, int* replyLength, int capacity) {
  return Request(REQUEST_SEND_THIRD_CHANNEL_SCRIPT, [&] {
    TSTRING answer;
    const bool ok = m_pDeviceSession->SendThirdChannelScript(text, length, &answer);
    CopyReply(answer, reply, replyLength, capacity);
    return ok ? 1 : 0;
  });
}

// --- identity and addresses ---------------------------------------------------------------------------------------

int CDeviceHandler::IsVantorDevice(int requery) {
  return Request(REQUEST_IS_VANTOR_DEVICE,
                 [requery] { return m_pDeviceSession->IsVantorDevice(requery != 0) ? 1 : 0; });
}

int CDeviceHandler::IsThisImagerDevice(int requery) {
  return Request(REQUEST_IS_IMAGER_DEVICE,
                 [requery] { return m_pDeviceSession->IsImagerDevice(requery != 0) ? 1 : 0; });
}

int CDeviceHandler::IsThis2DDevice(int requery) {
  return Request(REQUEST_IS_2D_DEVICE, [requery] { return m_pDeviceSession->Is2DDevice(requery != 0) ? 1 : 0; });
}

int CDeviceHandler::IsPdfDevice(int requery) {
  return Request(REQUEST_IS_PDF_DEVICE, [requery] { return m_pDeviceSession->IsPdfDevice(requery != 0) ? 1 : 0; });
}

int CDeviceHandler::HasImageQuality(int requery) {
  return Request(REQUEST_HAS_IMAGE_QUALITY,
                 [requery] { return m_pDeviceSession->HasImageQuality(requery != 0) ? 1 : 0; });
}

int CDeviceHandler::HasScripting(int requery) {
  return Request(REQUEST_HAS_SCRIPTING, [requery] { return m_pDeviceSession->HasScripting(requery != 0) ? 1 : 0; });
}

// Returns the count itself, not 1 or 0, so a test for exactly 1 would be wrong with several
// scanners.
int CDeviceHandler::GetScannerCount(int requery) {
  return Request(REQUEST_GET_SCANNER_COUNT, [requery] { return m_pDeviceSession->GetScannerCount(requery != 0); });
}

int CDeviceHandler::GetScannerName(int index, char16_t* name, int* length, int capacity, int requery) {
  return Request(REQUEST_GET_SCANNER_NAME, [&] {
    TSTRING scanner;
    if (!m_pDeviceSession->GetScannerName(index, &scanner, requery != 0)) {
      // Copying an empty string gives the caller a terminated empty name and length 0, and clears
      // the truncated flag. Without it the buffer could still show the name from an earlier call.
      CopyReply(TSTRING(), name, length, capacity);
      return 0;
    }
    CopyReply(scanner, name, length, capacity);
    return 1;
  });
}

// The result answers whether an address is in use after the change, not whether the call worked.
// Setting an empty name can therefore return 0 without being an error.
int CDeviceHandler::SetDeviceAddress(const char16_t* name, int length, int requery) {
  return Request(REQUEST_SET_DEVICE_ADDRESS, [&] {
    TSTRING narrow;
    // Copying stops at length or at the first zero character, whichever comes first, and a null
    // name gives an empty address. Each char16_t is cut to its low byte, which CopyReply reverses
    // for characters up to 0xFF when the address is read back.
    for (int i = 0; name != nullptr && i < length && name[i] != 0; ++i) narrow.AppendChar(static_cast<char>(name[i]));
    m_pDeviceSession->SetDeviceAddress(&narrow, requery != 0);
    return m_pDeviceSession->IsDeviceAddressInUse() ? 1 : 0;
  });
}

// Returns 1 even when the address is empty; the length tells the difference.
int CDeviceHandler::GetDeviceAddress(char16_t* out, int* length, int capacity) {
  return Request(REQUEST_GET_DEVICE_ADDRESS, [&] {
    TSTRING address;
    m_pDeviceSession->GetDeviceAddress(&address);
    CopyReply(address, out, length, capacity);
    return 1;
  });
}

// --- settings -----------------------------------------------------------------------------------------------------

int CDeviceHandler::SetByteTimeout(int ms) {
  return Request(REQUEST_SET_BYTE_TIMEOUT, [ms] {
    m_pDeviceSession->SetByteTimeout(ms);
    return 1;
  });
}

int CDeviceHandler::SetReconnectTries(int tries) {
  return Request(REQUEST_SET_RECONNECT_TRIES, [tries] {
    m_pDeviceSession->SetReconnectTries(tries);
    return 1;
  });
}

int CDeviceHandler::SetResponseTimeout(int ms) {
  return Request(REQUEST_SET_RESPONSE_TIMEOUT, [ms] {
    m_pDeviceSession->SetResponseTimeout(ms);
    return 1;
  });
}

int CDeviceHandler::GetResponseTimeout() {
  return Request(REQUEST_GET_RESPONSE_TIMEOUT, [] { return m_pDeviceSession->GetResponseTimeout(); });
}

int CDeviceHandler::StartEscapeMode() {
  return Request(REQUEST_START_ESCAPE_MODE, [] {
    m_pDeviceSession->StartEscapeMode();
    return 1;
  });
}

int CDeviceHandler::StopEscapeMode() {
  return Request(REQUEST_STOP_ESCAPE_MODE, [] {
    m_pDeviceSession->StopEscapeMode();
    return 1;
  });
}

int CDeviceHandler::AutoDetectBaudRate(int* result, bool tryAllBaudRates, int* baudOut) {
  // Lives outside the lambda so it can be reported after the request. If the request does not run,
  // it is still 0 and the caller receives 0 instead of an undefined value.
  int detection = 0;
  const int found = Request(REQUEST_AUTO_DETECT_BAUD_RATE, [&] {
    int baud = 0;
    detection = m_pDeviceSession->AutoDetectBaudRate(tryAllBaudRates, &baud);
    // Detection code 3 is the one outcome treated as found. Code 2, for example, returns 0, stores
    // 2 in result and leaves baudOut untouched, so a rate the caller already holds there is not
    // lost.
    if (detection != 3) return 0;
    if (baudOut != nullptr) *baudOut = baud;
    return 1;
  });
  if (result != nullptr) *result = detection;
  return found;
}

// --- imaging and device control -------------------------------------------------------------------------------------

int CDeviceHandler::HoldPower() {
  return Request(REQUEST_HOLD_POWER, [] { return m_pDeviceSession->HoldPower() ? 1 : 0; });
}

int CDeviceHandler::RemovePower() {
  return Request(REQUEST_REMOVE_POWER, [] { return m_pDeviceSession->RemovePower() ? 1 : 0; });
}

int CDeviceHandler::TriggerOn() {
  return Request(REQUEST_TRIGGER_ON, [] { return m_pDeviceSession->TriggerOn() ? 1 : 0; });
}

int CDeviceHandler::TriggerOff() {
  return Request(REQUEST_TRIGGER_OFF, [] { return m_pDeviceSession->TriggerOff() ? 1 : 0; });
}

// Hands back the session's integer unchanged, in contrast to CancelSnapshot, which is reduced to 1
// or 0.
int CDeviceHandler::Snapshot(int left, int right, int top, int bottom, int subsample, int depth, bool aimer) {
  return Request(REQUEST_SNAPSHOT,
                 [&] { return m_pDeviceSession->Snapshot(left, right, top, bottom, subsample, depth, aimer); });
}

int CDeviceHandler::IsSnapshotMode() {
  return Request(REQUEST_IS_SNAPSHOT_MODE, [] { return m_pDeviceSession->IsSnapshotMode(); });
}

int CDeviceHandler::CancelSnapshot() {
  return Request(REQUEST_CANCEL_SNAPSHOT, [] { return m_pDeviceSession->CancelSnapshot() ? 1 : 0; });
}

int CDeviceHandler::GetImageSensorSize(int* width, int* height) {
  return Request(REQUEST_GET_IMAGE_SENSOR_SIZE, [&] {
    int w = 0;
    int h = 0;
    const bool ok = m_pDeviceSession->GetImageSensorSize(&w, &h);
    // When the device gives no size, 640 by 480 stands in, so the caller and the stored members
    // still get nonzero dimensions. The return value 0 is then the only sign that the numbers were
    // not read from the device.
    if (!ok) {
      w = 640;
      h = 480;
    }
    // The size is kept in atomic members as well, defaults included, so a failed query replaces a
    // size read earlier.
    m_nSensorWidth.store(w);
    m_nSensorHeight.store(h);
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    return ok ? 1 : 0;
  });
}

int CDeviceHandler::GetFirmwareRevision(char* productName, char* softwareRevision, char* revTD, char* partNumber,
                                        char* firmwareFileName, int capacity) {
  // One capacity applies to the five text buffers together, so none of those supplied may be
  // smaller than it. Zero or negative values are turned away before the cast to size_t.
  if (capacity <= 0) return 0;
  return Request(REQUEST_GET_FIRMWARE_REVISION, [&] {
    return m_pDeviceSession->GetFirmwareRevision(productName, softwareRevision, revTD, partNumber, firmwareFileName,
                                                 static_cast<std::size_t>(capacity))
               ? 1
               : 0;
  });
}

int CDeviceHandler::PreviewMode(bool on, int subsample, int format, int jpegQuality) {
  return Request(REQUEST_PREVIEW_MODE,
                 [&] { return m_pDeviceSession->PreviewMode(on, subsample, format, jpegQuality) ? 1 : 0; });
}

int CDeviceHandler::IsPreviewModeEnabled() {
  return Request(REQUEST_IS_PREVIEW_MODE_ENABLED, [] { return m_pDeviceSession->IsPreviewModeEnabled(); });
}

// The untyped pointer goes through with no size beside it. The caller must supply storage that
// suits the chosen item, since nothing here can detect a mismatch.
int CDeviceHandler::ReadConfigItem(SetupType_t source, ConfigItems_t item, void* values) {
  return Request(REQUEST_READ_CONFIG_ITEM, [&] { return m_pDeviceSession->ReadConfigItem(source, item, values); });
}

int CDeviceHandler::WriteConfigItem(ConfigItems_t item, void* values) {
  return Request(REQUEST_WRITE_CONFIG_ITEM, [&] { return m_pDeviceSession->WriteConfigItem(item, values); });
}
