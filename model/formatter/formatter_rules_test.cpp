#include <gtest/gtest.h>

#include "model/formatter/data_formatter_rows.h"
#include "model/formatter/format_commands.h"
#include "model/formatter/format_parameter.h"

namespace {

using Verdict = FormatParameterCheck::Verdict;

TEST(FormatParameter, NumericParametersTakeDigitsWithinTheirBound) {
  const struct {
    const char* text;
    int length;
    Verdict verdict;
    const char* kept;
    int limit;
  } cases[] = {
      {"7", 1, Verdict::Accepted, "7", 0},
      {"99", 1, Verdict::Accepted, "99", 0},
      {"100", 1, Verdict::OutOfRange, "", 99},
      {"12345", 2, Verdict::OutOfRange, "", 9999},
      {"9999", 2, Verdict::Accepted, "9999", 0},
      // Text the device form cannot hold as typed.
      {"5.7", 1, Verdict::OutOfRange, "", 99},
      {"1e1", 1, Verdict::OutOfRange, "", 99},
      {"ab", 1, Verdict::OutOfRange, "", 99},
      {"-1", 1, Verdict::OutOfRange, "", 99},
      {" 5", 1, Verdict::OutOfRange, "", 99},
      {"[05]", 1, Verdict::OutOfRange, "", 99},
      {"007", 1, Verdict::OutOfRange, "", 99},  // three digits would shift the next command
  };
  for (const auto& c : cases) {
    const FormatParameterCheck check = CheckFormatParameter(QLatin1String(c.text), c.length, true);
    EXPECT_EQ(check.verdict, c.verdict) << c.text;
    EXPECT_EQ(check.parameter, QLatin1String(c.kept)) << c.text;
    EXPECT_EQ(check.limit, c.limit) << c.text;
  }
}

TEST(FormatParameter, CharacterParametersCountBracketGroupsAsOne) {
  EXPECT_EQ(CountDisplayCharacters(u"A[ CR]b[0x80]"), 4);
  EXPECT_EQ(CountDisplayCharacters(u"[ab"), 3);  // a "[" without "]" is a character of its own
  EXPECT_EQ(CheckFormatParameter(QStringLiteral("[ CR]"), 1, false).verdict, Verdict::Accepted);
  const FormatParameterCheck two = CheckFormatParameter(QStringLiteral("AB"), 1, false);
  EXPECT_EQ(two.verdict, Verdict::TooManyCharacters);
  EXPECT_EQ(two.parameter, "A");
  EXPECT_EQ(two.limit, 1);
  EXPECT_EQ(CheckFormatParameter(QStringLiteral("x[ LF]yz"), 2, false).parameter, "x[ LF]");
}

TEST(FormatParameter, CodeLengthHoldsOneToFourDigits) {
  for (const char* good : {"0", "12", "9999", "0042"})
    EXPECT_TRUE(IsValidCodeLength(QString::fromLatin1(good))) << good;
  for (const char* bad : {"", "5.7", "abc", "12345", " 12", "1 2", "+5"}) {
    EXPECT_FALSE(IsValidCodeLength(QString::fromLatin1(bad))) << bad;
  }
}

TEST(FormatParameter, SequenceIsTakenOnlyWhenItReadsBackAsTyped) {
  const FormatCommands commands;
  const struct {
    const char* typed;
    const char* taken;  // nullptr: refused
  } cases[] = {
      {"", ""},
      {"{F1}[ CR]{F2}05A{FB}[ CR][ LF]x{EF}0025", "{F1}[ CR]{F2}05A{FB}[ CR][ LF]x{EF}0025"},
      // Spellings the device gives back otherwise: the same commands and bytes.
      {"{f1}[ CR]", "{F1}[ CR]"},
      {"{EF}25", "{EF}0025"},
      {"{F1}[0x41]", "{F1}A"},
      {"{F7}{EA}{F4}x07", "{F7}{EA}{F4}x07"},
      {"{E4}AB[0x80]", "{E4}AB[0x80]"},
      {"{FB}", "{FB}"},
      // Sequences that would not come back as typed, or would shift what follows them on the device.
      {"{F1}AB", nullptr},            // one character too many: B would read back as a command
      {"{F1}", nullptr},              // a parameter missing
      {"{F5}7", nullptr},             // a number of one digit
      {"{F5}5.", nullptr},            // not a number
      {"{F5}0a", nullptr},            // hex digits where the device expects a number
      {"{F2}5A", nullptr},            //
      {"{F1}[ABC]", nullptr},         // not the name of a control character
      {"{ZZ}", nullptr},              // no such command
      {"F1}0d", nullptr},             // not a command
      {"x{F1}A", nullptr},            // text before the first command
      {"{F1}A\n{F7}", nullptr},       // a line break is no parameter
      {"{F1}A|{F7}", nullptr},        // a character that ends a block entry
      {"{F1}\xe2\x82\xac", nullptr},  // a character that is no byte
  };
  for (const auto& c : cases) {
    const std::optional<QString> taken = WritableFormatSequence(QString::fromUtf8(c.typed), commands);
    if (c.taken) {
      ASSERT_TRUE(taken.has_value()) << c.typed;
      EXPECT_EQ(*taken, QLatin1String(c.taken)) << c.typed;
    } else {
      EXPECT_FALSE(taken.has_value()) << c.typed << " -> " << taken.value_or(QString()).toStdString();
    }
  }
}

PreSufEntry Entry(bool prefix, const char* symbology, const char* data) {
  PreSufEntry e;
  e.SetIsAPrefix(prefix);
  e.SetSymbology(QLatin1String(symbology));
  e.SetData(QLatin1String(data), QStringLiteral("["), QStringLiteral("]"));
  return e;
}

TEST(DataFormatterRows, OneRowPerSymbologyInFirstOrder) {
  const QList<PreSufEntry> entries = {
      Entry(false, "Code 39", "[ CR]"), Entry(true, "All Symbologies", "A"), Entry(true, "", "lost"),
      Entry(true, "Code 39", "1"),      Entry(true, "Code 39", "2"),
  };
  const std::vector<PreSufRow> rows = PreSufRows(entries);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].symbology, "Code 39");
  EXPECT_EQ(rows[0].prefix, 4);  // the last of several
  EXPECT_EQ(rows[0].suffix, 0);
  EXPECT_EQ(rows[1].suffix, -1);
  EXPECT_EQ(SymbologiesWithoutEntry({"All Symbologies", "No Read", "Code 39", "Codabar"}, entries),
            (QStringList{"No Read", "Codabar"}));
}

TEST(DataFormatterRows, AuxLinesHaveFixedColumns) {
  const QString line = AuxPreSufLine(QStringLiteral("All Symbologies"), QString(60, u'x'), QStringLiteral("[ CR]"));
  EXPECT_EQ(line.size(), 180);
  EXPECT_EQ(line.mid(60, 60), QString(56, u'x') + QStringLiteral("... "));
  EXPECT_EQ(line.mid(120).trimmed(), "[ CR]");

  FormatKeyEntry entry;
  entry.SetPrimary(2);
  entry.SetTermID(QString(40, u't'));
  entry.SetSymbology(QStringLiteral("Code 128 / ISBT 128 and more"));
  entry.SetCodeLength(QStringLiteral("9999"));
  entry.SetData(QStringLiteral("{F1}[ CR]"), QStringLiteral("["), QStringLiteral("]"));
  const QString aux = AuxFormatLine(entry);
  const QString heading = AuxFormatHeading();
  // Each value starts under its heading.
  for (const char* title : {"Term Id", "Symbology", "Length", "Command Sequence"}) {
    const qsizetype column = heading.indexOf(QLatin1String(title));
    EXPECT_NE(aux.at(column), u' ') << title;
    EXPECT_EQ(aux.at(column - 1), u' ') << title;
  }
  EXPECT_TRUE(aux.startsWith(QStringLiteral("A2 ")));
  EXPECT_TRUE(aux.contains(QString(31, u't') + QStringLiteral("...")));
  EXPECT_TRUE(aux.contains(QStringLiteral("Code 128 / ISBT 128 a...")));
}

}  // namespace
