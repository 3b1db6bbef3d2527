// TTAG_COMMAND_PROCESSOR: the send direction, one operation per outgoing message kind.
#include <algorithm>

#include "devicelink/handler/transfer_status.h"
#include "devicelink/image/ttag_image.h"
#include "devicelink/protocol/crc16.h"
#include "devicelink/protocol/tag_classes.h"
#include "devicelink/protocol/tag_command_processor.h"
#include "devicelink/protocol/tag_command_processor_internal.h"
#include "devicelink/protocol/tag_command_processor_tags.h"
#include "devicelink/strings/tstring.h"

namespace {

// Transfer types of the senders.
constexpr int kTypeApplicationCode = 1;
constexpr int kTypeBootCode = 3;
constexpr int kTypeImageSent = 6;
constexpr int kTypeScript = 7;
constexpr int kTypeFile = 12;
constexpr int kTypeFlashImageSent = 14;
constexpr int kTypeFlashImageRead = 15;
constexpr int kTypeDecodeResult = 17;
constexpr int kTypeDecodeAck = 19;
constexpr int kTypeSystemRequest = 21;
constexpr int kTypeSystemInformation = 23;
constexpr int kTypeMenuCommand = 25;
constexpr int kTypeMenuResponse = 27;
constexpr int kTypeNonMenuCommand = 29;
constexpr int kTypeNonMenuResponse = 31;
constexpr int kTypeActivityStatus = 33;

// Sends a tag's frame with an empty payload, on the port as it stands.
bool TransmitWithoutPayload(TTAG* tag, char* resultText) {
  // Builds the header and body in full before anything goes out, so a failed build leaves the port
  // untouched. The null payload with length 0 marks a message made of its parameters alone. No
  // TransferScope is opened here, unlike in SendTypedTag, so the trigger and access-code messages
  // carry no transfer type of their own.
  TSTRING header(64);
  TSTRING body(256);
  if (!tag->BuildSplitMessage(&header, &body, nullptr, 0, true)) {
    tagprocessor::SetText(resultText, "Error while building TTag data\r\n");
    return false;
  }
  return tag->Transmit(&header, &body, resultText, false);
}

// A free function, so that SendActivityStatus, which has no processor, shares one send path with
// SendTag. The scope object lives until the return, so the status holds the type for the whole of
// Send. Every result other than TTAG_OK becomes false; the detail is left to resultText.
bool SendTypedTag(TTRANSFER_STATUS* status, char* resultText, TTAG* tag, int type, bool waitForFinalAck) {
  TransferScope transfer(status, type);
  return tag->Send(resultText, waitForFinalAck) == TTAG_OK;
}

// Turns a null text into an empty one, so callers may pass null for an optional file name.
bool CopyText(TSTRING* target, const char* text) {
  return target->Copy(text != nullptr ? text : "");
}

}  // namespace

bool TTAG_COMMAND_PROCESSOR::SendTag(char* resultText, TTAG* tag, int type, bool waitForFinalAck) {
  return SendTypedTag(m_pTransferStatus, resultText, tag, type, waitForFinalAck);
}

// For tags whose fields are assigned directly and so have not passed through a fill operation. The
// caller supplies illegalText so that the result names the operation that was refused.
// ValidateParameters runs before SendTag, so a refused tag opens no transfer.
bool TTAG_COMMAND_PROCESSOR::SendValidTag(char* resultText, TTAG* tag, int type, bool waitForFinalAck,
                                          const char* illegalText) {
  if (tag->ValidateParameters() != TTAG_OK) {
    tagprocessor::SetText(resultText, illegalText);
    return false;
  }
  return SendTag(resultText, tag, type, waitForFinalAck);
}

// The fill operations refuse a value outside its range; such a message is not sent with the old value in its place.
bool TTAG_COMMAND_PROCESSOR::SendFilledTag(char* resultText, TTAG* tag, int type, int fillResult) {
  // The fill has already run in the caller; only its result arrives here. A caller must therefore
  // fill the tag in an earlier statement and pass the result on, as the decode, system and menu
  // senders do.
  if (fillResult != TTAG_OK) {
    tagprocessor::SetText(resultText, "Illegal TTag parameters\r\n");
    return false;
  }
  return SendTag(resultText, tag, type, false);
}

// A null tag returns false before the operation is entered and leaves resultText as it was, so the
// caller must not read a message from it in that case.
bool TTAG_COMMAND_PROCESSOR::SendImageTag(char* resultText, TTAG_IMAGE* tag) {
  if (tag == nullptr) return false;
  // Declared first so that its destructor runs last: LeaveOperation is called on every return
  // path, after the send has finished. Operations may nest, because the status keeps a count.
  tagprocessor::Operation operation(m_pTransferStatus);
  // A tag prepared elsewhere goes out through this processor: its port, its progress and its reconnect.
  tag->SetCommunicationHandler(m_pCommunicationHandler);
  // These pointers stay in the tag after the call; nothing here puts the earlier ones back. The
  // tag remains owned by the caller.
  tag->SetTransferStatus(m_pTransferStatus);
  tag->SetCommandHandler(m_pCommandHandler);
  return SendTag(resultText, tag, kTypeImageSent, false);
}

bool TTAG_COMMAND_PROCESSOR::WriteImage(char* resultText, const char* data, unsigned length, int width, int height,
                                        int protocol, int format) {
  tagprocessor::Operation operation(m_pTransferStatus);
  TTAG_IMAGE tag("IMGSHP", m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler);
  tag.m_nLeft = 0;
  // The edges are inclusive, so the last column is width - 1: an image of 640 x 480 gets left 0,
  // right 639, top 0 and bottom 479.
  tag.m_nRight = width - 1;
  tag.m_nTop = 0;
  tag.m_nBottom = height - 1;
  tag.m_nProtocol = protocol;
  tag.m_nFormat = format;
  // A false result from Copy counts as a failure only when there were bytes to copy, so an image
  // of length 0 still goes on to be sent.
  if (!tag.m_pImageData->Copy(data, length) && length != 0) {
    tagprocessor::SetText(resultText, "Error while building TTag data\r\n");
    return false;
  }
  return SendTag(resultText, &tag, kTypeImageSent, false);
}

// The common path of WriteScriptMessage and WriteScriptSession, which differ only in the command
// they pass. The command goes straight to the tag's constructor and is not compared with a list
// here.
bool TTAG_COMMAND_PROCESSOR::WriteScript(char* resultText, const char* command, const char* fileName, int wg,
                                         int protocol, bool isDefault, const char* data, unsigned length) {
  tagprocessor::Operation operation(m_pTransferStatus);
  TTAG_SCRIPT tag(command, m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler);
  CopyText(tag.m_pFile.get(), fileName);
  tag.m_nWg = wg;
  tag.m_nProtocol = protocol;
  tag.m_nDef = isDefault ? 1 : 0;
  // The payload is attached before sending, and a failure here ends the operation with nothing
  // sent.
  if (!tag.SetPayload(data, length)) {
    tagprocessor::SetText(resultText, "Error while building TTag data\r\n");
    return false;
  }
  return SendTag(resultText, &tag, kTypeScript, false);
}

bool TTAG_COMMAND_PROCESSOR::WriteScriptMessage(char* resultText, const char* fileName, int wg, int protocol,
                                                bool isDefault, const char* data, unsigned length) {
  return WriteScript(resultText, "TPLSMS", fileName, wg, protocol, isDefault, data, length);
}

bool TTAG_COMMAND_PROCESSOR::WriteScriptSession(char* resultText, const char* fileName, int wg, int protocol,
                                                bool isDefault, const char* data, unsigned length) {
  return WriteScript(resultText, "TPLSES", fileName, wg, protocol, isDefault, data, length);
}

bool TTAG_COMMAND_PROCESSOR::WriteFile(char* resultText, const char* fileName, int protocol, int compression, int wg,
                                       int type, const char* data, unsigned length) {
  tagprocessor::Operation operation(m_pTransferStatus);
  TTAG_FILE tag("FILSTO", m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler);
  CopyText(tag.m_pFile.get(), fileName);
  tag.m_nProtocol = protocol;
  tag.m_nCmp = compression;
  tag.m_nWg = wg;
  tag.m_nType = type;
  // The payload is attached before the parameters are validated, the reverse of SendModeCode. When
  // both would fail, the caller sees the build error and not the illegal-parameters text. Either
  // order works here, because nothing reaches the device until both have passed.
  if (!tag.SetPayload(data, length)) {
    tagprocessor::SetText(resultText, "Error while building TTag data\r\n");
    return false;
  }
  return SendValidTag(resultText, &tag, kTypeFile, false, "WriteFile failed - Illegal file parameters");
}

bool TTAG_COMMAND_PROCESSOR::SendTriggerEvent(char* resultText, int value) {
  tagprocessor::Operation operation(m_pTransferStatus);
  TTAG_TRIGGER_EVENT tag(m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler);
  // The value is set by parameter name, so the tag can refuse it, and a refused value is not
  // transmitted.
  if (tag.SetIntParameter("T", value) != TTAG_OK) {
    tagprocessor::SetText(resultText, "Illegal TTag parameters\r\n");
    return false;
  }
  // Goes through TransmitWithoutPayload and not SendTag, so no transfer type is set for a trigger.
  return TransmitWithoutPayload(&tag, resultText);
}

// Needs neither the guard value nor an access-code mode, unlike boot code and flash images: the
// tag is sent directly once it is valid. The file name is fixed; store becomes a 0 or 1 field of
// the message.
bool TTAG_COMMAND_PROCESSOR::WriteApplicationCode(char* resultText, const char* data, unsigned length, int protocol,
                                                  bool store, int compression) {
  tagprocessor::Operation operation(m_pTransferStatus);
  TTAG_READER_CODE tag("APPCOD", m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler);
  CopyText(tag.m_pFile.get(), "MainApplication");
  tag.m_nProtocol = protocol;
  tag.m_nStore = store ? 1 : 0;
  tag.m_nCmp = compression;
  if (!tag.SetPayload(data, length)) {
    tagprocessor::SetText(resultText, "Error while building TTag data\r\n");
    return false;
  }
  return SendValidTag(resultText, &tag, kTypeApplicationCode, false,
                      "WriteApplicationCode failed - Illegal file parameters");
}

// Sends two messages of the same command, first with the enter code and then with the code that
// chooses the direction. For flash true and retrieve true these are FLSMOD with flashEnter, then
// FLSMOD with flashRetrieve; for both false they are BOTMOD with bootEnter, then BOTMOD with
// bootStore. m_nBootMode and m_nFlashMode are not changed here.
bool TTAG_COMMAND_PROCESSOR::EnterMode(char* resultText, bool flash, bool retrieve) {
  // The codes are read at each call, so codes set through SetAccessCodes apply from the next mode
  // change on. The references below point into the member, which must stay unchanged until the
  // loop ends.
  const TTAG_ACCESS_CODES& c = m_accessCodes;
  const std::string& enter = flash ? c.flashEnter : c.bootEnter;
  const std::string& next =
      flash ? (retrieve ? c.flashRetrieve : c.flashStore) : (retrieve ? c.bootRetrieve : c.bootStore);
  TTAG_ACCESS_CODE tag(flash ? "FLSMOD" : "BOTMOD", m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler);
  // The mode messages use protocol 2 whatever protocol the caller chose for the code or image that
  // follows.
  tag.m_nProtocol = 2;
  // The order matters: the enter code must go first. One tag serves both rounds, with PASSWORD
  // replaced in the second. The first failure stops the loop, so a false result can mean that no
  // code was sent or that the enter code has already gone out.
  for (const std::string* code : {&enter, &next}) {
    if (tag.SetStringParameter("PASSWORD", code->data(), static_cast<int>(code->size())) != TTAG_OK ||
        !TransmitWithoutPayload(&tag, resultText))
      return false;
  }
  return true;
}

// Adds the operation bracket around EnterMode. SendModeCode calls EnterMode directly, because its
// callers already hold a bracket.
bool TTAG_COMMAND_PROCESSOR::EnterBootMode(char* resultText, bool retrieve) {
  tagprocessor::Operation operation(m_pTransferStatus);
  return EnterMode(resultText, false, retrieve);
}

bool TTAG_COMMAND_PROCESSOR::EnterFlashMode(char* resultText, bool retrieve) {
  tagprocessor::Operation operation(m_pTransferStatus);
  return EnterMode(resultText, true, retrieve);
}

namespace {

// True means refused, so callers return false when this returns true. It is called before the
// Operation is built, so a refused call never shows in the status's nesting count, and no tag is
// created.
bool GuardRefused(uint32_t guard, char* resultText) {
  if (guard == TTAG_CODE_TRANSFER_GUARD) return false;
  tagprocessor::SetText(resultText, "Code transfer refused\r\n");
  return true;
}

}  // namespace

// The parameters are checked before the device is put into a mode, so a refused message leaves it as it was.
bool TTAG_COMMAND_PROCESSOR::SendModeCode(char* resultText, TTAG_READER_CODE* tag, const char* data, unsigned length,
                                          bool flash, bool retrieve, int type, bool waitForFinalAck,
                                          const char* illegalText) {
  // The tag's own fields, such as the address, CRC or size, must be filled before this call, since
  // they are checked here while the payload is still unset.
  if (tag->ValidateParameters() != TTAG_OK) {
    tagprocessor::SetText(resultText, illegalText);
    return false;
  }
  // ReadFlashImage passes null and 0, so its request takes the same path with an empty payload.
  if (!tag->SetPayload(data, length)) {
    tagprocessor::SetText(resultText, "Error while building TTag data\r\n");
    return false;
  }
  // From here on the device has been sent messages, so this comes after every local check. If the
  // SendTag below fails, the mode codes have already gone out and nothing here takes them back. On
  // failure resultText is not given illegalText.
  if (!EnterMode(resultText, flash, retrieve)) return false;
  return SendTag(resultText, tag, type, waitForFinalAck);
}

namespace {

// Holds the fields that writing and reading a flash image have in common. The callers add what
// differs: WriteFlashImage sets m_nCrc, ReadFlashImage sets m_nSize.
void SetFlashImage(TTAG_READER_CODE* tag, int protocol, int startAddress, bool reboot, bool bootModeFlashImage,
                   int compression) {
  CopyText(tag->m_pFile.get(), "FlashImage");
  tag->m_nProtocol = protocol;
  tag->m_nStartAddress = startAddress;
  tag->m_nReboot = reboot ? 1 : 0;
  tag->m_nBootModeFlashImage = bootModeFlashImage ? 1 : 0;
  tag->m_nCmp = compression;
}

}  // namespace

// A full call with the right guard sends three messages in order: BOTMOD with bootEnter, BOTMOD
// with bootStore, then BOTCOD with the data.
bool TTAG_COMMAND_PROCESSOR::WriteBootCode(char* resultText, const char* data, unsigned length, int protocol,
                                           uint32_t guard) {
  if (GuardRefused(guard, resultText)) return false;
  tagprocessor::Operation operation(m_pTransferStatus);
  TTAG_READER_CODE tag("BOTCOD", m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler);
  CopyText(tag.m_pFile.get(), "BootCode");
  // There is no compression argument for boot code; the field is fixed at 0.
  tag.m_nCmp = 0;
  tag.m_nProtocol = protocol;
  return SendModeCode(resultText, &tag, data, length, false, false, kTypeBootCode, false,
                      "WriteBootCode failed - Illegal file parameters");
}

bool TTAG_COMMAND_PROCESSOR::WriteFlashImage(char* resultText, const char* data, unsigned length, int protocol,
                                             int startAddress, bool reboot, bool bootModeFlashImage, int compression,
                                             bool waitForFinalAck, uint32_t guard) {
  if (GuardRefused(guard, resultText)) return false;
  tagprocessor::Operation operation(m_pTransferStatus);
  TTAG_READER_CODE tag("FLSSTO", m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler);
  SetFlashImage(&tag, protocol, startAddress, reboot, bootModeFlashImage, compression);
  // The CRC covers the bytes exactly as the caller passed them and is set before SendModeCode,
  // which validates the tag. Null data gives 0 and is not read, whatever the length says.
  tag.m_nCrc = data != nullptr ? Crc16(data, length) : 0;
  // The one sender here that lets its caller choose waitForFinalAck; the others pass false.
  return SendModeCode(resultText, &tag, data, length, true, false, kTypeFlashImageSent, waitForFinalAck,
                      "WriteFlashImage failed - Illegal file parameters");
}

// Sends a request and returns no image: true says that FLSRET went out after the two FLSMOD
// messages, and the arguments hold no buffer for the data. The retrieve flag makes EnterMode use
// flashRetrieve in place of flashStore.
bool TTAG_COMMAND_PROCESSOR::ReadFlashImage(char* resultText, int protocol, int startAddress, int size, bool reboot,
                                            bool bootModeFlashImage, int compression, uint32_t guard) {
  if (GuardRefused(guard, resultText)) return false;
  tagprocessor::Operation operation(m_pTransferStatus);
  TTAG_READER_CODE tag("FLSRET", m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler);
  SetFlashImage(&tag, protocol, startAddress, reboot, bootModeFlashImage, compression);
  tag.m_nSize = size;
  // The first true selects flash and the second retrieve; swapping them with the values of
  // WriteFlashImage would put the device into store mode before a read request.
  return SendModeCode(resultText, &tag, nullptr, 0, true, true, kTypeFlashImageRead, false,
                      "ReadFlashImage failed - Illegal file parameters");
}

bool TTAG_COMMAND_PROCESSOR::SendDecodeResult(char* resultText, const char* data, unsigned length, int protocol,
                                              const char* cid, const char* aid, bool responseRequired, bool hostAck,
                                              bool wideChar, bool indicationRequired, int sequenceNumber, int imd) {
  tagprocessor::Operation operation(m_pTransferStatus);
  TTAG_DECODE_RESULT tag("DECRES", m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler);
  // The whole message is filled in one call and its result kept, so a single refused value stops
  // the message in SendFilledTag. The bytes are counted by length, and wideChar is passed on as
  // the caller gave it.
  const int filled = tag.SetDecodeResult(data, length, protocol, cid, aid, responseRequired, hostAck, wideChar,
                                         indicationRequired, sequenceNumber, imd);
  return SendFilledTag(resultText, &tag, kTypeDecodeResult, filled);
}

// Has no wideChar argument, because the element type of text already settles it. Both overloads
// send DECRES under the same transfer type, so the status cannot tell them apart by type.
bool TTAG_COMMAND_PROCESSOR::SendDecodeResult(char* resultText, const char16_t* text, unsigned length, int protocol,
                                              const char* cid, const char* aid, bool responseRequired, bool hostAck,
                                              bool indicationRequired, int sequenceNumber, int imd) {
  tagprocessor::Operation operation(m_pTransferStatus);
  TTAG_DECODE_RESULT tag("DECRES", m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler);
  const int filled = tag.SetDecodeResult(text, length, protocol, cid, aid, responseRequired, hostAck,
                                         indicationRequired, sequenceNumber, imd);
  return SendFilledTag(resultText, &tag, kTypeDecodeResult, filled);
}

bool TTAG_COMMAND_PROCESSOR::SendDecodeAck(char* resultText, int protocol, bool responseRequired,
                                           bool indicationRequired, int sequenceNumber) {
  tagprocessor::Operation operation(m_pTransferStatus);
  // The acknowledgement uses the same tag class as the result; the command and the fill operation
  // make the difference, so they must be changed together.
  TTAG_DECODE_RESULT tag("DECACK", m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler);
  const int filled = tag.SetDecodeAck(protocol, responseRequired, indicationRequired, sequenceNumber);
  return SendFilledTag(resultText, &tag, kTypeDecodeAck, filled);
}

bool TTAG_COMMAND_PROCESSOR::SendSystemInformationRequest(char* resultText, int protocol, const char* deviceAddress,
                                                          const char* deviceName, bool responseRequired) {
  tagprocessor::Operation operation(m_pTransferStatus);
  TTAG_SYSTEM_INFORMATION tag("GETSYS", m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler);
  // Takes no wg, which only the SYSINF message carries; otherwise the request and the information
  // are filled from the same arguments.
  const int filled = tag.SetSystemInformationRequest(protocol, deviceAddress, deviceName, responseRequired);
  return SendFilledTag(resultText, &tag, kTypeSystemRequest, filled);
}

bool TTAG_COMMAND_PROCESSOR::SendSystemInformation(char* resultText, int protocol, const char* deviceAddress,
                                                   const char* deviceName, bool responseRequired, int wg) {
  tagprocessor::Operation operation(m_pTransferStatus);
  TTAG_SYSTEM_INFORMATION tag("SYSINF", m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler);
  const int filled = tag.SetSystemInformation(protocol, deviceAddress, deviceName, responseRequired, wg);
  return SendFilledTag(resultText, &tag, kTypeSystemInformation, filled);
}

// The four menu and non-menu senders share TTAG_MENU_COMMAND and differ in command, fill operation
// and transfer type. Only the two commands can ask for a command response, and only this one has
// indicationRequired.
bool TTAG_COMMAND_PROCESSOR::SendMenuCommand(char* resultText, int protocol, const char* deviceName,
                                             bool responseRequired, bool commandResponseRequired,
                                             bool indicationRequired, const char* text, unsigned length) {
  tagprocessor::Operation operation(m_pTransferStatus);
  TTAG_MENU_COMMAND tag("MNUCMD", m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler);
  const int filled = tag.SetMenuCommand(protocol, deviceName, responseRequired, commandResponseRequired,
                                        indicationRequired, text, length);
  return SendFilledTag(resultText, &tag, kTypeMenuCommand, filled);
}

bool TTAG_COMMAND_PROCESSOR::SendMenuResponse(char* resultText, int protocol, const char* deviceName,
                                              bool responseRequired, const char* text, unsigned length) {
  tagprocessor::Operation operation(m_pTransferStatus);
  TTAG_MENU_COMMAND tag("MNURSP", m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler);
  // A response has no commandResponseRequired argument, so an answer cannot itself ask for a
  // command response.
  const int filled = tag.SetMenuResponse(protocol, deviceName, responseRequired, text, length);
  return SendFilledTag(resultText, &tag, kTypeMenuResponse, filled);
}

bool TTAG_COMMAND_PROCESSOR::SendNonMenuCommand(char* resultText, int protocol, const char* deviceName,
                                                bool responseRequired, bool commandResponseRequired, const char* text,
                                                unsigned length) {
  tagprocessor::Operation operation(m_pTransferStatus);
  TTAG_MENU_COMMAND tag("NMNCMD", m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler);
  // The non-menu fill has no indicationRequired argument; otherwise it takes the same values as
  // SetMenuCommand, in the same order.
  const int filled =
      tag.SetNonMenuCommand(protocol, deviceName, responseRequired, commandResponseRequired, text, length);
  return SendFilledTag(resultText, &tag, kTypeNonMenuCommand, filled);
}

bool TTAG_COMMAND_PROCESSOR::SendNonMenuResponse(char* resultText, int protocol, const char* deviceName,
                                                 bool responseRequired, const char* text, unsigned length) {
  tagprocessor::Operation operation(m_pTransferStatus);
  TTAG_MENU_COMMAND tag("NMNRSP", m_pCommunicationHandler, m_pTransferStatus, m_pCommandHandler);
  const int filled = tag.SetNonMenuResponse(protocol, deviceName, responseRequired, text, length);
  return SendFilledTag(resultText, &tag, kTypeNonMenuResponse, filled);
}

// Works without a processor, so the port, status and command handler come in as arguments and must
// stay valid until it returns. It opens its own operation bracket on the given status, which may
// be null as far as the bracket is concerned.
bool SendActivityStatus(CCommunicationHandler* communicationHandler, TTRANSFER_STATUS* transferStatus,
                        TCOMMAND_HANDLER* commandHandler, char* resultText, int protocol, int activity, int processed,
                        int total, const char* rfScan) {
  tagprocessor::Operation operation(transferStatus);
  TTAG_ACTIVITY_STATUS tag("ACTSTA", communicationHandler, transferStatus, commandHandler);
  // Makes the same check as SendFilledTag, which is a private member and cannot be used here. A
  // refused value returns before SendTypedTag, so no transfer of this type is opened.
  if (tag.SetActivityStatus(protocol, activity, processed, total, rfScan) != TTAG_OK) {
    tagprocessor::SetText(resultText, "Illegal TTag parameters\r\n");
    return false;
  }
  return SendTypedTag(transferStatus, resultText, &tag, kTypeActivityStatus, false);
}
