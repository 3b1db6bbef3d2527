#include "terminal/scan_text_appender.h"

namespace {

constexpr QStringView kCrLf = u"\r\n";
constexpr QStringView kExpandedCr = u"[ CR]";
constexpr QStringView kExpandedLf = u"[ LF]";
constexpr QChar kAck(0x06);

}  // namespace

QString ScanTextAppender::InsertLineBreaks(QStringView block, bool expanded) {
  QString text = block.toString();

  // A break after every expanded line end; the search goes on after the inserted break.
  for (qsizetype at = text.indexOf(kExpandedCrLf); at >= 0; at = text.indexOf(kExpandedCrLf, at)) {
    at += kExpandedCrLf.size();
    text.insert(at, kCrLf);
    at += kCrLf.size();
  }

  // A break after each status marker and the reply's terminator that follows it.
  const QString marker = expanded ? kExpandedAck.toString() : QString(kAck);
  for (qsizetype at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at)) {
    at += marker.size();
    if (at >= text.size()) {
      text.append(kCrLf);
      break;
    }
    at += 1;  // the terminator
    text.insert(at, kCrLf);
    at += kCrLf.size();
  }
  return text;
}

QString ScanTextAppender::Feed(QStringView block, bool expanded) {
  QString text = InsertLineBreaks(block, expanded);

  // "[ CR]" at the end of the last block and "[ LF]" at the start of this one: the break the pair would have had.
  if (m_bEndedInExpandedCr && text.startsWith(kExpandedLf)) text.insert(kExpandedLf.size(), kCrLf);
  m_bEndedInExpandedCr = text.endsWith(kExpandedCr);

  QString shown;
  shown.reserve(text.size());
  qsizetype k = 0;
  if (m_bEndedInCr && !text.isEmpty() && text[0] == u'\n') k = 1;  // the LF of a CR LF split over two blocks
  for (; k < text.size(); ++k) {
    const QChar c = text[k];
    if (c == u'\r') {
      shown.append(u'\n');
      if (k + 1 < text.size() && text[k + 1] == u'\n') ++k;
    } else {
      shown.append(c);
    }
  }
  if (!text.isEmpty()) m_bEndedInCr = text.back() == u'\r';
  return shown;
}

void ScanTextAppender::Reset() {
  m_bEndedInCr = false;
  m_bEndedInExpandedCr = false;
}
