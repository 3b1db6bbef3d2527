// TMODEM: block transfer with CRC-16 between host and device, both directions.
//
// XMODEM-1K style numbered 128/1024-byte blocks, plus a header block announcing the padded size, the uncompressed
// length and the compression mode; streaming with one block in flight; a recovery exchange after errors; ESC
// cancellation; and a fallback to a plain stop-and-wait transfer when the receiver does not take the header block.
// One object serves one transfer at a time on one port; its last-error text describes the last transfer.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class CCommunicationHandler;
class TCOMMAND_HANDLER;
class TSTRING;
class TTRANSFER_STATUS;

// Result codes; sender and receiver share the numbering.
enum TMODEM_RESULT : int {
  TMODEM_NO_DATA = 0,
  TMODEM_SUCCESS = 4,
  TMODEM_RECEIVER_UNRESPONSIVE = 7,
  TMODEM_RECEIVER_NOT_READY = 8,
  TMODEM_TERMINATED_BY_PEER = 10,
  TMODEM_CANCELLED = 11,
  TMODEM_BLOCK_NUMBER_TIMEOUT = 12,
  TMODEM_BAD_BLOCK_NUMBER = 13,
  TMODEM_INVERSE_TIMEOUT = 14,
  TMODEM_BAD_INVERSE = 15,
  TMODEM_BLOCK_START_TIMEOUT = 16,
  TMODEM_BAD_BLOCK_START = 17,
  TMODEM_DATA_TIMEOUT = 18,
  TMODEM_CRC_TIMEOUT = 19,
  TMODEM_BAD_CRC = 20,
  TMODEM_UNKNOWN_MODE = 21,
  TMODEM_TOO_LARGE = 22,
  TMODEM_HEADER_REFUSED = 23,
  TMODEM_ANSWER_ACK = 24,
  TMODEM_ANSWER_NAK = 25,
  TMODEM_ANSWER_TIMEOUT = 26,
  // Received data that cannot be handed back as announced: expansion failed, or its length differs from the
  // length in the header block.
  TMODEM_EXPANSION_FAILED = 27,
  TMODEM_LENGTH_MISMATCH = 28,
};

// Where a transfer stands. Failed is final: once entered, a transfer cannot leave it.
enum class TMODEM_STATE : uint8_t {
  Idle,
  StartWait,           // sender: waiting for 'C'
  HeaderAnnouncement,  // sender: 0x00 sent, waiting for its answer
  HeaderBlock,         // sender: header block sent; receiver: collecting it
  Data,
  Recovery,  // sender: resynchronising after an error
  End,       // EOT
  FinalAck,  // sender: waiting for the device to finish with the data
  ReceiveStart,
  Done,
  Failed,
};

// Limits on sizes announced by the other side. A tagged message is at most 4 MiB; firmware images read back from a
// device may be larger, and their callers raise the limit explicitly.
inline constexpr unsigned TMODEM_MAX_MESSAGE_SIZE = 0x400000;
inline constexpr unsigned TMODEM_MAX_FIRMWARE_SIZE = 0x4000000;

// Receives each accepted block's data; false stops the transfer.
using TMODEM_BLOCK_CALLBACK = std::function<bool(const char* data, unsigned length)>;

// The clock every wait of a transfer is measured on (the port's own clock unless one is set).
using TMODEM_CLOCK = std::function<std::chrono::steady_clock::time_point()>;

class TMODEM {
 public:
  TMODEM(CCommunicationHandler* communicationHandler, TTRANSFER_STATUS* transferStatus,
         TCOMMAND_HANDLER* commandHandler);
  ~TMODEM();

  TMODEM(const TMODEM&) = delete;
  TMODEM& operator=(const TMODEM&) = delete;

  // header (may be empty) is written before the transfer starts: the command that makes the device receive.
  int Send(const char* data, unsigned length, const char* header, unsigned headerLength, bool waitForFinalAck,
           bool useHeaderBlock, int mode);
  int Send(const TSTRING* data, const TSTRING* header, bool waitForFinalAck = true, bool useHeaderBlock = true,
           int mode = 0);
  int Send(const char* data, unsigned length, const TSTRING* header, bool waitForFinalAck = true,
           bool useHeaderBlock = true, int mode = 0);

  // Any of out/outString may be null; maxLength is lowered to outString's capacity. A growable outString is enlarged
  // for an announced size up to the size limit. On failure the output holds the blocks accepted so far.
  int Receive(char* out, unsigned* outLength, TSTRING* outString, unsigned maxLength,
              const TMODEM_BLOCK_CALLBACK& callback);
  int Receive(TSTRING* out, unsigned maxLength);
  int Receive(char* out, unsigned* outLength, unsigned maxLength);
  int Receive(unsigned maxLength, const TMODEM_BLOCK_CALLBACK& callback);

  // Waits for ACK (24), NAK (25), ESC (10), a cancel by the progress sink (11) or the timeout (26). The time is
  // measured in milliseconds from the end of sending, so a wait of one second lasts one second.
  int WaitForAnswer(int seconds, int total);
  // Drains the line and tells the other side to stop (ESC twice).
  void Abort();

  void SetRetries(int retries) { m_nRetries = retries; }
  void SetStartWait(int seconds) { m_nStartWaitMs = SecondsToMs(seconds); }
  void SetByteTimeout(int ms) { m_nByteTimeout = ms; }
  void SetAckWait(int seconds) { m_nAckWaitMs = SecondsToMs(seconds); }
  void SetFinalWait(int seconds) { m_nFinalWaitMs = SecondsToMs(seconds); }
  // The same waits in milliseconds, for lines (and tests) that answer far faster than a device.
  void SetStartWaitMs(int ms) { m_nStartWaitMs = ms; }
  void SetAckWaitMs(int ms) { m_nAckWaitMs = ms; }
  void SetFinalWaitMs(int ms) { m_nFinalWaitMs = ms; }
  void SetClock(TMODEM_CLOCK clock) { m_clock = std::move(clock); }
  // The fixed pauses of the protocol (after a refused start, inside the abort sequence); shortened by tests.
  void SetPause(int ms) { m_nPause = ms; }
  void SetStreaming(bool on) { m_bStreaming = on; }
  // Byte timeout matched to the line speed: 23040000 / baud ms, within 200..2000.
  void SetBaudRate(int baud);
  void RestoreDefaults();
  // Largest announced size a growable output is enlarged for (TMODEM_MAX_MESSAGE_SIZE by default).
  void SetSizeLimit(unsigned bytes) { m_nSizeLimit = bytes; }

  [[nodiscard]] const TSTRING* GetLastError() const { return m_pLastError.get(); }
  [[nodiscard]] TMODEM_STATE GetState() const { return m_state; }
  [[nodiscard]] int GetExpectedSize() const { return m_nExpectedSize; }
  [[nodiscard]] int GetByteTimeout() const { return m_nByteTimeout; }
  // True after a receive without a usable header block: the data then ends with the padding of its last block,
  // because nothing told the receiver the real length.
  [[nodiscard]] bool PaddingIncluded() const { return m_bPaddingIncluded; }

 private:
  struct SendJob;
  struct ReceiveJob;

  static int SecondsToMs(int seconds);
  [[nodiscard]] std::chrono::steady_clock::time_point Now() const;
  int WaitForAnswerMs(int ms, int total);

  void Enter(TMODEM_STATE state);
  int Fail(int result, const char* text);
  void SetLastError(const char* text);
  void LogText(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool Progress(int delta, int total);

  // Port helpers; reads return the number of bytes that arrived.
  unsigned Read(unsigned char* out, unsigned count, unsigned timeoutMs);
  int ReadByte(unsigned timeoutMs);
  // One answer byte (logged) or -1; false when the port is closed.
  bool ReadAnswerByte(unsigned timeoutMs, int& byte);
  void Write(const void* data, unsigned length);
  void WriteByte(unsigned char byte);
  void DiscardInput(unsigned timeoutMs);
  void Pause();
  void EndWithEscape();

  int RunSend(SendJob& job);
  void SendStartWait(SendJob& job);
  bool EndsTransfer(int answer);
  void SendHeader(SendJob& job);
  void SendData(SendJob& job);
  bool Resynchronise(SendJob& job);
  bool AbandonAfter(int answer);
  void SendEnd(SendJob& job);
  void ResetToPlainData(SendJob& job);

  int RunReceive(ReceiveJob& job);
  void ReceiveStart(ReceiveJob& job);
  void ReceiveHeader(ReceiveJob& job);
  void ReceiveData(ReceiveJob& job);
  int ReceiveBlock(ReceiveJob& job, unsigned char kind);
  int ReceiveRecoveryOrEnd(ReceiveJob& job, unsigned char kind);
  void ReceiveError(ReceiveJob& job, int result, const char* lastError);
  void CancelInBlock();
  void FinishOutput(ReceiveJob& job);

  bool m_bStreaming;
  int m_nByteTimeout;
  int m_nRetries;
  int m_nStartWaitMs;
  int m_nExpectedSize;
  int m_nAckWaitMs;
  int m_nFinalWaitMs;
  int m_nPause;
  unsigned m_nSizeLimit;
  CCommunicationHandler* m_pCommunicationHandler;
  TTRANSFER_STATUS* m_pTransferStatus;
  TCOMMAND_HANDLER* m_pCommandHandler;
  std::unique_ptr<TSTRING> m_pLastError;
  std::unique_ptr<TSTRING> m_pIo;  // scratch string for port reads and writes
  TMODEM_CLOCK m_clock;
  TMODEM_STATE m_state = TMODEM_STATE::Idle;
  int m_nResult = TMODEM_NO_DATA;
  bool m_bPaddingIncluded = false;
};
