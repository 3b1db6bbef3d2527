/*
 * Cuts incoming bytes into requests, splits a menu body into its parts and assembles the answer.
 * FrameRequest looks only at the front of the pending bytes and yields no match, a wait for more,
 * or a request with the number of bytes it takes. A menu request's body goes on to SplitBatch, and
 * ReplyBuilder joins the answers under one terminator. FrameRequest keeps nothing between calls,
 * so an incomplete frame is scanned again from its start.
 */
#include "tests/devsim/menu_protocol.h"

#include <algorithm>
#include <cstring>

namespace devsim {
namespace {

bool IsMenuTerminator(std::uint8_t b) {
  return b == '.' || b == '!' || b == '&' || b == '@';
}

bool IsThirdTerminator(std::uint8_t b) {
  return b == '.' || b == '!';
}

std::string Text(ByteView bytes, std::size_t from, std::size_t to) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                     bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// Takes a leading ":name:" off text; without a closing ":" the text stays as it is.
std::string TakeAddress(std::string& text) {
  // ":dev:ABC." gives "dev" and leaves "ABC."; "::ABC." also loses both colons but gives an empty
  // address, the same result as having none.
  if (text.empty() || text[0] != ':') return {};
  const std::size_t close = text.find(':', 1);
  if (close == std::string::npos) return {};
  std::string address = text.substr(1, close - 1);
  text.erase(0, close + 1);
  return address;
}

// Scans from `from` for the frame's last byte; a SYN first means the frame was cut short.
template <typename IsEnd>
Match ScanToEnd(ByteView pending, std::size_t from, IsEnd isEnd, std::size_t* end, bool* broken) {
  for (std::size_t i = from; i < pending.size(); ++i) {
    // The SYN is not counted, so it stays at the front as the start of the next frame: in SYN M CR
    // A B C SYN the broken frame takes 6 bytes.
    if (pending[i] == kSyn) {
      *broken = true;
      *end = i;
      return Match::Request(i);
    }
    if (isEnd(pending[i])) {
      *broken = false;
      *end = i;
      return Match::Request(i + 1);
    }
  }
  return Match::Wait();
}

// Only ASCII letters change, whatever the locale.
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), Upper);
  return out;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

Match FrameRequest(ByteView pending, Request* request) {
  if (pending.empty() || pending[0] != kSyn) return Match::None();
  if (pending.size() < 2) return Match::Wait();
  const std::uint8_t letter = pending[1];
  const bool needsCr = letter == 'M' || letter == 'Y' || letter == 'C' || letter == 'T' || letter == 'U';
  // An unknown letter is turned down after two bytes, without waiting for a third.
  if (!needsCr && letter != 'N') return Match::None();
  if (needsCr) {
    if (pending.size() < 3) return Match::Wait();
    if (pending[2] != kCr) return Match::None();
  }
  *request = Request{};
  std::size_t end = 0;
  bool broken = false;
  Match match;
  switch (letter) {
    case 'C':
      request->channel = Request::Channel::Probe;
      return Match::Request(3);
    case 'T':
    case 'U':
      request->channel = Request::Channel::Trigger;
      return Match::Request(3);
    case 'M':
      match = ScanToEnd(pending, 3, IsMenuTerminator, &end, &broken);
      // Covers both an unfinished frame, where the wait is returned with the request still blank,
      // and a cut one, which is marked Broken below the switch.
      if (match.kind != Match::Kind::Yes || broken) break;
      request->channel = Request::Channel::Menu;
      // The terminator stays in the body because SplitBatch reads it from the last character.
      request->body = Text(pending, 3, end + 1);
      request->address = TakeAddress(request->body);
      break;
    case 'Y':
      match = ScanToEnd(pending, 3, IsThirdTerminator, &end, &broken);
      if (match.kind != Match::Kind::Yes || broken) break;
      request->channel = Request::Channel::Third;
      request->body = Text(pending, 3, end + 1);
      break;
    default: {  // 'N'
      match = ScanToEnd(
          pending, 2, [](std::uint8_t b) { return b == kCr; }, &end, &broken);
      if (match.kind != Match::Kind::Yes || broken) break;
      request->channel = Request::Channel::NonMenu;
      std::string text = Text(pending, 2, end);
      const std::size_t comma = text.find(',');
      if (comma == std::string::npos) {
        request->body = text;  // no argument separator: the whole text is the command
      } else {
        // "5,:dev:CMD" becomes argument "5", address "dev" and body "CMD"; the closing CR was
        // already left out.
        request->argument = text.substr(0, comma);
        request->body = text.substr(comma + 1);
        request->address = TakeAddress(request->body);
      }
      break;
    }
  }
  if (broken) request->channel = Request::Channel::Broken;
  return match;
}

MenuBatch SplitBatch(std::string_view body) {
  MenuBatch batch;
  if (body.empty()) return batch;
  batch.terminator = body.back();
  body.remove_suffix(1);
  std::size_t start = 0;
  while (true) {
    const std::size_t semi = body.find(';', start);
    const std::string_view text = body.substr(start, semi == std::string_view::npos ? body.npos : semi - start);
    MenuPart part;
    part.text = std::string(text);
    // Seven characters are a full six-character tag plus the query mark. "ABCDEF?" is therefore a
    // query, while "ABCDEF1?" is a write of "1?" to ABCDEF. Other text under six characters keeps
    // the part's default kind, with only its text set.
    if (!text.empty() && text.size() <= 7 && std::strchr("?^*$", text.back()) != nullptr) {
      part.kind = MenuPart::Kind::Query;
      part.tag = std::string(text.substr(0, text.size() - 1));
      part.query = text.back();
    } else if (text.size() >= 6) {
      part.kind = MenuPart::Kind::Write;
      part.tag = std::string(text.substr(0, 6));
      part.value = std::string(text.substr(6));
    }
    batch.parts.push_back(std::move(part));
    // The check comes after the push, so a body holding just a terminator, or one with a trailing
    // ";", still yields an empty part.
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  return batch;
}

void ReplyBuilder::Add(std::string_view text, std::optional<std::uint8_t> status) {
  if (!m_bytes.empty()) m_bytes.push_back(';');
  m_bytes.insert(m_bytes.end(), text.begin(), text.end());
  if (status) {
    // Holds the index of the newest status byte; an entry without a status leaves the earlier
    // index in place.
    m_lastStatus = m_bytes.size();
    m_bytes.push_back(*status);
  }
}

// Works on a copy, so the builder stays open for more entries; the terminator goes last and shifts
// no status index.
Reply ReplyBuilder::Finish(char terminator) const {
  Reply reply{m_bytes, m_lastStatus};
  reply.bytes.push_back(static_cast<std::uint8_t>(terminator));
  return reply;
}

}  // namespace devsim
