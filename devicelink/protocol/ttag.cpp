// TTAG: the parameter table and the building of the wire forms.
#include "devicelink/protocol/ttag.h"

#include <cstdio>
#include <cstring>

#include "devicelink/strings/tstring.h"

namespace {

constexpr unsigned kNameCapacity = 20;
// Callers hold indices, which stay valid when the table grows; a reference to an entry may not
// survive that.
constexpr unsigned kTableGrowth = 10;

bool AppendDecimal(TSTRING* out, int value) {
  // Sixteen bytes hold the longest 32-bit value, -2147483648, which takes 11 characters and a NUL.
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%d", value);
  return out->Append(digits, static_cast<unsigned>(n));
}

// The printable form of a string value: backslashes doubled, other bytes outside 0x20..0x7E (GS included) as
// backslash and two hex digits, and the double quote as \22 so the value never holds a raw quote.
bool AppendQuotedValue(TSTRING* out, const TSTRING* value) {
  TSTRING escaped(value, true, false);
  // Escaping runs before the quotes are replaced; the other way round, the backslash of each \22
  // would itself be doubled. A value of a"b goes out as "a\22b".
  if (!escaped.EscapeNonPrintable()) return false;
  if (!out->AppendChar('"')) return false;
  unsigned start = 0;
  for (unsigned i = 0; i < escaped.size; ++i) {
    if (escaped.buffer[i] != '"') continue;
    if (!out->Append(escaped.buffer + start, i - start) || !out->Append("\\22", 3)) return false;
    start = i + 1;
  }
  return out->Append(escaped.buffer + start, escaped.size - start) && out->AppendChar('"');
}

}  // namespace

// Defined here, where TSTRING is complete, because the unique_ptr member needs that to destroy its
// string and the header has just a forward declaration. The noexcept moves let the vector relocate
// entries when it grows.
TTAG_PARAMETER::TTAG_PARAMETER() = default;
TTAG_PARAMETER::~TTAG_PARAMETER() = default;
TTAG_PARAMETER::TTAG_PARAMETER(TTAG_PARAMETER&&) noexcept = default;
TTAG_PARAMETER& TTAG_PARAMETER::operator=(TTAG_PARAMETER&&) noexcept = default;

// The built-in parameters are registered before a subclass constructor can add its own, which puts
// P at index 0. Registration writes each default into the bound member without marking the entry
// modified.
TTAG::TTAG(CCommunicationHandler* communicationHandler, TTRANSFER_STATUS* transferStatus,
           TCOMMAND_HANDLER* commandHandler, bool responseRequired)
    : m_pDeviceAddress(std::make_unique<TSTRING>(kNameCapacity)),
      m_pDeviceName(std::make_unique<TSTRING>(kNameCapacity)),
      m_pCommand(std::make_unique<TSTRING>(kNameCapacity)),
      m_pCommunicationHandler(communicationHandler),
      m_pTransferStatus(transferStatus),
      m_pCommandHandler(commandHandler) {
  m_pParameters.reserve(kTableGrowth);
  m_nProtocolIndex = AddIntParameter("P", &m_nProtocol, 2, 2, 5, true);
  m_nSendAllIndex = AddIntParameter("CR", &m_bSendAll, 0, 0, 1, false);
  m_nResponseRequiredIndex = AddIntParameter("RSPREQ", &m_nResponseRequired, responseRequired ? 1 : 0, 0, 1, false);
  m_nDeviceAddressIndex = AddStringParameter("DEVADDR", m_pDeviceAddress.get(), "", 0, false);
  m_nDeviceNameIndex = AddStringParameter("DEVNAME", m_pDeviceName.get(), "", 0, false);
}

TTAG::~TTAG() = default;

bool TTAG::SetCommand(const char* name) {
  return m_pCommand->Copy(name);
}

// --- the table --------------------------------------------------------------------------------------------------

int TTAG::AddIntParameter(const char* name, int* value, int defaultValue, bool hasRange, int min, int max,
                          bool alwaysSend) {
  // Later sets, resets and parses write straight through the value pointer, so the integer must
  // live as long as the table uses it.
  if (name == nullptr || value == nullptr || min > max) return -1;
  int index = -1;
  // A name already present keeps its first entry: the new pointer, default and range are ignored
  // and *value is not written.
  if (FindParameter(name, &index, nullptr)) return index;
  // A default outside the range is clamped rather than refused: 9 with a range of 2 to 5 is stored
  // as 5.
  if (hasRange) defaultValue = defaultValue < min ? min : (defaultValue > max ? max : defaultValue);
  if (m_pParameters.size() == m_pParameters.capacity()) m_pParameters.reserve(m_pParameters.size() + kTableGrowth);
  TTAG_PARAMETER entry;
  entry.name = name;
  entry.kind = TTAG_INTEGER;
  entry.defaultInt = defaultValue;
  entry.min = hasRange ? min : 0;
  entry.max = hasRange ? max : 0;
  entry.intValue = value;
  entry.hasRange = hasRange;
  entry.alwaysSend = alwaysSend;
  *value = defaultValue;
  m_pParameters.push_back(std::move(entry));
  return static_cast<int>(m_pParameters.size()) - 1;
}

int TTAG::AddStringParameter(const char* name, TSTRING* value, const char* data, int length, bool alwaysSend) {
  if (name == nullptr || value == nullptr || length < 0) return -1;
  int index = -1;
  if (FindParameter(name, &index, nullptr)) return index;
  auto defaultValue = std::make_unique<TSTRING>(static_cast<unsigned>(length) + 1);
  if (!defaultValue->Copy(data == nullptr ? "" : data, data == nullptr ? 0 : static_cast<unsigned>(length))) return -1;
  // Failure counts only when there were bytes to copy; an empty default is accepted whatever Copy
  // returns.
  if (!value->Copy(defaultValue.get()) && defaultValue->size != 0) return -1;
  if (m_pParameters.size() == m_pParameters.capacity()) m_pParameters.reserve(m_pParameters.size() + kTableGrowth);
  TTAG_PARAMETER entry;
  entry.name = name;
  entry.kind = TTAG_STRING;
  entry.defaultString = std::move(defaultValue);
  entry.stringValue = value;
  entry.alwaysSend = alwaysSend;
  m_pParameters.push_back(std::move(entry));
  return static_cast<int>(m_pParameters.size()) - 1;
}

int TTAG::AddStringParameter(const char* name, TSTRING* value, const TSTRING* defaultValue, bool alwaysSend) {
  if (defaultValue == nullptr) return AddStringParameter(name, value, "", 0, alwaysSend);
  return AddStringParameter(name, value, defaultValue->buffer, static_cast<int>(defaultValue->size), alwaysSend);
}

bool TTAG::FindParameter(const char* name, unsigned nameLength, int* index) const {
  for (size_t i = 0; i < m_pParameters.size(); ++i) {
    const std::string& entry = m_pParameters[i].name;
    // Comparing lengths first keeps a name from matching a longer one that begins with it.
    if (entry.size() == nameLength && CompareTextNoCaseN(entry.c_str(), name, nameLength, true) == 0) {
      if (index != nullptr) *index = static_cast<int>(i);
      return true;
    }
  }
  if (index != nullptr) *index = -1;
  return false;
}

// Positions equal indices: entries are only ever appended.
bool TTAG::FindParameter(const char* name, int* index, int* position) const {
  int found = -1;
  const bool ok = name != nullptr && FindParameter(name, static_cast<unsigned>(std::strlen(name)), &found);
  if (index != nullptr) *index = found;
  if (position != nullptr) *position = found;
  return ok;
}

int TTAG::SetIntParameter(const char* name, int value) {
  int index = -1;
  // TTAG_UNKNOWN_PARAMETER is 3, which TagResultContinues accepts, so a caller that needs the
  // value stored has to compare with TTAG_OK.
  if (!FindParameter(name, &index, nullptr)) return TTAG_UNKNOWN_PARAMETER;
  TTAG_PARAMETER& entry = m_pParameters[index];
  if (entry.kind != TTAG_INTEGER) return TTAG_WRONG_KIND;
  // Unlike a default, a set value is refused, not clamped, and the old value and the modified flag
  // stay. With P limited to 2 to 5, setting 6 returns TTAG_OUT_OF_RANGE.
  if (entry.hasRange && (value < entry.min || value > entry.max)) return TTAG_OUT_OF_RANGE;
  *entry.intValue = value;
  entry.modified = true;
  return TTAG_OK;
}

int TTAG::SetStringParameter(const char* name, const char* data, int length) {
  int index = -1;
  if (!FindParameter(name, &index, nullptr)) return TTAG_UNKNOWN_PARAMETER;
  TTAG_PARAMETER& entry = m_pParameters[index];
  if (entry.kind != TTAG_STRING) return TTAG_WRONG_KIND;
  if (length < 0 || (data == nullptr && length != 0)) return TTAG_STRING_FAILED;
  // A copy that fails leaves the old value.
  TSTRING copy(static_cast<unsigned>(length) + 1);
  if (!copy.Copy(data == nullptr ? "" : data, static_cast<unsigned>(length))) return TTAG_STRING_FAILED;
  if (!entry.stringValue->Copy(&copy) && length != 0) return TTAG_STRING_FAILED;
  entry.modified = true;
  return TTAG_OK;
}

int TTAG::SetStringParameter(const char* name, const TSTRING* value) {
  if (value == nullptr) return SetStringParameter(name, "", 0);
  return SetStringParameter(name, value->buffer, static_cast<int>(value->size));
}

int TTAG::SetStringParameter(const char* name, const char* text) {
  return SetStringParameter(name, text, text == nullptr ? 0 : static_cast<int>(std::strlen(text)));
}

// The built-in entries go back to their defaults as well, so this also resets the protocol number
// and the send-all flag.
void TTAG::ResetParameters() {
  for (TTAG_PARAMETER& entry : m_pParameters) {
    if (entry.kind == TTAG_INTEGER)
      *entry.intValue = entry.defaultInt;
    else
      entry.stringValue->Copy(entry.defaultString.get());
    entry.modified = false;
  }
}

// Changes the limits alone: the current value and the default are not adjusted, so
// ValidateParameters may now reject a value that passed before. CopyParameters compares ranges, so
// both tags need the same change.
bool TTAG::SetParameterRange(int index, int min, int max) {
  if (index < 0 || index >= GetParameterCount() || min > max) return false;
  TTAG_PARAMETER& entry = m_pParameters[index];
  if (entry.kind != TTAG_INTEGER) return false;
  entry.hasRange = true;
  entry.min = min;
  entry.max = max;
  return true;
}

// The first value out of range ends the check and gives minus its index. For P that is 0, still
// distinct from TTAG_OK, which is 1. OnValidate runs after all the ranges have passed.
int TTAG::ValidateParameters() {
  for (size_t i = 0; i < m_pParameters.size(); ++i) {
    const TTAG_PARAMETER& entry = m_pParameters[i];
    if (entry.kind == TTAG_INTEGER && entry.hasRange && (*entry.intValue < entry.min || *entry.intValue > entry.max))
      return -static_cast<int>(i);
  }
  int result = TTAG_OK;
  OnValidate(&result);
  return result;
}

int TTAG::CopyParameters(const TTAG* other) {
  if (other == nullptr) return TTAG_INCOMPATIBLE;
  // The cast is needed because ValidateParameters calls the non-const OnValidate hook.
  int result = const_cast<TTAG*>(other)->ValidateParameters();
  if (!TagResultContinues(result)) return result;
  if (other->m_pParameters.size() != m_pParameters.size()) return TTAG_INCOMPATIBLE;
  for (size_t i = 0; i < m_pParameters.size() && TagResultContinues(result); ++i) {
    TTAG_PARAMETER& mine = m_pParameters[i];
    const TTAG_PARAMETER& theirs = other->m_pParameters[i];
    // Entries are matched by position, so both tags must have registered the same parameters in
    // the same order. Names must agree in letter case here, unlike in FindParameter.
    if (mine.kind != theirs.kind || mine.name != theirs.name || mine.hasRange != theirs.hasRange ||
        (mine.hasRange && (mine.min != theirs.min || mine.max != theirs.max)))
      return TTAG_INCOMPATIBLE;
    if (mine.kind == TTAG_INTEGER) {
      *mine.intValue = *theirs.intValue;
    } else if (!mine.stringValue->Copy(theirs.stringValue) && theirs.stringValue->size != 0) {
      return TTAG_STRING_FAILED;
    }
    // The flag travels with the value so that the copy sends the same entries as its source.
    mine.modified = theirs.modified;
  }
  return result;
}

// --- building -----------------------------------------------------------------------------------------------------

bool TTAG::WriteParameters(TSTRING* out) const {
  // The value stands before its name, with no separator: with RSPREQ set to 1 and nothing else to
  // send, the result is 1RSPREQ and GS. The parser ends a name at a digit, minus, double quote or
  // GS, so a registered name must contain none of them.
  for (size_t i = 0; i < m_pParameters.size(); ++i) {
    const TTAG_PARAMETER& entry = m_pParameters[i];
    if (static_cast<int>(i) == m_nProtocolIndex) continue;  // written after the command name
    if (!entry.alwaysSend && !entry.modified && m_bSendAll == 0) continue;
    const bool ok =
        entry.kind == TTAG_INTEGER ? AppendDecimal(out, *entry.intValue) : AppendQuotedValue(out, entry.stringValue);
    if (!ok || !out->Append(entry.name.data(), static_cast<unsigned>(entry.name.size()))) return false;
  }
  // Written even when no parameter was, because LoadMessage needs the GS to find the payload.
  return out->AppendChar(TTAG_GS);
}

// Serves the protocols below 2. The subclass writes the part before the data through
// BuildRawMessage; protocol 1 then escapes and terminates the data, while protocol 0 appends it
// unchanged.
bool TTAG::BuildRawForm(TSTRING* out, const char* data, unsigned length) {
  if (!BuildRawMessage(out)) return false;
  if (data == nullptr || length == 0) return m_nProtocol != 1 || out->AppendChar(TTAG::kRawEnd);
  if (m_nProtocol != 1) return out->Append(data, length);
  unsigned start = 0;
  for (unsigned i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    if (byte != TTAG::kRawEscape && byte != TTAG::kRawEnd) continue;
    if (!out->Append(data + start, i - start) || !out->AppendChar(TTAG::kRawEscape)) return false;
    // start stays on the special byte, so the next run copies it right after its escape. Bytes 41
    // 1B 04 become 41 1B 1B 1B 04 04, the last being the terminator.
    start = i;
  }
  return out->Append(data + start, length - start) && out->AppendChar(TTAG::kRawEnd);
}

// Command name, protocol number and "P".
bool TTAG::AppendHead(TSTRING* out) const {
  return out->Append(m_pCommand.get()) && AppendDecimal(out, m_nProtocol) && out->AppendChar('P');
}

bool TTAG::BuildTaggedMessage(TSTRING* out, const char* data, unsigned length, bool withFrame) {
  if (out == nullptr) return false;
  // out is emptied before data is read, so data must not point into its buffer.
  out->SetSize(0);
  if (m_nProtocol < 2) return BuildRawForm(out, data, length);
  static const char kFrameHeader[TTAG_FRAME_HEADER_SIZE] = {TTAG_SYN, static_cast<char>(TTAG_MARKER), 0, 0, 0, 0,
                                                            TTAG_CR};
  if (withFrame && !out->Append(kFrameHeader, TTAG_FRAME_HEADER_SIZE)) return false;
  if (!AppendHead(out) || !WriteParameters(out)) return false;
  if (length != 0 && (data == nullptr || !out->Append(data, length))) return false;
  // The length was left as zeros until the size was known. It counts what follows the 7 header
  // bytes: a six-character name, 2P, GS and three payload bytes give 6 + 2 + 1 + 3 = 12.
  if (withFrame) out->PutInt32(2, static_cast<uint32_t>(out->size - TTAG_FRAME_HEADER_SIZE), 4);
  return true;
}

bool TTAG::BuildTaggedMessage(TSTRING* out, bool withFrame) {
  if (m_pPayload == nullptr) return false;
  return BuildTaggedMessage(out, m_pPayload->buffer, m_pPayload->size, withFrame);
}

bool TTAG::BuildSplitMessage(TSTRING* header, TSTRING* body, const char* data, unsigned length, bool withFrame) {
  if (header == nullptr || body == nullptr) return false;
  header->SetSize(0);
  body->SetSize(0);
  // The raw form goes whole into body, and header stays empty.
  if (m_nProtocol < 2) return BuildRawForm(body, data, length);
  if (!WriteParameters(body)) return false;
  if (length != 0 && (data == nullptr || !body->Append(data, length))) return false;
  // The header and body, sent one after the other, have the layout BuildTaggedMessage produces.
  // The body is built first because the length near the front of the header counts it too.
  TSTRING head(32);
  if (!AppendHead(&head)) return false;
  if (withFrame) {
    const uint64_t total = uint64_t{head.size} + body->size;
    // The length field has four bytes; the sum is taken in 64 bits so that it cannot wrap before
    // this test.
    if (total > 0xFFFFFFFFu) return false;
    if (!header->AppendChar(TTAG_SYN) || !header->AppendChar(TTAG_MARKER) ||
        !header->AppendInt32(static_cast<uint32_t>(total), 4) || !header->AppendChar(TTAG_CR))
      return false;
  }
  return header->Append(&head);
}

bool TTAG::BuildSplitMessage(TSTRING* header, TSTRING* body, bool withFrame) {
  if (m_pPayload == nullptr) return false;
  return BuildSplitMessage(header, body, m_pPayload->buffer, m_pPayload->size, withFrame);
}

// --- default hooks ------------------------------------------------------------------------------------------------

void TTAG::OnValidate(int* /*result*/) {}
void TTAG::OnParseComplete(int* /*result*/) {}
bool TTAG::ParsePayload(TSTRING* /*data*/, int* /*result*/) {
  return false;
}
// With this default, building fails for protocols below 2, so a subclass that allows them must
// override it.
bool TTAG::BuildRawMessage(TSTRING* /*out*/) {
  return false;
}
// ParseParameters acts on *result and not on the returned value, so an override steers the parse
// through result.
bool TTAG::OnParameterLoaded(const char* /*name*/, int* /*result*/) {
  return true;
}
