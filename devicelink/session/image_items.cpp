// The parser of the device's answer to a batch of configuration items.
#include "devicelink/session/image_items.h"

#include <cstring>
#include <iterator>

#include "devicelink/session/device_session.h"

namespace {

// Splits a device reply into items, each ended by a status byte, and copies acknowledged values
// into the caller's records. ParseConfigItemReply builds a six-letter tag for each item, looks it
// up in the acquisition tags and then in the transfer tags, and uses the position found both to
// choose the field and to set the accepted bit. The tag arrays, the store functions and the bits
// therefore have to keep one common order.
constexpr std::size_t kMaxReply = 4096;
constexpr std::size_t kTagLength = 6;
constexpr std::size_t kGroupLength = 3;

bool IsStatus(char c) {
  return c == DEVICE_ACK || c == DEVICE_NAK || c == DEVICE_ENQ;
}

// Sign and digits after the tag; -1 when there are none, false when the number does not fit.
bool ParseValue(const char* p, const char* end, int32_t* value) {
  bool negative = false;
  if (p < end && *p == '-') {
    negative = true;
    ++p;
  }
  int64_t number = 0;
  const char* digits = p;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    number = number * 10 + (*p - '0');
    // Checking after each digit keeps the 64-bit sum from overflowing however long the run is. The
    // limit applies before the sign, so -2147483648 is refused too.
    if (number > INT32_MAX) return false;
  }
  *value = p == digits ? -1 : static_cast<int32_t>(negative ? -number : number);
  return true;
}

// The tag has no terminating zero, so exactly six bytes are compared; -1 means no match.
int TagIndex(const char* tag, const char* const* tags, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (std::memcmp(tag, tags[i], kTagLength) == 0) return static_cast<int>(i);
  }
  return -1;
}

void StoreAcquisition(int index, int32_t v, _tagIMAGE_ACQUISITION& a) {
  int32_t* fields[] = {&a.SNPWHT, &a.SNPDEL, &a.SNPTRY, &a.SNPLED, &a.SNPAIM,
                       &a.SNPGAN, &a.SNPEXP, &a.SNPFRM, &a.SNPSTY};
  *fields[index] = v;
}

// Case numbers are positions in kTransferTags; reordering that array would send values to the
// wrong fields.
void StoreTransfer(int index, int32_t v, _tagIMAGE_TRANSFER& t) {
  switch (index) {
    case 0:
      t.IMGBPP = v;
      break;
    case 1:
      t.IMGSUB = v;
      break;
    case 2:
      t.IMGWNL = v;
      break;
    case 3:
      t.IMGWNT = v;
      break;
    case 4:
      t.IMGWNR = v;
      break;
    case 5:
      t.IMGWNB = v;
      break;
    case 6:
      t.IMGHIS = v > 0;
      break;
    case 7:
      // 5 becomes 0 and 9 becomes 1; anything else, including the -1 of a missing number, becomes
      // 2.
      t.IMGFMT = v == 5 ? 0 : v == 9 ? 1 : 2;
      break;
    case 8:
      t.IMGJQF = v;
      break;
    case 9:
      t.IMGEDG = v;
      break;
    case 10:
      t.IMGGAM = v;
      break;
    case 11:
      t.IMGUSH = v;
      break;
    case 12:
      t.IMGINF = v > 0;
      break;
    case 13:
      t.IMGROT = v == 2;
      break;
    default:
      break;
  }
}

}  // namespace

ConfigItemReplyResult ParseConfigItemReply(const char* reply, std::size_t size, ConfigItemRecords& records) {
  ConfigItemReplyResult result;
  // An oversized reply leaves found false, just like a null or empty one.
  if (reply == nullptr || size == 0 || size > kMaxReply) return result;
  result.found = true;
  const char* p = reply;
  const char* const end = reply + size;
  char group[kGroupLength] = {};
  bool inherit = false;
  while (p < end) {
    const char* stop = p;
    while (stop < end && !IsStatus(*stop)) ++stop;
    const char status = stop < end ? *stop : 0;

    char tag[kTagLength];
    const char* valueStart = nullptr;
    const std::size_t length = static_cast<std::size_t>(stop - p);
    // After "SNPWHT1", ACK and ",", the item "DEL20" takes "SNP" from group and is looked up as
    // "SNPDEL" with value 20.
    if (inherit && length >= kTagLength - kGroupLength) {
      std::memcpy(tag, group, kGroupLength);
      std::memcpy(tag + kGroupLength, p, kTagLength - kGroupLength);
      valueStart = p + (kTagLength - kGroupLength);
    } else if (!inherit && length >= kTagLength) {
      std::memcpy(tag, p, kTagLength);
      valueStart = p + kTagLength;
    }

    if (valueStart != nullptr) {
      // Unknown tags update the group too, so a following short item cannot attach to an older
      // one.
      std::memcpy(group, tag, kGroupLength);
      const int acq = TagIndex(tag, kAcquisitionTags, std::size(kAcquisitionTags));
      const int xfr = acq < 0 ? TagIndex(tag, kTransferTags, std::size(kTransferTags)) : -1;
      if (acq >= 0 || xfr >= 0) {
        int32_t value = -1;
        // What the device refused (or did not confirm) never becomes a last-known value.
        if (status != DEVICE_ACK || !ParseValue(valueStart, stop, &value)) {
          result.refused = true;
        } else if (acq >= 0) {
          StoreAcquisition(acq, value, records.acquisition);
          result.acceptedTags[0] |= 1u << acq;
        } else {
          StoreTransfer(xfr, value, records.transfer);
          // The bit is the tag position, not the XFR_ mask: IMGFMT at position 7 sets 0x80, while
          // XFR_IMGFMT is 0x8.
          result.acceptedTags[1] |= 1u << xfr;
        }
      }
    }

    // Skip the status byte and the separator after it.
    if (stop >= end) break;
    p = stop + 1;
    inherit = p < end && *p == ',';
    if (p < end) ++p;
  }
  return result;
}
