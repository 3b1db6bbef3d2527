// The imager's configuration items: groups of six-letter settings read with "?" or "^" and written as values.
#include <string>

#include "devicelink/serial/serial_communication_handler.h"
#include "devicelink/session/device_session.h"
#include "devicelink/session/image_items.h"

namespace {

constexpr int32_t kAcquisitionDeviceBits = 0x1FF;

void AppendItemValue(std::string& command, const char* tag, int32_t value) {
  if (!command.empty()) command += ';';
  command += tag;
  command += std::to_string(value);
}

void AppendItemQuery(std::string& command, const char* tag, char query) {
  if (!command.empty()) command += ';';
  command += tag;
  command += query;
}

}  // namespace

ConfigItemRecords& CDeviceSession::LastKnownConfigItems() {
  static ConfigItemRecords records;  // one for the whole process
  return records;
}

ConfigItemReplyResult CDeviceSession::ParseConfigItemReply(const TSTRING& reply) {
  return ::ParseConfigItemReply(reply.buffer, reply.size, LastKnownConfigItems());
}

bool CDeviceSession::SendConfigItems(const std::string& command, ConfigItemReplyResult* result) {
  TSTRING reply;
  if (!SendMenuCommandWithResponse((command + ".").c_str(), &reply, false)) return false;
  *result = ParseConfigItemReply(reply);
  return true;
}

bool CDeviceSession::IsConfigItemDevice() {
  return IsPortOpen() && DetermineDeviceType() && m_bVantorDevice && m_bImagerDevice;
}

int CDeviceSession::ReadConfigItem(SetupType_t source, ConfigItems_t item, void* values) {
  if (values == nullptr || !IsConfigItemDevice()) return 0;
  const char query = source == SETUP_DEFAULT ? '^' : '?';
  if (item == CONFIG_IMAGE_ACQUISITION) return ReadAcquisitionItems(query, static_cast<_tagIMAGE_ACQUISITION*>(values));
  if (item == CONFIG_IMAGE_TRANSFER) return ReadTransferItems(query, static_cast<_tagIMAGE_TRANSFER*>(values));
  return 1;
}

int CDeviceSession::WriteConfigItem(ConfigItems_t item, void* values) {
  if (values == nullptr || !IsConfigItemDevice()) return 0;
  if (item == CONFIG_IMAGE_ACQUISITION) return WriteAcquisitionItems(static_cast<_tagIMAGE_ACQUISITION*>(values));
  if (item == CONFIG_IMAGE_TRANSFER) return WriteTransferItems(static_cast<_tagIMAGE_TRANSFER*>(values));
  return 1;
}

int CDeviceSession::ReadAcquisitionItems(char query, _tagIMAGE_ACQUISITION* values) {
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
    for (const auto& item : kOrder) {
      if (mask & item.bit) AppendItemQuery(command, item.tag, query);
    }
  }
  if (!command.empty()) {
    ConfigItemReplyResult result;
    if (!SendConfigItems(command, &result)) return 0;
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
  if (mask & ACQ_HOST) values->host = query == '^' ? 0 : LastKnownConfigItems().acquisition.host;
  return 1;
}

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
  if (command.empty()) return 1;
  ConfigItemReplyResult result;
  if (!SendConfigItems(command, &result)) return 0;
  if (result.found) CopyTransferFields(LastKnownConfigItems().transfer, mask, values);
  return 1;
}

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
  if (mask & ACQ_SNPWHT) AppendItemValue(command, "SNPWHT", values->SNPWHT);
  if (mask & ACQ_SNPDEL) AppendItemValue(command, "SNPDEL", values->SNPDEL);
  if (mask & ACQ_SNPTRY) AppendItemValue(command, "SNPTRY", values->SNPTRY);
  if (mask & ACQ_SNPLED) AppendItemValue(command, "SNPLED", values->SNPLED);
  if (mask & ACQ_SNPFRM) AppendItemValue(command, "SNPFRM", values->SNPFRM);
  if (mask & ACQ_SNPEXP) AppendItemValue(command, "SNPEXP", values->SNPEXP);
  if (mask & ACQ_SNPGAN) AppendItemValue(command, "SNPGAN", values->SNPGAN);
  if (mask & ACQ_SNPSTY) AppendItemValue(command, "SNPSTY", values->SNPSTY);
  if (mask & ACQ_HOST) known.host = values->host;
  if (command.empty()) return 1;
  ConfigItemReplyResult result;
  if (!SendConfigItems(command, &result)) return 0;
  if (result.found) {
    // Only what the device acknowledged becomes last-known.
    if (result.acceptedTags[0] & (1u << 0)) known.SNPWHT = values->SNPWHT;
    if (result.acceptedTags[0] & (1u << 1)) known.SNPDEL = values->SNPDEL;
    if (mask & ACQ_SNPTRY) values->SNPTRY = known.SNPTRY;
    if (mask & ACQ_SNPAIM) values->SNPAIM = known.SNPAIM;
    if (mask & ACQ_SNPLED) values->SNPLED = known.SNPLED;
    if (mask & ACQ_SNPFRM) values->SNPFRM = known.SNPFRM;
    if (mask & ACQ_SNPEXP) values->SNPEXP = known.SNPEXP;
    if (mask & ACQ_SNPGAN) values->SNPGAN = known.SNPGAN;
    if (mask & ACQ_SNPSTY) values->SNPSTY = known.SNPSTY;
  }
  return result.refused ? 0 : 1;
}

int CDeviceSession::WriteTransferItems(_tagIMAGE_TRANSFER* values) {
  ResetLastKnownWindow();
  if (values->size != static_cast<int32_t>(sizeof(_tagIMAGE_TRANSFER))) return 0;
  const int32_t mask = values->mask;
  std::string command;
  if (mask & XFR_IMGSUB) AppendItemValue(command, "IMGSUB", values->IMGSUB);
  if (mask & XFR_WINDOW) {
    AppendItemValue(command, "IMGWNL", values->IMGWNL);
    AppendItemValue(command, "IMGWNT", values->IMGWNT);
    AppendItemValue(command, "IMGWNR", values->IMGWNR);
    AppendItemValue(command, "IMGWNB", values->IMGWNB);
  }
  if (mask & XFR_IMGHIS) AppendItemValue(command, "IMGHIS", values->IMGHIS ? 1 : 0);
  if (mask & XFR_IMGFMT) AppendItemValue(command, "IMGFMT", values->IMGFMT == 0 ? 5 : values->IMGFMT == 1 ? 9 : 6);
  if (mask & XFR_IMGJQF) AppendItemValue(command, "IMGJQF", values->IMGJQF);
  if (mask & XFR_IMGEDG) AppendItemValue(command, "IMGEDG", values->IMGEDG);
  if (mask & XFR_IMGGAM) AppendItemValue(command, "IMGGAM", values->IMGGAM);
  if (mask & XFR_IMGUSH) AppendItemValue(command, "IMGUSH", values->IMGUSH);
  if (mask & XFR_IMGINF) AppendItemValue(command, "IMGINF", values->IMGINF ? 1 : 0);
  if (mask & XFR_IMGROT) AppendItemValue(command, "IMGROT", values->IMGROT ? 2 : 0);
  if (command.empty()) return 1;
  ConfigItemReplyResult result;
  if (!SendConfigItems(command, &result)) return 0;
  if (result.found) {
    // The written values become last-known, item by item as the device acknowledged them.
    _tagIMAGE_TRANSFER& known = LastKnownConfigItems().transfer;
    const uint32_t ok = result.acceptedTags[1];
    int32_t accepted = 0;
    if (ok & (1u << 1)) accepted |= XFR_IMGSUB;
    if ((ok & (0xFu << 2)) == (0xFu << 2)) accepted |= XFR_WINDOW;
    const int32_t singles[][2] = {{6, XFR_IMGHIS},  {7, XFR_IMGFMT},  {8, XFR_IMGJQF},  {9, XFR_IMGEDG},
                                  {10, XFR_IMGGAM}, {11, XFR_IMGUSH}, {12, XFR_IMGINF}, {13, XFR_IMGROT}};
    for (const auto& s : singles) {
      if (ok & (1u << s[0])) accepted |= s[1];
    }
    CopyTransferFields(*values, mask & accepted, &known);
  }
  return result.refused ? 0 : 1;
}
