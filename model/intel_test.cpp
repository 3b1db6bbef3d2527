/*
 * Feeds the converter small HEX texts held in memory, then one real file. Good texts must give
 * exact bytes; damaged ones must give the right failure and line and leave no output. The file
 * test covers the overload that reads from disk and the order of its progress reports.
 */
#include "model/intel.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Compared as spaced hex text, so a mismatch shows which byte differs.
std::string hex(const QByteArray& bytes) {
  return bytes.toHex(' ').toStdString();
}

// Count 0, address 0, type 1: 0x01 + 0xFF is 0x100, so the checksum holds.
const QByteArray kEnd = ":00000001FF";
const QByteArray kEndBinary = QByteArray::fromHex("3a00000001ff");

TEST(Intel, ConvertsRecordsToBinary) {
  struct Case {
    const char* name;
    QByteArray file;
    QByteArray converted;
  };
  const Case cases[] = {
      {"one data record", ":0400000001020304F2\r\n" + kEnd + "\r\n",
       QByteArray::fromHex("3a 04 0000 00 01020304 f2") + kEndBinary},
      {"lower case, LF only, blanks and text between records", "  junk :0400000001020304f2 \n\n\t" + kEnd,
       QByteArray::fromHex("3a 04 0000 00 01020304 f2") + kEndBinary},
      {"extended address, records after the end record", ":020000040001F9\r" + kEnd + "\r:0100000055AA\r",
       QByteArray::fromHex("3a 02 0000 04 0001 f9") + kEndBinary + QByteArray::fromHex("3a 01 0000 00 55 aa")},
  };
  for (const Case& c : cases) {
    // The braces matter: with QString() this line would declare a function instead of an object.
    Intel intel(QString{});
    EXPECT_TRUE(intel.Compress(c.file)) << c.name;
    EXPECT_EQ(hex(intel.GetCompressedData()), hex(c.converted)) << c.name;
    EXPECT_EQ(intel.GetCompressedSize(), c.converted.size()) << c.name;
    EXPECT_EQ(intel.GetFailure(), Intel::Failure::None) << c.name;
  }
}

TEST(Intel, RefusesDamagedFilesWhole) {
  struct Case {
    const char* name;
    QByteArray file;
    Intel::Failure failure;
    int line;
  };
  // Where kEnd comes first, six bytes are already converted when the failure occurs, so the size
  // check below shows that they are dropped.
  const Case cases[] = {
      {"wrong checksum", ":0400000001020304F3\r\n" + kEnd, Intel::Failure::BadChecksum, 1},
      {"no hex digit, third line (CR LF)", ":0400000001020304F2\r\n\r\n:04000000010G0304F2\r\n" + kEnd,
       Intel::Failure::NotHexDigit, 3},
      {"blank inside a record, second line (CR)", kEnd + "\r:04 000000", Intel::Failure::NotHexDigit, 2},
      {"no end record", ":0400000001020304F2\n", Intel::Failure::NoEndRecord, 0},
      {"nothing at all", "", Intel::Failure::NoEndRecord, 0},
      {"cut off by the end of the file", kEnd + "\n:0400000001020304", Intel::Failure::CutOff, 2},
      {"cut off inside the count", kEnd + "\n:0", Intel::Failure::CutOff, 2},
  };
  for (const Case& c : cases) {
    Intel intel(QString{});
    EXPECT_FALSE(intel.Compress(c.file)) << c.name;
    EXPECT_EQ(intel.GetFailure(), c.failure) << c.name;
    EXPECT_EQ(intel.GetFailureLine(), c.line) << c.name;
    EXPECT_EQ(intel.GetCompressedSize(), 0) << c.name << ": nothing converted is left to send";
  }
}

TEST(Intel, ReadsTheFileAndReportsProgress) {
  QTemporaryDir dir;
  QByteArray text;
  for (int i = 0; i < 100; ++i) text += ":0400000001020304F2\r\n";
  text += kEnd + "\r\n";
  const QString path = dir.filePath("31234005.hex");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
  // Closing writes out the buffered text before Intel opens the same path.
  file.close();

  Intel intel(path);
  QList<std::pair<int, int>> reports;
  ASSERT_TRUE(intel.Compress([&](int value, int maximum) { reports.append({value, maximum}); }));
  // Each data record gives 4 + 6 = 10 bytes, the end record 6: 1006 in all.
  EXPECT_EQ(intel.GetCompressedSize(), 100 * 10 + 6);
  ASSERT_FALSE(reports.isEmpty());
  EXPECT_EQ(reports.first(), std::make_pair(0, static_cast<int>(text.size() / 100)));
  // Strictly rising: a value is reported only when it changes, and the opening 0 is not repeated.
  for (qsizetype i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i].first, reports[i - 1].first);
  // The text has 100 * 21 + 13 = 2113 characters, so the maximum is 21. The last data record ends
  // at 2098 (value 20); only the end record, at 2111, brings the report to 21.
  EXPECT_EQ(reports.last().first, static_cast<int>(text.size() / 100));

  Intel missing(dir.filePath("none.hex"));
  EXPECT_FALSE(missing.Compress());
  EXPECT_EQ(missing.GetFailure(), Intel::Failure::CannotRead);
}

}  // namespace
