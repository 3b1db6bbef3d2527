/*
 * Works out where the texts, lines and picture of a page go, without drawing anything. FontMeasure
 * turns font metrics from device pixels into page units, and the layouts know it only as a
 * TextMeasure. The text and table layouts keep their place between NextPage calls, which a caller
 * repeats while hasMorePages is set; a job dropped midway needs Rewind before the next one. The
 * picture layout keeps no state and yields a single page.
 */
#include "services/print_layouts.h"

#include <QFontMetricsF>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>

namespace {

// Whole rows of `lineHeight` in `height`, at least one so that every page moves on.
int WholeRows(double height, double lineHeight) {
  // Written as a negation so that NaN is caught along with zero and negative heights.
  if (!(lineHeight > 0)) return 1;
  // The small addition makes up for rounding in the division: 0.3 / 0.1 comes out just below 3 and
  // would otherwise lose a row.
  const double rows = std::floor(height / lineHeight + 1e-9);
  // The cap keeps the conversion to int in range when the line height is tiny.
  return rows >= 1 ? static_cast<int>(std::min(rows, 1e6)) : 1;
}

// An empty caption must give no lines at all: split would return one empty line, and Page would
// then reserve room for it.
QStringList CaptionLines(const QString& caption) {
  if (caption.isEmpty()) return {};
  QString text = caption;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text.split(QLatin1Char('\n'));
}

}  // namespace

// The device is kept as a plain pointer and used in every measurement, so it must outlive this
// object. A resolution of 0 is raised to 1 to avoid dividing by zero; at 600 dots per inch one
// pixel is 1/6 of a unit.
FontMeasure::FontMeasure(const QFont& font, QPaintDevice* device)
    : m_font(font),
      m_device(device),
      m_unitsPerPixelX(kUnitsPerInch / std::max(1, device->logicalDpiX())),
      m_unitsPerPixelY(kUnitsPerInch / std::max(1, device->logicalDpiY())) {}

double FontMeasure::LineHeight() const {
  return QFontMetricsF(m_font, m_device).lineSpacing() * m_unitsPerPixelY;
}

double FontMeasure::Width(const QString& text) const {
  return QFontMetricsF(m_font, m_device).horizontalAdvance(text) * m_unitsPerPixelX;
}

void TextPageLayout::Rewind() {
  m_readPos = 0;
  m_splitLine.reset();
  m_splitPos = 0;
}

// A line end closes a line but does not open another: "a\n" gives "a" and then nothing, while
// "a\n\n" gives "a" and one empty line.
std::optional<QString> TextPageLayout::ReadLine() {
  if (AtEnd()) return std::nullopt;
  qsizetype end = m_readPos;
  while (end < m_text.size() && m_text[end] != QLatin1Char('\n') && m_text[end] != QLatin1Char('\r')) ++end;
  QString line = m_text.mid(m_readPos, end - m_readPos);
  // Steps onto the LF of a CR LF pair, so that the move past the line end skips both and no empty
  // line appears between them.
  if (end < m_text.size() && m_text[end] == QLatin1Char('\r') && end + 1 < m_text.size() &&
      m_text[end + 1] == QLatin1Char('\n')) {
    ++end;
  }
  // The last line may have no line end; the limit then leaves the position exactly at the end of
  // the text.
  m_readPos = std::min(end + 1, m_text.size());
  return line;
}

qsizetype TextPageLayout::FittingLength(const QString& line, qsizetype from, double width, const TextMeasure& measure) {
  const qsizetype rest = line.size() - from;
  if (rest <= 0) return 0;
  if (measure.Width(line.mid(from)) <= width) return rest;
  // The longest prefix that fits: widths grow with the prefix.
  qsizetype fits = 1, tooLong = rest;
  // Binary search in which `tooLong` is known not to fit and `fits` is known to fit, except for
  // its starting value of 1, which is taken unmeasured. With 200 characters of 10 units and a
  // width of 750 it settles on 75.
  while (tooLong - fits > 1) {
    const qsizetype mid = fits + (tooLong - fits) / 2;
    if (measure.Width(line.mid(from, mid)) <= width) {
      fits = mid;
    } else {
      tooLong = mid;
    }
  }
  // Never between the two halves of a character outside the basic plane.
  if (fits > 1 && line[from + fits - 1].isHighSurrogate()) --fits;
  // Here the minimum of one would cut a surrogate pair, so both halves are taken even if they are
  // too wide.
  if (fits == 1 && rest > 1 && line[from].isHighSurrogate()) fits = 2;
  return fits;
}

PageDrawing TextPageLayout::NextPage(const QRectF& marginBounds, const TextMeasure& measure) {
  PageDrawing page;
  const double lineHeight = measure.LineHeight();
  const int rows = WholeRows(marginBounds.height(), lineHeight);
  for (int row = 0; row < rows; ++row) {
    // A line left over from the previous row or page is continued before a new one is read.
    if (!m_splitLine) {
      m_splitLine = ReadLine();
      m_splitPos = 0;
      if (!m_splitLine) break;
    }
    const qsizetype length = FittingLength(*m_splitLine, m_splitPos, marginBounds.width(), measure);
    const QString piece = m_splitLine->mid(m_splitPos, length);
    // An empty line draws nothing but still uses up its row.
    if (!piece.isEmpty())
      page.texts.append({QPointF(marginBounds.left(), marginBounds.top() + row * lineHeight), piece});
    m_splitPos += length;
    // An empty line has length 0 and is finished at once; without this test being "at or past the
    // end" it would be repeated forever.
    if (m_splitPos >= m_splitLine->size()) m_splitLine.reset();
  }
  // Both places count: the last line may already be read from the text while part of it still
  // waits in `m_splitLine`.
  page.hasMorePages = m_splitLine.has_value() || !AtEnd();
  if (!page.hasMorePages) Rewind();
  return page;
}

ConfigTablePageLayout::ConfigTablePageLayout(QStringList names, QStringList current, QStringList ranges)
    : m_names(std::move(names)), m_current(std::move(current)), m_ranges(std::move(ranges)) {}

PageDrawing ConfigTablePageLayout::NextPage(const QRectF& pageBounds, const TextMeasure& measure) {
  PageDrawing page;
  const double x0 = pageBounds.left() + 10;
  const double y0 = pageBounds.top() + 20;
  const double right = pageBounds.right() - 20;
  const double middle = pageBounds.left() + pageBounds.width() * 0.5;
  const double lineHeight = measure.LineHeight();

  page.texts.append({QPointF(x0, y0), QStringLiteral("Setting Name")});
  page.texts.append({QPointF(middle + 160, y0), QStringLiteral("Current")});
  page.texts.append({QPointF(middle + 280, y0), QStringLiteral("Range")});
  page.rules.append({QPointF(x0, y0 + lineHeight), QPointF(right, y0 + lineHeight), 3});

  // The row count may be fractional or negative: with a line height of 400 on a page 1100 high it
  // is -3.25, and only the `row == 0` test below lets an entry through.
  const double rowsPerPage = lineHeight > 0 ? pageBounds.height() / lineHeight - 6 : 1;
  const auto rowY = [&](int row) { return y0 + lineHeight + 10 + row * lineHeight; };
  int row = 0;
  // At least one entry per page, however large the font, so that the job ends.
  while (m_next < m_names.size() && (row < rowsPerPage || row == 0)) {
    // The names decide how many entries there are; value() gives an empty string where the other
    // lists are shorter.
    const QString range = m_ranges.value(m_next);
    const bool twoRows = range.size() > kRangeRowChars;
    // An entry keeps its two rows together: when the second would not fit, the entry starts the next page.
    if (twoRows && row > 0 && row + 1 >= rowsPerPage) break;
    page.texts.append({QPointF(x0, rowY(row)), m_names[m_next]});
    page.texts.append({QPointF(middle + 180, rowY(row)), m_current.value(m_next)});
    if (twoRows) {
      // With an odd length the second half gets the extra character: 15 splits into 7 and 8.
      const qsizetype half = range.size() / 2;
      page.texts.append({QPointF(middle + 280, rowY(row)), range.left(half)});
      ++row;
      page.texts.append({QPointF(middle + 280, rowY(row)), range.mid(half)});
    } else {
      page.texts.append({QPointF(middle + 280, rowY(row)), range});
    }
    ++row;
    ++m_next;
  }
  page.hasMorePages = m_next < m_names.size();
  if (!page.hasMorePages) Rewind();
  return page;
}

QSizeF PicturePageLayout::SizeInUnits(const QSizeF& pixels, double dotsPerInch) {
  const double dpi = dotsPerInch > 1 ? dotsPerInch : 96;
  return pixels * (kUnitsPerInch / dpi);
}

QSizeF PicturePageLayout::FittedSize(const QSizeF& pictureUnits, const QSizeF& room, Shrink shrink) {
  // Returning early keeps the divisions below away from a zero width or height.
  if (pictureUnits.isEmpty() || room.isEmpty()) return pictureUnits;
  // The tighter of the two directions decides, which keeps the aspect ratio.
  const double fit = std::min(room.width() / pictureUnits.width(), room.height() / pictureUnits.height());
  if (fit >= 1) return pictureUnits;
  if (shrink == Shrink::ToFit) return pictureUnits * fit;
  // The smallest whole divisor that makes it fit; the tolerance keeps an exact half from becoming a third.
  const double divisor = std::ceil(1 / fit - 1e-9);
  // A picture 1000 wide in a room of 650 needs 1.54, rounded up to 2, and is drawn 500 wide.
  return pictureUnits / divisor;
}

PageDrawing PicturePageLayout::Page(const QRectF& marginBounds, const QSizeF& pictureUnits, const QString& caption,
                                    const TextMeasure& measure, Shrink shrink) {
  PageDrawing page;
  const double lineHeight = measure.LineHeight();
  const QStringList lines = CaptionLines(caption);
  // The caption stays on the page under the picture; a caption taller than the margins leaves the picture all of
  // them rather than none.
  const double captionHeight = lines.isEmpty() ? 0 : kCaptionGap + static_cast<double>(lines.size()) * lineHeight;
  QSizeF room = marginBounds.size();
  if (room.height() - captionHeight > 0) room.setHeight(room.height() - captionHeight);
  const QSizeF drawn = FittedSize(pictureUnits, room, shrink);
  page.image = QRectF(marginBounds.topLeft(), drawn);
  // Measured from the height actually drawn, so the caption follows the picture closely even when
  // the room is taller.
  const double top = marginBounds.top() + drawn.height() + kCaptionGap;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    page.texts.append({QPointF(marginBounds.left(), top + static_cast<double>(i) * lineHeight), lines[i]});
  }
  return page;
}
