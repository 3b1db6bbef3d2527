/*
 * Runs the mode-string parser over tables of good and bad texts, then sends one set of values
 * through the formatter and back. The row index in each message points to the failing entry, since
 * all rows share the same assertions.
 */
#include "devicelink/serial/mode_string.h"

#include <gtest/gtest.h>

TEST(ModeString, ParsesWellFormedStrings) {
  struct Row {
    const char* mode;
    const char* port;
    unsigned baud;
    char parity;
    int dataBits;
    int stopBits;
  };
  // The by-path row has colons inside the port name and proves that the last one separates.
  // Lower-case e and s must come back as upper case.
  const Row rows[] = {
      {"/dev/ttyUSB0:115200,N,8,1", "/dev/ttyUSB0", 115200, 'N', 8, 1},
      {"/dev/ttyS0:9600,e,7,2", "/dev/ttyS0", 9600, 'E', 7, 2},
      {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0:28800,M,5,1",
       "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0", 28800, 'M', 5, 1},
      {"x:921600,s,6,1", "x", 921600, 'S', 6, 1},
      {"/dev/ttyACM0:999999999,O,8,2", "/dev/ttyACM0", 999999999, 'O', 8, 2},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    ModeSettings s;
    ASSERT_EQ(ParseModeString(rows[i].mode, &s), ModeStringError::kOk) << "row " << i;
    EXPECT_EQ(s.port, rows[i].port) << "row " << i;
    EXPECT_EQ(s.baud, rows[i].baud) << "row " << i;
    EXPECT_EQ(s.parity, rows[i].parity) << "row " << i;
    EXPECT_EQ(s.dataBits, rows[i].dataBits) << "row " << i;
    EXPECT_EQ(s.stopBits, rows[i].stopBits) << "row " << i;
  }
}

TEST(ModeString, RefusesMalformedStringsWithoutTouchingTheOutput) {
  using E = ModeStringError;
  struct Row {
    // A std::string and not a C string, so that the row with a NUL in its port name keeps all 22
    // bytes.
    std::string mode;
    E expected;
  };
  // Some rows sit on a border between two codes. A trailing comma after "8" leaves an empty
  // stop-bits field, but one after "1" is a fifth field and so a layout error. In the last row the
  // final colon ends the text, so everything before it counts as the port and no settings remain.
  const Row rows[] = {
      {"", E::kNoColon},
      {"/dev/ttyS0 115200,N,8,1", E::kNoColon},
      {":9600,N,8,1", E::kEmptyPort},
      {std::string("/dev/tty\0S0:9600,N,8,1", 22), E::kEmptyPort},
      {"/dev/ttyS0:0,N,8,1", E::kZeroBaud},
      {"/dev/ttyS0:,N,8,1", E::kBadBaud},
      {"/dev/ttyS0:-9600,N,8,1", E::kBadBaud},
      {"/dev/ttyS0:96x0,N,8,1", E::kBadBaud},
      {"/dev/ttyS0:4294967296,N,8,1", E::kBadBaud},
      {"/dev/ttyS0:9600,X,8,1", E::kBadParity},
      {"/dev/ttyS0:9600,NN,8,1", E::kBadParity},
      {"/dev/ttyS0:9600,,8,1", E::kBadParity},
      {"/dev/ttyS0:9600,N,9,1", E::kBadDataBits},
      {"/dev/ttyS0:9600,N,4,1", E::kBadDataBits},
      {"/dev/ttyS0:9600,N,88,1", E::kBadDataBits},
      {"/dev/ttyS0:9600,N,8,3", E::kBadStopBits},
      {"/dev/ttyS0:9600,N,8,1.5", E::kBadStopBits},
      {"/dev/ttyS0:9600,N,8,", E::kBadStopBits},
      {"/dev/ttyS0:9600,N,8", E::kBadLayout},
      {"/dev/ttyS0:9600,N,8,1,", E::kBadLayout},
      {"/dev/ttyS0:9600N81", E::kBadLayout},
      {"/dev/ttyS0:9600,N,8,1:", E::kBadLayout},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    ModeSettings s;
    // A marker that any early write to the output would destroy.
    s.port = "untouched";
    EXPECT_EQ(ParseModeString(rows[i].mode, &s), rows[i].expected) << "row " << i;
    EXPECT_EQ(s.port, "untouched") << "row " << i;
  }
}

TEST(ModeString, FormatRoundTrips) {
  ModeSettings s;
  s.port = "/dev/ttyUSB0";
  s.baud = 28800;
  // Upper case is needed here: the parser raises the letter, so 's' would come back as 'S' and the
  // texts would differ.
  s.parity = 'S';
  s.dataBits = 7;
  s.stopBits = 2;
  const std::string text = FormatModeString(s);
  EXPECT_EQ(text, "/dev/ttyUSB0:28800,S,7,2");
  ModeSettings back;
  ASSERT_EQ(ParseModeString(text, &back), ModeStringError::kOk);
  EXPECT_EQ(FormatModeString(back), text);
}
