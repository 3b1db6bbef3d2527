// Text received for the scan-data window, in blocks as the port delivers it. The first byte: bit 0 shows control
// characters expanded, the rest picks the block length. The window's text is the received characters in their order
// with line breaks added; without status markers or expanded line ends it does not depend on where the blocks were
// cut.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "terminal/scan_text_appender.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

QString WithoutLineEnds(QString text) {
  text.remove(u'\r');
  text.remove(u'\n');
  return text;
}

QString FeedInBlocks(const QString& text, qsizetype block, bool expanded) {
  ScanTextAppender appender;
  QString shown;
  for (qsizetype at = 0; at < text.size(); at += block)
    shown += appender.Feed(QStringView(text).mid(at, block), expanded);
  return shown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const bool expanded = (data[0] & 1) != 0;
  const qsizetype block = 1 + (data[0] >> 1);
  // The device link hands the window 8-bit text.
  const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  const QString shown = FeedInBlocks(text, block, expanded);
  Check(!shown.contains(u'\r'));
  Check(WithoutLineEnds(shown) == WithoutLineEnds(text));
  // Expanded line ends get their break in either mode; the device link expands whole characters, so a block never
  // ends inside one, which cutting the text at any byte here would do.
  const bool markers = text.contains(u"[ CR]") || text.contains(u"[ LF]") ||
                       (expanded ? text.contains(ScanTextAppender::kExpandedAck) : text.contains(QChar(0x06)));
  if (!markers) Check(shown == FeedInBlocks(text, text.size() + 1, expanded));
  return 0;
}
