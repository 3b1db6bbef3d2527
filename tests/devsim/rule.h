#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "tests/devsim/personality.h"

namespace devsim {

// A scripted request/answer pair: a matcher that recognises a request in the received bytes, and the
// answer to it (fixed bytes or a handler).
class Rule {
 public:
  using Matcher = std::function<Match(ByteView pending)>;
  using Handler = std::function<std::vector<Reply>(const Bytes& request, DeviceSimulator& device)>;

  // The request is exactly these bytes.
  static Rule Exact(Bytes request);
  static Rule Exact(std::string_view request) { return Exact(ToBytes(request)); }
  // The request starts with prefix and runs up to and including the first terminator byte after it.
  static Rule PrefixUntil(Bytes prefix, std::uint8_t terminator);
  static Rule PrefixUntil(std::string_view prefix, char terminator) {
    return PrefixUntil(ToBytes(prefix), static_cast<std::uint8_t>(terminator));
  }
  // Any matcher; it must not call back into the simulator.
  static Rule Matching(Matcher matcher);

  // The answer; without one the request is consumed silently.
  Rule& Answer(Bytes answer, std::optional<std::size_t> statusIndex = std::nullopt);
  Rule& Answer(std::string_view answer) { return Answer(ToBytes(answer)); }
  Rule& Handle(Handler handler);
  // The rule retires after n matches (default: never).
  Rule& Times(int n);

  Match Judge(ByteView pending) const { return m_matcher(pending); }
  std::vector<Reply> Respond(const Bytes& request, DeviceSimulator& device) const;
  int RemainingUses() const { return m_uses; }  // negative: unlimited

 private:
  explicit Rule(Matcher matcher) : m_matcher(std::move(matcher)) {}

  Matcher m_matcher;
  Handler m_handler;
  int m_uses = -1;
};

// The device's script: rules tried in the order they were added; the first that does not say Match::No
// decides. Thread-safe; handlers run without the lock held, so they may change the rules.
class RuleSet {
 public:
  using RuleId = std::uint64_t;

  RuleId Add(Rule rule);
  bool Remove(RuleId id);
  void Clear();

  // Judges pending; on Match::Yes fills replies from the chosen rule.
  Match Process(ByteView pending, std::vector<Reply>& replies, DeviceSimulator& device);

 private:
  struct Entry {
    RuleId id;
    Rule rule;
    std::atomic<int> uses;
    Entry(RuleId i, Rule r) : id(i), rule(std::move(r)), uses(rule.RemainingUses()) {}
  };

  std::mutex m_mutex;
  std::vector<std::shared_ptr<Entry>> m_entries;
  RuleId m_nextId = 1;
};

}  // namespace devsim
