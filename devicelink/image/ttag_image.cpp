/*
 * Describes the image-ship command to the TTAG base and turns image replies into a window, a size
 * and image bytes. The constructor binds members to parameter names, and the validation hooks
 * check the window and derive the size from it. For replies without the tagged frame, ParsePayload
 * recognises the form by its first bytes, ParseRawImage reads the raw header, and ParseTrailer
 * parses the echo before TakeImageBytes cuts out the image. That order matters because the
 * incoming data may be the image buffer itself.
 */
#include "devicelink/image/ttag_image.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "devicelink/strings/tstring.h"

namespace {

constexpr unsigned kImageDataCapacity = 200;
constexpr int kMaxHeaderField = 9999;
constexpr unsigned kRawFieldCount = 7;
// The fields follow the 8 start characters: 8 + 7 x 4 = 36, which is kImageRawHeaderLength.
constexpr unsigned kRawFieldsOffset = 8;

// The header has no separators, so each field must be exactly four digits (640 becomes 0640); a
// longer or negative value is refused.
bool AppendField(TSTRING* out, int value) {
  if (value < 0 || value > kMaxHeaderField) return false;
  char text[8];
  std::snprintf(text, sizeof text, "%04d", value);
  return out->Append(text, 4);
}

bool InRange(int value, int min, int max) {
  return value >= min && value <= max;
}

}  // namespace

// Registration order is also the order on the wire. The base gets pointers to the members, and
// registering gives each its default: m_nBottom starts at 0 in the class but is 2047 afterwards.
TTAG_IMAGE::TTAG_IMAGE(const char* name, CCommunicationHandler* handler, TTRANSFER_STATUS* status,
                       TCOMMAND_HANDLER* commandHandler)
    : TTAG(handler, status, commandHandler, false),
      m_pImageData(std::make_unique<BITSTRING>(kImageDataCapacity, true)) {
  SetCommand(name);
  SetPayloadBuffer(m_pImageData.get());
  // The raw forms travel with P 0 or 1.
  SetParameterRange(m_nProtocolIndex, 0, 5);
  constexpr int kMaxInt = 2147483647;
  AddIntParameter("L", &m_nLeft, 0, 0, kImageWindowMaxEdge, true);
  AddIntParameter("R", &m_nRight, 0, 0, kImageWindowMaxEdge, true);
  AddIntParameter("B", &m_nBottom, kImageWindowMaxEdge, 0, kImageWindowMaxEdge, true);
  AddIntParameter("T", &m_nTop, 0, 0, kImageWindowMaxEdge, true);
  AddIntParameter("M", &m_nMargin, 0, 0, kImageWindowMaxEdge, true);
  // The range lets 2 to 7 through; OnValidate refuses them.
  AddIntParameter("D", &m_nDepth, 8, 1, 8, true);
  AddIntParameter("S", &m_nSubsample, 1, 1, kImageMaxSubsample, true);
  AddIntParameter("C", &m_nC, 0, 0, 1, false);
  AddIntParameter("E", &m_nEdge, 0, 0, kMaxInt, false);
  AddIntParameter("IR", &m_nIR, 0, 0, 3, false);
  AddIntParameter("H", &m_nHistogram, 0, 0, 1, false);
  AddIntParameter("I", &m_nI, 0, 0, 1, false);
  AddIntParameter("IX", &m_nIX, 0, 0, 1, false);
  AddIntParameter("IY", &m_nIY, 0, 0, 1, false);
  AddIntParameter("Q", &m_nQ, 0, 0, 1, false);
  AddIntParameter("V", &m_nV, 0, 0, 1, false);
  AddIntParameter("Z", &m_nZ, 0, 0, 1, false);
  AddIntParameter("U", &m_nDocumentFilter, 0, 0, 255, false);
  AddIntParameter("A", &m_nA, 0, 0, 1, false);
  AddIntParameter("K", &m_nGamma, 0, 0, 1000, false);
  AddIntParameter("W", &m_nW, 0, 0, 1, false);
  AddIntParameter("F", &m_nFormat, TIMAGE_FORMAT_RAW_GREY, 0, kTimageMaxFormat, true);
  AddIntParameter("J", &m_nJpegQuality, 80, 0, 100, false);
  AddIntParameter("G", &m_nG, 0, 0, kMaxInt, false);
  AddIntParameter("X", &m_nX, 0, 0, kMaxInt, false);
  AddIntParameter("O", &m_nO, 0, 0, kMaxInt, false);
  AddIntParameter("Y", &m_nRotation, 0, 0, kMaxInt, false);
}

TTAG_IMAGE::~TTAG_IMAGE() {
  // m_pImageData is destroyed before the base destructor runs, so the base must let go of the
  // pointer first.
  SetPayloadBuffer(nullptr);
}

// The first broken rule decides the code. Equal edges are a valid window of one column or row. A
// margin of at most half the edge distance leaves at least one pixel: edges 0..8 with margin 4
// leave 9 - 8 = 1. The 64-bit differences cannot overflow.
void TTAG_IMAGE::OnValidate(int* result) {
  if (m_nRight < m_nLeft || m_nBottom < m_nTop) {
    *result = TTAG_IMAGE_WINDOW;
  } else if (m_nDepth != 1 && m_nDepth != 8) {
    *result = TTAG_IMAGE_DEPTH;
  } else if (m_nMargin < 0 || (int64_t{m_nRight} - m_nLeft) / 2 < m_nMargin ||
             (int64_t{m_nBottom} - m_nTop) / 2 < m_nMargin) {
    *result = TTAG_IMAGE_MARGIN;
  }
}

// Sets both sizes or neither, and leaves them alone when an earlier step has failed.
void TTAG_IMAGE::OnParseComplete(int* result) {
  if (!TagResultContinues(*result)) return;
  if (m_nSubsample <= 0) {
    *result = TTAG_IMAGE_EMPTY_SIZE;
    return;
  }
  // Both edges count, hence the + 1, and an incomplete last step is dropped: 0..639 at step 2
  // gives 320, but 0..8 at step 10 gives 0 and is refused.
  const int64_t width = (int64_t{m_nRight} - m_nLeft - 2 * int64_t{m_nMargin} + 1) / m_nSubsample;
  const int64_t height = (int64_t{m_nBottom} - m_nTop - 2 * int64_t{m_nMargin} + 1) / m_nSubsample;
  // Values set outside the parameter ranges cannot give a size beyond the sensor either.
  if (width <= 0 || height <= 0 || width > kImageMaxSide || height > kImageMaxSide) {
    *result = TTAG_IMAGE_EMPTY_SIZE;
    return;
  }
  m_nWidth = static_cast<int>(width);
  m_nHeight = static_cast<int>(height);
}

bool TTAG_IMAGE::OnParameterLoaded(const char* name, int* /*result*/) {
  if (CompareTextNoCase(name, "I", true) == 0) {
    m_nIX = m_nI;
    m_nIY = m_nI;
  }
  return true;
}

// True with an empty out means that the format has no raw header; false means that no header can
// be written.
bool TTAG_IMAGE::BuildRawMessage(TSTRING* out) {
  if (out == nullptr) return false;
  out->SetSize(0);
  if (m_nProtocol >= 2 || m_nFormat < 0 || m_nFormat > kTimageMaxFormat) return false;
  const char* start = nullptr;
  char coded[9] = "]!!)8bT(";
  switch (m_nFormat) {
    case TIMAGE_FORMAT_KIM:
    case TIMAGE_FORMAT_OUTLINED:
      if (m_nDepth != 1 && m_nDepth != 8) return false;
      // Index 4 is the depth digit. The raw binary and grey forms below have a fixed digit and
      // ignore m_nDepth.
      coded[4] = static_cast<char>('0' + m_nDepth);
      start = coded;
      break;
    case TIMAGE_FORMAT_RAW_BINARY:
      start = "]!!)1bU(";
      break;
    case TIMAGE_FORMAT_RAW_GREY:
      start = "]!!)8bU(";
      break;
    default:
      return true;
  }
  // ParseRawImage reads the fields in this same order, which differs from the parameter order, so
  // change both together.
  const bool ok = out->Append(start, 8) && AppendField(out, m_nWidth) && AppendField(out, m_nHeight) &&
                  AppendField(out, m_nLeft) && AppendField(out, m_nTop) && AppendField(out, m_nRight) &&
                  AppendField(out, m_nBottom) && AppendField(out, m_nSubsample);
  // A field that fails late leaves the earlier ones in out, so the partial header is dropped.
  if (!ok) out->SetSize(0);
  return ok;
}

bool TTAG_IMAGE::TakeImageBytes(TSTRING* data, unsigned start, unsigned end) {
  bool ok = true;
  if (data == m_pImageData.get()) {
    // The tail goes first, since end counts from the old beginning and would be wrong once the
    // head is removed.
    ok = m_pImageData->SetSize(end) && m_pImageData->Remove(0, start);
  } else if (end == start) {
    m_pImageData->SetSize(0);
  } else {
    ok = m_pImageData->Copy(data->buffer + start, end - start);
  }
  m_pImageData->Rewind();
  return ok;
}

// Parameter from keeps a match inside the header or signature from counting as the echo. Parameter
// start says where the image begins: 36 for raw data, 0 for files, whose signature belongs to the
// image.
int TTAG_IMAGE::ParseTrailer(TSTRING* data, unsigned from, unsigned start) {
  // The last occurrence of the command name, letter case ignored; one that starts before from is no echo.
  int echo = -1;
  if (!data->Find(m_pCommand.get(), false, -1, &echo) || echo < static_cast<int>(from)) echo = -1;
  int result = TTAG_OK;
  if (echo >= 0) {
    // A view into data, so it must be parsed before TakeImageBytes changes that buffer.
    const TSTRING reply(TSTRING::ReadOnlyView{}, data->buffer + echo, data->size - static_cast<unsigned>(echo));
    result = ParseReply(&reply, nullptr);
  }
  if (!TagResultContinues(result)) return result;
  const unsigned end = echo >= 0 ? static_cast<unsigned>(echo) : data->size;
  if (!TakeImageBytes(data, start, end)) return TTAG_STRING_FAILED;
  return result;
}

// Needs more than 36 bytes and a checked start, which ParsePayload ensures. No window member
// changes until the whole header has passed.
int TTAG_IMAGE::ParseRawImage(TSTRING* data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data->buffer);
  int fields[kRawFieldCount] = {};
  for (unsigned f = 0; f < kRawFieldCount; ++f) {
    for (unsigned k = 0; k < 4; ++k) {
      const unsigned char c = p[kRawFieldsOffset + 4 * f + k];
      if (c < '0' || c > '9') return TTAG_REPLY_STATUS;
      fields[f] = fields[f] * 10 + (c - '0');
    }
  }
  const int width = fields[0], height = fields[1], left = fields[2], top = fields[3], right = fields[4],
            bottom = fields[5], step = fields[6];
  // Every field is checked before it is used (the step divides below).
  if (!InRange(width, 1, kImageMaxSide) || !InRange(height, 1, kImageMaxSide) ||
      !InRange(left, 0, kImageWindowMaxEdge) || !InRange(top, 0, kImageWindowMaxEdge) ||
      !InRange(right, 0, kImageWindowMaxEdge) || !InRange(bottom, 0, kImageWindowMaxEdge) ||
      !InRange(step, 1, kImageMaxSubsample))
    return TTAG_OUT_OF_RANGE;
  // An inverted window fails here too: left 5, right 3 gives -1, while width is at least 1.
  if ((right - left + 1) / step != width || (bottom - top + 1) / step != height) return TTAG_IMAGE_WINDOW;
  m_nDepth = p[4] - '0';
  // T coding is read back as KIM, also when BuildRawMessage wrote it for the outlined format.
  m_nFormat = p[6] == 'T' ? TIMAGE_FORMAT_KIM : (m_nDepth == 1 ? TIMAGE_FORMAT_RAW_BINARY : TIMAGE_FORMAT_RAW_GREY);
  m_nProtocol = 0;
  m_nWidth = width;
  m_nHeight = height;
  m_nLeft = left;
  m_nTop = top;
  m_nRight = right;
  m_nBottom = bottom;
  m_nSubsample = step;
  // The members are set before this call, so parameters in the echo replace the header's values.
  return ParseTrailer(data, kImageRawHeaderLength, kImageRawHeaderLength);
}

bool TTAG_IMAGE::ParsePayload(TSTRING* data, int* result) {
  m_nFormat = TIMAGE_FORMAT_EXAMINING;
  if (data == nullptr || result == nullptr) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(data->buffer);
  const unsigned n = data->size;
  if (n > kImageRawHeaderLength && std::memcmp(p, "]!!)", 4) == 0 && (p[4] == '1' || p[4] == '8') && p[5] == 'b' &&
      (p[6] == 'T' || p[6] == 'U') && p[7] == '(') {
    *result = ParseRawImage(data);
  } else if (n > 4 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF && p[3] == 0xE0) {
    // Set before the echo is parsed, so the echo can still change them.
    m_nDepth = 8;
    m_nFormat = TIMAGE_FORMAT_JPEG;
    m_nProtocol = 0;
    *result = ParseTrailer(data, 4, 0);
  } else if (n > 2 && ((p[0] == 'B' && p[1] == 'M') || (p[0] == 'I' && p[1] == 'I'))) {
    m_nDepth = 8;
    m_nFormat = p[0] == 'B' ? TIMAGE_FORMAT_BMP : TIMAGE_FORMAT_TIFF_GREY;
    m_nProtocol = 0;
    *result = ParseTrailer(data, 2, 0);
  } else {
    // Not one of the known forms; *result is left untouched.
    return false;
  }
  // A failed examination leaves no image behind.
  if (!TagResultContinues(*result)) m_nFormat = TIMAGE_FORMAT_EXAMINING;
  return true;
}
