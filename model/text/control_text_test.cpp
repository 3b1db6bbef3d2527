#include "model/text/control_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

QByteArray Bytes(std::initializer_list<int> codes) {
  QByteArray out;
  for (int c : codes) out += char(c);
  return out;
}

TEST(ControlTextTables, NamesAndDescriptionsFollowTheControlCodes) {
  struct Row {
    int code;
    const char* name;
    const char* desc;
  };
  const Row rows[] = {{0x00, "NUL", "Null"},
                      {0x08, " BS", "Backspace"},
                      {0x0D, " CR", "Carriage Return"},
                      {0x16, "SYN", "Synchonous Idle"},
                      {0x17, "ETB", "End Transmission Block"},
                      {0x19, " EM", "End of Medium"},
                      {0x1B, "ESC", "Escape"},
                      {0x1F, " US", "Unit Separator"}};
  for (const Row& row : rows) {
    EXPECT_STREQ(FUNCTION_CHAR_NAMES[row.code], row.name) << row.code;
    EXPECT_STREQ(FUNCTION_CHAR_DESC[row.code], row.desc) << row.code;
  }
  EXPECT_EQ(IsFunctionName(u"esc"), 27);
  EXPECT_EQ(IsFunctionName(u" cr and more"), 13);
  EXPECT_EQ(IsFunctionName(u"CR"), -1);  // shorter than three characters
  EXPECT_EQ(IsFunctionName(u"CR "), -1);
  for (int code = 0; code < 32; ++code) {
    EXPECT_EQ(std::strlen(FUNCTION_CHAR_NAMES[code]), 3u) << code;
    EXPECT_EQ(IsFunctionName(QString::fromLatin1(FUNCTION_CHAR_NAMES[code])), code);
  }
}

TEST(ControlTextExpansion, ExpandsControlAndHighCharactersAndReadsThemBack) {
  const QByteArray data = Bytes({'A', 0x0D, 0x1B, 0x80, 0x7F, 0xFF, ' ', '~'});
  const QString shown = MfxExpandASCIICtrlChar(data, data.size(), u"[", u"]");
  EXPECT_EQ(shown, QStringLiteral("A[ CR][ESC][0x80][0x7f][0xff] ~"));
  QByteArray back;
  EXPECT_EQ(RemoveASCIICtrlExpansion(shown, u"[", u"]", back), data.size());
  EXPECT_EQ(back, data);

  // Only the first count bytes; a count beyond the data or below zero cannot read past it.
  EXPECT_EQ(MfxExpandASCIICtrlChar(data, 2, u"[", u"]"), QStringLiteral("A[ CR]"));
  EXPECT_EQ(MfxExpandASCIICtrlChar(data, 1000, u"<", u">"), QStringLiteral("A< CR><ESC><0x80><0x7f><0xff> ~"));
  EXPECT_EQ(MfxExpandASCIICtrlChar(data, -1, u"[", u"]"), QString());
}

TEST(ControlTextExpansion, RemovingLeavesUnknownGroupsAsTyped) {
  struct Case {
    const char16_t* text;
    QByteArray bytes;
  };
  const Case cases[] = {
      {u"[CR]", "[CR]"},          // two letters without the blank are no table name
      {u"[0X41]", "[0X41]"},      // only a lower-case x counts
      {u"[ABC]", "[ABC]"},        // unknown name
      {u"[esc]", Bytes({0x1B})},  // names compare in upper case
      {u"[0x4]", "[0x4]"},        // three characters and no name
      {u"a[ CR", "a[ CR"},        // group cut off by the end of the text
      {u"[[ LF]]", Bytes({'[', 0x0A, ']'})},
      {u"x\\[0x80]", Bytes({'x', '\\', 0x80})},  // the code-ID placeholder
  };
  for (const Case& c : cases) {
    QByteArray out;
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(RemoveASCIICtrlExpansion(text, u"[", u"]", out), c.bytes.size()) << text.toStdString();
    EXPECT_EQ(out, c.bytes) << text.toStdString();
  }
}

TEST(ControlTextExpansion, LongerDelimitersAndEmptyDelimitersAreSafe) {
  QByteArray out;
  EXPECT_EQ(RemoveASCIICtrlExpansion(u"a<<ESC>>b<<XYZ>>", u"<<", u">>", out), 10);
  EXPECT_EQ(out, QByteArray("a\x1b"
                            "b<<XYZ>>"));
  // No left delimiter means no groups: the text is copied, and the walk always moves on.
  EXPECT_EQ(RemoveASCIICtrlExpansion(u"ESC[ CR]", u"", u"", out), 8);
  EXPECT_EQ(out, QByteArray("ESC[ CR]"));
}

TEST(ControlTextExpansion, CharactersAboveLatin1AreRefusedNotTruncated) {
  QByteArray out = "stale";
  // U+0141 would become 0x41 ('A') if it were cut to its low 8 bits.
  EXPECT_EQ(RemoveASCIICtrlExpansion(u"ok\u0141", u"[", u"]", out), -1);
  EXPECT_TRUE(out.isEmpty());
  EXPECT_FALSE(DisplayFormatToXmitFormat(u"[CR]\u0141").has_value());
  // Latin-1 itself passes through unchanged.
  EXPECT_EQ(RemoveASCIICtrlExpansion(u"\u00e9", u"[", u"]", out), 1);
  EXPECT_EQ(out, Bytes({0xE9}));
}

TEST(ControlTextTyped, TypedNamesAndHexBecomeBytes) {
  struct Case {
    const char16_t* text;
    QByteArray bytes;
  };
  const Case cases[] = {
      {u"x[cr]y[esc][0x41][x42][NUL]z", Bytes({'x', 0x0D, 'y', 0x1B, 'A', 'B', 'z'})},
      {u"[ CR]", "[ CR]"},  // the expanded form is not the typed form
      {u"[CR ][tab][Lf][us ][EM]", Bytes({0x0D, 0x09, 0x0A, 0x1F, 0x19})},
      {u"[0XfF][X0d][soh][syn]", Bytes({0xFF, 0x0D, 0x01, 0x16})},
      {u"[ESC]]", Bytes({0x1B, ']'})},
      {u"[abc][ab][", "[abc][ab]["},
      {u"[0x4G]", Bytes({0x04})},
      {u"\u00e9[DC4]", Bytes({0xE9, 0x14})},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    const auto got = DisplayFormatToXmitFormat(text);
    ASSERT_TRUE(got.has_value()) << text.toStdString();
    EXPECT_EQ(*got, c.bytes) << text.toStdString();
  }
}

TEST(ControlTextNumbers, HexAndDecimalValues) {
  struct Case {
    const char16_t* text;
    int value;
  };
  const Case hex[] = {{u"0x1f", 31},          {u"1G2", 1},     {u"", 0},
                      {u"ab", 171},           {u"zzX7f", 127}, {u"FFFFFFFFFFFF", INT_MAX},
                      {u"7fffffff", INT_MAX}, {u"x", 0}};
  for (const Case& c : hex)
    EXPECT_EQ(MfxHexAtoi(QString::fromUtf16(c.text)), c.value) << QString::fromUtf16(c.text).toStdString();

  const Case dec[] = {
      {u"12abc", 12},
      {u"-5", -5},
      {u"7.9", 7},
      {u"abc", 0},
      {u"", 0},
      {u" 12 ", 12},
      {u"-7.9", -7},
      {u"+3", 3},
      {u"1e3", 1000},
      {u"2.5E1", 25},
      {u"15e-1", 1},
      {u".5", 0},
      {u"1e", 1},
      {u"-5x", 0},
      {u" 12x", 0},
      {u"2147483647", INT_MAX},
      {u"-2147483648", INT_MIN},
      // Values beyond the int range clamp instead of wrapping.
      {u"2147483648", INT_MAX},
      {u"-2147483649", INT_MIN},
      {u"99999999999999999999abc", INT_MAX},
      {u"1e400", INT_MAX},
      {u"-1e999999999999999999", INT_MIN},
      {u"0e999999999999", 0},
      {u"0.000000000000000000000001e30", 1000000},
      {u"1e-999999999999", 0},
      {u"\u0661\u0662", 0},  // only ASCII digits count
  };
  for (const Case& c : dec)
    EXPECT_EQ(ConvertAToI(QString::fromUtf16(c.text)), c.value) << QString::fromUtf16(c.text).toStdString();
}

TEST(ControlTextStrings, WhiteSpaceAndByteCopies) {
  EXPECT_EQ(RemoveWhiteSpaces(u" a b "), QStringLiteral("a b"));
  EXPECT_EQ(RemoveWhiteSpaces(u"  "), QString());
  EXPECT_EQ(RemoveWhiteSpaces(u" x"), QStringLiteral("x"));
  EXPECT_EQ(RemoveWhiteSpaces(u"\t\r\ny\n"), QStringLiteral("y"));

  char buffer[6];
  std::memset(buffer, '#', sizeof buffer);
  ASSERT_TRUE(ConvertStringToChar(buffer, u"ab\u00ffcd", 3));
  EXPECT_EQ(QByteArray(buffer, 4), QByteArray("ab\xff", 4));
  // A count beyond the text copies the text only.
  ASSERT_TRUE(ConvertStringToChar(buffer, u"xy", 40));
  EXPECT_STREQ(buffer, "xy");
  // No room for the bytes and the NUL, or a character beyond Latin-1: nothing is written.
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_FALSE(ConvertStringToChar(buffer, u"abcdefgh", 6));
  EXPECT_FALSE(ConvertStringToChar(buffer, u"a\u20acb", 3));
  EXPECT_EQ(buffer[0], '#');
}

}  // namespace
