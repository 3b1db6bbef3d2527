// The imager's answers to snapshot, preview and trigger requests, and its imaging configuration items.
#include "tests/devsim/imager_responder.h"

// jpeglib.h expects size_t and FILE to be declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>

#include "tests/devsim/device_simulator.h"
#include "tests/devsim/personalities.h"

namespace devsim {
namespace {

// Ends the parameters of a tagged message; the payload begins right after it.
constexpr std::uint8_t kGs = 0x1D;
constexpr int kFold = 224;  // the scene's ramp turns back after this many levels

// The items of the two configuration groups, acquisition first, each in record order.
constexpr const char* kConfigTags[] = {"SNPWHT", "SNPDEL", "SNPTRY", "SNPLED", "SNPAIM", "SNPGAN", "SNPEXP", "SNPFRM",
                                       "SNPSTY", "IMGBPP", "IMGSUB", "IMGWNL", "IMGWNT", "IMGWNR", "IMGWNB", "IMGHIS",
                                       "IMGFMT", "IMGJQF", "IMGEDG", "IMGGAM", "IMGUSH", "IMGINF", "IMGROT"};

// Compares exactly, so the tag must already be in upper case.
bool IsConfigTag(const std::string& upperTag) {
  return std::find(std::begin(kConfigTags), std::end(kConfigTags), upperTag) != std::end(kConfigTags);
}

// The imager's own settings behind the configuration items: ranges and out-of-the-box values. The window is the
// whole sensor. The ranges take every value the program's imaging controls send: gain as the slider's position
// (0..2), quality and the processing strengths as percentages.
std::vector<SettingRow> ConfigRows(int width, int height) {
  // The limits are kept as numbers because the window rows depend on the sensor size; they become
  // text only when the rows are built. With a width of 640, IMGWNR runs from 0 to 639 and starts
  // at 639.
  struct Item {
    const char* tag;
    long min, max, value;
  };
  const Item items[] = {{"SNPWHT", -1, 255, -1},
                        {"SNPDEL", -1, 10000, -1},
                        {"SNPTRY", -1, 100, -1},
                        {"SNPLED", 0, 1, 0},
                        {"SNPAIM", 0, 1, 0},
                        {"SNPGAN", 0, 2, 1},
                        {"SNPEXP", -1, 20000, -1},
                        {"SNPFRM", 1, 60, 30},
                        {"SNPSTY", 0, 3, 0},
                        {"IMGBPP", 8, 8, 8},
                        {"IMGSUB", 1, 10, 2},
                        {"IMGWNL", 0, width - 1, 0},
                        {"IMGWNT", 0, height - 1, 0},
                        {"IMGWNR", 0, width - 1, width - 1},
                        {"IMGWNB", 0, height - 1, height - 1},
                        {"IMGHIS", 0, 1, 1},
                        {"IMGFMT", 0, 9, 6},
                        {"IMGJQF", 0, 100, 50},
                        {"IMGEDG", 0, 100, 0},
                        {"IMGGAM", 0, 1000, 0},
                        {"IMGUSH", 0, 255, 0},
                        {"IMGINF", 0, 1, 0},
                        {"IMGROT", 0, 3, 0}};
  std::vector<SettingRow> rows;
  for (const Item& item : items) {
    SettingRow row;
    row.command = item.tag;
    row.type = std::string(item.tag) == "IMGBPP" ? "EDIT_READONLY" : "EDIT";
    row.min = std::to_string(item.min);
    row.max = std::to_string(item.max);
    row.defaultValue = std::to_string(item.value);
    rows.push_back(std::move(row));
  }
  return rows;
}

// The whole text must be one decimal number. Empty text, a leading space or plus sign, trailing
// letters and values too large for a long give nullopt.
std::optional<long> Number(std::string_view text) {
  long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

int SensorDimension(const MenuUnit& unit, const char* tag, int fallback) {
  const auto it = unit.Profile().info.find(tag);
  const auto value = it == unit.Profile().info.end() ? std::nullopt : Number(it->second);
  // A missing, unreadable or out-of-range size falls back. Values from 2 to 4096 pass, which keeps
  // the coordinates within the four digits that RawHeader writes.
  return value && *value > 1 && *value <= 4096 ? static_cast<int>(*value) : fallback;
}

// Command arguments: values each followed by the letters that name them ("6F0L" is F 6, L 0). nullopt when a value
// lacks its name or a name its value.
std::optional<std::map<std::string, long>> ParseArguments(std::string_view text) {
  // Walks the text in pairs of number and name. Empty text gives an empty map, which is a success,
  // so callers must tell it apart from nullopt.
  std::map<std::string, long> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    if (text[i] == '-') ++i;
    const std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    // Nine digits fit a long even where it has 32 bits, so Number can't overflow on what passes
    // here.
    if (i == digits || i - digits > 9) return std::nullopt;
    const auto value = Number(text.substr(start, i - start));
    const std::size_t name = i;
    while (i < text.size() && ((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z'))) ++i;
    if (!value || i == name) return std::nullopt;
    // Names are stored in upper case, so lookups must use upper case too. If a name comes twice,
    // the later value wins.
    out[UpperCase(text.substr(name, i - name))] = *value;
  }
  return out;
}

// Items joined by "," inherit the three-letter group of the item before them: "IMGSNP1L1P,SHP6F" is IMGSNP1L1P and
// IMGSHP6F.
std::vector<MenuPart> ExpandGroups(const MenuBatch& batch) {
  std::vector<MenuPart> out;
  for (const MenuPart& part : batch.parts) {
    const std::string group = UpperCase(part.text.substr(0, 3));
    // Commas are split only within these two groups; in other settings a comma may belong to the
    // value, so the part is passed on whole.
    if (part.text.find(',') == std::string::npos || (group != "SNP" && group != "IMG")) {
      out.push_back(part);
      continue;
    }
    std::string previous;
    std::size_t start = 0;
    while (true) {
      const std::size_t comma = part.text.find(',', start);
      std::string piece = part.text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      // The first piece already has its group. `previous` holds the expanded text of the piece
      // before, so its first three letters carry the group on through the whole list.
      if (!previous.empty()) piece = previous.substr(0, 3) + piece;
      // The terminator is added back so that the piece is split like a batch of its own, giving it
      // a fresh tag, kind and value.
      out.push_back(SplitBatch(piece + batch.terminator).parts.front());
      previous = std::move(piece);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return out;
}

bool IsShipPart(const MenuPart& part) {
  if (part.kind != MenuPart::Kind::Write) return false;
  const std::string tag = UpperCase(part.tag);
  // IMGSHP without a value is not a request to ship. IMGSNP counts with or without arguments.
  return tag == "IMGSNP" || (tag == "IMGSHP" && !part.value.empty());
}

Bytes Threshold(Bytes pixels) {
  for (std::uint8_t& p : pixels) p = p >= 128 ? 255 : 0;
  return pixels;
}

// Runs above 255 are written as zeros worth 255 each and a last byte from 1 to 255. A run of 256
// is 0, 1; 510 is 0, 255; 511 is 0, 0, 1. The last byte is not zero for a run of at least 1, so a
// reader can tell where the run ends.
void WriteRun(Bytes& out, std::size_t run) {
  if (run <= 255) {
    out.push_back(static_cast<std::uint8_t>(run));
    return;
  }
  const std::size_t zeros = (run - 256) / 255 + 1;
  out.insert(out.end(), zeros, 0);
  out.push_back(static_cast<std::uint8_t>(run - 255 * zeros));
}

// The manager must stay the first member: OnJpegError gets a pointer to it and casts that to the
// whole struct to reach the jump buffer.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg's own handler ends the process, and error_exit must not return to the library. The jump
// lands at the setjmp in RunJpeg, which then returns false.
[[noreturn]] void OnJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Holds what both the encoding and the cleanup need, so EncodeJpeg can release everything after a
// failure too.
struct JpegJob {
  jpeg_compress_struct info;
  JpegError error;
  unsigned char* buffer;
  unsigned long size;
};

// Only the job, which outlives a long jump, is touched after setjmp.
bool RunJpeg(JpegJob& job, const Bytes& pixels, int width, int height, int quality) {
  // The error manager has to be in place before jpeg_create_compress, which may already report an
  // error through it.
  job.info.err = jpeg_std_error(&job.error.manager);
  job.error.manager.error_exit = OnJpegError;
  if (setjmp(job.error.jump) != 0) return false;
  jpeg_create_compress(&job.info);
  // The library allocates the output buffer and updates both fields; the caller frees it.
  jpeg_mem_dest(&job.info, &job.buffer, &job.size);
  job.info.image_width = static_cast<JDIMENSION>(width);
  job.info.image_height = static_cast<JDIMENSION>(height);
  job.info.input_components = 1;
  job.info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&job.info);
  jpeg_set_quality(&job.info, quality, TRUE);
  jpeg_start_compress(&job.info, TRUE);
  while (job.info.next_scanline < job.info.image_height) {
    // libjpeg takes a non-const row but only reads it when compressing. next_scanline advances
    // with each write, so it serves as the row counter.
    JSAMPROW row = const_cast<JSAMPLE*>(pixels.data() + std::size_t{job.info.next_scanline} * std::size_t(width));
    jpeg_write_scanlines(&job.info, &row, 1);
  }
  jpeg_finish_compress(&job.info);
  return true;
}

void PutLe(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An 8-bit grey BMP file: 40-byte header, a 256-entry grey table, rows bottom-up padded to four bytes.
Bytes EncodeGreyBmp(const Bytes& pixels, int width, int height) {
  // Rounds the width up to a multiple of four: 5 gives 8, and 8 stays 8.
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) + 3) / 4 * 4;
  // The pixels start after the file header, the info header and the colour table: 14 + 40 + 1024 =
  // 1078.
  const std::uint32_t offset = 14 + 40 + 256 * 4;
  const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(height);
  Bytes out = {'B', 'M'};
  PutLe(out, offset + imageSize, 4);
  PutLe(out, 0, 4);
  PutLe(out, offset, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<std::uint32_t>(width), 4);
  PutLe(out, static_cast<std::uint32_t>(height), 4);
  PutLe(out, 1, 2);
  PutLe(out, 8, 2);
  PutLe(out, 0, 4);
  PutLe(out, imageSize, 4);
  PutLe(out, 2835, 4);
  PutLe(out, 2835, 4);
  PutLe(out, 256, 4);
  PutLe(out, 0, 4);
  for (std::uint32_t i = 0; i < 256; ++i) out.insert(out.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0});
  // A positive height in the header means that the bottom row comes first, so the rows are written
  // from last to first.
  for (int y = height - 1; y >= 0; --y) {
    const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width;
    out.insert(out.end(), row, row + width);
    out.insert(out.end(), stride - static_cast<std::uint32_t>(width), 0);
  }
  return out;
}

std::string Field(int value) {
  char text[16];
  // Pads to at least four digits but doesn't cut longer numbers, so values must stay between 0 and
  // 9999 to keep the header's fixed width.
  std::snprintf(text, sizeof text, "%04d", value);
  return text;
}

// "]!!)" depth "bT(" and the seven four-digit fields; right and bottom are the last column and row.
Bytes RawHeader(int depth, int width, int height, int left, int top, int right, int bottom, int step) {
  // With a one-digit depth the header is 8 + 7 * 4 = 36 bytes, the size that ReceiveShipped
  // expects.
  return ToBytes("]!!)" + std::to_string(depth) + "bT(" + Field(width) + Field(height) + Field(left) + Field(top) +
                 Field(right) + Field(bottom) + Field(step));
}

}  // namespace

// A diagonal ramp that rises and falls between 16 and 239. At x = 100, y = 0, v is 300, past the
// fold, so the level is 16 + 447 - 300 = 163. Each end level comes twice at a turn, so there is no
// jump. The picture depends on the position alone, which lets a test work out the expected pixels.
std::uint8_t ScenePixel(int x, int y) {
  const long v = (3L * std::max(x, 0) + std::max(y, 0)) % (2 * kFold);
  return static_cast<std::uint8_t>(16 + (v < kFold ? v : 2 * kFold - 1 - v));
}

// Width and height count output pixels, while left and top are sensor positions; `step` is the
// sensor distance between neighbours. A size of zero or less gives an empty picture.
Bytes ScenePicture(int left, int top, int width, int height, int step) {
  Bytes out;
  if (width <= 0 || height <= 0) return out;
  out.reserve(std::size_t(width) * std::size_t(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) out.push_back(ScenePixel(left + x * step, top + y * step));
  }
  return out;
}

// Writes each pixel as a four-bit difference from the one before, or as code 8 and the pixel's two
// nibbles when the difference is beyond 7. Pixels 16, 19 become the codes 8, 1, 0, 3 and the bytes
// 0x81, 0x03. ReceiveShipped decodes the same scheme.
Bytes EncodeGreyKim(const Bytes& pixels) {
  Bytes codes;
  int predictor = 1000;  // outside the byte range: the first pixel is always absolute
  for (const std::uint8_t p : pixels) {
    const int d = p - predictor;
    if (d < -7 || d > 7) {
      codes.insert(codes.end(), {8, static_cast<std::uint8_t>(p >> 4), static_cast<std::uint8_t>(p & 15)});
    } else {
      // A negative difference is stored in two's complement: -3 becomes 13. Code 8 would be -8,
      // which the range check excludes, so it is free to mark an absolute pixel.
      codes.push_back(static_cast<std::uint8_t>(d & 15));
    }
    predictor = p;
  }
  // An odd count is filled up with 8. A reader takes that as the start of an absolute pixel whose
  // nibbles don't follow, so no extra pixel appears.
  if (codes.size() % 2 != 0) codes.push_back(8);
  Bytes out;
  for (std::size_t i = 0; i < codes.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(codes[i] << 4 | codes[i + 1]));
  return out;
}

// A first white run of exactly one pixel cannot be told from the black marker; the device writes it all the same.
Bytes EncodeRunKim(const Bytes& pixels) {
  Bytes out;
  if (pixels.empty()) return out;
  bool white = pixels[0] >= 128;
  // Runs alternate in colour and start with white, so a picture that starts black needs a marker.
  // Two black and three white pixels give 1, 2, 3; three white and two black give 3, 2.
  if (!white) out.push_back(1);
  std::size_t run = 0;
  for (const std::uint8_t p : pixels) {
    if ((p >= 128) == white) {
      ++run;
    } else {
      WriteRun(out, run);
      white = !white;
      run = 1;
    }
  }
  // The loop writes a run only when the colour changes, so the last one is still open here.
  WriteRun(out, run);
  return out;
}

Bytes EncodeJpeg(const Bytes& pixels, int width, int height, int quality) {
  // RunJpeg reads width * height bytes without checking, so the sizes must agree exactly.
  if (width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * std::size_t(height)) return {};
  // make_unique zeroes the job. The cleanup below relies on that when encoding fails early: the
  // buffer is null and the library finds nothing to release.
  auto job = std::make_unique<JpegJob>();
  const bool ok = RunJpeg(*job, pixels, width, height, std::clamp(quality, 1, 100));
  Bytes out;
  if (ok && job->buffer != nullptr) out.assign(job->buffer, job->buffer + job->size);
  // Runs after success and failure alike. Destroying the compressor doesn't free the memory
  // destination's buffer, so that is released separately, after its bytes were copied.
  jpeg_destroy_compress(&job->info);
  std::free(job->buffer);
  return out;
}

// The length field counts the command, "2P", the parameters, the separator and the payload, but
// not the seven bytes in front. TRGEVT with "1T" and no payload has a body of 11 bytes and a frame
// of 18.
Bytes TaggedFrame(const std::string& command, const std::string& parameters, const Bytes& payload) {
  Bytes body = ToBytes(command + "2P" + parameters);
  body.push_back(kGs);
  body.insert(body.end(), payload.begin(), payload.end());
  const auto length = static_cast<std::uint32_t>(body.size());
  // Sized once and filled in place: growing a seven-byte vector by the body makes gcc 12 warn of a bounds overrun
  // that cannot happen.
  constexpr std::size_t kHeader = 7;
  Bytes out(kHeader + body.size());
  out[0] = kSyn;
  out[1] = 0xFE;
  for (int i = 0; i < 4; ++i) out[2 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  out[6] = kCr;
  std::copy(body.begin(), body.end(), out.begin() + kHeader);
  return out;
}

// ConfigRows uses m_width and m_height, so both must be declared before m_items in the class:
// members are initialised in that order, whatever the order of this list.
ImagerResponder::ImagerResponder(MenuUnit& unit, bool newerPlatform)
    : m_unit(unit),
      m_newer(newerPlatform),
      m_width(SensorDimension(unit, "IMGMXX", 640)),
      m_height(SensorDimension(unit, "IMGMXY", 480)),
      m_items(ConfigRows(m_width, m_height), 1) {
  // The unit owns TRGMOD; this copy starts from its stored value, with 0 when that is not a
  // number.
  if (const StoredSetting* mode = m_unit.Store().Find("TRGMOD")) {
    m_triggerMode = static_cast<int>(Number(m_unit.Store().Value(*mode)).value_or(0));
  }
}

void ImagerResponder::SetImageForm(ImageForm form) {
  std::lock_guard lock(m_mutex);
  // AnswerShipBatch copies the form when it begins, so a change made while a batch is being
  // answered counts from the next one.
  m_form = form;
}

bool ImagerResponder::AimerOn() const {
  std::lock_guard lock(m_mutex);
  return m_aimer;
}

bool ImagerResponder::CaptureArmed() const {
  std::lock_guard lock(m_mutex);
  return m_capture.has_value();
}

int ImagerResponder::TriggerMode() const {
  std::lock_guard lock(m_mutex);
  return m_triggerMode;
}

// A setting that the unit's own store knows wins over the built-in item of the same tag, so reads
// and writes of one tag reach the same store.
SettingsStore& ImagerResponder::StoreOf(const std::string& tag) {
  return m_unit.Store().Find(tag) ? m_unit.Store() : m_items;
}

// Gives 0 both for an unknown tag and for a value that is not a number.
long ImagerResponder::ConfigNumber(const std::string& tag) {
  SettingsStore& store = StoreOf(tag);
  const StoredSetting* setting = store.Find(tag);
  return setting ? Number(store.Value(*setting)).value_or(0) : 0;
}

// Acts as a pull of the physical trigger. The result tells whether something was sent: a newer
// imager sends an event in trigger mode 5, an older one sends the armed capture.
bool ImagerResponder::PullTrigger(DeviceSimulator& device) {
  Bytes out;
  {
    std::lock_guard lock(m_mutex);
    if (m_newer) {
      // Only the snapshot's trigger mode reports the pull; otherwise the imager just scans.
      if (m_triggerMode == 5) out = TaggedFrame("TRGEVT", "1T", {});
    } else if (m_capture) {
      out = RawImage(*m_capture);
      // A capture is good for one pull; the next needs a new IMGCAP.
      m_capture.reset();
    }
  }
  // The lock has been released by now, so Push runs without m_mutex held.
  if (out.empty()) return false;
  device.Push(std::move(out));
  return true;
}

// Tries an announced image first, then trigger requests, batches that ship a picture and, on the
// newer platform, pure configuration batches. None is returned for the rest, with no reply queued.
Match ImagerResponder::OnBytes(ByteView pending, std::vector<Reply>& replies) {
  if (m_incoming) {
    const Match shipped = ReceiveShipped(pending);
    // No means that the bytes were not an image. ReceiveShipped has then dropped m_incoming, and
    // the same bytes are framed as a request.
    if (shipped.kind != Match::Kind::No) return shipped;
  }
  Request request;
  const Match match = FrameRequest(pending, &request);
  if (match.kind != Match::Kind::Yes) return Match::None();
  if (request.channel == Request::Channel::Trigger) {
    if (pending[1] != 'T') return match;  // a release changes nothing here
    std::lock_guard lock(m_mutex);
    // The same choice as in PullTrigger, but the answer goes into `replies` because the pull came
    // over the line. With neither case met, the request is taken without a reply.
    if (m_newer && m_triggerMode == 5) {
      replies.push_back(Reply{TaggedFrame("TRGEVT", "1T", {}), std::nullopt});
    } else if (!m_newer && m_capture) {
      replies.push_back(Reply{RawImage(*m_capture), std::nullopt});
      m_capture.reset();
    }
    return match;
  }
  if (request.channel != Request::Channel::Menu || !request.address.empty()) return Match::None();
  const MenuBatch batch = SplitBatch(request.body);
  const std::vector<MenuPart> parts = ExpandGroups(batch);
  // This test comes before the configuration one because a ship batch may also hold other
  // settings, and all its parts must share one answer.
  if (std::any_of(parts.begin(), parts.end(), IsShipPart)) {
    AnswerShipBatch(parts, batch.terminator, replies);
    return match;
  }
  // One part that is not configuration turns the whole batch away. The check for emptiness is
  // needed because all_of is true for an empty list.
  if (m_newer && !parts.empty() &&
      std::all_of(parts.begin(), parts.end(), [&](const MenuPart& p) { return IsConfigPart(p, batch.terminator); })) {
    replies.push_back(AnswerConfigBatch(parts, batch.terminator));
    return match;
  }
  return Match::None();
}

// Answers the single settings that belong to the imager and returns true if it took the part. On
// false nothing was added to the reply, so the caller must answer the part elsewhere, as
// AnswerShipBatch does with the unit.
bool ImagerResponder::AnswerPart(const MenuPart& part, char terminator, ReplyBuilder& reply) {
  if (part.kind != MenuPart::Kind::Write) return false;
  const std::string tag = UpperCase(part.tag);
  if (tag == "TRGMOD") {
    // The unit keeps the setting; the trigger needs to know it.
    m_unit.AnswerPart(part, terminator, reply);
    // The mode is read back from the store rather than from the request, so it follows what the
    // unit really kept.
    if (const StoredSetting* mode = m_unit.Store().Find("TRGMOD")) {
      std::lock_guard lock(m_mutex);
      m_triggerMode = static_cast<int>(Number(m_unit.Store().Value(*mode)).value_or(0));
    }
    return true;
  }
  if (tag == "IMGPUT") {
    // "imgput" + frame buffer + "N": the image follows the answer.
    const std::string& v = part.value;
    // One to three characters of number and the closing N: "12N" names buffer 12, while "N" alone
    // is refused.
    const bool ok = v.size() >= 2 && v.size() <= 4 && (v.back() == 'N' || v.back() == 'n') &&
                    Number(std::string_view(v).substr(0, v.size() - 1)).has_value();
    if (ok) {
      // From here on OnBytes hands incoming bytes to ReceiveShipped. A fresh Incoming also
      // discards an image that was left half received.
      m_incoming = Incoming{};
      m_incoming->image.buffer = static_cast<int>(*Number(std::string_view(v).substr(0, v.size() - 1)));
    }
    reply.Add(part.text, ok ? kAck : kNak);
    return true;
  }
  if (tag == "PWR_ON") {
    // Answered without changing any state here.
    reply.Add(part.text, part.value == "0" || part.value == "1" ? kAck : kNak);
    return true;
  }
  if (m_newer && (tag == "TSTAOF" || tag == "TSTAON")) {
    std::lock_guard lock(m_mutex);
    if (part.value.empty()) m_aimer = tag == "TSTAON";
    reply.Add(part.text, part.value.empty() ? kAck : kNak);
    return true;
  }
  if (!m_newer && tag == "IMGABT") {
    std::lock_guard lock(m_mutex);
    m_capture.reset();
    reply.Add(part.text, part.value.empty() ? kAck : kNak);
    return true;
  }
  if (!m_newer && tag == "IMGCAP") {
    reply.Add(part.text, ArmCapture(part.value) ? kAck : kNak);
    return true;
  }
  return false;
}

// Decides which parts AnswerConfigBatch may see. That method looks settings up without checking
// queries for null, so the tags let through here must exist in a store.
bool ImagerResponder::IsConfigPart(const MenuPart& part, char terminator) {
  if (terminator == '@') return false;  // custom defaults are the unit's business
  const std::string tag = UpperCase(part.tag);
  if (part.kind == MenuPart::Kind::Query) {
    return (part.query == '?' || part.query == '^') && (tag == "SNP" || tag == "IMG" || IsConfigTag(tag));
  }
  return part.kind == MenuPart::Kind::Write && IsConfigTag(tag);
}

// Works in two passes: the first answers each part into an entry, the second joins the entries,
// because the separator depends on both neighbours.
Reply ImagerResponder::AnswerConfigBatch(const std::vector<MenuPart>& parts, char terminator) {
  struct Entry {
    std::string text;
    std::uint8_t status;
    bool whole;  // an entry of a group's answer, which names every setting in full
  };
  std::vector<Entry> entries;
  auto answer = [&](const std::string& echo, const std::string& tag, char query, bool whole) {
    SettingsStore& store = StoreOf(tag);
    // No null check is needed: the tags are either items that ConfigRows builds or settings just
    // listed from the unit's store.
    const StoredSetting* setting = store.Find(tag);
    entries.push_back({echo + (query == '^' ? store.Default(*setting) : store.Value(*setting)), kAck, whole});
  };
  for (const MenuPart& part : parts) {
    const std::string tag = UpperCase(part.tag);
    if (part.kind == MenuPart::Kind::Query && tag.size() == 3) {
      // Every setting of the group: the items, then the product's other settings that begin with it.
      for (const char* item : kConfigTags) {
        if (tag == std::string_view(item).substr(0, 3)) answer(item, item, part.query, true);
      }
      for (const StoredSetting* other : m_unit.Store().WithPrefix(tag)) {
        // An item that the unit also stores was already answered by the loop above, so it is
        // passed over here to avoid a second entry.
        if (!IsConfigTag(UpperCase(other->command))) answer(other->command, other->command, part.query, true);
      }
    } else if (part.kind == MenuPart::Kind::Query) {
      answer(part.tag, tag, part.query, false);
    } else {
      SettingsStore& store = StoreOf(tag);
      const StoredSetting* setting = store.Find(tag);
      entries.push_back({part.text, setting && store.Write(*setting, part.value) ? kAck : kNak, false});
    }
  }
  Reply reply;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& text = entries[i].text;
    // Neighbours of one group are joined by a comma and the second drops its group: SNPLED0 and
    // SNPAIM1 are shown as SNPLED0, a status byte, a comma, AIM1 and a status byte. Entries of a
    // group's answer keep their full names and use ";".
    const bool sameGroup = i > 0 && !entries[i].whole && !entries[i - 1].whole &&
                           UpperCase(text.substr(0, 3)) == UpperCase(entries[i - 1].text.substr(0, 3));
    if (i > 0) reply.bytes.push_back(sameGroup ? ',' : ';');
    const std::string shown = sameGroup ? text.substr(3) : text;
    reply.bytes.insert(reply.bytes.end(), shown.begin(), shown.end());
    // Overwritten for each entry, so the last status byte is the one marked for a WrongStatus
    // fault.
    reply.statusIndex = reply.bytes.size();
    reply.bytes.push_back(entries[i].status);
  }
  reply.bytes.push_back(static_cast<std::uint8_t>(terminator));
  return reply;
}

void ImagerResponder::AnswerShipBatch(const std::vector<MenuPart>& parts, char terminator,
                                      std::vector<Reply>& replies) {
  ImageForm form;
  {
    std::lock_guard lock(m_mutex);
    // The form is copied so that the lock isn't held below, where AnswerPart takes the same mutex.
    form = m_form;
  }
  ReplyBuilder reply;
  std::optional<Bytes> image;
  bool refused = false;
  for (const MenuPart& part : parts) {
    if (IsShipPart(part) && UpperCase(part.tag) == "IMGSNP") {
      // Taking the picture: the arguments (illumination, aimer ...) do not change the scene.
      const bool ok = ParseArguments(part.value).has_value();
      refused = refused || !ok;
      reply.Add(part.text, ok ? kAck : kNak);
    } else if (IsShipPart(part)) {
      // Each IMGSHP replaces the picture before it, so at most one image leaves with the batch.
      image = Ship(part.value, form);
      refused = refused || !image;
      reply.Add(part.text, image ? kAck : kNak);
    } else if (!AnswerPart(part, terminator, reply)) {
      m_unit.AnswerPart(part, terminator, reply);
    }
  }
  // If a snapshot or ship part was refused, no image is sent, even if another part produced one.
  // The echo with its NAK is then the whole answer.
  if (image && !refused) {
    replies.push_back(Reply{std::move(*image), std::nullopt});
    // A tagged message is the whole answer; a stream is closed by the echo, which the program looks for.
    if (form == ImageForm::Tagged) return;
  }
  replies.push_back(reply.Finish(terminator));
}

// Returns the complete bytes to send, or nullopt for bad arguments, which the caller answers with
// NAK. An argument overrides the stored configuration item for this picture alone; the item itself
// is not changed.
std::optional<Bytes> ImagerResponder::Ship(const std::string& arguments, ImageForm form) {
  const auto args = ParseArguments(arguments);
  if (!args) return std::nullopt;
  auto get = [&](const char* name, long fallback) {
    const auto it = args->find(name);
    return it == args->end() ? fallback : it->second;
  };
  const long left = get("L", ConfigNumber("IMGWNL"));
  const long top = get("T", ConfigNumber("IMGWNT"));
  const long right = get("R", ConfigNumber("IMGWNR"));
  const long bottom = get("B", ConfigNumber("IMGWNB"));
  const long step = get("S", ConfigNumber("IMGSUB"));
  const long margin = get("M", 0);
  const long depth = get("D", 8);
  const long format = get("F", ConfigNumber("IMGFMT"));
  const long quality = get("J", ConfigNumber("IMGJQF"));
  // Right and bottom are the last column and row, so they must be below the sensor size, and left
  // may equal right.
  if (left < 0 || top < 0 || left > right || top > bottom || right >= m_width || bottom >= m_height)
    return std::nullopt;
  // The margin is taken off both sides. For columns 0 to 639 the largest is 319, which leaves
  // columns 319 and 320.
  if (step < 1 || step > 10 || margin < 0 || 2 * margin > right - left || 2 * margin > bottom - top)
    return std::nullopt;
  if ((depth != 1 && depth != 8) || quality < 0 || quality > 100) return std::nullopt;
  // Formats the imager ships: KIM (0), raw grey (5, tagged only), JPEG (6) and a grey bitmap (8, tagged only).
  const bool taggedOnly = format == 5 || (format == 8 && depth == 8);
  // KIM and JPEG pass in either form. The tagged-only formats are refused for a stream.
  if (format != 0 && format != 6 && (!taggedOnly || form == ImageForm::Stream)) return std::nullopt;

  const int l = static_cast<int>(left + margin), t = static_cast<int>(top + margin);
  const int r = static_cast<int>(right - margin), b = static_cast<int>(bottom - margin);
  const int s = static_cast<int>(step);
  // The + 1 counts the last column: 0 to 639 at step 2 gives 640 / 2 = 320. A remainder that
  // doesn't fill a step is dropped.
  const int width = (r - l + 1) / s, height = (b - t + 1) / s;
  // A step wider or higher than the window leaves no pixel to ship.
  if (width < 1 || height < 1) return std::nullopt;
  Bytes pixels = ScenePicture(l, t, width, height, s);
  // Thresholding comes before the encoding, so a JPEG at depth 1 still has eight bits a pixel but
  // holds just 0 and 255.
  if (depth == 1) pixels = Threshold(std::move(pixels));

  Bytes data;
  if (format == 6) {
    data = EncodeJpeg(pixels, width, height, static_cast<int>(quality));
    // EncodeJpeg reports failure as empty data.
    if (data.empty()) return std::nullopt;
  } else if (format == 0) {
    data = depth == 8 ? EncodeGreyKim(pixels) : EncodeRunKim(pixels);
  } else if (format == 8) {
    data = EncodeGreyBmp(pixels, width, height);
  } else {
    data = std::move(pixels);
  }
  if (form == ImageForm::Tagged) {
    // The parameters name the window before the margin and give the margin beside it, whereas the
    // raw header below describes the window with the margin already taken off.
    const std::string parameters = std::to_string(left) + "L" + std::to_string(right) + "R" + std::to_string(bottom) +
                                   "B" + std::to_string(top) + "T" + std::to_string(margin) + "M" +
                                   std::to_string(depth) + "D" + std::to_string(step) + "S" + std::to_string(format) +
                                   "F" + std::to_string(quality) + "J";
    return TaggedFrame("IMGSHP", parameters, data);
  }
  // A JPEG describes its own size, so the stream carries it without the raw header.
  if (format == 6) return data;
  Bytes out = RawHeader(static_cast<int>(depth), width, height, l, t, r, b, s);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<ImagerResponder::ShippedImage> ImagerResponder::ShippedImages() const {
  std::lock_guard lock(m_mutex);
  return m_shipped;
}

// Decodes an image announced by IMGPUT. Until it is complete, Wait leaves the bytes pending and
// the next call sees them again from the header on; in.scanned remembers how many were decoded, so
// none is taken twice.
Match ImagerResponder::ReceiveShipped(ByteView pending) {
  constexpr std::size_t kHeader = 36;
  static const std::string kStart = "]!!)8bT(";
  Incoming& in = *m_incoming;
  ShippedImage& image = in.image;
  if (image.header.empty()) {
    // Compares as many bytes as have arrived, so a wrong start is noticed at once instead of after
    // a full header.
    const std::size_t n = std::min(pending.size(), kStart.size());
    if (std::string(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n)) != kStart.substr(0, n)) {
      m_incoming.reset();  // not an image after all
      return Match::None();
    }
    if (pending.size() < kHeader) return Match::Wait();
    int fields[7];
    for (int f = 0; f < 7; ++f) {
      // Seven fields of four characters follow the 8-byte start: field 0 is at byte 8, field 6 at
      // byte 32.
      const auto value = Number(std::string_view(reinterpret_cast<const char*>(pending.data()) + 8 + 4 * f, 4));
      if (!value || *value < 0) {
        m_incoming.reset();
        return Match::None();
      }
      fields[f] = static_cast<int>(*value);
    }
    // Bounds the picture to 2048 by 2048 before memory is reserved for its pixels.
    if (fields[0] < 1 || fields[1] < 1 || fields[0] > 2048 || fields[1] > 2048) {
      m_incoming.reset();
      return Match::None();
    }
    // A filled header also marks it as parsed, so later calls skip this block.
    image.header.assign(pending.begin(), pending.begin() + kHeader);
    image.width = fields[0];
    image.height = fields[1];
    image.left = fields[2];
    image.top = fields[3];
    image.right = fields[4];
    image.bottom = fields[5];
    image.step = fields[6];
    image.pixels.reserve(std::size_t(image.width) * std::size_t(image.height));
  }
  const std::size_t total = std::size_t(image.width) * std::size_t(image.height);
  // Every nibble: a delta of -7..+7 on the previous pixel, or 8 and the pixel's two nibbles.
  auto take = [&](int code) {
    // Drops the filler nibble when the last pixel ended in the high half of a byte.
    if (image.pixels.size() == total) return;
    // The escape counts the nibbles still due for an absolute pixel: 2 waits for the high one, 1
    // for the low one. It lives in m_incoming, so a pixel may be split between two calls.
    if (in.escape == 2) {
      in.high = code;
      in.escape = 1;
      return;
    }
    int value;
    if (in.escape == 1) {
      value = in.high << 4 | code;
      in.escape = 0;
    } else if (code == 8) {
      in.escape = 2;
      return;
    } else {
      // Codes above 8 are negative: 13 is 13 - 16 = -3. The mask keeps the sum within a byte.
      value = (in.predictor + (code < 8 ? code : code - 16)) & 0xFF;
    }
    in.predictor = value;
    image.pixels.push_back(static_cast<std::uint8_t>(value));
  };
  // Stops at the last pixel, so bytes that follow the image are not taken and can be framed as the
  // next request.
  while (kHeader + in.scanned < pending.size() && image.pixels.size() < total) {
    const std::uint8_t byte = pending[kHeader + in.scanned];
    image.stream.push_back(byte);
    ++in.scanned;
    take(byte >> 4);
    take(byte & 15);
  }
  if (image.pixels.size() < total) return Match::Wait();
  const std::size_t length = kHeader + in.scanned;
  {
    std::lock_guard lock(m_mutex);
    m_shipped.push_back(std::move(image));
  }
  // `in` and `image` refer into m_incoming, so the reset must come after the move and the last use
  // of in.scanned.
  m_incoming.reset();
  return Match::Request(length);
}

// Checks all arguments before storing anything, so a refused request leaves an earlier capture
// armed and the aimer as it was.
bool ImagerResponder::ArmCapture(const std::string& arguments) {
  const auto args = ParseArguments(arguments);
  if (!args) return false;
  auto get = [&](const char* name, long fallback) {
    const auto it = args->find(name);
    return it == args->end() ? fallback : it->second;
  };
  Capture capture;
  // Here right and bottom lie one past the last column and row, unlike in Ship, so they default to
  // the full sensor size and may equal it.
  const long left = get("L", 0), top = get("T", 0), right = get("R", m_width), bottom = get("B", m_height);
  const long step = get("S", 1), depth = get("D", 8);
  if (left < 0 || top < 0 || left >= right || top >= bottom || right > m_width || bottom > m_height) return false;
  if (step < 1 || step > 10 || (depth != 1 && depth != 8)) return false;
  if ((right - left) / step < 1 || (bottom - top) / step < 1) return false;
  capture.left = static_cast<int>(left);
  capture.top = static_cast<int>(top);
  capture.right = static_cast<int>(right);
  capture.bottom = static_cast<int>(bottom);
  capture.step = static_cast<int>(step);
  capture.depth = static_cast<int>(depth);
  std::lock_guard lock(m_mutex);
  m_capture = capture;
  // Without an A argument the aimer goes off, even if it was on before.
  m_aimer = get("A", 0) != 0;
  return true;
}

// Takes no lock itself: both callers hold m_mutex while they pass the armed capture.
Bytes ImagerResponder::RawImage(const Capture& c) const {
  const int width = (c.right - c.left) / c.step, height = (c.bottom - c.top) / c.step;
  Bytes pixels = ScenePicture(c.left, c.top, width, height, c.step);
  if (c.depth == 1) pixels = Threshold(std::move(pixels));
  // The header wants the last column and row, so 1 is taken off the exclusive limits: 640 becomes
  // 639.
  Bytes out = RawHeader(c.depth, width, height, c.left, c.top, c.right - 1, c.bottom - 1, c.step);
  const Bytes data = c.depth == 8 ? EncodeGreyKim(pixels) : EncodeRunKim(pixels);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace devsim
