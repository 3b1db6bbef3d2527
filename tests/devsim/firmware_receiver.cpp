/*
 * Plays the device side of a firmware download: it answers questions about limits and type,
 * accepts a start command, feeds the block transfer and judges the image that results. OnBytes is
 * the entry; while m_transfer is set, bytes go to it first, otherwise they are framed as a
 * request. When the transfer completes, Finish gets the image from Rebuild, checks it and queues
 * the acknowledgements. Setup, outcome and transfer share m_mutex, which OnBytes holds while the
 * private helpers run, so they must not lock it again.
 */
#include "tests/devsim/firmware_receiver.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "tests/devsim/device_simulator.h"
#include "tests/devsim/menu_protocol.h"
#include "tests/devsim/personalities.h"

namespace devsim {
namespace {

// Larger announced images are refused rather than allocated.
constexpr std::uint32_t kLargestImage = 64u << 20;

// The length is given because the text holds zero bytes, at which a plain C string would end: 9 +
// 3 + 10 + 2 = 24.
const std::string kAppMarker("VANTORAPP\0\0\0DEVICETYPE\0\0", 24);
const std::string kBootMarker("VANTORBOOT\0\0DEVICETYPE\0\0", 24);

// Needs four readable bytes from `at`; callers check that first. The top byte is made unsigned
// before its shift so that it can't run into an int's sign bit.
std::uint32_t Le32(ByteView bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// Returns the haystack's size when the needle is absent, and callers compare against that.
std::size_t Find(ByteView haystack, const std::string& needle) {
  const auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                              [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
  return static_cast<std::size_t>(it - haystack.begin());
}

// Index 0 marks the single byte as the status, so a WrongStatus fault can replace it.
Reply Status(std::uint8_t status) {
  return Reply{Bytes{status}, 0};
}

// Mode 6 data (a zlib stream, padded with zeros by the transfer) expanded to exactly `length` bytes.
std::optional<Bytes> Inflate(const Bytes& data, std::uint32_t length) {
  // avail_in below is a uInt, so a longer input would be cut short by the cast.
  if (data.size() > UINT_MAX) return std::nullopt;
  Bytes out(length);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = length;
  const int result = inflate(&z, Z_FINISH);
  // The output buffer has exactly the announced length. A longer stream can't reach Z_STREAM_END,
  // and a shorter one ends with total_out below length; both give nullopt. Zeros after the
  // stream's end stay unread.
  const bool whole = result == Z_STREAM_END && z.total_out == length;
  inflateEnd(&z);
  if (!whole) return std::nullopt;
  return out;
}

}  // namespace

bool ImageHasTag(ByteView image, std::string_view name) {
  std::size_t at = Find(image, kAppMarker);
  if (at == image.size()) return false;
  at += kAppMarker.size();
  // Compares with what is left instead of adding to `at`, so a huge length read from the image
  // can't wrap round.
  auto room = [&](std::uint64_t bytes) { return at <= image.size() && bytes <= image.size() - at; };
  if (!room(4)) return false;
  const std::uint64_t bitmap = Le32(image, at);
  at += 4;
  // The 8 covers the two integers after the bitmap: the 0xFFFFFFFF and the record count.
  if (!room(bitmap + 8)) return false;
  at += static_cast<std::size_t>(bitmap);
  if (Le32(image, at) != 0xFFFFFFFFu) return false;
  std::uint32_t count = Le32(image, at + 4);
  at += 8;
  // The end of the image stops the loop as well as the count, so an overstated count ends in
  // false.
  for (; count > 0 && room(4); --count) {
    const std::uint64_t length = Le32(image, at);
    at += 4;
    if (!room(length)) return false;
    const auto record = image.subspan(at, static_cast<std::size_t>(length));
    const auto end = std::find(record.begin(), record.end(), std::uint8_t{0});
    if (SameIgnoringCase(std::string(record.begin(), end), name)) return true;
    at += static_cast<std::size_t>(length);
  }
  return false;
}

FirmwareReceiver::FirmwareReceiver(MenuUnit& unit, bool runsBootCode) : m_unit(unit), m_bootCode(runsBootCode) {}

FirmwareReceiver::~FirmwareReceiver() = default;

void FirmwareReceiver::Configure(FirmwareSetup setup) {
  std::lock_guard lock(m_mutex);
  m_setup = std::move(setup);
  m_outcome = {};
  // A running transfer is dropped too, so the next bytes are framed as requests again.
  m_transfer.reset();
}

FirmwareSetup FirmwareReceiver::Setup() const {
  std::lock_guard lock(m_mutex);
  return m_setup;
}

FirmwareOutcome FirmwareReceiver::Outcome() const {
  std::lock_guard lock(m_mutex);
  return m_outcome;
}

Match FirmwareReceiver::OnBytes(ByteView pending, std::vector<Reply>& replies, DeviceSimulator& device) {
  std::lock_guard lock(m_mutex);
  if (m_transfer) {
    const Match match = OnTransferBytes(pending, replies, device);
    // No comes back when the program has left the transfer. m_transfer is gone by then, and the
    // same bytes are framed below as a command.
    if (match.kind != Match::Kind::No) return match;
  }
  Request request;
  const Match match = FrameRequest(pending, &request);
  if (match.kind != Match::Kind::Yes) return Match::None();  // the menu device frames it as it sees fit
  if (!request.address.empty()) return Match::None();        // a scanner behind a base station
  if (request.channel == Request::Channel::Menu) return OnMenu(match.length, request.body, replies);
  if (request.channel != Request::Channel::NonMenu) return Match::None();
  const std::string command = UpperCase(request.body);
  if (command == "NEWAPP" || command == "NEWAPPRAM" || (command == "NEWBOOT" && m_outcome.bootCodeMode)) {
    const bool bootCodeMode = m_outcome.bootCodeMode;
    // The old outcome is cleared, but an access code already received must still count, or a
    // second NEWBOOT would be turned away.
    m_outcome = {};
    m_outcome.bootCodeMode = bootCodeMode;
    m_outcome.state = FirmwareOutcome::State::Receiving;
    m_outcome.command = command;
    tmodem_peer::ReceiverOptions options;
    options.hangUpAtBlock = m_setup.hangUpAtBlock;
    m_transfer = std::make_unique<tmodem_peer::ReceiverMachine>(options);
    replies.push_back(Reply{tmodem_peer::ReceiverMachine::Start(), std::nullopt});
    return match;
  }
  std::optional<Reply> reply = AnswerNonMenu(command, request.argument);
  if (!reply) return Match::None();
  replies.push_back(std::move(*reply));
  return match;
}

Match FirmwareReceiver::OnTransferBytes(ByteView pending, std::vector<Reply>& replies, DeviceSimulator& device) {
  // A command where the next block should begin: the program has left the transfer.
  if (pending[0] == kSyn && m_transfer->BetweenUnits()) {
    m_outcome.state = FirmwareOutcome::State::Broken;
    m_outcome.refusal = "the program left the transfer";
    m_transfer.reset();
    return Match::None();
  }
  const tmodem_peer::ReceiverStep step = m_transfer->Feed(pending.data(), pending.size());
  if (!step.took) return Match::Wait();
  // The device takes a damaged block's rest with it; what arrives later is skipped as noise.
  const std::size_t length = step.drainFirst ? pending.size() : step.consumed;
  if (step.hangUp) {
    // The fault has to hit the empty reply pushed next, so it skips the replies already queued:
    // with one queued, Skip(1). HangUpAfter(0) then sends no bytes and hangs up.
    device.Faults().Arm(Fault::HangUpAfter(0).Skip(static_cast<int>(replies.size())));
    replies.push_back(Reply{});
  } else if (!step.send.empty()) {
    replies.push_back(Reply{step.send, std::nullopt});
  }
  if (m_transfer->Done()) {
    if (m_transfer->Result().completed) {
      // Finish reads the machine's result through Rebuild, so m_transfer may be reset only
      // afterwards.
      Finish(replies, device);
    } else {
      m_outcome.state = FirmwareOutcome::State::Broken;
      m_outcome.refusal = m_transfer->Result().note;
    }
    m_transfer.reset();
  }
  return Match::Request(length);
}

// Takes the batch only if each part is one of the three questions. A single other part hands the
// whole batch back, even when earlier parts were already answered into the local reply.
Match FirmwareReceiver::OnMenu(std::size_t length, const std::string& body, std::vector<Reply>& replies) {
  const MenuBatch batch = SplitBatch(body);
  ReplyBuilder reply;
  for (const MenuPart& part : batch.parts) {
    if (part.kind != MenuPart::Kind::Query || part.query != '?') return Match::None();
    const std::string tag = UpperCase(part.tag);
    std::optional<std::string> value;
    if (tag == "MSZAPP") {
      if (m_setup.appLimit) value = std::to_string(*m_setup.appLimit);
    } else if (tag == "MSZBOT") {
      if (m_setup.bootLimit) value = std::to_string(*m_setup.bootLimit);
    } else if (tag == "APPMSK") {
      value = m_setup.appMask;
    } else {
      return Match::None();  // a batch with other settings is the unit's
    }
    // The request counts as taken but no reply is queued, so one unanswered question silences the
    // whole batch.
    if (!value) return Match::Request(length);  // configured silence
    reply.Add(part.tag + *value, kAck);
  }
  if (batch.parts.empty()) return Match::None();
  replies.push_back(reply.Finish(batch.terminator));
  return Match::Request(length);
}

std::optional<Reply> FirmwareReceiver::AnswerNonMenu(const std::string& command, const std::string& argument) {
  if (command == "DEVICETYPE") {
    Reply reply{ToBytes((m_bootCode ? "BOOT," : "APP,") + std::to_string(m_setup.deviceType)), std::nullopt};
    reply.bytes.push_back(kCr);
    return reply;
  }
  // An empty configured code turns this path off; without that check an empty command would match
  // it.
  if (!m_setup.bootAccessCode.empty() && command == UpperCase(m_setup.bootAccessCode) && argument.empty()) {
    m_outcome.bootCodeMode = true;
    return Reply{Bytes{kAck, kCr}, 0};
  }
  return std::nullopt;
}

std::optional<Bytes> FirmwareReceiver::Rebuild() {
  const tmodem_peer::ReceiverResult& result = m_transfer->Result();
  m_outcome.sawHeader = result.sawHeader;
  m_outcome.header = result.header;
  if (!result.sawHeader) return result.data;  // plain blocks: padding included
  const tmodem_peer::HeaderFields& header = result.header;
  if (header.length > kLargestImage) {
    m_outcome.refusal = "announced length too large";
    return std::nullopt;
  }
  if (header.mode == 0) {
    if (header.length > result.data.size()) {
      m_outcome.refusal = "announced length beyond the data";
      return std::nullopt;
    }
    // Padding from the transfer lies past the announced length and is cut off here.
    return Bytes(result.data.begin(), result.data.begin() + header.length);
  }
  if (header.mode != 6) {
    m_outcome.refusal = "compression mode " + std::to_string(header.mode) + " not taken";
    return std::nullopt;
  }
  std::optional<Bytes> image = Inflate(result.data, header.length);
  if (!image) m_outcome.refusal = "the data does not expand to the announced length";
  return image;
}

bool FirmwareReceiver::AsyncStatusOn() const {
  const StoredSetting* setting = m_unit.Store().Find("ASYSTA");
  // A missing setting counts as off.
  return setting && m_unit.Store().Value(*setting) == "1";
}

void FirmwareReceiver::Finish(std::vector<Reply>& replies, DeviceSimulator& device) {
  const bool boot = m_outcome.command == "NEWBOOT";
  std::optional<Bytes> image = Rebuild();
  if (image) {
    // Kept even if a check below refuses the image, so the outcome shows what arrived.
    m_outcome.image = *image;
    const Bytes& expected = m_setup.expectedImage;
    // Plain blocks keep their padding: the file must be their start, zeros the rest.
    const bool padded = !m_outcome.sawHeader;
    const bool matches =
        expected.empty() ||
        (padded ? image->size() >= expected.size() && std::equal(expected.begin(), expected.end(), image->begin()) &&
                      std::all_of(image->begin() + static_cast<std::ptrdiff_t>(expected.size()), image->end(),
                                  [](std::uint8_t b) { return b == 0; })
                : *image == expected);
    // The marker is checked before the comparison, so an image that fails both reports the missing
    // marker.
    if (Find(*image, boot ? kBootMarker : kAppMarker) == image->size()) {
      m_outcome.refusal = "no marker for " + m_outcome.command;
      image.reset();
    } else if (!matches) {
      m_outcome.refusal = "the image differs from the file";
      image.reset();
    }
  }
  if (!image) {
    m_outcome.state = FirmwareOutcome::State::Refused;
    replies.push_back(Status(kNak));
    return;
  }
  m_outcome.state = FirmwareOutcome::State::Stored;
  // SIZE_MAX leaves the byte count uncut and adds only the hang-up. Skipping all but one of the
  // queued replies places it on the last one; with a single reply that is Skip(0).
  if (m_setup.hangUpBeforeStorage) {
    // The end of the transfer is acknowledged first.
    device.Faults().Arm(Fault::HangUpAfter(SIZE_MAX).Skip(static_cast<int>(replies.size()) - 1));
    return;
  }
  for (const Bytes& report : m_setup.activityReports) replies.push_back(Reply{report, std::nullopt});
  int acks = 1;
  if (!boot) acks = AsyncStatusOn() ? (m_bootCode && ImageHasTag(*image, "BOOTACK") ? 2 : 1) : 0;
  // With no acknowledgement the state is still Stored, so silence here is not a refusal.
  if (m_setup.neverAcknowledgeStorage) acks = 0;
  for (int i = 0; i < acks; ++i) replies.push_back(Status(kAck));
  m_outcome.storageAcks = acks;
}

}  // namespace devsim
