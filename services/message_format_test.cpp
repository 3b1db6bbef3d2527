/*
 * Runs FormatMessageText over tables of patterns and compares each result with the expected text.
 * One test holds patterns that come out fully formatted, the other those in which something has to
 * survive as literal text. Both pass their rows through one helper, which reports a mismatch by
 * row number and lets the remaining rows run.
 */
#include "services/message_format.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// `row` only labels a failure, and numbering restarts in each test, so the test's name is needed
// as well to find the case.
struct FormatCase {
  int row;
  const char* pattern;
  QList<MessageArg> args;
  const char* expected;
};

void ExpectFormatted(const FormatCase& c) {
  EXPECT_EQ(FormatMessageText(c.pattern, c.args), QString(c.expected)) << "row " << c.row;
}

TEST(MessageFormatTest, FillsPlaceholders) {
  // Row 5 shows the order of the two parts: D3 first turns 7 into 007, then the width of 5 adds
  // two blanks. In row 7 the minus sign does not count towards the five digits.
  const FormatCase cases[] = {
      {0,
       "Device connected on {0} at {1:D} Baud",
       {"/dev/ttyUSB0", 9600},
       "Device connected on /dev/ttyUSB0 at 9600 Baud"},
      {1, "{1}{0}{1}", {"a", "b"}, "bab"},
      {2, "[{0,6}]", {"abc"}, "[   abc]"},
      {3, "[{0,-6}]", {"abc"}, "[abc   ]"},
      {4, "[{0,2}]", {"abcdef"}, "[abcdef]"},  // alignment never cuts
      {5, "[{0, -5:D3}]", {7}, "[007  ]"},
      {6, "{0:D}", {-42}, "-42"},
      {7, "{0:D5}", {-42}, "-00042"},
      {8, "{0:D}", {LLONG_MIN}, "-9223372036854775808"},
      {9, "{0:D}", {"text ignores D"}, "text ignores D"},
      {10, "{0:X}", {255}, "255"},
      {11, "{{0}} is {0}", {"zero"}, "{0} is zero"},
      {12, "}} and {{", {}, "} and {"},
      {13, " and  {0:D}  and  {1:D} ", {1, 99}, " and  1  and  99 "},
      {14, "{0,18}|{1,-10}|", {"/dev/ttyS0", "ok"}, "        /dev/ttyS0|ok        |"},
      {15, "{0 }", {"x"}, "x"},
  };
  for (const auto& c : cases) ExpectFormatted(c);
}

TEST(MessageFormatTest, LeavesWhatItCannotFillAsText) {
  const FormatCase cases[] = {
      {0, "log {0}; {1}Press OK", {"/tmp/crash.log"}, "log /tmp/crash.log; {1}Press OK"},  // missing argument
      {1, "{0}", {}, "{0}"},
      {2, "{x} {} {-1} {0,} {0,x}", {"a"}, "{x} {} {-1} {0,} {0,x}"},
      {3, "open {0", {"a"}, "open {0"},
      {4, "lone } brace", {}, "lone } brace"},
      {5, "{0,9999999}", {"a"}, "{0,9999999}"},  // a width beyond the limit is not honoured
      {6, "{99999999999999999999}", {"a"}, "{99999999999999999999}"},
      {7, "{0:D{1}}", {5, 6}, "{0:D6}"},
      {8, "{", {}, "{"},
      {9, "}", {}, "}"},
  };
  for (const auto& c : cases) ExpectFormatted(c);
}

}  // namespace
