// TTAG: the tagged message exchanged with the device. A six-character command name, a table of named, typed,
// range-checked parameters kept in the order they were added (found by name without regard to letter case), and an
// opaque payload. It builds the framed and unframed wire forms, parses them back, sends a message (whole, or the
// header on the port and the body through the block transfer) and reads one from the port.
//
// Lifetime: the table points at members of the tag object itself, so tags are neither copied nor moved. The payload
// buffer belongs to the subclass or caller that set m_pPayload and must outlive its use by the tag.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CCommunicationHandler;
class TCOMMAND_HANDLER;
class TSTRING;
class TTRANSFER_STATUS;

// Result codes of the tag operations. 1 and 3 are success; a value <= 0 is minus the index of a rejected parameter
// (0 for P) whose old value was kept.
enum TTAG_RESULT : int {
  TTAG_OK = 1,
  TTAG_REPLY_STATUS = 2,  // NAK or ENQ at the end of a reply
  TTAG_UNKNOWN_PARAMETER = 3,
  TTAG_MISSING_NAME = 4,  // a value without a name, or a stray byte
  TTAG_MISSING_VALUE = 5,
  TTAG_NO_SEPARATOR = 6,     // no GS between parameters and payload
  TTAG_STRING_FAILED = 8,    // an unterminated string, or a string copy failed
  TTAG_TRANSFER_FAILED = 9,  // sending or receiving failed
  TTAG_NO_PAYLOAD = 10,
  TTAG_INCOMPATIBLE = 11,
  TTAG_OUT_OF_RANGE = 13,
  TTAG_WRONG_KIND = 14,
  TTAG_FRAME_TOO_LONG = 15,
  TTAG_FRAME_BAD_SYN = 16,
  TTAG_FRAME_BAD_MARKER = 17,
  TTAG_FRAME_BAD_LENGTH = 18,
  TTAG_FRAME_BAD_CR = 19,
  TTAG_FRAME_INCOMPLETE = 20,
  TTAG_FRAME_NO_LENGTH = 22,
  TTAG_FRAME_NO_COMMAND = 23,
};

// True for the results after which a parse goes on: all known, unknown names skipped, or a rejected value.
[[nodiscard]] inline bool TagResultContinues(int result) {
  return result == TTAG_OK || result == TTAG_UNKNOWN_PARAMETER || result <= 0;
}

inline constexpr unsigned char TTAG_SYN = 0x16;
inline constexpr unsigned char TTAG_MARKER = 0xFE;
inline constexpr unsigned char TTAG_CR = 0x0D;
inline constexpr unsigned char TTAG_GS = 0x1D;
inline constexpr unsigned TTAG_FRAME_HEADER_SIZE = 7;
inline constexpr unsigned TTAG_COMMAND_LENGTH = 6;
// Size of the caller's result-text buffers.
inline constexpr unsigned TTAG_RESULT_TEXT_SIZE = 80;

enum TTAG_PARAMETER_KIND : int { TTAG_INTEGER = 0, TTAG_STRING = 1 };

// One entry of the parameter table. The value lives in a member of the tag object.
struct TTAG_PARAMETER {
  std::string name;
  int kind = TTAG_INTEGER;
  int defaultInt = 0;
  std::unique_ptr<TSTRING> defaultString;
  int min = 0;
  int max = 0;
  int* intValue = nullptr;
  TSTRING* stringValue = nullptr;
  bool hasRange = false;
  bool alwaysSend = false;
  bool modified = false;

  TTAG_PARAMETER();
  ~TTAG_PARAMETER();
  TTAG_PARAMETER(TTAG_PARAMETER&&) noexcept;
  TTAG_PARAMETER& operator=(TTAG_PARAMETER&&) noexcept;
};

class TTAG {
 public:
  TTAG(CCommunicationHandler* communicationHandler, TTRANSFER_STATUS* transferStatus, TCOMMAND_HANDLER* commandHandler,
       bool responseRequired);
  virtual ~TTAG();
  TTAG(const TTAG&) = delete;
  TTAG& operator=(const TTAG&) = delete;

  // In the raw string form (protocol 1) a value ends with kRawEnd, and kRawEscape stands before every byte of the
  // value that is one of the two.
  static constexpr unsigned char kRawEscape = 0x1B;
  static constexpr unsigned char kRawEnd = 0x04;

  // --- the table ----------------------------------------------------------------------------------------------
  // -1 when min > max; the existing index when the name is present; else the new index.
  int AddIntParameter(const char* name, int* value, int defaultValue, bool hasRange, int min, int max, bool alwaysSend);
  int AddIntParameter(const char* name, int* value, int defaultValue, int min, int max, bool alwaysSend) {
    return AddIntParameter(name, value, defaultValue, true, min, max, alwaysSend);
  }
  int AddIntParameter(const char* name, int* value, int defaultValue, bool alwaysSend) {
    return AddIntParameter(name, value, defaultValue, false, 0, 0, alwaysSend);
  }
  int AddStringParameter(const char* name, TSTRING* value, const char* data, int length, bool alwaysSend);
  int AddStringParameter(const char* name, TSTRING* value, const TSTRING* defaultValue, bool alwaysSend);

  bool FindParameter(const char* name, int* index, int* position) const;
  bool FindParameter(const char* name, unsigned nameLength, int* index) const;
  int SetIntParameter(const char* name, int value);
  int SetStringParameter(const char* name, const char* data, int length);
  int SetStringParameter(const char* name, const TSTRING* value);
  int SetStringParameter(const char* name, const char* text);
  void ResetParameters();
  void SetSendAll(bool sendAll) { m_bSendAll = sendAll ? 1 : 0; }
  int ValidateParameters();
  int CopyParameters(const TTAG* other);

  [[nodiscard]] int GetParameterCount() const { return static_cast<int>(m_pParameters.size()); }
  [[nodiscard]] const TTAG_PARAMETER& GetParameter(int index) const { return m_pParameters[index]; }
  // Lowers or raises the range of an integer entry (the image tag lets P go down to 0); false for other entries.
  bool SetParameterRange(int index, int min, int max);

  [[nodiscard]] TSTRING* GetCommand() const { return m_pCommand.get(); }
  [[nodiscard]] TSTRING* GetPayload() const { return m_pPayload; }
  void SetPayloadBuffer(TSTRING* payload) { m_pPayload = payload; }
  [[nodiscard]] CCommunicationHandler* GetCommunicationHandler() const { return m_pCommunicationHandler; }
  void SetCommunicationHandler(CCommunicationHandler* handler) { m_pCommunicationHandler = handler; }
  void SetTransferStatus(TTRANSFER_STATUS* status) { m_pTransferStatus = status; }
  void SetCommandHandler(TCOMMAND_HANDLER* handler) { m_pCommandHandler = handler; }

  // --- building and parsing -----------------------------------------------------------------------------------
  bool WriteParameters(TSTRING* out) const;
  bool BuildRawForm(TSTRING* out, const char* data, unsigned length);
  bool BuildTaggedMessage(TSTRING* out, const char* data, unsigned length, bool withFrame);
  bool BuildTaggedMessage(TSTRING* out, bool withFrame);
  bool BuildSplitMessage(TSTRING* header, TSTRING* body, const char* data, unsigned length, bool withFrame);
  bool BuildSplitMessage(TSTRING* header, TSTRING* body, bool withFrame);
  int ParseParameters(const TSTRING* text, int* frameLength);
  // The payload points into data (converted in place for P 1); *payload is null when none was produced.
  int LoadMessage(TSTRING* data, char** payload, int* payloadLength);
  int LoadTaggedImage(TSTRING* data);
  int ParseReply(const TSTRING* reply, int* length);
  // Position of the first frame of this tag's command in data, -1 when none.
  [[nodiscard]] int FindFrame(const TSTRING* data) const;

  // --- sending and receiving ----------------------------------------------------------------------------------
  bool Transmit(const TSTRING* header, const TSTRING* body, char* resultText, bool waitForFinalAck);
  int Send(char* resultText, bool waitForFinalAck);
  // remaining: the bytes after the command name (L - 6).
  bool ReceiveBody(TSTRING* pending, char* resultText, int remaining);
  int ReceiveAndLoad(TSTRING* pending, char* resultText, int remaining);

  int m_nProtocol = 2;
  int m_nProtocolIndex = 0;
  int m_bSendAll = 0;
  int m_nSendAllIndex = 0;
  int m_nResponseRequired = 0;
  int m_nResponseRequiredIndex = 0;
  std::unique_ptr<TSTRING> m_pDeviceAddress;
  int m_nDeviceAddressIndex = 0;
  std::unique_ptr<TSTRING> m_pDeviceName;
  int m_nDeviceNameIndex = 0;

 protected:
  // Hooks for subclasses, in slot order.
  virtual void OnValidate(int* result);
  virtual void OnParseComplete(int* result);
  // True when the subclass took the whole message itself (its result is then final).
  virtual bool ParsePayload(TSTRING* data, int* result);
  virtual bool BuildRawMessage(TSTRING* out);
  virtual bool OnParameterLoaded(const char* name, int* result);

  // Writes the command name; the subclass constructor names its message.
  bool SetCommand(const char* name);

  std::unique_ptr<TSTRING> m_pCommand;
  TSTRING* m_pPayload = nullptr;
  CCommunicationHandler* m_pCommunicationHandler;
  TTRANSFER_STATUS* m_pTransferStatus;
  TCOMMAND_HANDLER* m_pCommandHandler;

 private:
  bool AppendHead(TSTRING* out) const;
  bool StoreParameter(TTAG_PARAMETER& entry, const char* data, unsigned length, bool isString, int value);

  std::vector<TTAG_PARAMETER> m_pParameters;
};

// --- frame helpers shared by the receivers --------------------------------------------------------------------
// -1 and false unless data holds at least 7 bytes starting 0x16 0xFE with 0x0D at offset 6; else L.
bool ReadTaggedFrameLength(const TSTRING* data, int* length);
// 16 first byte not SYN, 17 second not 0xFE, 18 L negative or above maxLength, 19 no CR, 20 fewer than L + 7
// bytes (also when the header itself is incomplete), 15 more, 1 exactly one whole frame.
int ValidateTaggedFrameHeader(const char* data, unsigned length, int maxLength);
// Reads SYN, 0xFE, L, CR and the command name, first from pending and then from the port; see TTAG_RESULT.
int ReceiveTaggedHeader(char* resultText, TSTRING* pending, TSTRING* command, int* length,
                        CCommunicationHandler* handler, TSTRING* log);
// Reads a decimal parameter value as the tag parser does: leading blanks, an optional sign, at most 10 digits.
// *consumed is 0 when no digit was found; *overflow is set when the value does not fit 32 bits. Values from 2^31 to
// 2^32 - 1 keep their bit pattern (as TSTRING::ParseDecimal does), so an unsigned device value survives the int.
int ParseTagInteger(const char* data, unsigned length, unsigned* consumed, bool* overflow);
// Copies a text (NUL-terminated, at most TTAG_RESULT_TEXT_SIZE bytes) into a caller's result buffer; null ignored.
void SetTagResultText(char* resultText, const char* text);
