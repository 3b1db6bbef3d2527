// The imager's configuration items: groups of six-letter settings read with "?" or "^" and written as values.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "devicelink/serial/serial_communication_handler.h"
#include "devicelink/session/device_session.h"
#include "devicelink/session/device_session_internal.h"
#include "devicelink/session/image_items.h"

namespace {

// One bit for each of the nine items listed in kOrder. A read whose mask has all nine set asks for
// the whole group in one query instead of nine.
constexpr int32_t kAcquisitionDeviceBits = 0x1FF;

// Items are joined with ";" and nothing follows the last one, because SendConfigItems adds the
// closing "." itself. SNPWHT = -5 and then SNPDEL = 7 give "SNPWHT-5;SNPDEL7"; the minus sign goes
// out as part of the number.
void AppendItemValue(std::string& command, const char* tag, int32_t value) {
  if (!command.empty()) command += ';';
  command += tag;
  command += std::to_string(value);
}

// Joins like AppendItemValue, with the query sign in place of the number: "SNPLED?;SNPGAN?" for
// current values, "^" for defaults.
void AppendItemQuery(std::string& command, const char* tag, char query) {
  if (!command.empty()) command += ';';
  command += tag;
  command += query;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// "$Revision: 5.12$" -> "5.12": from the second character after the first ":" behind the first "$", up to the
// next "$" (or the end).
bool SoftwareRevisionField(std::string_view value, std::string* out) {
  // In "$Revision: 5.12$" the "$" is at 0, the ":" at 9, so start is 11 and end is 15, which cuts
  // out "5.12".
  const std::size_t dollar = value.find('$');
  if (dollar == std::string_view::npos) return false;
  const std::size_t colon = value.find(':', dollar + 1);
  // Keeps start within the text, since substr throws for a position past the end. "$Revision:" has
  // 10 characters and its ":" at 9, so 11 > 10 fails. With one more character start equals the
  // size, and the field is empty but valid.
  if (colon == std::string_view::npos || colon + 2 > value.size()) return false;
  const std::size_t start = colon + 2;
  const std::size_t end = value.find('$', start);
  *out = std::string(value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
  return true;
}

// "Board TD5600-002: 2026-03-14" -> "TD5600-002": after the first blank (and the white space behind it), up to the
// last non-blank before the next ":" (or the end).
bool RevisionField(std::string_view value, std::string* out) {
  // The example has its blank at 5, so start moves to 6; the ":" at 16 becomes end. The ":" is
  // searched for from start, so one inside the first word does not count.
  std::size_t start = value.find(' ');
  if (start == std::string_view::npos) return false;
  while (start < value.size() && IsBlank(value[start])) ++start;
  std::size_t end = value.find(':', start);
  if (end == std::string_view::npos) end = value.size();
  while (end > start && IsBlank(value[end - 1])) --end;
  // Nothing but white space was left between the blank and the ":" or the end, and that counts as
  // no field.
  if (end == start) return false;
  *out = std::string(value.substr(start, end - start));
  return true;
}

// The file the part number names: its first character, then what follows the next three, ".bin", no "-".
bool FirmwareFileName(const std::string& partNumber, std::string* out) {
  // substr(4) needs at least four characters. With exactly four the name is just the first
  // character and ".bin".
  if (partNumber.size() < 4) return false;
  // "KD51205600-021" keeps "K", drops "D51" and becomes "K205600-021.bin"; erasing the "-" then
  // gives "K205600021.bin".
  std::string name = partNumber.substr(0, 1) + partNumber.substr(4) + ".bin";
  std::erase(name, '-');
  *out = std::move(name);
  return true;
}

// Copies text with its terminating zero; false (and an empty text) when it does not fit.
bool CopyOut(const std::string& text, char* out, std::size_t capacity) {
  if (out == nullptr || capacity == 0) return false;
  // Equal sizes fail too, because the terminating zero needs its own byte: "VX5600" has six
  // characters and does not fit in six bytes.
  if (text.size() >= capacity) {
    out[0] = 0;
    return false;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

// Every session shares these records. The parser writes into them and the reads copy out of them,
// so an item missing from a reply shows the value of an earlier exchange. Assigning a fresh
// ConfigItemRecords through the reference resets them for all sessions.
ConfigItemRecords& CDeviceSession::LastKnownConfigItems() {
  static ConfigItemRecords records;  // one for the whole process
  return records;
}

ConfigItemReplyResult CDeviceSession::ParseConfigItemReply(const TSTRING& reply) {
  // The leading "::" picks the free parser; without it the name would find this member. The
  // records are updated as a side effect, so callers fetch values from LastKnownConfigItems() and
  // use the result only for what was found, accepted or refused.
  return ::ParseConfigItemReply(reply.buffer, reply.size, LastKnownConfigItems());
}

// False means the exchange itself failed, and *result is then not set. True only means that a
// reply was parsed: the caller still has to look at found and refused.
bool CDeviceSession::SendConfigItems(const std::string& command, ConfigItemReplyResult* result) {
  TSTRING reply;
  if (!SendMenuCommandWithResponse((command + ".").c_str(), &reply, false)) return false;
  *result = ParseConfigItemReply(reply);
  return true;
}

bool CDeviceSession::IsConfigItemDevice() {
  // The order matters: the port is checked before the device type is determined, and the two flags
  // are read only after that has succeeded. Both must be set, so the older imager gets no
  // configuration items.
  return IsPortOpen() && DetermineDeviceType() && m_bVantorDevice && m_bImagerDevice;
}

// The cast depends on item alone, so the caller must pass the structure that belongs to it, with
// its mask filled in. Returns 1 for success and 0 for failure.
int CDeviceSession::ReadConfigItem(SetupType_t source, ConfigItems_t item, void* values) {
  if (values == nullptr || !IsConfigItemDevice()) return 0;
  const char query = source == SETUP_DEFAULT ? '^' : '?';
  if (item == CONFIG_IMAGE_ACQUISITION) return ReadAcquisitionItems(query, static_cast<_tagIMAGE_ACQUISITION*>(values));
  if (item == CONFIG_IMAGE_TRANSFER) return ReadTransferItems(query, static_cast<_tagIMAGE_TRANSFER*>(values));
  // An item that is neither of the two groups counts as success: nothing is sent for it and values
  // stays as it was.
  return 1;
}

int CDeviceSession::WriteConfigItem(ConfigItems_t item, void* values) {
  if (values == nullptr || !IsConfigItemDevice()) return 0;
  if (item == CONFIG_IMAGE_ACQUISITION) return WriteAcquisitionItems(static_cast<_tagIMAGE_ACQUISITION*>(values));
  if (item == CONFIG_IMAGE_TRANSFER) return WriteTransferItems(static_cast<_tagIMAGE_TRANSFER*>(values));
  return 1;
}

int CDeviceSession::ReadAcquisitionItems(char query, _tagIMAGE_ACQUISITION* values) {
  // The caller sets size beforehand, and it has to match exactly; a structure of another layout is
  // turned away before any of its other fields is used.
  if (values->size != static_cast<int32_t>(sizeof(_tagIMAGE_ACQUISITION))) return 0;
  const int32_t mask = values->mask;
  std::string command;
  if ((mask & kAcquisitionDeviceBits) == kAcquisitionDeviceBits) {
    command = std::string("SNP") + query;
  } else {
    // The device's own order, which puts the aimer before the illumination.
    static constexpr struct {
      const char* tag;
      int32_t bit;
    } kOrder[] = {{"SNPWHT", ACQ_SNPWHT}, {"SNPDEL", ACQ_SNPDEL}, {"SNPTRY", ACQ_SNPTRY},
                  {"SNPAIM", ACQ_SNPAIM}, {"SNPLED", ACQ_SNPLED}, {"SNPGAN", ACQ_SNPGAN},
                  {"SNPEXP", ACQ_SNPEXP}, {"SNPFRM", ACQ_SNPFRM}, {"SNPSTY", ACQ_SNPSTY}};
    // A mask of 0x168 has four of the nine bits and gives "SNPLED?;SNPGAN?;SNPEXP?;SNPSTY?".
    for (const auto& item : kOrder) {
      if (mask & item.bit) AppendItemQuery(command, item.tag, query);
    }
  }
  // A mask with only ACQ_RESERVED or ACQ_HOST needs no exchange and goes straight to the last two
  // steps.
  if (!command.empty()) {
    ConfigItemReplyResult result;
    if (!SendConfigItems(command, &result)) return 0;
    // Refused items do not fail a read: the caller gets their last-known value. When nothing was
    // found the caller's fields stay as they were, and the call still returns 1. Defaults pass
    // through the same records, so after a "^" read these hold the defaults.
    if (result.found) {
      const _tagIMAGE_ACQUISITION& known = LastKnownConfigItems().acquisition;
      if (mask & ACQ_SNPWHT) values->SNPWHT = known.SNPWHT;
      if (mask & ACQ_SNPDEL) values->SNPDEL = known.SNPDEL;
      if (mask & ACQ_SNPTRY) values->SNPTRY = known.SNPTRY;
      if (mask & ACQ_SNPLED) values->SNPLED = known.SNPLED;
      if (mask & ACQ_SNPAIM) values->SNPAIM = known.SNPAIM;
      if (mask & ACQ_SNPGAN) values->SNPGAN = known.SNPGAN;
      if (mask & ACQ_SNPEXP) values->SNPEXP = known.SNPEXP;
      if (mask & ACQ_SNPFRM) values->SNPFRM = known.SNPFRM;
      if (mask & ACQ_SNPSTY) values->SNPSTY = known.SNPSTY;
    }
  }
  if (mask & ACQ_RESERVED) values->reserved = 0;
  // The device is never asked for host. The current value is the one WriteAcquisitionItems stored,
  // and the default is 0.
  if (mask & ACQ_HOST) values->host = query == '^' ? 0 : LastKnownConfigItems().acquisition.host;
  return 1;
}

// Runs first in each transfer read and write, so a device that does not report its window yields
// the whole sensor and not a window left from an earlier call. The edges are inclusive: 1280 x 800
// gives 0, 0, 1279, 799.
void CDeviceSession::ResetLastKnownWindow() {
  _tagIMAGE_TRANSFER& known = LastKnownConfigItems().transfer;
  known.IMGWNL = 0;
  known.IMGWNT = 0;
  known.IMGWNR = m_nSensorWidth - 1;
  known.IMGWNB = m_nSensorHeight - 1;
}

int CDeviceSession::ReadTransferItems(char query, _tagIMAGE_TRANSFER* values) {
  ResetLastKnownWindow();
  if (!IsPortOpen()) return 0;
  const int32_t mask = values->mask;
  std::string command;
  if (mask & XFR_IMGBPP) AppendItemQuery(command, "IMGBPP", query);
  if (mask & XFR_IMGSUB) AppendItemQuery(command, "IMGSUB", query);
  // The four edges are one unit under XFR_WINDOW and are always asked for together.
  if (mask & XFR_WINDOW) {
    for (const char* tag : {"IMGWNL", "IMGWNT", "IMGWNR", "IMGWNB"}) AppendItemQuery(command, tag, query);
  }
  if (mask & XFR_IMGHIS) AppendItemQuery(command, "IMGHIS", query);
  if (mask & XFR_IMGFMT) AppendItemQuery(command, "IMGFMT", query);
  if (mask & XFR_IMGJQF) AppendItemQuery(command, "IMGJQF", query);
  if (mask & XFR_IMGEDG) AppendItemQuery(command, "IMGEDG", query);
  if (mask & XFR_IMGGAM) AppendItemQuery(command, "IMGGAM", query);
  if (mask & XFR_IMGUSH) AppendItemQuery(command, "IMGUSH", query);
  if (mask & XFR_IMGINF) AppendItemQuery(command, "IMGINF", query);
  if (mask & XFR_IMGROT) AppendItemQuery(command, "IMGROT", query);
  // Nothing to ask is a success, although the last-known window has been reset by now.
  if (command.empty()) return 1;
  ConfigItemReplyResult result;
  if (!SendConfigItems(command, &result)) return 0;
  if (result.found) CopyTransferFields(LastKnownConfigItems().transfer, mask, values);
  return 1;
}

// Used in both directions: from the records to the caller after a read, and from the caller to the
// records after a write. Both sides hold the caller's coding, such as IMGFMT 1, not the 9 that is
// sent for it. Fields outside the mask are left alone.
void CDeviceSession::CopyTransferFields(const _tagIMAGE_TRANSFER& from, int32_t mask, _tagIMAGE_TRANSFER* to) {
  if (mask & XFR_IMGBPP) to->IMGBPP = from.IMGBPP;
  if (mask & XFR_IMGSUB) to->IMGSUB = from.IMGSUB;
  if (mask & XFR_WINDOW) {
    to->IMGWNL = from.IMGWNL;
    to->IMGWNT = from.IMGWNT;
    to->IMGWNR = from.IMGWNR;
    to->IMGWNB = from.IMGWNB;
  }
  if (mask & XFR_IMGHIS) to->IMGHIS = from.IMGHIS;
  if (mask & XFR_IMGFMT) to->IMGFMT = from.IMGFMT;
  if (mask & XFR_IMGJQF) to->IMGJQF = from.IMGJQF;
  if (mask & XFR_IMGEDG) to->IMGEDG = from.IMGEDG;
  if (mask & XFR_IMGGAM) to->IMGGAM = from.IMGGAM;
  if (mask & XFR_IMGUSH) to->IMGUSH = from.IMGUSH;
  if (mask & XFR_IMGINF) to->IMGINF = from.IMGINF;
  if (mask & XFR_IMGROT) to->IMGROT = from.IMGROT;
}

int CDeviceSession::WriteAcquisitionItems(_tagIMAGE_ACQUISITION* values) {
  if (values->size != static_cast<int32_t>(sizeof(_tagIMAGE_ACQUISITION))) return 0;
  const int32_t mask = values->mask;
  _tagIMAGE_ACQUISITION& known = LastKnownConfigItems().acquisition;
  std::string command;
  // SNPAIM has no line among these, so it is not written even when its mask bit is set; further
  // down the caller only gets its last-known value back.
  if (mask & ACQ_SNPWHT) AppendItemValue(command, "SNPWHT", values->SNPWHT);
  if (mask & ACQ_SNPDEL) AppendItemValue(command, "SNPDEL", values->SNPDEL);
  if (mask & ACQ_SNPTRY) AppendItemValue(command, "SNPTRY", values->SNPTRY);
  if (mask & ACQ_SNPLED) AppendItemValue(command, "SNPLED", values->SNPLED);
  if (mask & ACQ_SNPFRM) AppendItemValue(command, "SNPFRM", values->SNPFRM);
  if (mask & ACQ_SNPEXP) AppendItemValue(command, "SNPEXP", values->SNPEXP);
  if (mask & ACQ_SNPGAN) AppendItemValue(command, "SNPGAN", values->SNPGAN);
  if (mask & ACQ_SNPSTY) AppendItemValue(command, "SNPSTY", values->SNPSTY);
  // host is kept on this side only. It is stored before the exchange, so it stays even if the send
  // fails.
  if (mask & ACQ_HOST) known.host = values->host;
  if (command.empty()) return 1;
  ConfigItemReplyResult result;
  if (!SendConfigItems(command, &result)) return 0;
  if (result.found) {
    // Only what the device acknowledged becomes last-known.
    if (result.acceptedTags[0] & (1u << 0)) known.SNPWHT = values->SNPWHT;
    // The first word of acceptedTags covers the acquisition group, bit 0 for SNPWHT and bit 1 for
    // SNPDEL. These two are stored from the caller's values, so a refused one must not get here.
    if (result.acceptedTags[0] & (1u << 1)) known.SNPDEL = values->SNPDEL;
    // The remaining items go back to the caller from the records. If SNPGAN99 is refused while the
    // last-known value is 1, the caller's field changes from 99 to 1.
    if (mask & ACQ_SNPTRY) values->SNPTRY = known.SNPTRY;
    if (mask & ACQ_SNPAIM) values->SNPAIM = known.SNPAIM;
    if (mask & ACQ_SNPLED) values->SNPLED = known.SNPLED;
    if (mask & ACQ_SNPFRM) values->SNPFRM = known.SNPFRM;
    if (mask & ACQ_SNPEXP) values->SNPEXP = known.SNPEXP;
    if (mask & ACQ_SNPGAN) values->SNPGAN = known.SNPGAN;
    if (mask & ACQ_SNPSTY) values->SNPSTY = known.SNPSTY;
  }
  // One refused item makes the call return 0, yet the items acknowledged in the same batch have
  // taken effect.
  return result.refused ? 0 : 1;
}

int CDeviceSession::WriteTransferItems(_tagIMAGE_TRANSFER* values) {
  ResetLastKnownWindow();
  if (values->size != static_cast<int32_t>(sizeof(_tagIMAGE_TRANSFER))) return 0;
  const int32_t mask = values->mask;
  std::string command;
  // IMGBPP can be read but has no line here, so its mask bit sends nothing.
  if (mask & XFR_IMGSUB) AppendItemValue(command, "IMGSUB", values->IMGSUB);
  if (mask & XFR_WINDOW) {
    AppendItemValue(command, "IMGWNL", values->IMGWNL);
    AppendItemValue(command, "IMGWNT", values->IMGWNT);
    AppendItemValue(command, "IMGWNR", values->IMGWNR);
    AppendItemValue(command, "IMGWNB", values->IMGWNB);
  }
  if (mask & XFR_IMGHIS) AppendItemValue(command, "IMGHIS", values->IMGHIS ? 1 : 0);
  // The caller's 0, 1 and anything else go out as 5, 9 and 6; the reply parser turns 5, 9 and 6
  // back into 0, 1 and 2.
  if (mask & XFR_IMGFMT) AppendItemValue(command, "IMGFMT", values->IMGFMT == 0 ? 5 : values->IMGFMT == 1 ? 9 : 6);
  if (mask & XFR_IMGJQF) AppendItemValue(command, "IMGJQF", values->IMGJQF);
  if (mask & XFR_IMGEDG) AppendItemValue(command, "IMGEDG", values->IMGEDG);
  if (mask & XFR_IMGGAM) AppendItemValue(command, "IMGGAM", values->IMGGAM);
  if (mask & XFR_IMGUSH) AppendItemValue(command, "IMGUSH", values->IMGUSH);
  if (mask & XFR_IMGINF) AppendItemValue(command, "IMGINF", values->IMGINF ? 1 : 0);
  // A set flag is sent as 2 here, unlike IMGHIS and IMGINF, which use 1.
  if (mask & XFR_IMGROT) AppendItemValue(command, "IMGROT", values->IMGROT ? 2 : 0);
  if (command.empty()) return 1;
  ConfigItemReplyResult result;
  if (!SendConfigItems(command, &result)) return 0;
  if (result.found) {
    // The written values become last-known, item by item as the device acknowledged them.
    _tagIMAGE_TRANSFER& known = LastKnownConfigItems().transfer;
    // The second word of acceptedTags covers the transfer group: bit 1 is IMGSUB, bits 2 to 5 are
    // the window edges and bits 6 to 13 the items in singles.
    const uint32_t ok = result.acceptedTags[1];
    int32_t accepted = 0;
    if (ok & (1u << 1)) accepted |= XFR_IMGSUB;
    // 0xF << 2 is 0x3C. All four edges must be acknowledged before the window is copied, so it is
    // not taken over from a partly accepted write.
    if ((ok & (0xFu << 2)) == (0xFu << 2)) accepted |= XFR_WINDOW;
    const int32_t singles[][2] = {{6, XFR_IMGHIS},  {7, XFR_IMGFMT},  {8, XFR_IMGJQF},  {9, XFR_IMGEDG},
                                  {10, XFR_IMGGAM}, {11, XFR_IMGUSH}, {12, XFR_IMGINF}, {13, XFR_IMGROT}};
    for (const auto& s : singles) {
      if (ok & (1u << s[0])) accepted |= s[1];
    }
    // Masking with mask keeps out an item that was acknowledged but not requested by the caller.
    CopyTransferFields(*values, mask & accepted, &known);
  }
  return result.refused ? 0 : 1;
}

// tag carries its own "." and goes out as a query, "REV_SW." as "REV_SW?.". The last byte of the
// reply is the status and is cut off. On failure *value keeps its old content, so callers must
// test the result first.
bool CDeviceSession::QueryRevision(const char* tag, std::string* value) {
  TSTRING reply;
  // Only an acknowledged answer carries a value.
  if (!QueryMenu(tag, &reply, true, true) || reply.size == 0 || reply.buffer[reply.size - 1] != DEVICE_ACK) {
    return false;
  }
  *value = std::string(reply.buffer, reply.size - 1);
  return true;
}

// All the buffers share one capacity. A step that fails does not stop the later ones, so on false
// some of the fields may still be filled in.
bool CDeviceSession::GetFirmwareRevision(char* productName, char* softwareRevision, char* revTD, char* partNumber,
                                         char* firmwareFileName, std::size_t capacity) {
  device_session::OperationScope operation(*m_pTransferStatus);
  std::string value;
  std::string field;
  bool ok = QueryRevision("P_NAME.", &value) && CopyOut(value, productName, capacity);
  // ok stands last on purpose: placed first, an earlier failure would short-circuit the query and
  // leave the later fields unread.
  ok = QueryRevision("REV_SW.", &value) && SoftwareRevisionField(value, &field) &&
       CopyOut(field, softwareRevision, capacity) && ok;
  ok = QueryRevision("REV_TD.", &value) && RevisionField(value, &field) && CopyOut(field, revTD, capacity) && ok;
  // The part number is extra: its failure does not fail the call.
  if (partNumber != nullptr && firmwareFileName != nullptr && QueryRevision("REV_KD.", &value) &&
      RevisionField(value, &field) && CopyOut(field, partNumber, capacity)) {
    std::string fileName;
    // FirmwareFileName writes nothing to the caller's buffer when the part number is too short, so
    // the buffer is emptied here to keep an old name from standing beside the new part number.
    if (!FirmwareFileName(field, &fileName) || !CopyOut(fileName, firmwareFileName, capacity)) {
      CopyOut("", firmwareFileName, capacity);
    }
  }
  return ok;
}

bool CDeviceSession::SendPower(const char* command) {
  // The type is not determined here, so the flags must already be set by an earlier
  // DetermineDeviceType. A device with neither flag is sent nothing.
  if (!m_bImagerDevice && !m_bVantorDevice) return false;
  device_session::FlagSuspension address(m_bAddressInUse);
  return SendMenuCommandWithResponse(command, nullptr, false);
}

bool CDeviceSession::HoldPower() {
  return SendPower("pwr_on1!");
}

bool CDeviceSession::RemovePower() {
  return SendPower("pwr_on0!");
}

bool CDeviceSession::SendTrigger(bool pull) {
  device_session::OperationScope operation(*m_pTransferStatus);
  if (!pull && !IsPortOpen()) return false;
  // Leaves only an imager without the Vantor flag for the longer exchange below. The others take
  // the fixed sequence, written with "\" and two hex digits for a byte: 0x16, "T" or "U", 0x0D.
  if (m_bVantorDevice || !m_bImagerDevice) {
    SendRawCommand(pull ? "\\16T\\0D" : "\\16U\\0D", nullptr);
    return true;
  }
  // The older imager takes the trigger byte it names, with the beeper off meanwhile.
  if (!SendMenuCommandWithResponse("MNUBEP0!", nullptr, false)) return false;
  TSTRING reply;
  // The trigger byte is asked for only once TRGSER1 was accepted.
  bool ok = SendMenuCommandWithResponse("TRGSER1!", nullptr, false) &&
            QueryMenu(pull ? "trg_on!" : "trgoff!", &reply, false, true);
  // The send stands before "&& ok" so that the beeper comes back on even when the steps before it
  // failed.
  ok = SendMenuCommandWithResponse("MNUBEP1!", nullptr, false) && ok;
  // One to three characters are accepted, which also keeps the number below 1000 and the sum far
  // from overflow.
  if (!ok || reply.size == 0 || reply.size > 3) return false;
  int byte = 0;
  for (unsigned i = 0; i < reply.size; ++i) {
    if (reply.buffer[i] < '0' || reply.buffer[i] > '9') return false;
    byte = byte * 10 + (reply.buffer[i] - '0');
  }
  if (byte > 255) return false;
  char raw[8];
  // A reply of "22" becomes byte 22 and is written as "\16"; a single hex digit is padded to two,
  // so 5 gives "\05". With at most 255 the text takes three characters and its zero.
  std::snprintf(raw, sizeof raw, "\\%02x", static_cast<unsigned>(byte));
  return SendRawCommand(raw, nullptr);
}

bool CDeviceSession::TriggerOn() {
  return SendTrigger(true);
}

bool CDeviceSession::TriggerOff() {
  return SendTrigger(false);
}
