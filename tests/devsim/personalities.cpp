/*
 * Plays the device end of the menu protocol for four products. A device's OnBytes frames one
 * request, splits a menu body into commands and offers each in turn to the imager side, to the
 * device itself and to the addressed unit, all adding to one reply. A unit looks in its profile
 * for fixed facts and in its settings store for everything else, so a change made by one command
 * is visible to the next in the same batch. Subclasses supply a profile, may examine the bytes
 * before the shared path, and may route addresses to further units.
 */
#include "tests/devsim/personalities.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "tests/devsim/device_simulator.h"

namespace devsim {
namespace {

SettingsStore LoadStore(const UnitProfile& profile) {
  auto store = SettingsStore::ForProduct(profile.productId, profile.tables);
  if (!store) throw std::runtime_error("no settings table for product " + profile.productId);
  return std::move(*store);
}

// Baud-rate codes of 232BAD and word formats (parity, data bits, stop bits) of 232WRD.
constexpr std::uint32_t kBaudCodes[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
// Position in this list is the code written to 232WRD, and LineAfterWrites reads each entry by
// character: code 2 is "N81", so parity N, 8 data bits, 1 stop bit. Reordering entries changes
// what the codes mean.
constexpr const char* kWordFormats[] = {"N71", "N72", "N81", "E71", "E72", "E81", "O71", "O72",
                                        "O81", "S71", "S72", "S81", "M71", "M72", "M81"};

// Parses a decimal code and returns it when it is below count. The limit of three characters keeps
// n at 999 or less, so it cannot overflow; signs, blanks and empty text give nullopt. With the ten
// baud codes, "8" gives 8 (57600) and "10" gives nullopt.
std::optional<unsigned> Index(const std::string& value, std::size_t count) {
  unsigned n = 0;
  if (value.empty() || value.size() > 3) return std::nullopt;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n < count ? std::optional<unsigned>(n) : std::nullopt;
}

// The line settings after the batch's accepted writes of line settings; the others stay.
LineSettings LineAfterWrites(const MenuBatch& batch, MenuUnit& unit, LineSettings line) {
  // Runs after the whole batch has been answered, so the store shows the final values. In
  // "232BAD5;232BAD8" the first write no longer matches the store and is skipped, and the second
  // sets 57600.
  for (const MenuPart& part : batch.parts) {
    if (part.kind != MenuPart::Kind::Write) continue;
    const StoredSetting* setting = unit.Store().Find(part.tag);
    // Accepted exactly when the store now holds the written value.
    if (!setting || UpperCase(unit.Store().Value(*setting)) != UpperCase(part.value)) continue;
    const std::string tag = UpperCase(part.tag);
    if (tag == "232BAD") {
      if (const auto i = Index(part.value, std::size(kBaudCodes))) line.baud = kBaudCodes[*i];
    } else if (tag == "232BDR") {
      // Here the value is the rate itself, not a code, and must equal its plain decimal text; a
      // rate missing from the list leaves the line as it was.
      for (const std::uint32_t rate : kBaudCodes) {
        if (std::to_string(rate) == part.value) line.baud = rate;
      }
    } else if (tag == "232WRD") {
      if (const auto i = Index(part.value, std::size(kWordFormats))) {
        line.parity = kWordFormats[*i][0];
        line.dataBits = kWordFormats[*i][1] - '0';
        line.stopBits = kWordFormats[*i][2] - '0';
      }
    } else if (tag == "232PAR") {
      line.parity = UpperCase(part.value)[0];
    } else if (tag == "232LEN") {
      line.dataBits = part.value == "7" ? 7 : 8;
    } else if (tag == "232STP") {
      line.stopBits = part.value == "2" ? 2 : 1;
    }
  }
  return line;
}

}  // namespace

// LoadStore reads m_profile, not the moved-from parameter, which works because m_profile is
// declared before m_store and is therefore initialised first. Swapping the two members would hand
// it an unbuilt profile.
MenuUnit::MenuUnit(UnitProfile profile) : m_profile(std::move(profile)), m_store(LoadStore(m_profile)) {}

// The pointer tells a missing tag from one whose value is empty: IMGSHP has an empty value in the
// imager profiles, yet is found. It points into m_profile.
const std::string* MenuUnit::Info(const std::string& tag) const {
  const auto it = m_profile.info.find(UpperCase(tag));
  return it == m_profile.info.end() ? nullptr : &it->second;
}

void MenuUnit::AnswerPart(const MenuPart& part, char terminator, ReplyBuilder& reply) {
  switch (part.kind) {
    case MenuPart::Kind::Query:
      AnswerQuery(part, reply);
      return;
    case MenuPart::Kind::Write:
      AnswerWrite(part, terminator, reply);
      return;
    case MenuPart::Kind::Short:
      reply.Add(part.text, kEnq);
      return;
  }
}

// Info tags are looked up before the store and need the full tag, so a prefix query lists settings
// but no info tags.
void MenuUnit::AnswerQuery(const MenuPart& part, ReplyBuilder& reply) {
  if (const std::string* info = Info(part.tag)) {
    // Info values have no default, range or command form, so "^", "*" and "$" get ENQ.
    if (part.query != '?') {
      reply.Add(part.tag, kEnq);
    } else {
      // On the older imager "IMGMXX?" is answered with the bare tag and ACK, while "IMGMXX" alone
      // reaches AnswerWrite as an empty write and yields "IMGMXX640".
      const bool withoutQueryOnly = m_profile.answeredWithoutQuery.count(UpperCase(part.tag)) > 0;
      reply.Add(part.tag + (withoutQueryOnly ? std::string() : *info), kAck);
    }
    return;
  }
  const auto settings = m_store.WithPrefix(part.tag);
  if (settings.empty()) {
    reply.Add(part.tag, kEnq);
    return;
  }
  for (const StoredSetting* s : settings) {
    // A full tag is echoed as it came; a prefix query names each setting.
    const std::string echo = part.tag.size() == 6 ? part.tag : s->command;
    switch (part.query) {
      case '?':
        reply.Add(echo + m_store.Value(*s), kAck);
        break;
      case '^':
        reply.Add(echo + m_store.Default(*s), kAck);
        break;
      case '*':
        // The "min-max" form is put together from the first and last option, so it relies on the
        // options being listed in ascending order; a setting without options falls back to the
        // store's range text.
        reply.Add(echo + (m_profile.numericRanges.count(UpperCase(s->command)) > 0 && !s->options.empty()
                              ? s->options.front() + "-" + s->options.back()
                              : m_store.Range(*s)),
                  kAck);
        break;
      default:  // '$': the setting as a command that restores it
        reply.Add(echo + m_store.Value(*s), CommandFormStatus());
        break;
    }
  }
}

// The order of the checks decides the answer: info tags, then block commands, then actions, then
// custom defaults, then plain writes.
void MenuUnit::AnswerWrite(const MenuPart& part, char terminator, ReplyBuilder& reply) {
  // A tag with nothing after it is parsed as a write of an empty value; for an info tag that is a
  // read, whatever the terminator. With a value attached, the tag goes on to the checks below.
  if (part.value.empty()) {
    if (const std::string* info = Info(part.tag)) {
      reply.Add(part.tag + *info, kAck);
      return;
    }
  }
  if (terminator != '@') {
    // The condition tests whether WriteBlock recognised the command, not whether it succeeded: an
    // engaged false must give NAK, while nullopt goes on to the ordinary lookup.
    if (const std::optional<bool> taken = WriteBlock(part)) {
      reply.Add(part.text, *taken ? kAck : kNak);
      return;
    }
  }
  const StoredSetting* setting = m_store.Find(part.tag);
  if (!setting) {
    reply.Add(part.text, kEnq);
    return;
  }
  // Actions are acknowledged without touching the store. This comes before the "@" check, so an
  // action ended by "@" is answered the same way on both platforms.
  if (setting->kind == StoredSetting::Kind::Action) {
    reply.Add(part.text, part.value.empty() ? kAck : kNak);
    return;
  }
  if (terminator == '@') {
    if (!m_profile.newerPlatform) {
      reply.Add(part.text, kEnq);
      return;
    }
    // Custom defaults need the permission setting on.
    const StoredSetting* permission = m_store.Find("DDCPRV");
    const bool allowed = permission && m_store.Value(*permission) == "1";
    // With the permission off, the short circuit keeps WriteCustomDefault from being called, and
    // the answer is NAK just as for a refused value.
    reply.Add(part.text, allowed && m_store.WriteCustomDefault(*setting, part.value) ? kAck : kNak);
    return;
  }
  reply.Add(part.text, m_store.Write(*setting, part.value) ? kAck : kNak);
}

std::optional<bool> MenuUnit::WriteBlock(const MenuPart& part) {
  // Block, its clearing command, and how long the key of an entry is.
  static const struct {
    const char* block;
    const char* clear;
    std::size_t keyLength;
  } kBlocks[] = {{"PREBK2", "PRECA2", 2}, {"SUFBK2", "SUFCA2", 2},  {"AXPBK2", "AXPCA2", 2},
                 {"AXSBK2", "AXSCA2", 2}, {"DFMBK3", "DFMCA3", 10}, {"AXDBK3", "AXDCA3", 10}};
  const std::string tag = UpperCase(part.tag);
  for (const auto& b : kBlocks) {
    const bool clear = tag == b.clear;
    if (!clear && tag != b.block) continue;
    const StoredSetting* block = m_store.Find(b.block);
    if (!block) return std::nullopt;  // the device has no such block: ENQ as for any unknown command
    // Clearing is a write of an empty block; a clearing command that carries a value is refused
    // and leaves the block alone.
    if (clear) return part.value.empty() && m_store.Write(*block, "");
    if (part.value.size() < b.keyLength) return false;
    // The entries kept, less one of the same key, then the new one.
    std::string kept;
    const std::string value = m_store.Value(*block);
    std::size_t start = 0;
    // Rebuilds the block without the entry that shares the new key. Writing "990D" to "990A|6A0D"
    // with a two-character key drops "990A", keeps "6A0D" and stores "6A0D|990D", so a replaced
    // entry moves to the end.
    while (start < value.size()) {
      std::size_t bar = value.find('|', start);
      // The last entry has no bar after it. Without this, start = bar + 1 would wrap from npos to
      // 0 and the loop would never end.
      if (bar == std::string::npos) bar = value.size();
      const std::string entry = value.substr(start, bar - start);
      // The key comparison is case-sensitive. An entry shorter than the key compares unequal and
      // is kept.
      if (!entry.empty() && entry.compare(0, b.keyLength, part.value, 0, b.keyLength) != 0) {
        kept += (kept.empty() ? "" : "|") + entry;
      }
      start = bar + 1;
    }
    return m_store.Write(*block, kept + (kept.empty() ? "" : "|") + part.value);
  }
  return std::nullopt;
}

// Third-channel settings live in the unit's profile map, apart from the store, and need their full
// tag, so a prefix gets ENQ.
Reply MenuUnit::AnswerThirdChannel(const MenuBatch& batch) {
  ReplyBuilder reply;
  for (const MenuPart& part : batch.parts) {
    const auto it = m_profile.thirdChannel.find(UpperCase(part.tag));
    if (it == m_profile.thirdChannel.end() || part.kind == MenuPart::Kind::Short) {
      reply.Add(part.kind == MenuPart::Kind::Query ? part.tag : part.text, kEnq);
    } else if (part.kind == MenuPart::Kind::Query) {
      // There is no default or range here: "?", "^" and "*" all return the current value, and "$"
      // differs only in its status byte.
      reply.Add(part.tag + it->second, part.query == '$' ? CommandFormStatus() : std::optional<std::uint8_t>(kAck));
    } else {
      // Any value is taken, even an empty one, which here is a real write and not a read as on the
      // menu channel.
      it->second = part.value;
      reply.Add(part.text, kAck);
    }
  }
  return reply.Finish(batch.terminator);
}

std::optional<std::uint8_t> MenuUnit::CommandFormStatus() const {
  return m_bCommandFormAcknowledged ? std::optional<std::uint8_t>(kAck) : std::nullopt;
}

// ENQ is marked as the status byte so that a fault can replace it; the device-type answer, such as
// "APP,5" and CR, has none to mark.
std::optional<Reply> MenuUnit::AnswerNonMenu(const std::string& command) {
  const std::string name = UpperCase(command);
  if (name == "RESET") return std::nullopt;  // restarts; nothing to say
  Reply reply;
  if (name == "DEVICETYPE" && !m_profile.deviceType.empty()) {
    reply.bytes = ToBytes(m_profile.deviceType);
  } else {
    reply.bytes.push_back(kEnq);
    reply.statusIndex = 0;
  }
  reply.bytes.push_back(kCr);
  return reply;
}

MenuDevice::MenuDevice(UnitProfile profile, LineSettings line)
    : m_unit(std::make_unique<MenuUnit>(std::move(profile))), m_line(line) {
  // The presence of the tag decides, not its value, which is empty. The profile is read back from
  // the unit because the parameter has been moved from. The responder is given the unit, which
  // m_unit holds on the heap and, being declared earlier, outlives it.
  if (m_unit->Profile().info.count("IMGSHP") > 0) {
    m_imager = std::make_unique<ImagerResponder>(*m_unit, m_unit->Profile().newerPlatform);
  }
}

MenuUnit* MenuDevice::Route(const std::string& address) {
  return address.empty() ? m_unit.get() : nullptr;
}

bool MenuDevice::AnswerOwnPart(const std::string&, const MenuPart&, char, ReplyBuilder&) {
  return false;
}

// A Yes with no reply added means the bytes are consumed in silence. That is how requests to
// unknown addresses, resets, trigger frames and broken frames end here.
Match MenuDevice::OnBytes(ByteView pending, std::vector<Reply>& replies, DeviceSimulator& device) {
  if (m_imager) {
    const Match imaging = m_imager->OnBytes(pending, replies);
    // NeedMore is returned as well as Yes, so a half-received imaging request is not judged by the
    // menu framing too early.
    if (imaging.kind != Match::Kind::No) return imaging;
  }
  Request request;
  const Match match = FrameRequest(pending, &request);
  if (match.kind != Match::Kind::Yes) return match;
  switch (request.channel) {
    case Request::Channel::Probe: {
      // Index 0 marks the ACK as the status byte; the NAK and the product's two tail bytes are
      // fixed parts of the answer.
      Reply reply{Bytes{kAck, kNak}, 0};
      const Bytes& tail = m_unit->Profile().probeTail;
      reply.bytes.insert(reply.bytes.end(), tail.begin(), tail.end());
      replies.push_back(std::move(reply));
      break;
    }
    case Request::Channel::Menu: {
      MenuUnit* unit = Route(request.address);
      if (!unit) break;
      const MenuBatch batch = SplitBatch(request.body);
      ReplyBuilder reply;
      for (const MenuPart& part : batch.parts) {
        // The imager belongs to the device's own unit, so commands routed to another unit must
        // bypass it. A command it declines goes to AnswerOwnPart and then to the unit, so exactly
        // one of them answers.
        const bool imaging = m_imager && unit == m_unit.get() && m_imager->AnswerPart(part, batch.terminator, reply);
        if (!imaging && !AnswerOwnPart(request.address, part, batch.terminator, reply)) {
          unit->AnswerPart(part, batch.terminator, reply);
        }
      }
      replies.push_back(reply.Finish(batch.terminator));
      // The answer still goes out at the old settings; what follows is understood only at the new ones.
      if (unit == m_unit.get() && batch.terminator != '@') {
        const LineSettings line = device.Line();
        const LineSettings changed = LineAfterWrites(batch, *unit, line);
        if (!(changed == line)) device.SetLine(changed);
      }
      break;
    }
    case Request::Channel::Third:
      // The older platform has no third channel and takes the frame for noise.
      if (m_unit->Profile().newerPlatform) replies.push_back(m_unit->AnswerThirdChannel(SplitBatch(request.body)));
      break;
    case Request::Channel::NonMenu:
      if (MenuUnit* unit = Route(request.address)) {
        if (auto reply = unit->AnswerNonMenu(request.body)) replies.push_back(std::move(*reply));
      }
      break;
    case Request::Channel::Trigger:
    case Request::Channel::Broken:
      break;
  }
  return match;
}

// With no IMGSHP no imager side is built, and with no device type the DEVICETYPE query gets ENQ.
UnitProfile LinearScanner::MakeProfile() {
  UnitProfile p;
  p.productId = "LS2410";
  p.info = {
      {"REV_KD", "Firmware KD21204410-012"},
      {"REV_SW", "$Revision: 1.42$"},
      {"REV_TD", "Board TD2410-003: 2025-11-02"},
      {"P_NAME", "LS2410"},
  };
  p.probeTail = {'L', '1'};
  return p;
}

LinearScanner::LinearScanner() : MenuDevice(MakeProfile(), LineSettings{9600, 'N', 8, 1}) {}

UnitProfile OlderImager::MakeProfile() {
  UnitProfile p;
  p.productId = "AI3150";
  p.info = {
      {"REV_KD", "Firmware KD31207315-009"},
      {"REV_SW", "$Revision: 3.07$"},
      {"REV_TD", "Board TD3150-011: 2025-06-30"},
      {"P_NAME", "AI3150"},
      {"IMGSHP", ""},
      {"IMGMXX", "640"},
      {"IMGMXY", "480"},
  };
  p.answeredWithoutQuery = {"IMGMXX", "IMGMXY"};
  p.numericRanges = {"LINPRI"};  // its firmware (revision 9) is older than the list form
  p.probeTail = {'I', '3'};
  return p;
}

OlderImager::OlderImager() : MenuDevice(MakeProfile(), LineSettings{9600, 'N', 8, 1}) {}

UnitProfile NewerImager::MakeProfile() {
  UnitProfile p;
  p.productId = "VX5600";
  p.newerPlatform = true;
  p.info = {
      {"REV_KD", "Firmware KD51205600-021"},
      {"REV_SW", "$Revision: 5.12$"},
      {"REV_TD", "Board TD5600-002: 2026-03-14"},
      {"P_NAME", "VX5600"},
      {"IMGSHP", ""},
      {"IMGMXX", "1280"},
      {"IMGMXY", "800"},
      {"MSZAPP", "2097152"},
      {"APPMSK", "0001"},
  };
  p.thirdChannel = {{"IQEPRO", "1"}, {"SCRIPT", "1"}};
  p.deviceType = "APP,5";
  p.probeTail = {'V', '5'};
  return p;
}

NewerImager::NewerImager() : NewerImager(false) {}

// The base class is complete by the time m_firmware is built, so Unit() can already be passed to
// the receiver.
NewerImager::NewerImager(bool runsBootCode)
    : MenuDevice(MakeProfile(), LineSettings{115200, 'N', 8, 1}),
      m_firmware(std::make_unique<FirmwareReceiver>(Unit(), runsBootCode)) {}

Match NewerImager::OnBytes(ByteView pending, std::vector<Reply>& replies, DeviceSimulator& device) {
  // Only bytes the firmware receiver judges as No reach the menu path; while it waits for more,
  // nothing else sees them.
  const Match match = m_firmware->OnBytes(pending, replies, device);
  return match.kind == Match::Kind::No ? MenuDevice::OnBytes(pending, replies, device) : match;
}

UnitProfile CordlessBase::MakeProfile(int tables) {
  UnitProfile p;
  p.productId = "VB7200";
  p.tables = tables;
  p.newerPlatform = true;
  p.info = {
      {"REV_KD", "Firmware KD51207200-014"},
      {"REV_SW", "$Revision: 5.03$"},
      {"REV_TD", "Board TD7200-001: 2026-02-20"},
      {"P_NAME", "VB7200"},
      {"MSZAPP", "1048576"},
      {"APPMSK", "0002"},
  };
  p.thirdChannel = {{"IQEPRO", "0"}, {"SCRIPT", "1"}};
  p.deviceType = "APP,7";
  p.probeTail = {'B', '7'};
  return p;
}

CordlessBase::CordlessBase(std::vector<std::string> scannerNames, int tables)
    : MenuDevice(MakeProfile(tables), LineSettings{115200, 'N', 8, 1}), m_names(std::move(scannerNames)) {
  // m_scanners[i] belongs to m_names[i], and Scanner relies on the two lists staying in step. Each
  // linked scanner is a bare unit with the newer imager's profile, without an imager responder or
  // firmware receiver.
  for (std::size_t i = 0; i < m_names.size(); ++i) {
    m_scanners.push_back(std::make_unique<MenuUnit>(NewerImager::MakeProfile()));
  }
}

MenuUnit* CordlessBase::Scanner(const std::string& name) {
  for (std::size_t i = 0; i < m_names.size(); ++i) {
    // If two names differ only in case, the first one gets every request.
    if (SameIgnoringCase(m_names[i], name)) return m_scanners[i].get();
  }
  return nullptr;
}

void CordlessBase::SetCommandFormAcknowledged(bool on) {
  MenuDevice::SetCommandFormAcknowledged(on);
  for (const auto& scanner : m_scanners) scanner->SetCommandFormAcknowledged(on);
}

MenuUnit* CordlessBase::Route(const std::string& address) {
  return address.empty() ? &Unit() : Scanner(address);
}

bool CordlessBase::AnswerOwnPart(const std::string& address, const MenuPart& part, char, ReplyBuilder& reply) {
  // An addressed command is meant for a linked scanner, so the base must not answer it from its
  // own table list.
  if (!address.empty()) return false;
  const std::string tag = UpperCase(part.tag);
  SettingsStore& store = Unit().Store();
  // The list can be read with the bare tag or with "?". Other forms are left to the unit. Names
  // "A" and "B" give "LSTSCNA", the RS byte, then "B"; with no names the tag comes back alone with
  // ACK.
  if (tag == "LSTSCN" && (part.kind == MenuPart::Kind::Write ? part.value.empty() : part.query == '?')) {
    std::string names;
    for (std::size_t i = 0; i < m_names.size(); ++i) {
      if (i > 0) names.push_back(static_cast<char>(kRs));
      names += m_names[i];
    }
    reply.Add(part.tag + names, kAck);
    return true;
  }
  if (tag != "CURTBL") return false;
  if (part.kind == MenuPart::Kind::Query) {
    switch (part.query) {
      case '?':
      case '$':
        reply.Add(part.tag + std::to_string(store.CurrentTable()),
                  part.query == '$' ? Unit().CommandFormStatus() : std::optional<std::uint8_t>(kAck));
        break;
      case '^':
        reply.Add(part.tag + "0", kAck);
        break;
      default:
        // Tables count from 0, so seven tables give "CURTBL0-6".
        reply.Add(part.tag + "0-" + std::to_string(store.Tables() - 1), kAck);
        break;
    }
    return true;
  }
  // Selecting a table: one decimal digit in range.
  const bool ok =
      part.value.size() == 1 && part.value[0] >= '0' && part.value[0] <= '9' && store.SelectTable(part.value[0] - '0');
  reply.Add(part.text, m_bTableSelectionAcknowledged ? std::optional<std::uint8_t>(ok ? kAck : kNak) : std::nullopt);
  return true;
}

// Frames the request only to look at it; MenuDevice::OnBytes frames the same bytes again when the
// question is not to be lost.
Match CordlessBase::OnBytes(ByteView pending, std::vector<Reply>& replies, DeviceSimulator& device) {
  Request request;
  const Match match = FrameRequest(pending, &request);
  if (match.kind == Match::Kind::Yes && request.channel == Request::Channel::Menu && request.address.empty()) {
    const MenuBatch batch = SplitBatch(request.body);
    const bool count = batch.parts.size() == 1 && batch.parts[0].kind == MenuPart::Kind::Query &&
                       batch.parts[0].query == '*' && UpperCase(batch.parts[0].tag) == "CURTBL";
    const int after = count ? m_loseTableCountAfter.load() : -1;
    if (after >= 0) {
      // Counts down once per lone "CURTBL*". Starting from 2, two questions are answered (2 to 1,
      // 1 to 0), the third is swallowed and leaves -1, and from then on all are answered again.
      m_loseTableCountAfter = after - 1;
      if (after == 0) return match;  // consumed, never answered
    }
  }
  return MenuDevice::OnBytes(pending, replies, device);
}

void CordlessBase::MakeTablesDistinct() {
  SettingsStore& store = Unit().Store();
  const int current = store.CurrentTable();
  for (int t = 1; t < store.Tables(); ++t) {
    // Write changes the current table, so each table has to be selected first, and the original
    // selection is restored at the end. Table 1 gets BEPCNT 2 and BEPGRD 0, table 2 gets 3 and 1.
    // Both settings must exist in the store, since the result of Find is dereferenced.
    store.SelectTable(t);
    store.Write(*store.Find("BEPCNT"), std::to_string(t + 1));
    store.Write(*store.Find("BEPGRD"), t % 2 == 1 ? "0" : "1");
  }
  store.SelectTable(current);
}

}  // namespace devsim
