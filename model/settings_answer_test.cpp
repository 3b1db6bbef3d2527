/*
 * Checks the answer parser, the mnemonic index, the range reader and the settings builder on
 * hand-written answers. The parser and range tests run tables of inputs, and the builder tests
 * feed several answers at once to see how entries are matched across them. Failure cases look for
 * a fragment of the message, so the wording around it may change freely.
 */
#include "model/settings_answer.h"

#include <gtest/gtest.h>

#include "model/device_setting.h"

// GoogleTest finds this printer through argument-dependent lookup, which searches the namespace of
// QString. It therefore has to stand in the global namespace, outside the unnamed one below.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

// "\6" stands for ACK, "\5" for ENQ, "\25" for NAK in the answers below.
QByteArray A(const char* text) {
  // The text is read up to its first zero byte, so an answer written this way cannot contain one.
  // An octal escape swallows up to three octal digits, so a status must not be followed directly
  // by such a digit.
  return QByteArray(text);
}

TEST(ParseMenuAnswer, TakesEntriesApartAtTheirSeparators) {
  QString error;
  // The byte before the final "." is "3", so the answer is refused by the check of its end, before
  // an entry is split off.
  const auto entries = ParseMenuAnswer(A("232BAD5\6;PRE_EN\5;SUFBK2990d|62\25;TRGMOD3."), &error);
  ASSERT_FALSE(entries) << "the last entry has no status byte before the terminator";
  EXPECT_TRUE(error.contains("status byte")) << error.toStdString();

  const auto ok = ParseMenuAnswer(A("232BAD5\6;PRE_EN\5;SUFBK2990d|62\25;TRGMOD3\6!"), &error);
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->size(), 4);
  EXPECT_EQ(ok->at(0).mnemonic, "232BAD");
  EXPECT_EQ(ok->at(0).value, "5");
  EXPECT_EQ(ok->at(0).status, kStatusAck);
  EXPECT_EQ(ok->at(1).value, "");
  EXPECT_EQ(ok->at(1).status, kStatusEnq);
  EXPECT_EQ(ok->at(2).value, "990d|62");
  EXPECT_EQ(ok->at(2).status, kStatusNak);
  EXPECT_EQ(ok->at(3).status, kStatusAck);
}

TEST(ParseMenuAnswer, RefusesBrokenAnswersSayingWhere) {
  const struct {
    const char* answer;
    const char* says;
  } cases[] = {
      {"", "does not end"},
      {"\6.", "damaged entry"},                         // no mnemonic at all
      {"AAAAAA1\6;BB\6.", "after the setting AAAAAA"},  // a short entry
      {"AAAAAA1\6;;BBBBBB2\6.", "after the setting AAAAAA"},
      {"AAAAAA1\6;BB\rBBB2\6.", "after the setting AAAAAA"},  // control byte in a mnemonic
      {"AAAAAA1\6;BBBBBB2", "does not end"},                  // cut short
  };
  // The case with "\r" has six characters before its value, so it fails on the character test,
  // while "BB" fails on length. In the second case nothing is left once the status byte is
  // removed, and no earlier mnemonic can be named.
  for (const auto& c : cases) {
    QString error;
    EXPECT_FALSE(ParseMenuAnswer(QByteArray(c.answer), &error)) << c.answer;
    EXPECT_TRUE(error.contains(c.says)) << c.answer << " -> " << error.toStdString();
  }
}

TEST(AnswerIndex, FindsWholeMnemonicsOnlyAndTheFirstOfEach) {
  // "232BAD" inside another entry's value is no entry of its own.
  const auto entries = ParseMenuAnswer(A("PWRMSG232BAD9\6;232BAD5\6;232bad7\6."), nullptr);
  // A null error pointer is allowed, as the parse above shows.
  ASSERT_TRUE(entries);
  const AnswerIndex index(*entries);
  ASSERT_NE(index.Find(u"232BAD"), nullptr);
  // "232BAD" and "232bad" share one key, and the entry that came first, with value 5, wins over
  // the one with 7.
  EXPECT_EQ(index.Find(u"232BAD")->value, "5");
  EXPECT_EQ(index.Find(u"pwrmsg")->value, "232BAD9");
  // The search lands on "232BAD" as the nearest key, and the equality test then rejects it.
  EXPECT_EQ(index.Find(u"232BA"), nullptr);
}

TEST(DetermineRange, SplitsOptionsAndNumericRanges) {
  const struct {
    const char* text;
    QStringList options;
    int min, max;
  } cases[] = {
      {"0-255", {}, 0, 255},
      {"1|2|4", {"1", "2", "4"}, 0, 0},
      {"7", {"7"}, 0, 0},
      {"-5-5", {}, -5, 5},
      {"1|2|", {"1", "2"}, 0, 0},
      {"", {}, 0, 0},
      {"N|E|O|M|S", {"N", "E", "O", "M", "S"}, 0, 0},
      {"1||", {"1", ""}, 0, 0},  // one trailing bar only is dropped
      {"-7", {"-7"}, 0, 0},      // a leading minus is no range
  };
  for (const auto& c : cases) {
    QStringList options;
    // Starting at 99 proves that the limits are reset even for empty text. The options list is new
    // for each case because the function appends to it.
    int min = 99, max = 99;
    DetermineRange(QString::fromLatin1(c.text), options, min, max);
    EXPECT_EQ(options, c.options) << c.text;
    EXPECT_EQ(min, c.min) << c.text;
    EXPECT_EQ(max, c.max) << c.text;
  }
}

TEST(BuildSettingsFromAnswers, PairsEveryTableRangeAndDefaultByMnemonic) {
  QString error;
  const auto settings =
      BuildSettingsFromAnswers({A("AAAAAA1\6;BBBBBBx\6;CCCCCC0\6."),
                                // Another order in the second table, and a value that holds another mnemonic.
                                A("BBBBBBy\6;AAAAAA2\6;CCCCCCAAAAAA9\6.")},
                               A("CCCCCC0-9\6;AAAAAA1|2|3\6."), A("BBBBBBz\6;AAAAAA1\6;CCCCCC\25."), &error);
  ASSERT_TRUE(settings) << error.toStdString();
  ASSERT_EQ(settings->size(), 3);
  const DeviceSetting& a = settings->at(0);
  EXPECT_EQ(a.m_strCmd, "AAAAAA");
  EXPECT_EQ(a.ValueIn(0), "1");
  EXPECT_EQ(a.ValueIn(1), "2");
  EXPECT_EQ(a.m_strDefault, "1");
  EXPECT_EQ(a.m_strarrayList, QStringList({"1", "2", "3"}));
  const DeviceSetting& b = settings->at(1);
  EXPECT_EQ(b.ValueIn(0), "x");
  // "BBBBBB" stands first in the second table and second in the first, so matching by position
  // would give "2" here.
  EXPECT_EQ(b.ValueIn(1), "y");
  EXPECT_EQ(b.m_strDefault, "z");
  // No range for B: read-only.
  EXPECT_TRUE(b.IsReadOnly());
  EXPECT_TRUE(b.m_strarrayList.isEmpty());
  const DeviceSetting& c = settings->at(2);
  // The text "AAAAAA9" belongs to the value of CCCCCC and must not be taken for an entry of
  // AAAAAA.
  EXPECT_EQ(c.ValueIn(1), "AAAAAA9");
  EXPECT_EQ(c.m_nMin, 0);
  EXPECT_EQ(c.m_nMax, 9);
  EXPECT_EQ(c.m_strDefault, "") << "a refused default is no default";
}

TEST(BuildSettingsFromAnswers, NamesTheAnswerThatBroke) {
  QString error;
  EXPECT_FALSE(
      BuildSettingsFromAnswers({A("AAAAAA1\6."), A("AAAAAA1\6;BB\6.")}, A("AAAAAA0-1\6."), A("AAAAAA0\6."), &error));
  // Tables are numbered from 0, so the second answer is "table 1". AAAAAA is the last entry read
  // before the damage.
  EXPECT_TRUE(error.contains("table 1")) << error.toStdString();
  EXPECT_TRUE(error.contains("AAAAAA")) << error.toStdString();
  // The table and the ranges are well formed here, so parsing gets as far as the defaults, which
  // lack status and terminator.
  EXPECT_FALSE(BuildSettingsFromAnswers({A("AAAAAA1\6.")}, A("AAAAAA0-1\6."), A("AAAAAA0"), &error));
  EXPECT_TRUE(error.contains("defaults")) << error.toStdString();
}

}  // namespace
