#include "terminal/scan_text_appender.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

struct BreakCase {
  const char* name;
  QString block;
  bool expanded;
  QString expected;
};

TEST(ScanTextAppender, InsertsTheWindowsLineBreaks) {
  const QString ack(QChar(0x06));
  const std::vector<BreakCase> cases = {
      {"digits and an expanded line end", u"0123456789[ CR][ LF]"_s, true, u"0123456789[ CR][ LF]\r\n"_s},
      {"two expanded line ends in a row", u"[ CR][ LF][ CR][ LF]"_s, true, u"[ CR][ LF]\r\n[ CR][ LF]\r\n"_s},
      {"raw reply: the break follows the terminator", u"REVINF12"_s + ack + u"."_s, false,
       u"REVINF12"_s + ack + u".\r\n"_s},
      {"raw reply ending in the marker", u"BEPLVL3"_s + ack, false, u"BEPLVL3"_s + ack + u"\r\n"_s},
      {"expanded replies joined", u"A[ACK];B[ACK]."_s, true, u"A[ACK];\r\nB[ACK].\r\n"_s},
      {"expanded marker ending the block", u"A[ACK]"_s, true, u"A[ACK]\r\n"_s},
      {"the raw byte is no marker when expanded", u"A"_s + ack + u"."_s, true, u"A"_s + ack + u"."_s},
      {"the expanded name is no marker when raw", u"A[ACK]."_s, false, u"A[ACK]."_s},
      {"plain text", u"no breaks here"_s, false, u"no breaks here"_s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScanTextAppender::InsertLineBreaks(c.block, c.expanded), c.expected) << c.name;
  }
}

TEST(ScanTextAppender, ShowsEveryLineEndAsOneBreakAcrossBlocks) {
  ScanTextAppender appender;
  // Raw CR LF, a lone CR and a lone LF each become one break; a CR LF split over two blocks too.
  EXPECT_EQ(appender.Feed(u"one\r\ntwo\rthree\nfour\r", false), u"one\ntwo\nthree\nfour\n");
  EXPECT_EQ(appender.Feed(u"\nfive", false), u"five");
  EXPECT_EQ(appender.Feed(u"\nsix", false), u"\nsix");

  // An expanded CR at the end of one block and its LF at the start of the next still give their break.
  appender.Reset();
  EXPECT_EQ(appender.Feed(u"123[ CR]", true), u"123[ CR]");
  EXPECT_EQ(appender.Feed(u"[ LF]456", true), u"[ LF]\n456");
  EXPECT_EQ(appender.Feed(u"[ LF]789", true), u"[ LF]789");
}

}  // namespace
