// What the data-formatter window (forms/formatter/) lists: one prefix/suffix row per symbology, the symbologies that
// have no entry yet, and the fixed-width text lines of the auxiliary port's lists. Plain functions over the model's
// entries.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

#include "model/formatter/format_key_entry.h"
#include "model/formatter/pre_suf_entry.h"

struct PreSufRow {
  QString symbology;
  int prefix = -1;  // index of the symbology's last prefix entry; -1 when it has none
  int suffix = -1;
};

// One row per symbology with at least one entry, in the order the symbologies first occur; entries without a
// symbology are left out.
[[nodiscard]] std::vector<PreSufRow> PreSufRows(const QList<PreSufEntry>& entries);

// The symbologies of `all` that have no entry at all.
[[nodiscard]] QStringList SymbologiesWithoutEntry(const QStringList& all, const QList<PreSufEntry>& entries);

// A prefix/suffix row as a line of three left-aligned columns of 60 characters; longer values are cut to 56 and "...".
[[nodiscard]] QString AuxPreSufLine(const QString& symbology, const QString& prefix, const QString& suffix);
[[nodiscard]] QString AuxPreSufHeading();
// A data-format entry as a line of columns of 8, 35, 25, 8 and 35 characters (the slot and length columns as wide as
// their headings); the symbology is cut to 21 and the terminal and the sequence to 31 characters, each followed by
// "..." when cut.
[[nodiscard]] QString AuxFormatLine(const FormatKeyEntry& entry);
[[nodiscard]] QString AuxFormatHeading();
