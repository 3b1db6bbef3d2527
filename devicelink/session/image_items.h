// The imager's two configuration items, read and written as groups of six-letter settings, and the parser of the
// device's answer to them. The layouts are shared with the application byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

struct _tagIMAGE_ACQUISITION {
  int32_t size;  // 48
  int32_t mask;  // which items to read or write
  int32_t SNPWHT;
  int32_t SNPDEL;
  int32_t SNPTRY;
  int32_t SNPLED;
  int32_t SNPAIM;  // read only
  int32_t SNPGAN;
  int32_t SNPEXP;
  int32_t SNPFRM;
  int32_t SNPSTY;
  uint8_t reserved;  // kept on the host, always 0
  uint8_t host;      // kept on the host
};

struct _tagIMAGE_TRANSFER {
  int32_t size;  // 60
  int32_t mask;
  int32_t IMGBPP;  // read only
  int32_t IMGSUB;
  int32_t IMGWNL;  // the window travels as one item
  int32_t IMGWNT;
  int32_t IMGWNR;
  int32_t IMGWNB;
  bool IMGHIS;
  int32_t IMGFMT;  // 0 raw grey, 1 the device's format 9, 2 JPEG
  int32_t IMGJQF;
  int32_t IMGEDG;
  int32_t IMGGAM;
  int32_t IMGUSH;
  bool IMGINF;
  bool IMGROT;
};

static_assert(sizeof(_tagIMAGE_ACQUISITION) == 48);
static_assert(offsetof(_tagIMAGE_ACQUISITION, SNPSTY) == 40);
static_assert(offsetof(_tagIMAGE_ACQUISITION, reserved) == 44);
static_assert(offsetof(_tagIMAGE_ACQUISITION, host) == 45);
static_assert(sizeof(_tagIMAGE_TRANSFER) == 60);
static_assert(offsetof(_tagIMAGE_TRANSFER, IMGHIS) == 32);
static_assert(offsetof(_tagIMAGE_TRANSFER, IMGFMT) == 36);
static_assert(offsetof(_tagIMAGE_TRANSFER, IMGUSH) == 52);
static_assert(offsetof(_tagIMAGE_TRANSFER, IMGINF) == 56);
static_assert(offsetof(_tagIMAGE_TRANSFER, IMGROT) == 57);

// Mask bits.
inline constexpr int32_t ACQ_SNPWHT = 0x1, ACQ_SNPDEL = 0x2, ACQ_SNPTRY = 0x4, ACQ_SNPLED = 0x8, ACQ_SNPAIM = 0x10,
                         ACQ_SNPGAN = 0x20, ACQ_SNPEXP = 0x40, ACQ_SNPFRM = 0x80, ACQ_SNPSTY = 0x100,
                         ACQ_RESERVED = 0x200, ACQ_HOST = 0x400;
inline constexpr int32_t XFR_IMGBPP = 0x1, XFR_IMGSUB = 0x2, XFR_WINDOW = 0x4, XFR_IMGFMT = 0x8, XFR_IMGHIS = 0x10,
                         XFR_IMGJQF = 0x20, XFR_IMGEDG = 0x100, XFR_IMGGAM = 0x200, XFR_IMGUSH = 0x400,
                         XFR_IMGINF = 0x800, XFR_IMGROT = 0x1000;

enum SetupType_t { SETUP_DEFAULT = 0, SETUP_CURRENT = 1 };
// Fixed underlying type: callers pass plain numbers, and an unknown one must reach the check that refuses it.
enum ConfigItems_t : int { CONFIG_IMAGE_ACQUISITION = 0, CONFIG_IMAGE_TRANSFER = 1 };

// The values the device last confirmed. Initial values are the device's out-of-the-box settings.
struct ConfigItemRecords {
  _tagIMAGE_ACQUISITION acquisition{48, 0, -1, -1, -1, 0, 0, 1, -1, 30, 0, 0, 0};
  _tagIMAGE_TRANSFER transfer{60, 0, 8, 2, 0, 0, 639, 479, true, 2, 50, 0, 0, 0, false, false};
};

struct ConfigItemReplyResult {
  bool found = false;                 // the reply was not empty
  bool refused = false;               // an item ended with NAK or ENQ, or without a status byte
  uint32_t acceptedTags[2] = {0, 0};  // [0] acquisition, [1] transfer: bit per tag in record order
};

// Items run up to their status byte; the status and the byte after it are skipped, a "," there lets the next item
// inherit its three-letter group. Only acknowledged items update the records; a reply over 4096 bytes is ignored.
ConfigItemReplyResult ParseConfigItemReply(const char* reply, std::size_t size, ConfigItemRecords& records);

// Tag bit positions in acceptedTags, record order.
inline constexpr const char* kAcquisitionTags[] = {"SNPWHT", "SNPDEL", "SNPTRY", "SNPLED", "SNPAIM",
                                                   "SNPGAN", "SNPEXP", "SNPFRM", "SNPSTY"};
inline constexpr const char* kTransferTags[] = {"IMGBPP", "IMGSUB", "IMGWNL", "IMGWNT", "IMGWNR", "IMGWNB", "IMGHIS",
                                                "IMGFMT", "IMGJQF", "IMGEDG", "IMGGAM", "IMGUSH", "IMGINF", "IMGROT"};
