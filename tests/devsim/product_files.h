#pragma once

#include <optional>
#include <string>
#include <vector>

namespace devsim {

// The simulated device's own reader of the program's data set (the device list and one settings table per
// product), so that the device and the program load their tables from the same files. It is deliberately
// small and separate from the program's reader: the two agreeing is what the tests check.

// One row of a product's settings table.
struct SettingRow {
  std::string command;  // six-character mnemonic
  std::string node;
  std::string control;
  std::string type;  // CHECK, EDIT, COMBOBOX ..., or UNUSED
  std::string group;
  std::string min;
  std::string max;
  std::string defaultValue;
  std::string groupList;            // the option labels as the file holds them, '|'-separated
  std::vector<std::string> labels;  // the same, split and trimmed
  std::string secured;
  bool sameAllTables = false;
  std::string helpId;
};

// One row of the device list.
struct ProductRow {
  int deviceId = 0;
  std::string productName;
  std::string baseNumber;  // with its two-letter prefix
  std::string runtimeClass;
  bool usesCts = false;
  bool linear = false;
  bool visible = false;
  std::string productId;
};

// The logical lines of a data file: physical lines trimmed, a trailing backslash joins the next line,
// empty lines and lines holding "//" are skipped. nullopt when the file cannot be read.
std::optional<std::vector<std::string>> ReadLogicalLines(const std::string& path);

// Splits a row into exactly `columns` trimmed fields; the last one takes the rest of the row. nullopt
// when a field before the last is missing or empty.
std::optional<std::vector<std::string>> SplitRow(const std::string& row, std::size_t columns);

// Reads the device list; rows that do not split are skipped. nullopt when the file cannot be read.
std::optional<std::vector<ProductRow>> LoadProductList(const std::string& path);

// Reads a settings table; rows that do not split are skipped. nullopt when the file cannot be read.
std::optional<std::vector<SettingRow>> LoadSettingsTable(const std::string& path);

// The data set's folder in the source tree (data/config/dat files), from IMVARA_SOURCE_DIR when set.
std::string DataSetFolder();

}  // namespace devsim
