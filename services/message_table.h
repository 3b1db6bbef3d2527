// The two string tables built into the program: the message table and the product details.
#pragma once

#include <span>
#include <string_view>

struct MessageEntry {
  const char* key;
  const char* text;
};

// Both tables are sorted by key (byte order) and live for the whole run.
[[nodiscard]] std::span<const MessageEntry> MessageTableEntries();
[[nodiscard]] std::span<const MessageEntry> ProductDetailEntries();

// The text of `key` in `table`, or nullptr when the table has no such key. Keys are matched exactly.
[[nodiscard]] const char* FindMessageText(std::span<const MessageEntry> table, std::string_view key);
