/*
 * Turns received bytes into scripted replies. A rule's matcher judges the pending bytes as no
 * match, wait for more, or a request of some length, and its optional handler builds the replies.
 * The rule set tries a snapshot of its rules in order; the first that does not say no decides, and
 * on a match one use is charged before the handler gets just the matched bytes.
 */
#include "tests/devsim/rule.h"

#include <algorithm>

namespace devsim {

Rule Rule::Exact(Bytes request) {
  return Rule([request = std::move(request)](ByteView pending) {
    // Only the common length is compared, so a correct beginning waits for the rest: for request
    // ABC, pending AB waits, AX does not match and ABCD matches with length 3.
    const std::size_t n = std::min(pending.size(), request.size());
    if (!std::equal(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n), request.begin())) {
      return Match::None();
    }
    return n == request.size() ? Match::Request(n) : Match::Wait();
  });
}

Rule Rule::PrefixUntil(Bytes prefix, std::uint8_t terminator) {
  return Rule([prefix = std::move(prefix), terminator](ByteView pending) {
    const std::size_t n = std::min(pending.size(), prefix.size());
    if (!std::equal(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n), prefix.begin())) {
      return Match::None();
    }
    if (n < prefix.size()) return Match::Wait();
    // The search starts behind the prefix, so a terminator byte inside the prefix does not end the
    // request: prefix "A." with terminator "." on "A.1." gives length 4.
    const auto end = std::find(pending.begin() + static_cast<std::ptrdiff_t>(n), pending.end(), terminator);
    if (end == pending.end()) return Match::Wait();
    return Match::Request(static_cast<std::size_t>(end - pending.begin()) + 1);
  });
}

Rule Rule::Matching(Matcher matcher) {
  return Rule(std::move(matcher));
}

Rule& Rule::Answer(Bytes answer, std::optional<std::size_t> statusIndex) {
  Reply reply{std::move(answer), statusIndex};
  m_handler = [reply](const Bytes&, DeviceSimulator&) { return std::vector<Reply>{reply}; };
  return *this;
}

Rule& Rule::Handle(Handler handler) {
  m_handler = std::move(handler);
  return *this;
}

Rule& Rule::Times(int n) {
  m_uses = n;
  return *this;
}

std::vector<Reply> Rule::Respond(const Bytes& request, DeviceSimulator& device) const {
  if (!m_handler) return {};
  return m_handler(request, device);
}

RuleSet::RuleId RuleSet::Add(Rule rule) {
  std::lock_guard lock(m_mutex);
  const RuleId id = m_nextId++;
  m_entries.push_back(std::make_shared<Entry>(id, std::move(rule)));
  return id;
}

bool RuleSet::Remove(RuleId id) {
  std::lock_guard lock(m_mutex);
  const auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const auto& e) { return e->id == id; });
  if (it == m_entries.end()) return false;
  m_entries.erase(it);
  return true;
}

void RuleSet::Clear() {
  std::lock_guard lock(m_mutex);
  m_entries.clear();
}

Match RuleSet::Process(ByteView pending, std::vector<Reply>& replies, DeviceSimulator& device) {
  // The shared pointers keep entries alive while matchers and handlers run unlocked, even if one
  // of them is removed meanwhile.
  std::vector<std::shared_ptr<Entry>> entries;
  {
    std::lock_guard lock(m_mutex);
    entries = m_entries;
  }
  for (const auto& entry : entries) {
    if (entry->uses.load() == 0) continue;
    const Match match = entry->rule.Judge(pending);
    if (match.kind == Match::Kind::No) continue;
    if (match.kind == Match::Kind::Yes) {
      // fetch_sub returns the count before the subtraction, so 1 means this was the last use. The
      // rule is gone from the set before its handler runs.
      if (entry->uses.load() > 0 && entry->uses.fetch_sub(1) == 1) Remove(entry->id);
      const std::size_t length = std::clamp<std::size_t>(match.length, 1, pending.size());
      const Bytes request(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(length));
      auto answer = entry->rule.Respond(request, device);
      replies.insert(replies.end(), std::make_move_iterator(answer.begin()), std::make_move_iterator(answer.end()));
      return Match::Request(length);
    }
    return match;
  }
  return Match::None();
}

}  // namespace devsim
