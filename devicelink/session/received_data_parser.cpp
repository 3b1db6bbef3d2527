#include "devicelink/session/received_data_parser.h"

#include <algorithm>
#include <cstdint>

#include "devicelink/protocol/ttag.h"
#include "devicelink/serial/communication_handler.h"
#include "devicelink/winutil/win_util.h"

namespace {

constexpr unsigned char kSyn = 0x16;
constexpr unsigned char kEsc = 0x1B;
constexpr unsigned kEscapeBurst = 20;
// Bytes taken from the port in one go when it already holds them.
constexpr unsigned kReadAhead = 4096;
// How long a wait for the next byte goes without asking the interrupt check.
constexpr unsigned kInterruptSliceMs = 10;

enum : int {
  kIdle = 0,
  kRawBracket = 1,  // "]" seen
  kRawDepth = 4,    // "]!!)" seen, the depth digit comes next
  kRawOpen = 7,     // "]!!)" depth "bT" seen, "(" comes next
  kJpegFF = 50,
  kJpegD8 = 51,
  kJpegFF2 = 52,
  kTagged = 60,
};

bool StartsSequence(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  return byte == ']' || byte == 0xFF || byte == kSyn;
}

// The fixed bytes of the raw-image start after "]": states 1, 2, 3 and 5, 6, 7 expect these.
constexpr char kRawExpected[] = {'!', '!', ')', 0, 'b', 'T', '('};

}  // namespace

CReceivedDataParser::CReceivedDataParser(CCommunicationHandler* port, TTRANSFER_STATUS* status,
                                         CReceivedDataParserSink* sink)
    : m_pPort(port), m_pStatus(status), m_pSink(sink), m_matched(16u), m_pending(kReadAhead + 16u), m_text(256u) {}

CReceivedDataParser::~CReceivedDataParser() = default;

void CReceivedDataParser::SetDisplayFlags(bool translateControls, bool controlsAsHex, bool backslashStyle,
                                          bool translatePrintable, bool translateHigh, bool breakAfterCrLf) {
  m_displayFlags = {translateControls,  controlsAsHex, backslashStyle,
                    translatePrintable, translateHigh, breakAfterCrLf};
}

void CReceivedDataParser::SetJpegStreamLimit(unsigned bytes) {
  m_nJpegLimit = std::clamp(bytes, 4u, kMaxJpegStreamBytes);
}

int CReceivedDataParser::ProcessReceivedData(TSTRING* input, bool loop) {
  if (m_pPort == nullptr || m_pPort->IsOpen() == 0 || m_bBusy) return 0;
  m_bBusy = true;
  if (input != nullptr && input->size > 0) {
    // Earlier bytes are always parsed before a call ends, so the pending buffer only holds this input.
    m_pending.Copy(input->buffer, input->size);
    m_nPendingPos = 0;
  }
  bool blockDelivered = false;
  bool started = false;
  for (;;) {
    if (m_nPendingPos >= m_pending.size) {
      // After a block at the limit, or without loop once something was parsed, the caller gets control back;
      // never while a start sequence is half matched.
      if (m_nState == kIdle && (blockDelivered || (!loop && started))) break;
      // Every item begun is complete here, so the owner may take its turn.
      if (m_nState == kIdle && started && InterruptRequested()) break;
      if (m_bEscapeMode) {
        TSTRING escapes(kEscapeBurst + 1u);
        escapes.AppendFillChar(kEsc, kEscapeBurst);
        m_pPort->WriteString(&escapes);
      }
      if (!FillUnlessInterrupted(m_bEscapeMode ? m_timeouts.escapeModeMs : m_timeouts.textSilenceMs)) break;
    }
    if (m_bTextPassThrough) {
      if (m_nState != kIdle) BreakMatch();
      // Taken in pieces so that a block is delivered as soon as it passes the limit.
      const unsigned room = TextRoom();
      const unsigned n = std::min(m_pending.size - m_nPendingPos, room);
      AppendText(m_pending.buffer + m_nPendingPos, n);
      m_nPendingPos += n;
    } else if (m_nState == kIdle && !StartsSequence(m_pending.buffer[m_nPendingPos])) {
      // A run of plain text goes to the block in one piece, as far as the block limit allows.
      const unsigned end = m_pending.size;
      const unsigned room = TextRoom();
      unsigned n = 1;
      while (n < room && m_nPendingPos + n < end && !StartsSequence(m_pending.buffer[m_nPendingPos + n])) ++n;
      AppendText(m_pending.buffer + m_nPendingPos, n);
      m_nPendingPos += n;
    } else {
      Step(static_cast<unsigned char>(m_pending.buffer[m_nPendingPos++]));
    }
    started = true;
    if (m_text.size > static_cast<unsigned>(m_nTextBlockLimit)) {
      DeliverText();
      blockDelivered = true;
    }
  }
  int held = 0;
  if (m_text.size > 0) {
    held = static_cast<int>(m_text.size);
    DeliverText();
  }
  m_pending.SetSize(0);
  m_nPendingPos = 0;
  m_bBusy = false;
  return held;
}

void CReceivedDataParser::BreakOffMatch() {
  if (m_bBusy || m_nState == kIdle) return;
  m_bBusy = true;
  m_pending.SetSize(0);
  m_nPendingPos = 0;
  // The matched bytes are a beginning that no later byte completes: parsed again, they all end up as text.
  for (;;) {
    if (m_nPendingPos < m_pending.size) {
      Step(static_cast<unsigned char>(m_pending.buffer[m_nPendingPos++]));
    } else if (m_nState != kIdle) {
      BreakMatch();
    } else {
      break;
    }
  }
  if (m_text.size > 0) DeliverText();
  m_pending.SetSize(0);
  m_nPendingPos = 0;
  m_bBusy = false;
}

void CReceivedDataParser::Step(unsigned char byte) {
  switch (m_nState) {
    case kIdle:
      if (byte == ']') {
        m_nState = kRawBracket;
      } else if (byte == 0xFF) {
        m_nState = kJpegFF;
      } else if (byte == kSyn) {
        m_nState = kTagged;
      } else {
        AppendText(reinterpret_cast<const char*>(&byte), 1);
        return;
      }
      m_matched.SetSize(0);
      m_matched.AppendChar(byte);
      return;
    case kRawDepth:
      if (byte == '0' || byte == '1' || byte == '8') {
        m_nDepth = byte - '0';
        m_matched.AppendChar(byte);
        m_nState = 5;
        return;
      }
      break;
    case kRawOpen:
      if (byte == '(') {
        m_matched.SetSize(0);
        m_nState = kIdle;
        FlushTextBeforeBinary();
        ReceiveRawImage(m_nDepth);
        return;
      }
      break;
    case kJpegFF:
      if (byte == 0xD8) {
        m_matched.AppendChar(byte);
        m_nState = kJpegD8;
        return;
      }
      break;
    case kJpegD8:
      if (byte == 0xFF) {
        m_matched.AppendChar(byte);
        m_nState = kJpegFF2;
        return;
      }
      break;
    case kJpegFF2:
      if (byte == 0xE0) {
        m_matched.SetSize(0);
        m_nState = kIdle;
        FlushTextBeforeBinary();
        ReceiveJpegImage();
        return;
      }
      if (byte == 0xE9) {
        m_matched.AppendChar(byte);
        m_nState = kTagged;
        return;
      }
      break;
    case kTagged:
      if (byte == TTAG_MARKER) {
        m_matched.SetSize(0);
        m_nState = kIdle;
        StartTaggedMessage();
        return;
      }
      break;
    default:
      if (m_nState >= kRawBracket && m_nState <= kRawOpen && byte == kRawExpected[m_nState - kRawBracket]) {
        m_matched.AppendChar(byte);
        ++m_nState;
        return;
      }
      break;
  }
  // The byte breaks the match: it is looked at again from the idle state, after the matched bytes.
  --m_nPendingPos;
  BreakMatch();
}

// The first matched byte becomes text; the others go back in front of the unparsed bytes, since one of them may
// begin a sequence of its own ("FF D8 FF FF D8 FF E0").
void CReceivedDataParser::BreakMatch() {
  m_nState = kIdle;
  if (m_matched.size == 0) return;
  AppendText(m_matched.buffer, 1);
  const unsigned rest = m_matched.size - 1;
  if (rest > 0) {
    if (m_nPendingPos >= rest) {
      m_nPendingPos -= rest;
      std::copy(m_matched.buffer + 1, m_matched.buffer + m_matched.size, m_pending.buffer + m_nPendingPos);
    } else {
      m_pending.Insert(m_matched.buffer + 1, rest, m_nPendingPos);
    }
  }
  m_matched.SetSize(0);
}

// Text that came before an image or a tagged message reaches the application before it.
void CReceivedDataParser::FlushTextBeforeBinary() {
  if (m_text.size > 0) DeliverText();
}

void CReceivedDataParser::StartTaggedMessage() {
  ClearAbortFlag();
  FlushTextBeforeBinary();
  TSTRING frame(m_pending.size - m_nPendingPos + 8u);
  frame.AppendChar(kSyn);
  frame.AppendChar(TTAG_MARKER);
  frame.Append(m_pending.buffer + m_nPendingPos, m_pending.size - m_nPendingPos);
  // Only the bytes of this message go to the tag processor; what follows it stays here to be parsed.
  unsigned take = frame.size;
  int length = -1;
  if (ReadTaggedFrameLength(&frame, &length)) {
    const uint64_t whole = static_cast<uint64_t>(TTAG_FRAME_HEADER_SIZE) + static_cast<uint32_t>(length);
    take = static_cast<unsigned>(std::min<uint64_t>(take, whole));
  } else if (frame.size >= TTAG_FRAME_HEADER_SIZE) {
    take = TTAG_FRAME_HEADER_SIZE;  // a broken header: the processor refuses it, the rest is parsed here
  }
  m_nPendingPos += take - 2;
  if (m_pSink != nullptr) m_pSink->OnTaggedFrame(frame.buffer, static_cast<int>(take));
}

unsigned CReceivedDataParser::TextRoom() const {
  const auto limit = static_cast<unsigned>(m_nTextBlockLimit);
  return m_text.size > limit ? 1u : limit + 1u - m_text.size;
}

void CReceivedDataParser::AppendText(const char* data, unsigned length) {
  m_text.Append(data, length);
}

void CReceivedDataParser::DeliverText() {
  const auto& f = m_displayFlags;
  m_text.TranslateForDisplay(f[0], f[1], f[2], f[3], f[4], f[5]);
  if (m_pSink != nullptr) m_pSink->OnReceivedText(&m_text);
  m_text.SetSize(0);
}

bool CReceivedDataParser::Fill(unsigned waitMs) {
  if (m_nPendingPos < m_pending.size) return true;
  m_pending.SetSize(0);
  m_nPendingPos = 0;
  if (m_pPort == nullptr) return false;
  // A growth that could not allocate leaves the old buffer: the read must fit what is really there.
  if (!m_pending.EnsureCapacity(kReadAhead) || m_pending.GetCapacity() < kReadAhead) return false;
  auto* buffer = reinterpret_cast<unsigned char*>(m_pending.buffer);
  unsigned got = m_pPort->Read(buffer, kReadAhead, 0);
  if (got == 0) got = m_pPort->Read(buffer, 1, waitMs);
  // The bytes are already in place: the size is set without SetSize, which would clear them.
  m_pending.size = std::min(got, kReadAhead);
  m_pending.buffer[m_pending.size] = 0;
  return m_pending.size > 0;
}

bool CReceivedDataParser::InterruptRequested() const {
  return m_interruptCheck && m_interruptCheck();
}

bool CReceivedDataParser::FillUnlessInterrupted(unsigned waitMs) {
  if (!m_interruptCheck || m_nState != kIdle) return Fill(waitMs);
  unsigned left = waitMs;
  for (;;) {
    const unsigned slice = std::min(left, kInterruptSliceMs);
    if (Fill(slice)) return true;
    left -= slice;
    if (left == 0 || InterruptRequested()) return false;
  }
}

unsigned CReceivedDataParser::ReadBytes(unsigned char* out, unsigned count, unsigned waitMs) {
  if (count == 0) return 0;
  if (m_nPendingPos < m_pending.size) {
    const unsigned n = std::min(count, m_pending.size - m_nPendingPos);
    std::copy(m_pending.buffer + m_nPendingPos, m_pending.buffer + m_nPendingPos + n, out);
    m_nPendingPos += n;
    return n;
  }
  if (m_pPort == nullptr) return 0;
  return std::min(m_pPort->Read(out, count, waitMs), count);
}

void CReceivedDataParser::DiscardInput() {
  m_pending.SetSize(0);
  m_nPendingPos = 0;
  if (m_pPort != nullptr) m_pPort->WaitAndPurgeInput(0);
}
