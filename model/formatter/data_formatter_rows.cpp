/*
 * Turns the formatter's entries into the rows and text lines its lists show. PreSufRows joins the
 * prefix and suffix entries of a symbology into one row that refers to them by index, so its rows
 * hold good just while that list is unchanged. Each text line has a heading built with the same
 * column widths, and the two must be changed together.
 */
#include "model/formatter/data_formatter_rows.h"

namespace {

// Wide enough for the headings "Pre/Alt" and "Length" above them.
constexpr int kSlotColumn = 8;
constexpr int kLengthColumn = 8;

// The result has at most keep + 3 characters, so a cut value still leaves a blank before the next
// column: 56 + 3 = 59 of 60.
QString Cut(const QString& text, int keep) {
  return text.size() > keep ? text.left(keep) + QStringLiteral("...") : text;
}

}  // namespace

std::vector<PreSufRow> PreSufRows(const QList<PreSufEntry>& entries) {
  std::vector<PreSufRow> rows;
  for (int i = 0; i < entries.size(); ++i) {
    const PreSufEntry& entry = entries[i];
    if (entry.GetSymbology().isEmpty()) continue;
    auto row =
        std::find_if(rows.begin(), rows.end(), [&](const PreSufRow& r) { return r.symbology == entry.GetSymbology(); });
    if (row == rows.end()) {
      rows.push_back({entry.GetSymbology()});
      // push_back may move the rows and invalidate the iterator, so it is taken again.
      row = rows.end() - 1;
    }
    (entry.IsAPrefix() ? row->prefix : row->suffix) = i;
  }
  return rows;
}

QStringList SymbologiesWithoutEntry(const QStringList& all, const QList<PreSufEntry>& entries) {
  QStringList offered;
  for (const QString& symbology : all) {
    const bool used = std::any_of(entries.begin(), entries.end(),
                                  [&](const PreSufEntry& e) { return e.GetSymbology() == symbology; });
    if (!used) offered.append(symbology);
  }
  return offered;
}

QString AuxPreSufLine(const QString& symbology, const QString& prefix, const QString& suffix) {
  return Cut(symbology, 56).leftJustified(60) + Cut(prefix, 56).leftJustified(60) + Cut(suffix, 56).leftJustified(60);
}

QString AuxPreSufHeading() {
  return AuxPreSufLine(QStringLiteral("Symbology"), QStringLiteral("Prefix"), QStringLiteral("Suffix"));
}

QString AuxFormatLine(const FormatKeyEntry& entry) {
  // Slot text and code length are padded but not cut; a longer one would push the later columns to
  // the right.
  return entry.GetPrimaryText().leftJustified(kSlotColumn) + Cut(entry.GetTermID(), 31).leftJustified(35) +
         Cut(entry.GetSymbology(), 21).leftJustified(25) + entry.GetCodeLength().leftJustified(kLengthColumn) +
         Cut(entry.GetData(), 31).leftJustified(35);
}

QString AuxFormatHeading() {
  return QStringLiteral("Pre/Alt").leftJustified(kSlotColumn) + QStringLiteral("Term Id").leftJustified(35) +
         QStringLiteral("Symbology").leftJustified(25) + QStringLiteral("Length").leftJustified(kLengthColumn) +
         QStringLiteral("Command Sequence").leftJustified(35);
}
