/*
 * Keeps a simulated device's settings in memory, built from the rows of a product's settings
 * table. Each usable row becomes a description of the values the setting takes; three vectors with
 * one common index hold the descriptions, the values per table and the custom defaults. Callers
 * look a setting up by mnemonic or prefix and pass the reference back to read, check or write it.
 * That reference must be an element of this very store, because its index is worked out from its
 * address.
 */
#include "tests/devsim/settings_store.h"

#include <algorithm>
#include <charconv>

#include "tests/devsim/menu_protocol.h"

namespace devsim {
namespace {

// A whole decimal number and nothing else; untrusted text, so no overflow either.
std::optional<long> WholeNumber(std::string_view text) {
  long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so "12a" fails on ptr, and a number too
  // large for long fails on ec. A leading plus or space is refused, a minus is taken.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Option labels whose values the device spells out instead of numbering them.
struct NamedOptions {
  const char* command;
  std::vector<std::pair<std::string, std::string>> labelToValue;
};

const std::vector<NamedOptions>& Named() {
  static const std::vector<NamedOptions> named = {
      {"232PAR", {{"None", "N"}, {"Even", "E"}, {"Odd", "O"}, {"Mark", "M"}, {"Space", "S"}}},
      {"SCNLED", {{"High", "HIGH"}, {"Medium", "LOW"}, {"Low", "OFF"}}},
  };
  return named;
}

StoredSetting FromRow(const SettingRow& row) {
  StoredSetting s;
  s.command = row.command;
  s.sameAllTables = row.sameAllTables;
  s.factoryDefault = row.defaultValue;
  const auto min = WholeNumber(row.min);
  const auto max = WholeNumber(row.max);
  // A missing or non-numeric bound is stored as 0, while min and max still tell whether the row
  // gave one.
  s.min = min.value_or(0);
  s.max = max.value_or(0);
  const std::string& type = row.type;

  if (type == "DEFCMD" || type == "COMMAND" || type == "MSGCMD") {
    s.kind = StoredSetting::Kind::Action;
  } else if (type == "EDIT_READONLY") {
    s.kind = StoredSetting::Kind::ReadOnly;
  } else if (type == "RADIO1" || type == "RADIO2" || type == "COMBOBOX") {
    s.kind = StoredSetting::Kind::List;
    const auto named = std::find_if(Named().begin(), Named().end(),
                                    [&](const NamedOptions& n) { return SameIgnoringCase(n.command, row.command); });
    if (named != Named().end()) {
      // The row names its default by label but the store keeps the device's value, so Medium for
      // SCNLED becomes LOW. A default that equals no label leaves the factory default empty.
      s.factoryDefault.clear();
      for (const auto& [label, value] : named->labelToValue) {
        s.options.push_back(value);
        if (label == row.defaultValue) s.factoryDefault = value;
      }
    } else if (SameIgnoringCase(row.command, "232BDR")) {
      s.options = row.labels;  // rates are given as numbers
    } else {
      // Value = position of the label; the data set's Min and Max bound it where they form a range inside the
      // labels (data bits 7 to 8 among placeholder labels), else every label counts.
      long first = 0;
      long last = static_cast<long>(row.labels.size()) - 1;
      // With nine labels, Min 7 and Max 8 give the options 7 and 8; Min 7 and Max 9 reach past the
      // last label, so 0 to 8 are offered. Without labels last is -1, the test fails and the list
      // stays empty.
      if (min && max && *min <= *max && *min >= 0 && *max <= last) {
        first = *min;
        last = *max;
      }
      for (long v = first; v <= last; ++v) s.options.push_back(std::to_string(v));
      s.factoryDefault.clear();
      // Positions count from the first label, not from the first option, so they agree with the
      // option values above. Among equal labels the last one wins.
      for (std::size_t i = 0; i < row.labels.size(); ++i) {
        if (row.labels[i] == row.defaultValue) s.factoryDefault = std::to_string(i);
      }
    }
  } else if (type == "BLOCK" || type == "BLOCK_STRING" || !WholeNumber(row.defaultValue)) {
    // A type not named above also lands here when its default is not a whole number, which
    // includes an empty default. Max then serves as the length limit.
    s.kind = StoredSetting::Kind::Text;
    s.maxLength = s.max > 0 ? static_cast<std::size_t>(s.max) : SettingsStore::kTextLimit;
  } else {
    s.kind = StoredSetting::Kind::Number;
  }
  return s;
}

// A list value as the device spells the option ("e" is kept as "E").
std::string Canonical(const StoredSetting& setting, std::string_view value) {
  // A value that equals no option comes back unchanged; numbers and texts, which have no options,
  // pass through this way.
  for (const std::string& option : setting.options) {
    if (SameIgnoringCase(option, value)) return option;
  }
  return std::string(value);
}

}  // namespace

SettingsStore::SettingsStore(const std::vector<SettingRow>& rows, int tables)
    : m_tables(std::clamp(tables, 1, kMaxTables)) {
  for (const SettingRow& row : rows) {
    if (row.command.size() != 6 || Find(row.command)) continue;  // the first row of a mnemonic holds
    m_settings.push_back(FromRow(row));
    std::array<std::string, kMaxTables> values;
    values.fill(m_settings.back().factoryDefault);
    // The three vectors grow together, one element per accepted row, which is what lets IndexOf
    // serve them all. All kMaxTables slots are filled, though only the first m_tables are used.
    m_values.push_back(values);
    m_customDefaults.emplace_back();
  }
}

std::optional<SettingsStore> SettingsStore::ForProduct(const std::string& productId, int tables) {
  const auto rows = LoadSettingsTable(DataSetFolder() + "/" + productId + ".dat");
  if (!rows) return std::nullopt;
  return SettingsStore(*rows, tables);
}

bool SettingsStore::SelectTable(int table) {
  if (table < 0 || table >= m_tables) return false;
  m_current = table;
  return true;
}

const StoredSetting* SettingsStore::Find(std::string_view mnemonic) const {
  const auto it = std::find_if(m_settings.begin(), m_settings.end(),
                               [&](const StoredSetting& s) { return SameIgnoringCase(s.command, mnemonic); });
  return it == m_settings.end() ? nullptr : &*it;
}

std::vector<const StoredSetting*> SettingsStore::WithPrefix(std::string_view prefix) const {
  std::vector<const StoredSetting*> out;
  for (const StoredSetting& s : m_settings) {
    if (s.kind != StoredSetting::Kind::Action && prefix.size() <= s.command.size() &&
        SameIgnoringCase(std::string_view(s.command).substr(0, prefix.size()), prefix)) {
      out.push_back(&s);
    }
  }
  return out;
}

std::size_t SettingsStore::IndexOf(const StoredSetting& setting) const {
  // The address difference is the index only for an element of m_settings; a copied StoredSetting
  // would give a meaningless one. Nothing is added or removed after construction, so pointers from
  // Find and WithPrefix keep their place.
  return static_cast<std::size_t>(&setting - m_settings.data());
}

std::string SettingsStore::ValueIn(const StoredSetting& setting, int table) const {
  // A table out of range reads the nearest one: with four tables, 9 reads table 3 and -1 reads
  // table 0.
  return m_values[IndexOf(setting)][static_cast<std::size_t>(std::clamp(table, 0, m_tables - 1))];
}

std::string SettingsStore::Default(const StoredSetting& setting) const {
  const auto& custom = m_customDefaults[IndexOf(setting)];
  return custom ? *custom : setting.factoryDefault;
}

std::string SettingsStore::Range(const StoredSetting& setting) const {
  if (setting.kind == StoredSetting::Kind::List) {
    std::string out;
    for (const std::string& option : setting.options) out += (out.empty() ? "" : "|") + option;
    return out;
  }
  return std::to_string(setting.min) + "-" + std::to_string(setting.max);
}

bool SettingsStore::Accepts(const StoredSetting& setting, std::string_view value) const {
  switch (setting.kind) {
    case StoredSetting::Kind::Number: {
      const auto number = WholeNumber(value);
      return number && *number >= setting.min && *number <= setting.max;
    }
    case StoredSetting::Kind::List:
      return std::any_of(setting.options.begin(), setting.options.end(),
                         [&](const std::string& option) { return SameIgnoringCase(option, value); });
    case StoredSetting::Kind::Text:
      // Only the upper length is checked, so an empty text is accepted.
      return value.size() <= setting.maxLength;
    case StoredSetting::Kind::ReadOnly:
    case StoredSetting::Kind::Action:
      return false;
  }
  return false;
}

bool SettingsStore::Write(const StoredSetting& setting, std::string_view value) {
  if (!Accepts(setting, value)) return false;
  const std::string stored = Canonical(setting, value);
  auto& values = m_values[IndexOf(setting)];
  if (setting.sameAllTables) {
    for (int t = 0; t < m_tables; ++t) values[static_cast<std::size_t>(t)] = stored;
  } else {
    values[static_cast<std::size_t>(m_current)] = stored;
  }
  return true;
}

bool SettingsStore::WriteCustomDefault(const StoredSetting& setting, std::string_view value) {
  if (!Accepts(setting, value)) return false;
  // The values in the tables stay as they are; only what Default returns changes.
  m_customDefaults[IndexOf(setting)] = Canonical(setting, value);
  return true;
}

}  // namespace devsim
