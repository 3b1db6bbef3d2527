// CReceivedDataParser: sorts the bytes the device sends on its own (between requests) into text blocks, raw images
// announced by a "]!!)" header, JPEG streams and tagged messages.
//
// Start sequences are recognised byte by byte; the match state belongs to the parser object and survives between
// calls, so a sequence may be split over two calls. Bytes that begin a sequence but do not complete it are text.
// Text is delivered in blocks: once more than the text block limit has collected, or when the port falls silent.
//
// The owner (the command engine) gives the port, the transfer status for the image readers' progress and a sink
// for what comes out; it forwards its settings (block limit, escape mode, pass-through, display flags) here. Only
// the thread that owns the session enters a parser; the busy flag guards against re-entry from its callbacks.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <utility>

#include "devicelink/strings/tstring.h"

class CCommunicationHandler;
class TTAG_IMAGE;
class TTRANSFER_STATUS;

// Status and text that come with an image from the raw or JPEG reader.
inline constexpr int kReceivedImageOk = 1;
inline constexpr int kReceivedImageCorrupt = 10006;
inline constexpr char kReceivedImageOkText[] = "Image successfully received";
inline constexpr char kCorruptJpegImageText[] = "Corrupt JPEG image";
inline constexpr char kCorruptRawImageText[] = "Corrupt raw image";

// Largest JPEG stream (with the device's closing reply) the reader keeps; a longer one is discarded as corrupt.
inline constexpr unsigned kMaxJpegStreamBytes = 8u * 1024u * 1024u;
// The JPEG reader takes up to this many bytes per read.
inline constexpr unsigned kJpegChunkBytes = 5000;
inline constexpr int kDefaultTextBlockLimit = 200;

// What the parser hands on. The data is valid only during the call.
class CReceivedDataParserSink {
 public:
  CReceivedDataParserSink() = default;
  virtual ~CReceivedDataParserSink() = default;
  CReceivedDataParserSink(const CReceivedDataParserSink&) = delete;
  CReceivedDataParserSink& operator=(const CReceivedDataParserSink&) = delete;

  // A text block, already translated for display.
  virtual void OnReceivedText(TSTRING* text) = 0;
  // An image from the JPEG or raw reader: kReceivedImageOk with kReceivedImageOkText, or an empty image (width
  // and height 0) with kReceivedImageCorrupt and the reader's corrupt text.
  virtual void OnReceivedImage(TTAG_IMAGE* image, int status, const char* text) = 0;
  // The start of a tagged message: SYN 0xFE and the bytes after it already read (never more than the one message);
  // the rest is still on the port. The owner hands it to TTAG_COMMAND_PROCESSOR::ProcessReceivedCommand.
  virtual void OnTaggedFrame(const char* data, int length) = 0;
  // The raw reader has finished: a snapshot is no longer armed.
  virtual void OnRawImageEnded() {}
};

class CReceivedDataParser {
 public:
  // Waits of the parser and its readers, in milliseconds.
  struct Timeouts {
    unsigned textSilenceMs = 50;   // a read without a byte for this long delivers the text collected
    unsigned escapeModeMs = 1;     // the same wait in escape mode
    unsigned rawHeaderMs = 200;    // the 28 header bytes after "]!!)" depth "bT("
    unsigned rawByteMs = 500;      // each pixel byte
    unsigned rawSilenceMs = 1000;  // this much silence ends a raw image
    unsigned jpegChunkMs = 1000;   // each chunk of a JPEG stream; a chunk that does not come ends the stream
  };

  // port, status and sink are not owned and must outlive the parser; any may be null (nothing is then read, reported
  // or delivered).
  CReceivedDataParser(CCommunicationHandler* port, TTRANSFER_STATUS* status, CReceivedDataParserSink* sink);
  ~CReceivedDataParser();
  CReceivedDataParser(const CReceivedDataParser&) = delete;
  CReceivedDataParser& operator=(const CReceivedDataParser&) = delete;

  // Parses input (when given) and then what the port brings. loop: go on reading until the port falls silent or a
  // text block was delivered at the limit; without it, stop once the input is used and no match is in progress.
  // Returns the size of the text block delivered at the end, 0 when none; 0 at once when the port is closed or the
  // parser is already running.
  int ProcessReceivedData(TSTRING* input, bool loop);

  // Asked between complete items (a text run, an image, a tagged message) once a call has parsed something: when it
  // answers true the call ends there as at a silence, the text collected delivered, so that the owner can take its
  // turn while the device keeps sending. Never asked while a start sequence is half matched; bytes already taken
  // from the port are parsed first. While it is set, waits for the next byte are cut into short slices so that it is
  // asked during a silence too. Empty: the loop runs until the port falls silent.
  void SetInterruptCheck(std::function<bool()> check) { m_interruptCheck = std::move(check); }

  // Breaks off a start sequence in progress, for a caller that took a byte from between its bytes itself: the
  // matched bytes become text, delivered at once. The port is not read. Nothing happens while the parser runs.
  void BreakOffMatch();

  // The two image readers; their start sequences have been consumed. They read what the parser already holds before
  // reading the port. Both deliver their image, or the failure, to the sink.
  bool ReceiveRawImage(int depth);
  bool ReceiveJpegImage();

  void SetTextBlockLimit(int limit) { m_nTextBlockLimit = limit < 0 ? 0 : limit; }
  [[nodiscard]] int GetTextBlockLimit() const { return m_nTextBlockLimit; }
  void SetEscapeMode(bool on) { m_bEscapeMode = on; }
  [[nodiscard]] bool IsEscapeMode() const { return m_bEscapeMode; }
  void SetTextPassThrough(bool on) { m_bTextPassThrough = on; }
  [[nodiscard]] bool IsTextPassThrough() const { return m_bTextPassThrough; }
  // The six TranslateForDisplay flags for received text, in their order.
  void SetDisplayFlags(bool translateControls, bool controlsAsHex, bool backslashStyle, bool translatePrintable,
                       bool translateHigh, bool breakAfterCrLf);
  [[nodiscard]] bool IsBusy() const { return m_bBusy; }
  void SetTimeouts(const Timeouts& timeouts) { m_timeouts = timeouts; }
  [[nodiscard]] const Timeouts& GetTimeouts() const { return m_timeouts; }
  // For tests: a lower cap of the JPEG reader (never above kMaxJpegStreamBytes).
  void SetJpegStreamLimit(unsigned bytes);
  void SetCommunicationHandler(CCommunicationHandler* port) { m_pPort = port; }

  // The match state: 0 idle, 1 to 7 inside "]!!)" depth "bT(", 50 to 52 inside FF D8 FF, 60 after SYN or
  // FF D8 FF E9.
  [[nodiscard]] int GetMatchState() const { return m_nState; }

 private:
  // One byte through the match table.
  void Step(unsigned char byte);
  void BreakMatch();
  void StartTaggedMessage();
  void FlushTextBeforeBinary();
  void AppendText(const char* data, unsigned length);
  void DeliverText();
  // Makes sure at least one byte is pending: takes what the port holds, else waits up to waitMs for one byte.
  bool Fill(unsigned waitMs);
  // Fill, with the wait cut into slices between which the interrupt check is asked; false when interrupted.
  bool FillUnlessInterrupted(unsigned waitMs);
  [[nodiscard]] bool InterruptRequested() const;
  // Up to count pending bytes, then (when none are pending) one port read of up to count bytes.
  unsigned ReadBytes(unsigned char* out, unsigned count, unsigned waitMs);
  void DiscardInput();
  bool ReadRawPixels(int depth, long long pixelCount, TSTRING* bytes);
  void DeliverImage(TTAG_IMAGE* image, int status, const char* text);
  void DeliverCorruptImage(const char* text);
  // Bytes the text block takes before it passes the limit (at least 1).
  [[nodiscard]] unsigned TextRoom() const;

  CCommunicationHandler* m_pPort;
  TTRANSFER_STATUS* m_pStatus;
  CReceivedDataParserSink* m_pSink;

  int m_nTextBlockLimit = kDefaultTextBlockLimit;
  bool m_bEscapeMode = false;
  bool m_bTextPassThrough = false;
  std::array<bool, 6> m_displayFlags{};
  bool m_bBusy = false;
  Timeouts m_timeouts;
  unsigned m_nJpegLimit = kMaxJpegStreamBytes;
  std::function<bool()> m_interruptCheck;

  int m_nState = 0;
  int m_nDepth = 0;
  TSTRING m_matched;  // the bytes of the match in progress
  // Bytes taken from the input or the port and not yet parsed; m_nPendingPos is the first unparsed one.
  TSTRING m_pending;
  unsigned m_nPendingPos = 0;
  TSTRING m_text;
};
