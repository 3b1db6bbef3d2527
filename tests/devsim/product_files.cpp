/*
 * Turns the data set's text files into product and setting rows. Both loaders follow the same
 * path: ReadLogicalLines cleans and joins the lines, SplitRow cuts each into a fixed number of
 * fields, and the loader copies the fields by position. The order of columns in the files is
 * therefore fixed by the indices used here.
 */
#include "tests/devsim/product_files.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace devsim {
namespace {

// Written out because std::isspace depends on the locale and is undefined for negative char
// values, which bytes above 127 can be.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string Trim(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  // For text of blanks only, begin has reached end and the result is empty.
  return text.substr(begin, end - begin);
}

std::string WithoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (!IsBlank(c)) out += c;
  return out;
}

std::vector<std::string> SplitLabels(const std::string& list) {
  std::vector<std::string> labels;
  if (list.empty()) return labels;
  std::string item;
  // Empty labels in the middle are kept, so "A||B" gives three labels and B stays at position 2.
  std::istringstream in(list);
  while (std::getline(in, item, '|')) labels.push_back(Trim(item));
  return labels;
}

}  // namespace

std::optional<std::vector<std::string>> ReadLogicalLines(const std::string& path) {
  // Binary mode leaves "\r\n" untouched; Trim then removes the "\r".
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  std::string physical;
  std::string pending;
  while (std::getline(in, physical)) {
    std::string line = Trim(physical);
    // Tested after trimming, so blanks behind the backslash do not hide it. Blanks in front of it
    // stay and separate the joined parts.
    if (!line.empty() && line.back() == '\\') {
      line.pop_back();
      pending += line;
      continue;
    }
    line = pending + line;
    pending.clear();
    // Checked on the joined line: "//" in one part drops all of them.
    if (line.empty() || line.find("//") != std::string::npos) continue;
    lines.push_back(line);
  }
  return lines;
}

std::optional<std::vector<std::string>> SplitRow(const std::string& row, std::size_t columns) {
  std::vector<std::string> fields;
  std::size_t pos = 0;
  for (std::size_t column = 0; column + 1 < columns; ++column) {
    const std::size_t comma = row.find(',', pos);
    // Two adjacent commas reject the row, whereas a field of blanks passes and becomes an empty
    // string.
    if (comma == std::string::npos || comma == pos) return std::nullopt;
    std::string value = Trim(row.substr(pos, comma - pos));
    // Columns 0, 3, 9 and 10 hold codes in which blanks mean nothing.
    if (column == 0 || column == 3 || column == 9 || column == 10) value = WithoutBlanks(value);
    fields.push_back(value);
    pos = comma + 1;
  }
  // A row that ends with its last comma is rejected too.
  if (pos >= row.size()) return std::nullopt;
  fields.push_back(Trim(row.substr(pos)));
  return fields;
}

std::optional<std::vector<ProductRow>> LoadProductList(const std::string& path) {
  const auto lines = ReadLogicalLines(path);
  if (!lines) return std::nullopt;
  std::vector<ProductRow> products;
  for (const auto& line : *lines) {
    const auto f = SplitRow(line, 8);
    if (!f) continue;
    ProductRow row;
    // Text that is not a number gives 0.
    row.deviceId = std::atoi((*f)[0].c_str());
    row.productName = (*f)[1];
    row.baseNumber = (*f)[2];
    row.runtimeClass = (*f)[3];
    row.usesCts = (*f)[4] == "Y";
    row.linear = (*f)[5] == "Y";
    row.visible = (*f)[6] == "Y" || (*f)[6] == "y";
    row.productId = (*f)[7];
    products.push_back(std::move(row));
  }
  return products;
}

std::optional<std::vector<SettingRow>> LoadSettingsTable(const std::string& path) {
  const auto lines = ReadLogicalLines(path);
  if (!lines) return std::nullopt;
  std::vector<SettingRow> settings;
  for (const auto& line : *lines) {
    const auto f = SplitRow(line, 12);
    if (!f) continue;
    SettingRow row;
    row.command = (*f)[0];
    row.node = (*f)[1];
    row.control = (*f)[2];
    row.type = (*f)[3];
    row.group = (*f)[4];
    row.min = (*f)[5];
    row.max = (*f)[6];
    row.defaultValue = (*f)[7];
    row.groupList = (*f)[8];
    // Labels are split from the copy just stored, and groupList itself keeps the file's spelling.
    row.labels = SplitLabels(row.groupList);
    row.secured = (*f)[9];
    row.sameAllTables = (*f)[10] == "Y";
    row.helpId = (*f)[11];
    settings.push_back(std::move(row));
  }
  return settings;
}

std::string DataSetFolder() {
  const char* source = std::getenv("IMVARA_SOURCE_DIR");
  // A variable that is set but empty counts as not set, and the folder fixed at build time is
  // used.
  std::string root = source && *source ? source : IMVARA_DEVSIM_SOURCE_DIR;
  return root + "/data/config/dat files";
}

}  // namespace devsim
