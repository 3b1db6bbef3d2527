// TTAG_COMMAND_PROCESSOR: the tagged-message endpoint of the device link.
//
// Receiving: ProcessReceivedCommand reads one whole tagged message whose first bytes the received-data parser has
// already taken (SYN 0xFE ...), builds the tag class of its command, loads the message and hands the tag to the
// consumer slot that takes that command; some commands are answered by sending the tag back, often renamed. Two
// small state machines gate boot-code and flash-image transfers behind the device's access-code handshake.
//
// Sending: one operation per outgoing message kind; each returns true when the message was sent and writes the
// result text into the caller's buffer (TTAG_RESULT_TEXT_SIZE bytes).
//
// Only the device worker thread (or the caller's thread of a session without a port) enters a processor.
#pragma once

#include <cstdint>
#include <memory>

#include "devicelink/protocol/access_codes.h"

class CCommunicationHandler;
class READER_DEVICE_EVENT_PROCESSOR;
class TCOMMAND_HANDLER;
class TSTRING;
class TTAG;
class TTAG_CODE_POST_TRANSFER_PROCESSOR;
class TTAG_FILE_POST_TRANSFER_PROCESSOR;
class TTAG_IMAGE;
class TTAG_IMAGE_POST_TRANSFER_PROCESSOR;
class TTAG_READER_CODE;
class TTAG_SCRIPT_HOST_COMMAND_POST_TRANSFER_PROCESSOR;
class TTAG_SCRIPT_HOST_DATA_POST_TRANSFER_PROCESSOR;
class TTAG_SCRIPT_POST_TRANSFER_PROCESSOR;
class TTRANSFER_STATUS;

// Results of the receive direction beside the TTAG results.
enum TTAG_PROCESSOR_RESULT : int {
  TTAG_PROCESSOR_REFUSED = 12,  // the consumer refused or failed: not delivered
  TTAG_PROCESSOR_UNRECOGNIZED = 24,
  TTAG_PROCESSOR_REQUEST_FAILED = 10005,  // a request message failed to load or its consumer refused it
  TTAG_PROCESSOR_OUTSIDE_MODE = 10006,    // a boot or flash code message outside its access-code mode
  TTAG_PROCESSOR_NOT_STORING = 10007,     // FLSSTO outside flash store mode
  TTAG_PROCESSOR_MODE_FAILED = 10010,     // the device could not be put into the mode a reply needs
};

// States of both access-code machines.
enum TTAG_ACCESS_MODE : int {
  TTAG_MODE_NONE = 0,
  TTAG_MODE_ENTERED = 1,
  TTAG_MODE_STORE = 2,
  TTAG_MODE_RETRIEVE = 3,
};

// WriteBootCode, WriteFlashImage and ReadFlashImage do nothing unless their caller passes this value, so that a
// stray call cannot start a transfer that changes the device's code.
inline constexpr uint32_t TTAG_CODE_TRANSFER_GUARD = 0xB0C0F1A5u;

class TTAG_COMMAND_PROCESSOR {
 public:
  // Any consumer may be null: its messages are then received and parsed but not delivered.
  TTAG_COMMAND_PROCESSOR(CCommunicationHandler* communicationHandler, TTRANSFER_STATUS* transferStatus,
                         TCOMMAND_HANDLER* commandHandler, TTAG_IMAGE_POST_TRANSFER_PROCESSOR* imageProcessor,
                         TTAG_SCRIPT_POST_TRANSFER_PROCESSOR* scriptProcessor,
                         TTAG_SCRIPT_HOST_COMMAND_POST_TRANSFER_PROCESSOR* scriptHostCommandProcessor,
                         TTAG_SCRIPT_HOST_DATA_POST_TRANSFER_PROCESSOR* scriptHostDataProcessor,
                         READER_DEVICE_EVENT_PROCESSOR* readerEventProcessor,
                         TTAG_FILE_POST_TRANSFER_PROCESSOR* fileProcessor,
                         TTAG_CODE_POST_TRANSFER_PROCESSOR* codeProcessor);
  ~TTAG_COMMAND_PROCESSOR();
  TTAG_COMMAND_PROCESSOR(const TTAG_COMMAND_PROCESSOR&) = delete;
  TTAG_COMMAND_PROCESSOR& operator=(const TTAG_COMMAND_PROCESSOR&) = delete;

  // --- receiving ------------------------------------------------------------------------------------------------
  // data: the bytes the parser already read (at least SYN); the rest comes from the port. The result is a TTAG
  // result, a header result (16 to 23), or a TTAG_PROCESSOR_RESULT.
  int ProcessReceivedCommand(char* resultText, const char* data, int length);
  int ProcessReceivedCommand(char* resultText, const char* text);
  // True when the result says the message reached its consumer and was taken.
  [[nodiscard]] static bool WasDelivered(int result);

  [[nodiscard]] int GetBootMode() const { return m_nBootMode; }
  [[nodiscard]] int GetFlashMode() const { return m_nFlashMode; }
  // The bytes read from the port while the last header was received.
  [[nodiscard]] const TSTRING* GetHeaderLog() const { return m_pHeaderLog.get(); }

  // The codes are taken from GetDeviceAccessCodes() when the processor is built; a session may set its own.
  void SetAccessCodes(const TTAG_ACCESS_CODES& codes) { m_accessCodes = codes; }

  [[nodiscard]] CCommunicationHandler* GetCommunicationHandler() const { return m_pCommunicationHandler; }
  [[nodiscard]] TTRANSFER_STATUS* GetTransferStatus() const { return m_pTransferStatus; }
  [[nodiscard]] TCOMMAND_HANDLER* GetCommandHandler() const { return m_pCommandHandler; }

  // --- sending --------------------------------------------------------------------------------------------------
  // A prepared image tag, built with this processor's transfer status and command handler (GetTransferStatus,
  // GetCommandHandler); the processor's port is attached to it.
  bool SendImageTag(char* resultText, TTAG_IMAGE* tag);
  // An 8-bit image of width x height in the given image format code.
  bool WriteImage(char* resultText, const char* data, unsigned length, int width, int height, int protocol, int format);
  // command: TPLSMS or TPLSES (any script command is accepted).
  bool WriteScript(char* resultText, const char* command, const char* fileName, int wg, int protocol, bool isDefault,
                   const char* data, unsigned length);
  bool WriteScriptMessage(char* resultText, const char* fileName, int wg, int protocol, bool isDefault,
                          const char* data, unsigned length);
  bool WriteScriptSession(char* resultText, const char* fileName, int wg, int protocol, bool isDefault,
                          const char* data, unsigned length);
  bool WriteFile(char* resultText, const char* fileName, int protocol, int compression, int wg, int type,
                 const char* data, unsigned length);
  bool SendTriggerEvent(char* resultText, int value);
  bool WriteApplicationCode(char* resultText, const char* data, unsigned length, int protocol, bool store,
                            int compression);
  // Sends the enter code, then the store or retrieve code; true only when both were sent.
  bool EnterBootMode(char* resultText, bool retrieve);
  bool WriteBootCode(char* resultText, const char* data, unsigned length, int protocol, uint32_t guard);
  bool EnterFlashMode(char* resultText, bool retrieve);
  bool WriteFlashImage(char* resultText, const char* data, unsigned length, int protocol, int startAddress, bool reboot,
                       bool bootModeFlashImage, int compression, bool waitForFinalAck, uint32_t guard);
  bool ReadFlashImage(char* resultText, int protocol, int startAddress, int size, bool reboot, bool bootModeFlashImage,
                      int compression, uint32_t guard);
  bool SendDecodeResult(char* resultText, const char* data, unsigned length, int protocol, const char* cid,
                        const char* aid, bool responseRequired, bool hostAck, bool wideChar, bool indicationRequired,
                        int sequenceNumber, int imd);
  // 16-bit text, sent as its bytes with WCHAR 1.
  bool SendDecodeResult(char* resultText, const char16_t* text, unsigned length, int protocol, const char* cid,
                        const char* aid, bool responseRequired, bool hostAck, bool indicationRequired,
                        int sequenceNumber, int imd);
  bool SendDecodeAck(char* resultText, int protocol, bool responseRequired, bool indicationRequired,
                     int sequenceNumber);
  bool SendSystemInformationRequest(char* resultText, int protocol, const char* deviceAddress, const char* deviceName,
                                    bool responseRequired);
  bool SendSystemInformation(char* resultText, int protocol, const char* deviceAddress, const char* deviceName,
                             bool responseRequired, int wg);
  bool SendMenuCommand(char* resultText, int protocol, const char* deviceName, bool responseRequired,
                       bool commandResponseRequired, bool indicationRequired, const char* text, unsigned length);
  bool SendMenuResponse(char* resultText, int protocol, const char* deviceName, bool responseRequired, const char* text,
                        unsigned length);
  bool SendNonMenuCommand(char* resultText, int protocol, const char* deviceName, bool responseRequired,
                          bool commandResponseRequired, const char* text, unsigned length);
  bool SendNonMenuResponse(char* resultText, int protocol, const char* deviceName, bool responseRequired,
                           const char* text, unsigned length);

 private:
  struct Received;

  int Dispatch(char* resultText, TSTRING* pending, const TSTRING& command, int length);
  [[nodiscard]] std::unique_ptr<TTAG> MakeTag(int kind, const char* command) const;
  int ReceiveTagged(Received& in);
  int ReceiveTrigger(Received& in);
  int ReceiveAccessCode(Received& in, bool flash);
  int ReceiveMessageGet(Received& in);
  int ReceiveVerifyResult(Received& in);
  int ReceiveUnrecognized(Received& in);
  // Receives the rest of the body into the pending bytes and parses it (tags without a payload buffer).
  int ReceiveAndParse(TTAG* tag, Received& in);
  // Reads the rest of the body without parsing it.
  bool ReadRest(Received& in);
  void Deliver(Received& in, int kind, int slot, int* result, TTAG* tag);
  void NoteRefused(Received& in, const char* textBefore);
  int AnswerAs(TTAG* tag, const char* command, char* resultText);
  bool EnterMode(char* resultText, bool flash, bool retrieve);
  bool SendTag(char* resultText, TTAG* tag, int type, bool waitForFinalAck);
  bool SendValidTag(char* resultText, TTAG* tag, int type, bool waitForFinalAck, const char* illegalText);
  bool SendFilledTag(char* resultText, TTAG* tag, int type, int fillResult);
  // Boot code and flash images: validated, then the access-code mode entered on the device, then sent.
  bool SendModeCode(char* resultText, TTAG_READER_CODE* tag, const char* data, unsigned length, bool flash,
                    bool retrieve, int type, bool waitForFinalAck, const char* illegalText);

  CCommunicationHandler* m_pCommunicationHandler;
  TTRANSFER_STATUS* m_pTransferStatus;
  TCOMMAND_HANDLER* m_pCommandHandler;
  TTAG_IMAGE_POST_TRANSFER_PROCESSOR* m_pImageProcessor;
  TTAG_FILE_POST_TRANSFER_PROCESSOR* m_pFileProcessor;
  TTAG_SCRIPT_POST_TRANSFER_PROCESSOR* m_pScriptProcessor;
  TTAG_SCRIPT_HOST_COMMAND_POST_TRANSFER_PROCESSOR* m_pScriptHostCommandProcessor;
  TTAG_SCRIPT_HOST_DATA_POST_TRANSFER_PROCESSOR* m_pScriptHostDataProcessor;
  READER_DEVICE_EVENT_PROCESSOR* m_pReaderEventProcessor;
  TTAG_CODE_POST_TRANSFER_PROCESSOR* m_pCodeProcessor;
  std::unique_ptr<TSTRING> m_pHeaderLog;
  int m_nBootMode = TTAG_MODE_NONE;
  int m_nPreviousBootMode = TTAG_MODE_NONE;
  int m_nFlashMode = TTAG_MODE_NONE;
  TTAG_ACCESS_CODES m_accessCodes;
};

// ACTSTA, sent over a port of the caller's choosing.
bool SendActivityStatus(CCommunicationHandler* communicationHandler, TTRANSFER_STATUS* transferStatus,
                        TCOMMAND_HANDLER* commandHandler, char* resultText, int protocol, int activity, int processed,
                        int total, const char* rfScan);
