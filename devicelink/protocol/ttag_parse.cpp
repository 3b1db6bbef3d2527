// TTAG: parsing received messages and replies back into the parameter table, and the frame-header checks.
#include <cstdint>
#include <cstring>
#include <string>

#include "devicelink/protocol/ttag.h"
#include "devicelink/strings/tstring.h"

namespace {

constexpr unsigned char kAck = 0x06;
constexpr unsigned char kNak = 0x15;
constexpr unsigned char kEnq = 0x05;

bool IsBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
bool IsDecimalDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}
unsigned char Fold(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Reads length bytes from both sides without looking for a NUL, so callers first check that enough
// are left.
bool EqualNoCase(const char* a, const char* b, unsigned length) {
  for (unsigned i = 0; i < length; ++i)
    if (Fold(static_cast<unsigned char>(a[i])) != Fold(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A name ends before a digit, a minus, a double quote or GS.
bool EndsName(unsigned char c) {
  return IsDecimalDigit(c) || c == '-' || c == '"' || c == TTAG_GS;
}

// Assembled byte by byte, low byte first, so neither alignment nor the host's byte order matters:
// 0C 01 00 00 gives 268.
uint32_t LengthField(const unsigned char* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

bool StartsFrame(const char* data, unsigned length) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  return length >= TTAG_FRAME_HEADER_SIZE && p[0] == TTAG_SYN && p[1] == TTAG_MARKER && p[6] == TTAG_CR;
}

}  // namespace

int ParseTagInteger(const char* data, unsigned length, unsigned* consumed, bool* overflow) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  unsigned i = 0;
  *consumed = 0;
  *overflow = false;
  while (i < length && IsBlank(p[i])) ++i;
  bool negative = false;
  if (i < length && (p[i] == '+' || p[i] == '-')) {
    negative = p[i] == '-';
    ++i;
    while (i < length && IsBlank(p[i])) ++i;
  }
  uint64_t value = 0;
  unsigned digits = 0;
  // Ten digits fit easily in 64 bits. An eleventh is left unread, and ParseParameters then finds a
  // digit where a name should start and returns TTAG_MISSING_NAME.
  while (i < length && digits < 10 && IsDecimalDigit(p[i])) {
    value = value * 10 + (p[i] - '0');
    ++i;
    ++digits;
  }
  if (digits == 0) return 0;
  *consumed = i;
  // Ten digits reach past 32 bits; such a value is refused rather than wrapped. Up to 32 bits the bit pattern is
  // kept, as the byte string's ParseDecimal keeps it: devices send unsigned values (checksums, serial numbers).
  if (value > UINT32_MAX) {
    *overflow = true;
    return 0;
  }
  uint32_t bits = static_cast<uint32_t>(value);
  // Negating the unsigned form avoids signed overflow for -2147483648. Without a sign, 4294967295
  // comes out as -1.
  if (negative) bits = 0u - bits;
  return static_cast<int>(bits);
}

// False means the old value was kept, and ParseParameters turns it into minus the index. A quoted
// value for an integer entry, or a number for a string entry, is rejected too.
bool TTAG::StoreParameter(TTAG_PARAMETER& entry, const char* data, unsigned length, bool isString, int value) {
  if (entry.kind == TTAG_INTEGER) {
    if (isString || (entry.hasRange && (value < entry.min || value > entry.max))) return false;
    *entry.intValue = value;
    return true;
  }
  if (!isString) return false;
  // Unescaping works on a local string, so the entry is not touched unless the whole value
  // decodes. The size comparison catches a copy that came up short.
  TSTRING unescaped(data, length, true, false);
  if (unescaped.size != length || !unescaped.Unescape()) return false;
  return entry.stringValue->Copy(&unescaped) || unescaped.size == 0;
}

int TTAG::ParseParameters(const TSTRING* text, int* frameLength) {
  int result = TTAG_OK;
  if (frameLength != nullptr) *frameLength = -1;
  if (text == nullptr) return TTAG_MISSING_NAME;
  const char* b = text->buffer;
  const unsigned n = text->size;
  unsigned pos = 0;
  if (StartsFrame(b, n)) {
    if (frameLength != nullptr)
      *frameLength = static_cast<int>(LengthField(reinterpret_cast<const unsigned char*>(b) + 2));
    pos = TTAG_FRAME_HEADER_SIZE;
  }
  const unsigned commandLength = m_pCommand->size;
  // The command name is optional here and skipped when present. pos is 0 or 7 and not above n, so
  // n - pos cannot wrap.
  if (commandLength != 0 && n - pos >= commandLength && EqualNoCase(b + pos, m_pCommand->buffer, commandLength))
    pos += commandLength;
  // From here on, modified marks the names seen in this text; entries it does not mention keep
  // their earlier values.
  for (TTAG_PARAMETER& entry : m_pParameters) entry.modified = false;

  // Each turn reads a value, then its name. In 2P5CR, P takes 2, but 5 is outside 0 to 1 for CR at
  // index 1, so result becomes -1, the old value stays and the loop goes on. A later good value
  // does not clear that result; a later unknown or rejected one replaces it.
  while (pos < n && TagResultContinues(result)) {
    bool isString = false;
    bool overflow = false;
    int value = 0;
    const char* stringData = nullptr;
    unsigned stringLength = 0;
    if (b[pos] == '"') {
      // The next quote closes the value, since the sender writes a quote inside it as \22.
      const void* close = std::memchr(b + pos + 1, '"', n - pos - 1);
      if (close == nullptr) {
        result = TTAG_STRING_FAILED;
        break;
      }
      stringData = b + pos + 1;
      stringLength = static_cast<unsigned>(static_cast<const char*>(close) - stringData);
      pos += stringLength + 2;
      isString = true;
    } else {
      unsigned consumed = 0;
      value = ParseTagInteger(b + pos, n - pos, &consumed, &overflow);
      // Not final yet: the name is still read so that the hook hears of it, and a name missing
      // from the table turns the result into TTAG_UNKNOWN_PARAMETER.
      if (consumed == 0) result = TTAG_MISSING_VALUE;
      pos += consumed;
    }
    const unsigned nameStart = pos;
    while (pos < n && !EndsName(static_cast<unsigned char>(b[pos]))) ++pos;
    if (pos == nameStart) {
      result = TTAG_MISSING_NAME;
      break;
    }
    const std::string name(b + nameStart, pos - nameStart);
    int index = -1;
    if (!FindParameter(name.data(), static_cast<unsigned>(name.size()), &index)) {
      result = TTAG_UNKNOWN_PARAMETER;
    } else {
      TTAG_PARAMETER& entry = m_pParameters[index];
      entry.modified = true;
      if (result != TTAG_MISSING_VALUE &&
          (overflow || !StoreParameter(entry, stringData, stringLength, isString, value)))
        result = -index;
    }
    // The hook may replace result; by setting a code that continues, it can accept a name that
    // came without a value.
    if (TagResultContinues(result) || result == TTAG_MISSING_VALUE) OnParameterLoaded(name.c_str(), &result);
    if (result == TTAG_MISSING_VALUE) break;
  }
  if (TagResultContinues(result)) OnValidate(&result);
  // Tested again because OnValidate may have turned result into a failure.
  if (TagResultContinues(result)) OnParseComplete(&result);
  return result;
}

int TTAG::LoadMessage(TSTRING* data, char** payload, int* payloadLength) {
  if (payload != nullptr) *payload = nullptr;
  if (payloadLength != nullptr) *payloadLength = 0;
  if (data == nullptr) return TTAG_NO_SEPARATOR;
  int result = TTAG_OK;
  // The subclass gets the message before any parameter is touched.
  if (ParsePayload(data, &result)) return result;
  // In a frame the length field may hold a GS byte; the separator comes after the header.
  const unsigned from = StartsFrame(data->buffer, data->size) ? TTAG_FRAME_HEADER_SIZE : 0;
  if (from >= data->size) return TTAG_NO_SEPARATOR;
  const void* gs = std::memchr(data->buffer + from, TTAG_GS, data->size - from);
  if (gs == nullptr) return TTAG_NO_SEPARATOR;
  const auto separator = static_cast<unsigned>(static_cast<const char*>(gs) - data->buffer);
  const TSTRING parameters(TSTRING::ReadOnlyView{}, data->buffer, separator);
  int frameLength = -1;
  // The parameters must be parsed before the payload is decoded: P among them sets m_nProtocol,
  // which decides whether the payload is unescaped below.
  result = ParseParameters(&parameters, &frameLength);
  if (!TagResultContinues(result)) return result;
  char* body = data->buffer + separator + 1;
  // Everything after the separator is taken as payload, so data must hold one message and nothing
  // behind it.
  unsigned length = data->size - separator - 1;
  if (m_nProtocol == 1) {
    unsigned out = 0;
    // Decoding in place works because out does not pass i, so no unread byte is overwritten. Bytes
    // 41 1B 04 04 become 41 04: the escaped 04 stays and the last one is dropped as the
    // terminator.
    for (unsigned i = 0; i < length; ++i) {
      if (static_cast<unsigned char>(body[i]) == TTAG::kRawEscape && i + 1 < length) ++i;
      body[out++] = body[i];
    }
    if (out > 0 && static_cast<unsigned char>(body[out - 1]) == TTAG::kRawEnd) --out;
    length = out;
  }
  if (payload != nullptr) *payload = body;
  if (payloadLength != nullptr) *payloadLength = static_cast<int>(length);
  return result;
}

int TTAG::LoadTaggedImage(TSTRING* data) {
  if (m_pPayload == nullptr) return TTAG_NO_PAYLOAD;
  char* payload = nullptr;
  int length = 0;
  const int result = LoadMessage(data, &payload, &length);
  // payload is still null when ParsePayload took the whole message.
  if (!TagResultContinues(result) || payload == nullptr) return result;
  if (data == m_pPayload) {
    // The payload is a tail of the buffer itself: move it to the front.
    const auto offset = static_cast<unsigned>(payload - m_pPayload->buffer);
    m_pPayload->Remove(0, offset);
    // Cuts off the bytes that unescaping left behind the shortened payload.
    m_pPayload->SetSize(static_cast<unsigned>(length));
    return result;
  }
  if (!m_pPayload->Copy(payload, static_cast<unsigned>(length)) && length != 0) return TTAG_STRING_FAILED;
  return result;
}

int TTAG::ParseReply(const TSTRING* reply, int* length) {
  if (length != nullptr) *length = 0;
  if (reply == nullptr || m_pCommand->size == 0) return TTAG_OK;
  int start = -1;
  // A reply without the command name gives TTAG_OK with *length 0, so the length tells it from a
  // parsed reply.
  if (!reply->Find(m_pCommand->buffer, m_pCommand->size, false, 1, &start)) return TTAG_OK;
  TSTRING text(reply->buffer + start, reply->size - static_cast<unsigned>(start), true, false);
  if (length != nullptr) *length = static_cast<int>(text.size);
  // strchr also finds the NUL that ends its set, hence the extra test for a zero byte. The end is
  // peeled in order: for 1CR, ACK and a dot, first the dot goes, then the ACK.
  if (text.size > 0 && std::strchr(".!@&", text.buffer[text.size - 1]) != nullptr && text.buffer[text.size - 1] != 0)
    text.SetSize(text.size - 1);
  if (text.size > 0) {
    const auto last = static_cast<unsigned char>(text.buffer[text.size - 1]);
    if (last == kNak || last == kEnq) return TTAG_REPLY_STATUS;
    if (last == kAck) text.SetSize(text.size - 1);
  }
  int frameLength = -1;
  return ParseParameters(&text, &frameLength);
}

int TTAG::FindFrame(const TSTRING* data) const {
  if (data == nullptr) return -1;
  const auto* p = reinterpret_cast<const unsigned char*>(data->buffer);
  const unsigned n = data->size;
  const unsigned commandLength = m_pCommand->size;
  // A match needs the 7 header bytes, 6 more for the name and at least one after them, so 14 in
  // all.
  for (unsigned i = 0; i + 13 < n; ++i) {
    if (p[i] != TTAG_SYN || p[i + 1] != TTAG_MARKER || p[i + 6] != TTAG_CR) continue;
    if (uint64_t{i} + TTAG_FRAME_HEADER_SIZE + commandLength > n) continue;
    if (EqualNoCase(data->buffer + i + TTAG_FRAME_HEADER_SIZE, m_pCommand->buffer, commandLength))
      return static_cast<int>(i);
  }
  return -1;
}

// The length is handed out unchecked: a field of 2^31 or more comes out negative, so the caller
// has to test its range.
bool ReadTaggedFrameLength(const TSTRING* data, int* length) {
  if (length != nullptr) *length = -1;
  if (data == nullptr || !StartsFrame(data->buffer, data->size)) return false;
  if (length != nullptr)
    *length = static_cast<int>(LengthField(reinterpret_cast<const unsigned char*>(data->buffer) + 2));
  return true;
}

int ValidateTaggedFrameHeader(const char* data, unsigned length, int maxLength) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  // The bytes that are there are checked in order; a header cut short is an incomplete frame.
  if (data == nullptr || length < 1) return TTAG_FRAME_INCOMPLETE;
  if (p[0] != TTAG_SYN) return TTAG_FRAME_BAD_SYN;
  if (length < 2) return TTAG_FRAME_INCOMPLETE;
  if (p[1] != TTAG_MARKER) return TTAG_FRAME_BAD_MARKER;
  // The length is complete after six bytes, so a bad one is reported before the CR has arrived.
  if (length < 6) return TTAG_FRAME_INCOMPLETE;
  const auto frameLength = static_cast<int32_t>(LengthField(p + 2));
  if (frameLength < 0 || frameLength > maxLength) return TTAG_FRAME_BAD_LENGTH;
  if (length < TTAG_FRAME_HEADER_SIZE) return TTAG_FRAME_INCOMPLETE;
  if (p[6] != TTAG_CR) return TTAG_FRAME_BAD_CR;
  // Summed in 64 bits because a length near 2^31 plus 7 would overflow an int. A length of 12
  // makes 19: 18 bytes are incomplete, 19 are a whole frame and 20 are too long.
  const int64_t total = int64_t{frameLength} + TTAG_FRAME_HEADER_SIZE;
  if (length < total) return TTAG_FRAME_INCOMPLETE;
  if (length > total) return TTAG_FRAME_TOO_LONG;
  return TTAG_OK;
}
