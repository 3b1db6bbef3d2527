#include "platform/aztec_encoder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <vector>

#include "platform/zxing_test_decoder.h"

namespace {

AztecInput_t Record(const std::string& message, int moduleSize) {
  AztecInput_t record;
  std::memset(&record, 0, sizeof record);
  record.pMessage = message.c_str();
  record.nMessageLength = static_cast<int32_t>(message.size());
  record.nModuleSize = moduleSize;
  record.nQuietZone = 1;
  record.nReserved24 = 1;
  return record;
}

// Commands as a clone bar code joins them: mnemonics and values separated by ";", a final ".".
std::string CloneLike(std::size_t length) {
  std::string text;
  for (int n = 0; text.size() < length; ++n)
    text += "SET" + std::to_string(100 + n % 900) + std::to_string(n % 7) + ";";
  text.resize(length - 1);
  return text + ".";
}

class AztecEncoderTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)).toStdString(); }
  QTemporaryDir m_dir;
};

// Every symbol reads back byte for byte with zxing-cpp, and a module is the given number of pixels.
TEST_F(AztecEncoderTest, SymbolsReadBackByteForByte) {
  std::string everyByte;
  for (int b = 1; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
  struct Row {
    int line;
    std::string message;
    int moduleSize;
  };
  const std::vector<Row> rows = {
      {__LINE__, "PAP232.", 2}, {__LINE__, "232bad9;232wrd2.", 1}, {__LINE__, "SUFBK2990D0A;PREBK2\x5c\x80.", 6},
      {__LINE__, everyByte, 3}, {__LINE__, CloneLike(1500), 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const std::string path = Path("symbol.bmp");
    const AztecInput_t record = Record(row.message, row.moduleSize);
    ASSERT_EQ(kdAztecEncodeFile(&record, path.c_str()), 1);
    const QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), image.height());
    EXPECT_EQ(image.width() % row.moduleSize, 0);
    // The corner is the quiet zone; the symbol's first module is dark (the finder's outer ring of a compact symbol
    // is not, but every symbol has dark modules next to the zone on its top row).
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    const auto decoded = zxing_test::Decode(image);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->format, "Aztec");
    EXPECT_EQ(decoded->bytes, QByteArray::fromStdString(row.message));
  }
}

TEST_F(AztecEncoderTest, TellsWhyNoSymbolWasWritten) {
  const std::string path = Path("symbol.bmp");
  // Too long for the usual error correction, not for the largest symbol: that one holds it.
  const std::string clone = CloneLike(2600);
  AztecInput_t record = Record(clone, 2);
  aztec::Result result = aztec::EncodeFile(record, path.c_str());
  EXPECT_EQ(result.status, aztec::Status::TooLongForCorrection);
  EXPECT_FALSE(result.detail.empty());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
  record.nSymbolSize = aztec::kLargestSymbol;
  ASSERT_EQ(aztec::EncodeFile(record, path.c_str()).status, aztec::Status::Written);
  const auto decoded = zxing_test::DecodeFile(QString::fromStdString(path));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->bytes, QByteArray::fromStdString(clone));

  const std::string tooLong = CloneLike(5000);
  EXPECT_EQ(aztec::EncodeFile(Record(tooLong, 2), path.c_str()).status, aztec::Status::TooLong);

  struct Bad {
    int line;
    AztecInput_t record;
  };
  const std::string command = "X.", empty;  // the records point into them
  std::vector<Bad> bad = {
      {__LINE__, Record(command, 0)}, {__LINE__, Record(command, 33)}, {__LINE__, Record(empty, 2)}};
  bad.push_back({__LINE__, Record(command, 2)});
  bad.back().record.pMessage = nullptr;
  bad.push_back({__LINE__, Record(command, 2)});
  bad.back().record.nSymbolSize = 37;
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.line);
    EXPECT_EQ(aztec::EncodeFile(b.record, path.c_str()).status, aztec::Status::InvalidInput);
    EXPECT_EQ(kdAztecEncodeFile(&b.record, path.c_str()), 0);
  }

  const AztecInput_t fine = Record(command, 2);
  result = aztec::EncodeFile(fine, Path("no/such/folder/symbol.bmp").c_str());
  EXPECT_EQ(result.status, aztec::Status::WriteFailed);
  EXPECT_FALSE(result.detail.empty());
}

}  // namespace
