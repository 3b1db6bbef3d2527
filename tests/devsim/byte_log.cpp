/*
 * Keeps a time-stamped record of line traffic and events under one mutex. Readers get copies, so
 * they can inspect a result while the device thread goes on appending.
 */
#include "tests/devsim/byte_log.h"

namespace devsim {

void ByteLog::Add(Kind kind, Bytes bytes, std::string text) {
  std::lock_guard lock(m_mutex);
  m_entries.push_back(Entry{std::chrono::steady_clock::now(), kind, std::move(bytes), std::move(text)});
}

void ByteLog::Clear() {
  std::lock_guard lock(m_mutex);
  m_entries.clear();
}

std::vector<ByteLog::Entry> ByteLog::Entries() const {
  std::lock_guard lock(m_mutex);
  return m_entries;
}

// Joins across entries, so a request that arrived in several reads can be found as one run of
// bytes.
Bytes ByteLog::Joined(Kind kind) const {
  std::lock_guard lock(m_mutex);
  Bytes out;
  for (const Entry& e : m_entries) {
    if (e.kind == kind) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
  }
  return out;
}

bool ByteLog::HasNote(const std::string& text) const {
  std::lock_guard lock(m_mutex);
  for (const Entry& e : m_entries) {
    if (e.kind == Kind::Note && e.text == text) return true;
  }
  return false;
}

std::string ByteLog::Dump() const {
  std::lock_guard lock(m_mutex);
  // Indexed by the value of Kind, so the order must follow the enumerators.
  static const char* const kNames[] = {"recv ", "noise", "sent ", "note "};
  std::string out;
  for (const Entry& e : m_entries) {
    // The loop body runs only when an entry exists, so front() is valid here.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(e.time - m_entries.front().time).count();
    out += std::to_string(ms) + " ms " + kNames[static_cast<int>(e.kind)] + " " + ToPrintable(e.bytes);
    if (!e.text.empty()) out += " (" + e.text + ")";
    out += "\n";
  }
  return out;
}

}  // namespace devsim
