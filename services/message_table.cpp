/*
 * Finds a text by binary search, so a table out of byte order would hide some of its keys.
 */
#include "services/message_table.h"

#include <algorithm>

const char* FindMessageText(std::span<const MessageEntry> table, std::string_view key) {
  const auto it = std::lower_bound(table.begin(), table.end(), key, [](const MessageEntry& e, std::string_view k) {
    return std::string_view(e.key) < k;
  });
  // lower_bound yields the first key not below the wanted one, which can be a different key.
  if (it == table.end() || std::string_view(it->key) != key) return nullptr;
  return it->text;
}
