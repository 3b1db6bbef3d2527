/*
 * Checks TSTRING and the free comparison functions against literal expected bytes with GoogleTest.
 * Two helpers carry data between std::string and TSTRING by explicit length, so zero bytes take
 * part in the comparisons. Where one rule has many inputs, a test loops over a table of cases;
 * elsewhere it drives one string through a sequence of edits. In those sequences each expectation
 * rests on the content, capacity and growth state left by the lines before, so inserting or
 * reordering a call changes the later numbers.
 */
#include "devicelink/strings/tstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes the length from size rather than from the terminator, so embedded zeros and a wrong size
// both show up in a comparison.
std::string Str(const TSTRING& s) {
  return std::string(s.buffer, s.size);
}

// The two flags turn auto-resize on and read-only off; the forms that expand the text, such as
// EscapeAll, need both.
TSTRING Make(const std::string& bytes) {
  return TSTRING(bytes.data(), static_cast<unsigned>(bytes.size()), true, false);
}

// --- growth ----------------------------------------------------------------------------------------------------

TEST(TStringGrowth, FixedCapacityFillsExactlyAndTerminates) {
  TSTRING s(10u, false);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(s.AppendChar('a' + i)) << i;
  EXPECT_FALSE(s.EnsureCapacity(10));  // a request for exactly the capacity counts as growth
  EXPECT_FALSE(s.AppendChar('x'));
  EXPECT_EQ(Str(s), "abcdefghij");
  // Index 10 lies past the ten counted characters: the terminator has its own place, which the
  // capacity does not include.
  EXPECT_EQ(s.buffer[10], 0);
  EXPECT_EQ(s.GetCapacity(), 10u);
}

TEST(TStringGrowth, AdaptiveIncrement) {
  // Auto-resize is on here, so each append that reaches the capacity triggers growth. The expected
  // capacities follow from the number of requests made since the previous growth.
  TSTRING s(4u, true);
  for (int i = 0; i < 4; ++i) s.AppendChar('x');
  EXPECT_EQ(s.GetCapacity(), 4u);  // the fourth append was the exact first growth
  // Five characters are needed; the base increment of 200, scaled up because only one request came
  // since the last growth, is added to that need.
  s.AppendChar('x');
  EXPECT_EQ(s.GetCapacity(), 5u + 20000u);  // one request since: 200 * 100 / 1

  // Another growth after a single request would multiply again; it is limited to 64000.
  std::string fill(s.GetCapacity() - s.size, 'y');
  // The 20000 fill bytes bring the size from 5 to exactly 20005. Reaching the capacity counts as
  // growth, so the next increment is added although the bytes would just fit.
  ASSERT_TRUE(s.Append(fill.data(), static_cast<unsigned>(fill.size())));
  EXPECT_EQ(s.GetCapacity(), 20005u + 64000u);

  // Many requests between growths keep the increment.
  TSTRING t(4u, true);
  for (int i = 0; i < 4; ++i) t.AppendChar('x');
  // Requests for no room still count as requests. With the append below they make 1000 since the
  // last growth, which leaves the increment at 200 and the capacity at 205.
  for (int i = 0; i < 999; ++i) t.EnsureCapacity(0);
  t.AppendChar('x');
  EXPECT_EQ(t.GetCapacity(), 5u + 200u);
}

TEST(TStringGrowth, ResizeRules) {
  TSTRING s("abcdef");
  EXPECT_EQ(s.GetCapacity(), 6u);
  // A request that changes nothing still reports success, so the return value does not tell
  // whether the capacity moved.
  EXPECT_TRUE(s.Resize(3, true));  // below the size: nothing changes
  EXPECT_EQ(s.GetCapacity(), 6u);
  EXPECT_TRUE(s.Resize(100, false));
  EXPECT_TRUE(s.Resize(50, false));  // shrinking not allowed: unchanged
  EXPECT_EQ(s.GetCapacity(), 100u);
  EXPECT_TRUE(s.Resize(50, true));
  EXPECT_EQ(s.GetCapacity(), 50u);
  EXPECT_EQ(Str(s), "abcdef");
  // The shrink reset the growth state: the next growth is exact again.
  std::string more(44, 'z');
  // 6 + 44 is exactly the capacity of 50, which triggers the first growth after the reset; being
  // exact, it leaves 50. The single append after it then gets the scaled increment of 20000.
  s.Append(more.data(), 44);
  EXPECT_EQ(s.GetCapacity(), 50u);
  s.AppendChar('!');
  EXPECT_EQ(s.GetCapacity(), 51u + 20000u);

  // Auto-resize is on in this string, so the refusals below come from the read-only flag alone.
  TSTRING ro("abc", true, true);
  EXPECT_FALSE(ro.Resize(10, true));
  EXPECT_FALSE(ro.AppendChar('x'));
  EXPECT_EQ(Str(ro), "abc");
}

// --- caller buffers ----------------------------------------------------------------------------------------------

TEST(TStringWrap, WritableWrapperWorksInPlaceUntilItGrows) {
  // The X bytes are markers: the constructor must replace the one at index 3 with the terminator,
  // so a buffer wrapped with length 3 needs at least four bytes.
  char area[8] = {'a', 'b', 'c', 'X', 'X', 'X', 'X', 'X'};
  {
    TSTRING s(area, 3u, false, false, true);
    EXPECT_TRUE(s.IsExternalBuffer());
    EXPECT_EQ(area[3], 0);  // the caller provides room for the terminator
    EXPECT_TRUE(s.ToUpper());
    EXPECT_EQ(std::string(area, 3), "ABC");
    EXPECT_FALSE(s.AppendChar('d'));  // capacity = length, auto-resize off
    s.SetAutoResizeOn();
    EXPECT_TRUE(s.AppendChar('d'));  // moves into an owned buffer
    EXPECT_FALSE(s.IsExternalBuffer());
    EXPECT_EQ(Str(s), "ABCd");
  }  // destruction frees only the owned buffer (AddressSanitizer checks the stack array is never freed)
  // The appended 'd' went to the owned buffer, so the caller's bytes keep the state they had when
  // the string moved away.
  EXPECT_EQ(std::string(area, 3), "ABC");
}

TEST(TStringWrap, ReadOnlyWrapperNeverWritesCallerMemory) {
  static const char kData[] = "12.34.56X";
  // The view covers 8 of the 9 characters, so an X stands where a terminator would go and no zero
  // byte follows the viewed text directly.
  TSTRING view(TSTRING::ReadOnlyView{}, kData, 8);
  EXPECT_TRUE(view.IsReadOnly());
  // Comparing the pointers shows that the view refers to the caller's bytes instead of a copy.
  EXPECT_EQ(view.buffer, kData);
  EXPECT_FALSE(view.AppendChar('x'));
  EXPECT_FALSE(view.Resize(100, true));
  EXPECT_FALSE(view.ToUpper());
  EXPECT_FALSE(view.TrimLeft());

  char mutableData[] = "abcdef";
  TSTRING ro(mutableData, 3u, true, true, true);  // read-only wrapper of mutable bytes: no terminator written
  EXPECT_EQ(mutableData[3], 'd');
  EXPECT_EQ(ro.Compare("abc", true), 0);

  int count = 0;
  int values[4] = {};
  int pos = 0;
  // Parsing must stop by the given length: 12, 34 and 56 end at index 8, where the X would
  // otherwise make the text invalid.
  EXPECT_TRUE(TSTRING::ParseDottedNumbers(kData, 8, &pos, 4, &count, values));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(values[2], 56);
  EXPECT_EQ(kData[8], 'X');
}

// --- replacing, adding, removing -----------------------------------------------------------------------------------

TEST(TStringEdit, CopyAppendInsertRemove) {
  TSTRING s;
  EXPECT_TRUE(s.Copy("hello"));
  EXPECT_TRUE(s.Append(" world"));
  EXPECT_TRUE(s.Insert(",", 5u));
  EXPECT_EQ(Str(s), "hello, world");
  EXPECT_FALSE(s.Insert("x", 99u));
  EXPECT_TRUE(s.Remove(5, 1));
  // The string is "hello world" with 11 characters at this point, and 10 + 2 reaches past them;
  // the removal is refused, not shortened.
  EXPECT_FALSE(s.Remove(10, 2));  // pos + count > size
  EXPECT_TRUE(s.PrependFillChar('>', 2));
  EXPECT_TRUE(s.AppendFillChar('<', 2));
  EXPECT_EQ(Str(s), ">>hello world<<");
  // Everything up to and including the first blank goes, the two fill characters at the front
  // among it.
  EXPECT_TRUE(s.RemoveThrough(' '));
  EXPECT_EQ(Str(s), "world<<");
  EXPECT_FALSE(s.RemoveThrough('#'));

  const char bytes[] = {'a', 0, 'b'};
  // The explicit length keeps the zero in the middle; as a C string the same bytes would end after
  // the 'a'.
  EXPECT_TRUE(s.Copy(bytes, 3));
  EXPECT_EQ(s.size, 3u);
  EXPECT_EQ(s.buffer[1], 0);
}

TEST(TStringEdit, InsertWithoutRoomReportsFailureAndKeepsData) {
  TSTRING s(5u, false);
  s.Copy("abcd");
  // Four characters plus two exceed the fixed capacity of 5, while the single character inserted
  // below fills it exactly.
  EXPECT_FALSE(s.Insert("xy", 2u));
  EXPECT_EQ(Str(s), "abcd");
  EXPECT_TRUE(s.Insert("x", 2u));
  EXPECT_EQ(Str(s), "abxcd");
}

TEST(TStringEdit, WritesFromOwnContents) {
  // Each source below lies in the buffer that the call itself changes, so the result is right only
  // if the bytes are taken as they were before the call.
  TSTRING s(4u, true);
  s.Copy("abcd");
  EXPECT_TRUE(s.Append(s.buffer, s.size));  // grows while reading its own bytes
  EXPECT_EQ(Str(s), "abcdabcd");
  // The source is "cda" at indexes 2 to 4, inside the tail that shifts by three. Reading it after
  // the shift would insert other characters.
  EXPECT_TRUE(s.Insert(s.buffer + 2, 3, 1));
  EXPECT_EQ(Str(s), "acdabcdabcd");
  EXPECT_TRUE(s.Copy(s.buffer + 4, 4));
  EXPECT_EQ(Str(s), "bcda");
  // Source and target are the same object, so the two characters must survive the replacement of
  // the content.
  EXPECT_TRUE(s.Substring(1, 2, &s));
  EXPECT_EQ(Str(s), "cd");
}

TEST(TStringEdit, RangesOverwriteAndMove) {
  TSTRING s;
  // Both bounds are inclusive indexes, and a start above the end reads backwards: indexes 4, 3, 2,
  // 1 give e, d, c, b.
  EXPECT_TRUE(s.CopyRange("abcdef", 6, 4, 1));
  EXPECT_EQ(Str(s), "edcb");
  // With three characters the last valid index is 3 - 1 = 2, so an end of 3 is refused.
  EXPECT_FALSE(s.CopyRange("abc", 3, 0, 3));
  EXPECT_EQ(s.size, 0u);  // emptied on failure

  s.Copy("0123456789");
  // x goes to index 4, y to 3 and z to 2; the characters outside the range stay.
  EXPECT_TRUE(s.WriteRange(4, 2, "xyz", 3));  // backwards from 4
  EXPECT_EQ(Str(s), "01zyx56789");
  // The range 8 to 11 has four places but the source has two bytes, so A and B land at 8 and 9
  // while the size still becomes 11 + 1 = 12.
  EXPECT_TRUE(s.WriteRange(8, 11, "AB", 2));  // at most srcLength bytes, size covers the range
  EXPECT_EQ(s.size, 12u);
  EXPECT_EQ(s.buffer[8], 'A');
  EXPECT_TRUE(s.Overwrite(0, "QQ", 2));
  EXPECT_EQ(s.buffer[0], 'Q');

  s.Copy("abcdefgh");
  // The second argument is the index the block has in the result: "fg" leaves index 5 and ends up
  // at 1. The call below with the two indexes exchanged therefore undoes the move.
  EXPECT_TRUE(s.MoveBlock(5, 1, 2));
  EXPECT_EQ(Str(s), "afgbcdeh");
  EXPECT_TRUE(s.MoveBlock(1, 5, 2));
  EXPECT_EQ(Str(s), "abcdefgh");
  // A block of two starting at the last index, 7, would reach past the eight characters.
  EXPECT_FALSE(s.MoveBlock(7, 0, 2));

  TSTRING fixed(4u, false);
  // An end index of 5 needs a size of 6, more than the fixed capacity of 4.
  EXPECT_FALSE(fixed.WriteRange(2, 5, "abcd", 4));
}

TEST(TStringEdit, WhiteSpace) {
  TSTRING s(" \t a b\r\n");
  EXPECT_TRUE(s.TrimRight());
  EXPECT_TRUE(s.TrimLeft());
  EXPECT_EQ(Str(s), "a b");
  // False here means that there was nothing to trim, not that an error occurred; RemoveWhiteSpace
  // reports the same way below.
  EXPECT_FALSE(s.TrimLeft());
  s.Copy(" k  = v w ");
  // All white space in front of the '=' goes, the leading blank included, while the blanks behind
  // it stay.
  EXPECT_TRUE(s.RemoveWhiteSpaceBefore('='));
  EXPECT_EQ(Str(s), "k= v w ");
  EXPECT_TRUE(s.RemoveWhiteSpace());
  EXPECT_EQ(Str(s), "k=vw");
  EXPECT_FALSE(s.RemoveWhiteSpace());
}

TEST(TStringEdit, ReplaceAllContinuesAfterReplacement) {
  TSTRING s("a.b.c");
  // The replacement contains the searched text, so a search that resumed inside it would match
  // again without end.
  EXPECT_TRUE(s.ReplaceAll(".", ".."));
  EXPECT_EQ(Str(s), "a..b..c");
  EXPECT_TRUE(s.ReplaceAll("..", ""));
  EXPECT_EQ(Str(s), "abc");
}

// --- integer fields and reading out ------------------------------------------------------------------------------

TEST(TStringFields, LittleEndianFields) {
  TSTRING s;
  // The second argument is the number of bytes stored, low byte first, and may exceed the width of
  // the value: 0x1234 in four bytes is 34 12 00 00. PutInt8 then replaces the 12 with AB.
  EXPECT_TRUE(s.AppendInt16(0x1234, 4));
  EXPECT_TRUE(s.AppendInt32(-2, 2));
  EXPECT_TRUE(s.PutInt8(1, 0xAB, 1));
  EXPECT_EQ(Str(s), std::string("\x34\xAB\x00\x00\xFE\xFF", 6));
  EXPECT_FALSE(s.PutInt8(0x80000000u, 1, 1));

  int32_t v = 0;
  // The bytes FE FF are zero-extended, so the -2 stored in two bytes reads back as 65534.
  EXPECT_TRUE(s.GetInt32(4, 2, &v));
  EXPECT_EQ(v, 0xFFFE);
  uint32_t u = 0;
  // A failed read still delivers the bytes that are inside, with the missing upper bytes as zero.
  EXPECT_FALSE(s.GetInt32(4, 4, &u));  // only two bytes are inside
  EXPECT_EQ(u, 0xFFFEu);

  unsigned char out[4] = {9, 9, 9, 9};
  EXPECT_TRUE(s.GetBytes(0, 2, out));
  EXPECT_EQ(out[1], 0xAB);
  // Only index 5 is inside the size of 6. The AB at out[1] is left over from the previous read,
  // which shows that the call did not touch it.
  EXPECT_FALSE(s.GetBytes(5, 3, out, 4));
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0xAB);  // nothing read beyond the size
}

TEST(TStringFields, CopyToAlwaysTerminates) {
  TSTRING s("abcdef");
  char out[4] = {'x', 'x', 'x', 'x'};
  // One of the four places is kept for the terminator, and the result counts the characters
  // without it.
  EXPECT_EQ(s.CopyTo(out, 4), 3u);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(s.CopyTo(out, 0), 0u);
  char big[10];
  EXPECT_EQ(s.CopyTo(big, 10), 6u);
  EXPECT_STREQ(big, "abcdef");

  TSTRING sub;
  // A count past the end is cut to what is there, here two characters. A start equal to the size
  // gives an empty result, but a start beyond it fails.
  EXPECT_TRUE(s.Substring(4, 10, &sub));
  EXPECT_EQ(Str(sub), "ef");
  EXPECT_TRUE(s.Substring(6, 1, &sub));
  EXPECT_EQ(sub.size, 0u);
  EXPECT_FALSE(s.Substring(7, 1, &sub));
}

// --- searching and comparing ---------------------------------------------------------------------------------------

TEST(TStringSearch, FindOccurrencesDoNotOverlap) {
  struct Case {
    const char* hay;
    const char* needle;
    bool exact;
    int occurrence;
    int expected;  // -1: not found
  };
  // Positive occurrences count from the front, negative ones from the back, and 0 matches nothing.
  // In "aaaa" the matches of "aa" are at 0 and 2; index 1 is skipped because it lies inside the
  // first match.
  const Case cases[] = {
      {"aaaa", "aa", true, 1, 0},   {"aaaa", "aa", true, 2, 2},  {"aaaa", "aa", true, 3, -1},
      {"aaaa", "aa", true, -1, 2},  {"aaaa", "aa", true, -2, 0}, {"aaaa", "aa", true, 0, -1},
      {"xAbab", "ab", false, 1, 1}, {"xAbab", "ab", true, 1, 3}, {"ab", "abc", true, 1, -1},
  };
  for (const auto& c : cases) {
    TSTRING s(c.hay);
    int pos = 99;
    const bool found = s.Find(c.needle, static_cast<unsigned>(std::strlen(c.needle)), c.exact, c.occurrence, &pos);
    EXPECT_EQ(found, c.expected >= 0) << c.hay << " " << c.needle << " " << c.occurrence;
    if (found) {
      EXPECT_EQ(pos, c.expected) << c.hay << " " << c.needle << " " << c.occurrence;
    }
  }
  TSTRING needle("cd");
  int pos = 0;
  // The roles are reversed against Find: this string is the text looked for, and the argument is
  // the text searched.
  EXPECT_TRUE(needle.FindIn("abcdcd", 6, true, -1, &pos));
  EXPECT_EQ(pos, 4);
}

TEST(TStringSearch, CharacterSearches) {
  TSTRING s("aabca");
  int pos = 0;
  EXPECT_TRUE(s.FindChar('a', 1, &pos));
  EXPECT_EQ(pos, 1);
  // A failed forward search leaves the position at the size, a failed reverse search at -1, so
  // each ends just outside the string on the side it was heading for.
  EXPECT_FALSE(s.FindChar('z', 0, &pos));
  EXPECT_EQ(pos, 5);
  EXPECT_TRUE(s.FindCharReverse('a', 3, &pos));
  EXPECT_EQ(pos, 1);
  // The start index equals the size and is refused rather than moved back to 4, where an 'a'
  // stands.
  EXPECT_FALSE(s.FindCharReverse('a', 5, &pos));
  EXPECT_EQ(pos, -1);
  EXPECT_TRUE(s.FindOtherChar('a', 0, &pos));
  EXPECT_EQ(pos, 2);
  EXPECT_TRUE(s.FindOtherCharReverse('a', 4, &pos));
  EXPECT_EQ(pos, 3);
  // Bounds are taken in pairs and one matching pair is enough: x to z finds nothing, c to c finds
  // the 'c'.
  EXPECT_TRUE(s.ContainsInRanges('x', 'z', 'c', 'c'));
  EXPECT_TRUE(s.ContainsInRanges('d', 'b'));                    // bounds swapped
  EXPECT_FALSE(s.ContainsInRanges('x', 'z', -1, 0, 'a', 'a'));  // the list ends at a negative low bound
}

TEST(TStringCompare, SignIsArgumentAgainstString) {
  struct Case {
    const char* mine;
    const char* theirs;
    bool exact;
    int compare;
    int compareStart;
  };
  // The result is positive when the argument is greater, the opposite of the usual order.
  // CompareStart looks at no more characters than the argument has, so "abc" against "ab" gives 0,
  // yet an empty argument still compares lower than a non-empty string.
  const Case cases[] = {
      {"abc", "abd", true, 1, 1},     {"abd", "abc", true, -1, -1}, {"abc", "ABC", false, 0, 0},
      {"abc", "ABC", true, -1, -1},   {"ab", "abc", true, 1, 1},    {"abc", "ab", true, -1, 0},
      {"", "", true, 0, 0},           {"", "a", true, 1, 1},        {"a", "", true, -1, -1},
      {"\x80", "\x7f", true, -1, -1},  // bytes compare unsigned
  };
  for (const auto& c : cases) {
    TSTRING s(c.mine);
    EXPECT_EQ(s.Compare(c.theirs, c.exact), c.compare) << c.mine << " vs " << c.theirs;
    EXPECT_EQ(s.CompareStart(c.theirs, c.exact), c.compareStart) << c.mine << " vs " << c.theirs;
  }
  TSTRING ab("ab");
  TSTRING a("a");
  EXPECT_EQ(ab.CompareAt(0, "AB", 2, false), 0);
  // The argument runs past the single character, so it counts as greater. CompareOverlapAt below
  // ignores the part without a counterpart and compares just the 'a'.
  EXPECT_EQ(a.CompareAt(0, "AB", 2, false), 1);
  EXPECT_EQ(a.CompareOverlapAt(0, "AB", 2, false), 0);
  EXPECT_EQ(ab.CompareAt(2, "b", 1, true), 1);   // pos at the end
  EXPECT_EQ(ab.CompareAt(1, "b", 0, true), -1);  // empty argument
}

TEST(TStringCompare, FreeTextComparisons) {
  struct Case {
    const char* a;
    const char* b;
    int text;        // CompareText(a, b, false)
    int textLength;  // CompareText(a, b, true)
    int noCase;      // CompareTextNoCase(a, b, true)
  };
  // Here the sign is that of a against b. Without the length check a common start is enough for
  // equality, so "abc" and "ab" differ only in the second column. As a signed value 0x80 is
  // negative and sorts below 'a', unlike in TSTRING::Compare.
  const Case cases[] = {
      {"abc", "abd", -1, -1, -1}, {"abc", "ab", 0, 1, 1},    {"ab", "abc", 0, -1, -1},
      {"ABC", "abc", -1, -1, 0},  {"\x80", "a", -1, -1, -1},  // signed characters
      {nullptr, "", 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareText(c.a, c.b, false), c.text) << (c.a ? c.a : "null") << " " << c.b;
    EXPECT_EQ(CompareText(c.a, c.b, true), c.textLength) << (c.a ? c.a : "null") << " " << c.b;
    EXPECT_EQ(CompareTextNoCase(c.a, c.b, true), c.noCase) << (c.a ? c.a : "null") << " " << c.b;
  }
  // The count ends the comparison before the differing fourth characters.
  EXPECT_EQ(CompareTextN("abcx", "abcy", 3, false), 0);
  EXPECT_EQ(CompareTextN("ab", "abc", 5, false), 0);  // limited to the shorter length
  EXPECT_EQ(CompareTextN("ab", "abc", 5, true), -1);
  EXPECT_EQ(CompareTextN("ab", "ab", 100, true), 0);  // stops at the common terminator
  EXPECT_EQ(CompareTextNoCaseN("ABx", "aby", 2, false), 0);
  EXPECT_TRUE(IsDigit('7'));
  EXPECT_FALSE(IsDigit('a'));
}

// --- text forms --------------------------------------------------------------------------------------------------

TEST(TStringText, TranslateForDisplay) {
  struct Case {
    std::string in;
    bool flags[6];  // controls, controlsAsHex, backslashStyle, printable, high, breakAfterCrLf
    std::string out;
  };
  // The line break is added only after CR followed by LF, not after the reverse order. Backslash
  // style doubles a backslash from the text, so it cannot be taken for a hex form; bracket style
  // leaves it single. 0x7F is handled with the controls but appears as hex, and with all flags off
  // the text passes unchanged.
  const Case cases[] = {
      {"\x16M\r\n\xB5", {true, false, false, false, true, true}, "[SYN]M[ CR][ LF]\r\n[0xB5]"},
      {"\x16M\r\n\xB5", {true, false, false, false, true, false}, "[SYN]M[ CR][ LF][0xB5]"},
      {"\n\r", {true, false, false, false, false, true}, "[ LF][ CR]"},
      {"a\\b\x1B", {true, true, true, false, false, false}, "a\\\\b\\1B"},
      {"a\\b\x1B", {true, true, false, false, false, false}, "a\\b[0x1B]"},
      {"a\\", {false, false, true, true, false, false}, "\\61\\5C"},
      {"\x7F\x01", {true, false, false, false, false, false}, "[0x7F][SOH]"},
      {"\x7F\x01\xFF", {false, false, false, false, false, false}, "\x7F\x01\xFF"},
  };
  for (const auto& c : cases) {
    TSTRING s = Make(c.in);
    EXPECT_TRUE(s.TranslateForDisplay(c.flags[0], c.flags[1], c.flags[2], c.flags[3], c.flags[4], c.flags[5]));
    EXPECT_EQ(Str(s), c.out);
    EXPECT_EQ(s.buffer[s.size], 0);
  }
  // No room: what fits is converted, the rest stays as it was.
  TSTRING fixed(12u, false);
  // Each name turns one byte into five characters, so the size goes from 3 to 7 and then 11. A
  // third name would need 15, more than the capacity of 12.
  fixed.Copy("\x01\x02\x03");
  EXPECT_FALSE(fixed.TranslateForDisplay(true, false, false, false, false, false));
  EXPECT_EQ(Str(fixed), "[SOH][STX]\x03");
}

TEST(TStringText, UnescapeAndHex) {
  struct Case {
    const char* op;
    std::string in;
    bool ok;
    std::string out;
  };
  // On failure the result keeps what was decoded before the faulty place, so "41 42" leaves "A".
  // An odd last hex digit is no failure: the single 4 becomes the byte 04. In the quoted form,
  // text between quotes is copied as it stands, blanks included.
  const Case cases[] = {
      {"unescape", "a\\\\b\\41\\x42\\X43", true, "a\\bABC"},
      {"unescape", "ab\\4", false, "ab"},
      {"unescape", "ab\\", false, "ab"},
      {"unescape", "x\\u0041", false, "x"},  // no four-digit form in bytes
      {"fromhex", "414", true, std::string("\x41\x04", 2)},
      {"fromhex", "41 42", false, "A"},
      {"fromhex", "6a6B", true, "jk"},
      {"quoted", "41\"b c\"43", true, "Ab cC"},
      {"tohex", std::string("\x00\xAB", 2), true, "00AB"},
  };
  for (const auto& c : cases) {
    TSTRING s = Make(c.in);
    bool ok = false;
    if (std::string(c.op) == "unescape") ok = s.Unescape();
    if (std::string(c.op) == "fromhex") ok = s.FromHex();
    if (std::string(c.op) == "quoted") ok = s.FromQuotedHex();
    if (std::string(c.op) == "tohex") ok = s.ToHex();
    EXPECT_EQ(ok, c.ok) << c.op << " " << c.in;
    EXPECT_EQ(Str(s), c.out) << c.op << " " << c.in;
  }
  bool incomplete = false;
  // An open quote and a missing second hex digit both set the flag while the call still returns
  // true, so a caller who cares must look at the flag. The last case shows that complete input
  // clears a flag left set by an earlier call.
  TSTRING q("41\"ab");
  EXPECT_TRUE(q.FromQuotedHex(&incomplete));
  EXPECT_TRUE(incomplete);
  q.Copy("414");
  EXPECT_TRUE(q.FromQuotedHex(&incomplete));
  EXPECT_TRUE(incomplete);
  q.Copy("41\"a\"");
  EXPECT_TRUE(q.FromQuotedHex(&incomplete));
  EXPECT_FALSE(incomplete);
}

TEST(TStringText, EscapesRoundTrip) {
  // The length of 8 is needed because the fourth byte is zero and would end a C string.
  const std::string in("a\\b\x00\x1F~\x7F\xFF", 8);
  TSTRING s = Make(in);
  EXPECT_TRUE(s.EscapeNonPrintable());
  // The backslash must be doubled; left single, Unescape would read it and the following
  // characters as an escape. '~' is the last printable character, so 7F and FF take the hex form.
  EXPECT_EQ(Str(s), "a\\\\b\\00\\1F~\\7F\\FF");
  EXPECT_TRUE(s.Unescape());
  EXPECT_EQ(Str(s), in);
  EXPECT_TRUE(s.EscapeAll());
  EXPECT_EQ(Str(s), "\\61\\5C\\62\\00\\1F\\7E\\7F\\FF");
  EXPECT_TRUE(s.Unescape());
  EXPECT_EQ(Str(s), in);
}

TEST(TStringText, WidenNarrowAndCase) {
  TSTRING s("Ab1");
  EXPECT_TRUE(s.Widen());
  // The literal is split before the 1 because "\01" would be read as a single octal escape.
  EXPECT_EQ(Str(s), std::string("A\0b\0"
                                "1\0",
                                6));
  EXPECT_TRUE(s.Narrow());
  EXPECT_EQ(Str(s), "Ab1");
  s.Copy("abc");
  // Only the first byte of each pair is kept, so "ab" gives 'a' and the 'b' is dropped although it
  // is not zero.
  EXPECT_TRUE(s.Narrow());  // odd last byte dropped
  EXPECT_EQ(Str(s), "a");
  s.Copy("mIx\xE9");
  s.ToUpper();
  // The byte E9 is unchanged in both directions, while the ASCII letters around it change case.
  EXPECT_EQ(Str(s), "MIX\xE9");
  s.ToLower();
  EXPECT_EQ(Str(s), "mix\xE9");
}

// --- wildcards ---------------------------------------------------------------------------------------------------

TEST(TStringWildcard, Matches) {
  struct Case {
    const char* pattern;
    const char* text;
    bool exact;
    bool whole;  // WildcardMatches
  };
  // The string holds the pattern and the argument is the text. '#' takes a digit, '?' exactly one
  // character, and '^' makes a following '*' literal. '*' may take nothing after other characters,
  // as in "a*" against "a", but a lone '*' does not match an empty text.
  const Case cases[] = {
      {"A*#", "ab12", false, true}, {"A*#", "ab12", true, false}, {"^*", "*", true, true},
      {"^*", "a", true, false},     {"^*", "**", true, false},    {"a?", "a", true, false},
      {"a*", "a", true, true},      {"a*b", "axxb", true, true},  {"a*b", "axxbx", true, false},
      {"#?#", "1x2", true, true},   {"^a", "a", true, false},     {"*", "", true, false},
      {"", "", true, true},         {"*b*", "abc", true, true},   {"a^", "a^", true, false},
  };
  for (const auto& c : cases) {
    TSTRING p(c.pattern);
    EXPECT_EQ(p.WildcardMatches(c.text, static_cast<unsigned>(std::strlen(c.text)), c.exact), c.whole)
        << c.pattern << " ~ " << c.text;
  }
  TSTRING p("a*b");
  unsigned matched = 0;
  EXPECT_TRUE(p.WildcardMatch("abxb!", 5, true, &matched));  // a prefix match; '*' takes the last possible b
  EXPECT_EQ(matched, 4u);
}

TEST(TStringWildcard, Find) {
  TSTRING p("a#");
  int pos = 0;
  // The matches start at 1, 3 and 5; occurrence 2 gives 3, -1 gives the last one, and a fourth
  // does not exist.
  EXPECT_TRUE(p.WildcardFind("xa1a2a3", 7, true, 2, &pos));
  EXPECT_EQ(pos, 3);
  EXPECT_TRUE(p.WildcardFind("xa1a2a3", 7, true, -1, &pos));
  EXPECT_EQ(pos, 5);
  EXPECT_FALSE(p.WildcardFind("xa1a2a3", 7, true, 4, &pos));
  EXPECT_FALSE(p.WildcardFind("a", 1, true, 1, &pos));  // shorter than the pattern needs
}

// --- numbers -------------------------------------------------------------------------------------------------------

TEST(TStringNumbers, ParseDecimal) {
  struct Case {
    const char* text;
    unsigned start;
    int value;
    int consumed;
  };
  // Blanks are accepted before and after the sign and count as consumed: " - 42" is five
  // characters. A consumed count of 0 is what tells "no number" from a parsed zero. Results from
  // 2147483648 up to 32 bits come back as negative int values.
  const Case cases[] = {
      {" - 42x", 0, -42, 5},
      {"12345678901", 0, 1234567890, 10},  // an eleventh digit is left
      {"4294967295", 0, -1, 10},           // the full 32-bit pattern
      {"2147483648", 0, static_cast<int>(0x80000000u), 10},
      {"4294967297", 0, 0, 0},  // above 32 bits: no number
      {"9999999999", 0, 0, 0},
      {"+", 0, 0, 0},
      {"ab12", 2, 12, 2},
      {"12", 2, 0, 0},
      {"\f\t7", 0, 7, 3},
  };
  for (const auto& c : cases) {
    TSTRING s(c.text);
    // Starting from -1 proves that the function also writes the count when it finds no number.
    int consumed = -1;
    EXPECT_EQ(s.ParseDecimal(c.start, &consumed), c.value) << c.text;
    EXPECT_EQ(consumed, c.consumed) << c.text;
  }
  TSTRING s("12345");
  int consumed = 0;
  EXPECT_EQ(s.ParseDecimal(1, 2, &consumed), 23);  // end is inclusive
  EXPECT_EQ(consumed, 2);
  TSTRING h(" fFz");
  // The leading blank and the two digits make three consumed characters; the 'z' ends the number.
  EXPECT_EQ(h.ParseHex(0, &consumed), 0xFFu);
  EXPECT_EQ(consumed, 3);
  TSTRING h9("123456789");
  // At most eight hex digits are taken, as many as fill 32 bits, so the 9 is left.
  EXPECT_EQ(h9.ParseHex(0, &consumed), 0x12345678u);
  EXPECT_EQ(consumed, 8);
}

TEST(TStringNumbers, TakeLeading) {
  struct Case {
    const char* text;
    bool ok;
    int value;
    const char* rest;
  };
  // A number is removed together with the white space before it and at most one comma after it;
  // "12,," keeps the second comma, and a blank after the number stays. On failure the string is
  // left as it was.
  const Case cases[] = {
      {"  17,rest", true, 17, "rest"}, {"-5 x", true, -5, " x"},
      {"+x", false, 0, "+x"},          {"", false, 0, ""},
      {"4294967295", true, -1, ""},    {"4294967296,", false, 0, "4294967296,"},
      {"12,,", true, 12, ","},
  };
  for (const auto& c : cases) {
    TSTRING s(c.text);
    int value = 0;
    EXPECT_EQ(s.TakeLeadingInt(&value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
    EXPECT_EQ(Str(s), c.rest) << c.text;
  }
  TSTRING u("  17,rest");
  unsigned value = 0;
  EXPECT_TRUE(u.TakeLeadingUnsigned(&value));
  EXPECT_EQ(value, 17u);
  EXPECT_EQ(Str(u), "rest");
  u.Copy("-1");
  // The unsigned form does not accept a minus sign.
  EXPECT_FALSE(u.TakeLeadingUnsigned(&value));
}

TEST(TStringNumbers, DottedNumbersAndSkipWhiteSpace) {
  TSTRING s("1.22.333");
  int values[4] = {};
  int count = 0;
  int pos = 0;
  EXPECT_TRUE(TSTRING::ParseDottedNumbers(&s, &pos, 4, &count, values));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(values[1], 22);
  s.Copy("1.2.3.4");
  EXPECT_FALSE(TSTRING::ParseDottedNumbers(&s, &pos, 2, &count, values));  // stopped after max values
  EXPECT_EQ(count, 2);
  s.Copy("1.x");
  // The place after the dot is counted although no digit follows, and its value is set to 0;
  // values[1] held another number from the calls before.
  EXPECT_FALSE(TSTRING::ParseDottedNumbers(&s, &pos, 4, &count, values));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(values[1], 0);

  TSTRING w(" \f\r\n\tx");
  EXPECT_TRUE(w.SkipWhiteSpace(0, &pos));
  EXPECT_EQ(pos, 5);
}

TEST(TStringRange, RangeFunctions) {
  TSTRING s("abcd");
  // Both indexes must be below the size of 4. An invalid range has length 0, while a valid one
  // counts both ends, so 3 to 1 is three characters.
  EXPECT_TRUE(s.RangeValid(3, 0));
  EXPECT_FALSE(s.RangeValid(4, 0));
  EXPECT_EQ(s.RangeLength(3, 1), 3u);
  EXPECT_EQ(s.RangeLength(0, 4), 0u);
  EXPECT_EQ(s.RangeDirection(3, 1), -1);
  // Equal ends count as forwards; 0 in the last check marks a range that leaves the given length
  // of 5.
  EXPECT_EQ(s.RangeDirection(1, 1), 1);
  EXPECT_EQ(TSTRING::RangeDirection(1, 9, 5), 0);
}

TEST(TStringValue, CopiesAreIndependent) {
  char area[] = "abc";
  // The source of the copy is a writable wrapper, so a copy that shared its memory could alter the
  // caller's array.
  TSTRING wrapped(area, 3u, true, false, true);
  TSTRING copy(wrapped);
  EXPECT_FALSE(copy.IsExternalBuffer());
  copy.AppendChar('d');
  EXPECT_STREQ(area, "abc");
  TSTRING assigned;
  assigned = copy;
  copy.Copy("zz");
  EXPECT_EQ(Str(assigned), "abcd");
}

}  // namespace
