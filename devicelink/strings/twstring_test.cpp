/*
 * Exercises the 16-bit string class and its exchange with the byte string class by building small
 * strings, calling one operation and comparing the whole content. Results are read through Chars
 * and Bytes, which take the length from size and not from a terminator, so embedded zeros count.
 * Several tests carry one object through a chain of calls, so a later expectation depends on what
 * the calls before it left behind.
 */
#include "devicelink/strings/twstring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Chars(const TWSTRING& s) {
  return std::u16string(s.buffer, s.size);
}
std::string Bytes(const TSTRING& s) {
  return std::string(s.buffer, s.size);
}
// The length is passed explicitly, so text with embedded zeros would arrive whole.
TWSTRING Make(const std::u16string& text) {
  return TWSTRING(text.data(), static_cast<unsigned>(text.size()), true, false);
}

TEST(TWString, GrowthCountsCharacters) {
  TWSTRING d;
  EXPECT_EQ(d.GetCapacity(), 200u);
  TWSTRING s(1u, true);
  EXPECT_TRUE(s.AppendChar(u'a'));
  EXPECT_EQ(s.GetCapacity(), 1u);  // exact first growth
  // This append needs two characters, and the expected capacity is those two plus 4000 spare,
  // counted in characters and not in bytes.
  EXPECT_TRUE(s.AppendChar(0x20AC));
  EXPECT_EQ(s.GetCapacity(), 2u + 4000u);  // 40 * 100 / 1
  EXPECT_EQ(Chars(s), u"a\u20AC");
  // The terminator sits just past size and is not counted in it.
  EXPECT_EQ(s.buffer[s.size], 0);
}

TEST(TWString, EscapesUseTheFourDigitForm) {
  TWSTRING s = Make(u"A\r\u20AC\\");
  EXPECT_TRUE(s.EscapeNonPrintable());
  EXPECT_EQ(Chars(s), u"A\\u000D\\u20AC\\\\");
  EXPECT_TRUE(s.Unescape());
  EXPECT_EQ(Chars(s), u"A\r\u20AC\\");

  struct Case {
    std::u16string in;
    bool ok;
    std::u16string out;
  };
  // The digit count depends on the prefix: \U takes four (0041 gives A, then 42 stays as text),
  // while a bare backslash takes two (41 gives A, then 42 stays).
  const Case cases[] = {
      {u"\\u20AC\\x41", true, u"\u20AC\x41"},  // four digits, then two
      {u"\\U004142", true, u"A42"},
      {u"\\4142", true, u"A42"},
      {u"x\\u41", false, u"x"},
      {u"x\\x4", false, u"x"},
  };
  for (const auto& c : cases) {
    TWSTRING t = Make(c.in);
    // A failed call still changes the string: what was converted before the broken escape stays,
    // the escape itself is gone.
    EXPECT_EQ(t.Unescape(), c.ok);
    EXPECT_EQ(Chars(t), c.out);
  }
  TWSTRING all = Make(u"a\u00FF");
  EXPECT_TRUE(all.EscapeAll());
  EXPECT_EQ(Chars(all), u"\\u0061\\u00FF");
}

TEST(TWString, HexUsesFourDigitGroups) {
  TWSTRING s = Make(u"\u20ACA");
  EXPECT_TRUE(s.ToHex());
  EXPECT_EQ(Chars(s), u"20AC0041");
  EXPECT_TRUE(s.FromHex());
  EXPECT_EQ(Chars(s), u"\u20ACA");
  TWSTRING t = Make(u"20ac41");  // a shorter group at the very end
  EXPECT_TRUE(t.FromHex());
  EXPECT_EQ(Chars(t), u"\u20AC\x41");
  // 0041 gives A, the quoted x is taken literally, and the lone digit 4 becomes the value 4. That
  // short group sets the flag, yet the call succeeds.
  TWSTRING q = Make(u"0041\"x\"4");
  bool incomplete = false;
  EXPECT_TRUE(q.FromQuotedHex(&incomplete));
  EXPECT_TRUE(incomplete);
  EXPECT_EQ(Chars(q), u"Ax\x04");
}

TEST(TWString, ConversionsWithByteStrings) {
  TWSTRING w = Make(u"A\u20AC");
  TSTRING raw;
  EXPECT_TRUE(w.CopyRawTo(&raw));
  // Each character gives its low byte first, so 0x20AC becomes AC 20. The explicit length 4 is
  // needed because of the zero byte.
  EXPECT_EQ(Bytes(raw), std::string("\x41\x00\xAC\x20", 4));
  TWSTRING back;
  EXPECT_TRUE(back.CopyFromRaw(&raw));
  EXPECT_EQ(Chars(back), u"A\u20AC");
  TSTRING narrow("old");
  // Narrowing keeps the low byte, so 0x20AC becomes AC, and Copy replaces the former text.
  EXPECT_TRUE(w.CopyNarrowTo(&narrow));
  EXPECT_EQ(Bytes(narrow), "\x41\xAC");
  // 0xFF must widen to 0x00FF; a sign-extended char would give 0xFFFF.
  TSTRING bytes("\x41\xFF");
  EXPECT_TRUE(back.CopyWidened(&bytes));
  EXPECT_EQ(Chars(back), u"\x41\xFF");

  // Ranges run backwards when to < from; an odd last byte is dropped.
  EXPECT_TRUE(w.CopyRawTo(&raw, 1, 0));
  // Characters are reversed, but the two bytes inside each one keep their order.
  EXPECT_EQ(Bytes(raw), std::string("\xAC\x20\x41\x00", 4));
  EXPECT_TRUE(back.CopyFromRaw("\x41\x00\x42", 3));
  EXPECT_EQ(Chars(back), u"A");
  EXPECT_TRUE(back.AppendWidened("xyz", 3, 2, 1));
  EXPECT_EQ(Chars(back), u"Azy");

  // An invalid range: Append leaves the target, Copy empties it.
  EXPECT_FALSE(w.AppendNarrowTo(&narrow, 0, 2));
  EXPECT_EQ(Bytes(narrow), "\x41\xAC");
  EXPECT_FALSE(w.CopyNarrowTo(&narrow, 2, 0));
  EXPECT_EQ(narrow.size, 0u);
  TWSTRING empty;
  // On an empty source the range 0 to 0 counts as valid and empties the target, which still held
  // four bytes.
  EXPECT_TRUE(empty.CopyRawTo(&raw, 0, 0));
  EXPECT_EQ(raw.size, 0u);

  // The target grows to exactly the needed size.
  TSTRING tight(1u, true);
  EXPECT_TRUE(w.AppendRawTo(&tight));
  EXPECT_EQ(tight.GetCapacity(), 4u);
  TSTRING ro("abc", true, true);
  EXPECT_FALSE(w.AppendRawTo(&ro));
}

TEST(TWString, ReadingOutTerminates) {
  TWSTRING w = Make(u"A\u20ACz");
  char out[6] = {9, 9, 9, 9, 9, 9};
  // The room is given in characters including the terminator: 3 means six bytes, filled by two
  // characters and a two-byte zero. The result counts characters without the terminator.
  EXPECT_EQ(w.CopyRawBytesTo(out, 3), 2u);
  EXPECT_EQ(std::string(out, 6), std::string("\x41\x00\xAC\x20\x00\x00", 6));
  EXPECT_EQ(w.CopyRawBytesTo(out, 0), 0u);
  char16_t chars[3];
  EXPECT_EQ(w.CopyTo(chars, 3), 2u);
  EXPECT_EQ(std::u16string(chars), u"A\u20AC");
  char pair[4] = {9, 9, 9, 9};
  EXPECT_TRUE(w.GetRawBytes(1, 1, pair, 2));
  EXPECT_EQ(std::string(pair, 4), std::string("\xAC\x20\x00\x00", 4));
  // The call reports failure but still delivers the one character that exists.
  EXPECT_FALSE(w.GetChars(2, 2, chars, 3));  // only one character inside
  EXPECT_EQ(chars[0], u'z');
}

TEST(TWString, SharedFamiliesWorkPerCharacter) {
  TWSTRING w;
  EXPECT_TRUE(w.AppendInt16(0x1234, 3));  // one byte of the value per character
  // The low byte comes first, and the third character is zero because the value fits in two bytes.
  EXPECT_EQ(Chars(w), std::u16string(u"\x34\x12\0", 3));
  w.Copy(u"\u1234");
  uint8_t low = 0;
  EXPECT_TRUE(w.GetInt8(0, 1, &low));
  EXPECT_EQ(low, 0x34);

  TWSTRING s(u"  \u00E9t\u00E9 42, rest");
  // The first difference is at index 4, where s holds 0xE9 and the argument 0xC9; -1 is the result
  // when the argument is the lower one.
  EXPECT_EQ(s.Compare(u"  \u00E9T\u00C9 42, rest", false), -1);  // only a..z fold: 0xC9 sorts before 0xE9
  int pos = 0;
  EXPECT_TRUE(s.Find(u"42", 2, true, 1, &pos));
  EXPECT_EQ(pos, 6);
  TWSTRING pattern(u"*#,*");
  // The receiver is the pattern and the argument is the text.
  EXPECT_TRUE(pattern.WildcardMatches(&s, true));
  int consumed = 0;
  // Index 5 is the blank before the number, so parsing skips it and stops at the comma.
  EXPECT_EQ(s.ParseDecimal(5, &consumed), 42);
  // Removing three characters from index 2 leaves blanks in front of 42; taking the number then
  // also removes those blanks and the comma.
  s.Remove(2, 3);
  int value = 0;
  EXPECT_TRUE(s.TakeLeadingInt(&value));
  EXPECT_EQ(value, 42);
  EXPECT_EQ(Chars(s), u" rest");
}

}  // namespace
