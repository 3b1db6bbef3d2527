#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/devsim/product_files.h"

namespace devsim {

// One menu setting as the device keeps it: what values it takes and its factory default, in the device's
// value form (list settings by option position, parity by letter, baud rate by number).
struct StoredSetting {
  enum class Kind {
    Number,    // a whole number from min to max
    List,      // one of options
    Text,      // any text up to maxLength bytes (prefix and suffix blocks, messages)
    ReadOnly,  // answered, never written
    Action,    // a command without a value (restore defaults, unlink scanners ...)
  };
  std::string command;  // as the data set spells it
  Kind kind = Kind::Number;
  long min = 0;
  long max = 0;
  std::vector<std::string> options;
  std::size_t maxLength = 0;
  std::string factoryDefault;
  bool sameAllTables = false;
};

// The device's settings: one value per menu table for every setting, the current table, and the custom
// defaults. Built from a product's settings table of the data set, so the device and the program agree on
// what exists. Not thread-safe: the device thread owns it.
class SettingsStore {
 public:
  static constexpr int kMaxTables = 9;
  static constexpr std::size_t kTextLimit = 255;  // longest text value when the data set gives no limit

  // Every table starts at the factory defaults. tables is clamped to 1..kMaxTables.
  SettingsStore(const std::vector<SettingRow>& rows, int tables);
  // The product's table from the data set folder; nullopt when its file cannot be read.
  static std::optional<SettingsStore> ForProduct(const std::string& productId, int tables);

  int Tables() const { return m_tables; }
  int CurrentTable() const { return m_current; }
  bool SelectTable(int table);

  // Letter case is ignored, as the device ignores it in commands.
  const StoredSetting* Find(std::string_view mnemonic) const;
  // The settings (no actions) whose mnemonic begins with prefix, in data-set order; all for an empty prefix.
  std::vector<const StoredSetting*> WithPrefix(std::string_view prefix) const;

  std::string Value(const StoredSetting& setting) const { return ValueIn(setting, m_current); }
  std::string ValueIn(const StoredSetting& setting, int table) const;
  // The custom default when one was written, else the factory default.
  std::string Default(const StoredSetting& setting) const;
  // The range answer: options joined by "|", or minimum "-" maximum.
  std::string Range(const StoredSetting& setting) const;
  bool Accepts(const StoredSetting& setting, std::string_view value) const;

  // Both refuse (false, nothing changed) a value the setting does not accept. A write changes the current
  // table, or every table for a setting that is the same for all tables.
  bool Write(const StoredSetting& setting, std::string_view value);
  bool WriteCustomDefault(const StoredSetting& setting, std::string_view value);

 private:
  std::size_t IndexOf(const StoredSetting& setting) const;

  std::vector<StoredSetting> m_settings;
  std::vector<std::array<std::string, kMaxTables>> m_values;
  std::vector<std::optional<std::string>> m_customDefaults;
  int m_tables = 1;
  int m_current = 0;
};

}  // namespace devsim
