/*
 * Builds the tagged commands: each constructor picks a byte or bit payload, passes it to
 * TTAG_WITH_PAYLOAD and then registers its own parameters with TTAG by name and member address.
 * The fill operations then set those parameters by name, together with the ones TTAG brings, such
 * as P and RSPREQ. They run through all their setters even after a refusal and report the first
 * one. Values they do not mention keep their earlier contents, which matters when an object is
 * filled more than once.
 */
#include "devicelink/protocol/tag_classes.h"

#include <climits>

#include "devicelink/strings/twstring.h"

namespace {

constexpr unsigned kBytePayloadCapacity = 200;
constexpr unsigned kBitPayloadCapacity = 40;
constexpr unsigned kValueCapacity = 20;

TTAG_WITH_PAYLOAD::PayloadPtr BytePayload() {
  return {new TSTRING(kBytePayloadCapacity), [](TSTRING* p) { delete p; }};
}
// The classes that offer Bits() cast their payload to BITSTRING without a check, so they must be
// constructed with this payload and not with BytePayload.
TTAG_WITH_PAYLOAD::PayloadPtr BitPayload() {
  // The cast back is valid because the buffer is created as a BITSTRING right here; a different
  // buffer type needs its own deleter.
  return {new BITSTRING(kBitPayloadCapacity, true), [](TSTRING* p) { delete static_cast<BITSTRING*>(p); }};
}
std::unique_ptr<TSTRING> Value() {
  return std::make_unique<TSTRING>(kValueCapacity);
}

// Keeps the first refusal of a series of setters.
class Results {
 public:
  // After OK, refusal A, OK, refusal B the result is A. Only the result is kept: the setters
  // behind it have all run, and nothing is rolled back.
  void operator+=(int result) {
    if (m_result == TTAG_OK && result != TTAG_OK) m_result = result;
  }
  [[nodiscard]] int Get() const { return m_result; }

 private:
  int m_result = TTAG_OK;
};

}  // namespace

TTAG_WITH_PAYLOAD::TTAG_WITH_PAYLOAD(const char* command, PayloadPtr payload, CCommunicationHandler* handler,
                                     TTRANSFER_STATUS* status, TCOMMAND_HANDLER* commandHandler)
    : TTAG(handler, status, commandHandler, false), m_pData(std::move(payload)) {
  SetCommand(command);
  // The base gets a plain pointer while m_pData stays the owner. Replacing m_pData later would
  // require setting m_pPayload again.
  m_pPayload = m_pData.get();
}

TTAG_WITH_PAYLOAD::~TTAG_WITH_PAYLOAD() {
  // m_pData is destroyed before the base destructor runs, so the base must not be left with a
  // pointer to the freed buffer.
  m_pPayload = nullptr;
}

bool TTAG_WITH_PAYLOAD::SetPayload(const char* data, unsigned length) {
  // Length 0 is handled first, so a null pointer is accepted for an empty payload; with any other
  // length null is refused.
  if (length == 0) return m_pData->SetSize(0);
  return data != nullptr && m_pData->Copy(data, length);
}

TTAG_READER_CODE::TTAG_READER_CODE(const char* command, CCommunicationHandler* handler, TTRANSFER_STATUS* status,
                                   TCOMMAND_HANDLER* commandHandler)
    : TTAG_WITH_PAYLOAD(command, BytePayload(), handler, status, commandHandler), m_pFile(Value()) {
  // The string object exists by now because the initialiser list creates it; the registration
  // takes its raw pointer. The 7 is the length of UNKNOWN and has to change with the text.
  AddStringParameter("FILE", m_pFile.get(), "UNKNOWN", 7, true);
  AddIntParameter("CMP", &m_nCmp, 0, 0, 8, true);
  AddIntParameter("STORE", &m_nStore, 1, 0, 1, true);
  // STARTADDRESS, SIZE and CRC are registered with -1 and no range, unlike the switches around
  // them, which are limited to 0 and 1.
  AddIntParameter("STARTADDRESS", &m_nStartAddress, -1, true);
  AddIntParameter("SIZE", &m_nSize, -1, true);
  AddIntParameter("BOOTMODEFLASHIMAGE", &m_nBootModeFlashImage, 0, 0, 1, true);
  AddIntParameter("CRC", &m_nCrc, -1, true);
  AddIntParameter("REBOOT", &m_nReboot, 0, 0, 1, true);
}

TTAG_READER_CODE::~TTAG_READER_CODE() = default;

TTAG_SCRIPT::TTAG_SCRIPT(const char* command, CCommunicationHandler* handler, TTRANSFER_STATUS* status,
                         TCOMMAND_HANDLER* commandHandler)
    : TTAG_WITH_PAYLOAD(command, BytePayload(), handler, status, commandHandler), m_pFile(Value()) {
  AddStringParameter("FILE", m_pFile.get(), "UNKNOWN", 7, true);
  AddIntParameter("WG", &m_nWg, 0, 0, 9, true);
  AddIntParameter("DEF", &m_nDef, 0, 0, 1, true);
}

TTAG_SCRIPT::~TTAG_SCRIPT() = default;

// Registers nothing, so only the parameters of TTAG apply; the command's content travels in the
// byte payload.
TTAG_SCRIPT_HOST_COMMAND::TTAG_SCRIPT_HOST_COMMAND(const char* command, CCommunicationHandler* handler,
                                                   TTRANSFER_STATUS* status, TCOMMAND_HANDLER* commandHandler)
    : TTAG_WITH_PAYLOAD(command, BytePayload(), handler, status, commandHandler) {}

TTAG_SCRIPT_HOST_DATA::TTAG_SCRIPT_HOST_DATA(const char* command, CCommunicationHandler* handler,
                                             TTRANSFER_STATUS* status, TCOMMAND_HANDLER* commandHandler)
    : TTAG_WITH_PAYLOAD(command, BytePayload(), handler, status, commandHandler) {}

TTAG_FILE::TTAG_FILE(const char* command, CCommunicationHandler* handler, TTRANSFER_STATUS* status,
                     TCOMMAND_HANDLER* commandHandler)
    : TTAG_WITH_PAYLOAD(command, BytePayload(), handler, status, commandHandler), m_pFile(Value()) {
  AddStringParameter("FILE", m_pFile.get(), "UNKNOWN", 7, true);
  AddIntParameter("CMP", &m_nCmp, 0, 0, 8, true);
  // Default 9, allowed 3 to 11. Unlike CMP and WG beside it, 0 is outside the range, so a file
  // type has to be set explicitly or left at the default.
  AddIntParameter("TYPE", &m_nType, 9, 3, 11, true);
  AddIntParameter("WG", &m_nWg, 0, 0, 9, true);
}

TTAG_FILE::~TTAG_FILE() = default;

TTAG_DECODE_RESULT::TTAG_DECODE_RESULT(const char* command, CCommunicationHandler* handler, TTRANSFER_STATUS* status,
                                       TCOMMAND_HANDLER* commandHandler)
    : TTAG_WITH_PAYLOAD(command, BitPayload(), handler, status, commandHandler), m_pCid(Value()), m_pAid(Value()) {
  AddStringParameter("CID", m_pCid.get(), "", 0, false);
  AddStringParameter("AID", m_pAid.get(), "", 0, false);
  AddIntParameter("HOSTACK", &m_nHostAck, 0, 0, 1, false);
  AddIntParameter("WCHAR", &m_nWChar, 0, 0, 1, true);
  // INDREQ starts at 1 here but at 0 in TTAG_MENU_COMMAND, so code that relies on the default
  // behaves differently for the two.
  AddIntParameter("INDREQ", &m_nIndReq, 1, 0, 1, false);
  AddIntParameter("SEQNUM", &m_nSeqNum, 0, false);
  AddIntParameter("IMD", &m_nImd, 0, false);
}

TTAG_DECODE_RESULT::~TTAG_DECODE_RESULT() = default;

int TTAG_DECODE_RESULT::SetDecodeResult(const char* data, unsigned length, int protocol, const char* cid,
                                        const char* aid, bool responseRequired, bool hostAck, bool wideChar,
                                        bool indicationRequired, int sequenceNumber, int imd) {
  Results results;
  // SetPayload answers true or false, so its failure is turned into a result code first. Being
  // first in the series, it also wins over any refused parameter.
  results += SetPayload(data, length) ? TTAG_OK : TTAG_STRING_FAILED;
  results += SetIntParameter("P", protocol);
  results += SetStringParameter("CID", cid);
  results += SetStringParameter("AID", aid);
  results += SetIntParameter("RSPREQ", responseRequired ? 1 : 0);
  results += SetIntParameter("HOSTACK", hostAck ? 1 : 0);
  results += SetIntParameter("WCHAR", wideChar ? 1 : 0);
  results += SetIntParameter("INDREQ", indicationRequired ? 1 : 0);
  results += SetIntParameter("SEQNUM", sequenceNumber);
  results += SetIntParameter("IMD", imd);
  // Anything but TTAG_OK means the tag may hold a mix of new and old values, so the caller should
  // look at the result before using it.
  return results.Get();
}

int TTAG_DECODE_RESULT::SetDecodeResult(const char16_t* text, unsigned length, int protocol, const char* cid,
                                        const char* aid, bool responseRequired, bool hostAck, bool indicationRequired,
                                        int sequenceNumber, int imd) {
  TWSTRING wide(length + 1);
  // Two bytes per character plus two: length 3 gives 8. For a huge length the sum wraps round and
  // is no longer above length, as with 0x80000000, where it becomes 2; then length itself is used.
  TSTRING bytes(2 * length + 2 > length ? 2 * length + 2 : length);
  // Text of length 0 skips the copy, so text may be null then. A failure here returns before any
  // parameter or the payload has been changed.
  if ((length != 0 && (text == nullptr || !wide.Copy(text, length))) || !wide.CopyRawTo(&bytes))
    return TTAG_STRING_FAILED;
  // The size passed on counts bytes, not characters, and the fixed true sets WCHAR so that the
  // receiver can tell.
  return SetDecodeResult(bytes.buffer, bytes.size, protocol, cid, aid, responseRequired, hostAck, true,
                         indicationRequired, sequenceNumber, imd);
}

// Sets four parameters only. On an object that carried a decode result before, the payload, CID,
// AID, HOSTACK, WCHAR and IMD stay as they were.
int TTAG_DECODE_RESULT::SetDecodeAck(int protocol, bool responseRequired, bool indicationRequired, int sequenceNumber) {
  Results results;
  results += SetIntParameter("P", protocol);
  results += SetIntParameter("RSPREQ", responseRequired ? 1 : 0);
  results += SetIntParameter("INDREQ", indicationRequired ? 1 : 0);
  results += SetIntParameter("SEQNUM", sequenceNumber);
  return results.Get();
}

TTAG_SYSTEM_INFORMATION::TTAG_SYSTEM_INFORMATION(const char* command, CCommunicationHandler* handler,
                                                 TTRANSFER_STATUS* status, TCOMMAND_HANDLER* commandHandler)
    : TTAG_WITH_PAYLOAD(command, BitPayload(), handler, status, commandHandler) {
  // WG may go up to INT_MAX here, while scripts and files stop at 9; a value taken from this tag
  // can be refused by those.
  AddIntParameter("WG", &m_nWg, 0, 0, INT_MAX, false);
  AddIntParameter("FC", &m_nFc, 0, 0, 1, false);
}

int TTAG_SYSTEM_INFORMATION::SetSystemInformationRequest(int protocol, const char* deviceAddress,
                                                         const char* deviceName, bool responseRequired) {
  Results results;
  results += SetIntParameter("P", protocol);
  results += SetStringParameter("DEVADDR", deviceAddress);
  results += SetStringParameter("DEVNAME", deviceName);
  results += SetIntParameter("RSPREQ", responseRequired ? 1 : 0);
  return results.Get();
}

int TTAG_SYSTEM_INFORMATION::SetSystemInformation(int protocol, const char* deviceAddress, const char* deviceName,
                                                  bool responseRequired, int wg) {
  Results results;
  // The whole request series counts as one step: its first refusal is passed up and takes
  // precedence over one of WG. FC is not touched by either operation.
  results += SetSystemInformationRequest(protocol, deviceAddress, deviceName, responseRequired);
  results += SetIntParameter("WG", wg);
  return results.Get();
}

TTAG_MENU_COMMAND::TTAG_MENU_COMMAND(const char* command, CCommunicationHandler* handler, TTRANSFER_STATUS* status,
                                     TCOMMAND_HANDLER* commandHandler)
    : TTAG_WITH_PAYLOAD(command, BitPayload(), handler, status, commandHandler) {
  AddIntParameter("CMDRSPREQ", &m_nCmdRspReq, 0, 0, 1, false);
  AddIntParameter("INDREQ", &m_nIndReq, 0, 0, 1, false);
}

// The innermost step of the menu operations. It leaves CMDRSPREQ and INDREQ alone, so a tag used
// for a command before keeps those two values.
int TTAG_MENU_COMMAND::SetMenuResponse(int protocol, const char* deviceName, bool responseRequired, const char* text,
                                       unsigned length) {
  Results results;
  results += SetIntParameter("P", protocol);
  results += SetStringParameter("DEVNAME", deviceName);
  results += SetIntParameter("RSPREQ", responseRequired ? 1 : 0);
  // The payload comes last here, so if both the device name and the text are refused, the name's
  // result is returned.
  results += SetPayload(text, length) ? TTAG_OK : TTAG_STRING_FAILED;
  return results.Get();
}

int TTAG_MENU_COMMAND::SetNonMenuResponse(int protocol, const char* deviceName, bool responseRequired, const char* text,
                                          unsigned length) {
  // Both responses are filled alike; what tells them apart is the command name given to the
  // constructor.
  return SetMenuResponse(protocol, deviceName, responseRequired, text, length);
}

int TTAG_MENU_COMMAND::SetNonMenuCommand(int protocol, const char* deviceName, bool responseRequired,
                                         bool commandResponseRequired, const char* text, unsigned length) {
  Results results;
  // Adds CMDRSPREQ to what a response sets, but not INDREQ, which keeps its current value.
  results += SetMenuResponse(protocol, deviceName, responseRequired, text, length);
  results += SetIntParameter("CMDRSPREQ", commandResponseRequired ? 1 : 0);
  return results.Get();
}

int TTAG_MENU_COMMAND::SetMenuCommand(int protocol, const char* deviceName, bool responseRequired,
                                      bool commandResponseRequired, bool indicationRequired, const char* text,
                                      unsigned length) {
  Results results;
  // The calls nest: this one runs SetNonMenuCommand, which runs SetMenuResponse. If the text fails
  // in the innermost call, CMDRSPREQ and INDREQ are still set, and TTAG_STRING_FAILED comes back
  // unless an earlier setter was refused.
  results += SetNonMenuCommand(protocol, deviceName, responseRequired, commandResponseRequired, text, length);
  results += SetIntParameter("INDREQ", indicationRequired ? 1 : 0);
  return results.Get();
}

TTAG_ACTIVITY_STATUS::TTAG_ACTIVITY_STATUS(const char* command, CCommunicationHandler* handler,
                                           TTRANSFER_STATUS* status, TCOMMAND_HANDLER* commandHandler)
    : TTAG_WITH_PAYLOAD(command, BitPayload(), handler, status, commandHandler), m_pRfScan(Value()) {
  AddIntParameter("ACTIVITY", &m_nActivity, 0, 0, 1, true);
  AddIntParameter("PROCESSED", &m_nProcessed, 0, true);
  AddIntParameter("TOTAL", &m_nTotal, 0, true);
  AddStringParameter("RFSCAN", m_pRfScan.get(), "", 0, false);
}

TTAG_ACTIVITY_STATUS::~TTAG_ACTIVITY_STATUS() = default;

// Leaves the payload alone. PROCESSED and TOTAL are set one after the other, so after a refused
// TOTAL the new count stands beside the old total.
int TTAG_ACTIVITY_STATUS::SetActivityStatus(int protocol, int activity, int processed, int total, const char* rfScan) {
  Results results;
  results += SetIntParameter("P", protocol);
  results += SetIntParameter("ACTIVITY", activity);
  results += SetIntParameter("PROCESSED", processed);
  results += SetIntParameter("TOTAL", total);
  results += SetStringParameter("RFSCAN", rfScan);
  return results.Get();
}
