// How printed pages are laid out, apart from any printer: each layout turns what is printed into the texts, lines
// and picture of one page at a time, in page units (hundredths of an inch), and keeps the place it reached so the
// next page goes on from there. The printing service draws the result.
#pragma once

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

class QPaintDevice;

// Page units per inch.
inline constexpr double kUnitsPerInch = 100;

// Measures text as it will be drawn, in page units.
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  // Distance from one row of text to the next.
  [[nodiscard]] virtual double LineHeight() const = 0;
  [[nodiscard]] virtual double Width(const QString& text) const = 0;
};

// The measure of a font on the surface a page is drawn on (a printer, a preview page, an image).
class FontMeasure : public TextMeasure {
 public:
  FontMeasure(const QFont& font, QPaintDevice* device);
  [[nodiscard]] double LineHeight() const override;
  [[nodiscard]] double Width(const QString& text) const override;

 private:
  QFont m_font;
  QPaintDevice* m_device;
  double m_unitsPerPixelX;
  double m_unitsPerPixelY;
};

// One page as drawn. Text positions are the top-left corners of the text.
struct PageDrawing {
  struct Text {
    QPointF at;
    QString text;
  };
  struct Rule {
    QPointF from, to;
    double width = 1;
  };
  QList<Text> texts;
  QList<Rule> rules;
  std::optional<QRectF> image;  // where the picture goes
  bool hasMorePages = false;
};

// Plain text, wrapped to the margins by measured width. A line that does not fit is cut where the next character
// would pass the right margin and goes on in the next row, on the next page when the page is full.
class TextPageLayout {
 public:
  TextPageLayout() = default;
  explicit TextPageLayout(QString text) : m_text(std::move(text)) {}

  // Back to the first line: every job starts here.
  void Rewind();
  // The next page inside the margins; hasMorePages exactly while text remains. After the last page the layout starts
  // again from the first line.
  PageDrawing NextPage(const QRectF& marginBounds, const TextMeasure& measure);

  // The number of characters from `from` of `line` that fit into `width` (at least one, so a row always moves on).
  [[nodiscard]] static qsizetype FittingLength(const QString& line, qsizetype from, double width,
                                               const TextMeasure& measure);

 private:
  // The next line of the text, or nothing at its end. Lines end at CR LF, LF or CR.
  std::optional<QString> ReadLine();
  [[nodiscard]] bool AtEnd() const { return m_readPos >= m_text.size(); }

  QString m_text;
  qsizetype m_readPos = 0;
  std::optional<QString> m_splitLine;  // the line being split across rows
  qsizetype m_splitPos = 0;            // where the next row of it starts
};

// The configuration as a three-column table (setting name, current value, range) with its headers on every page.
// A range longer than kRangeRowChars characters is printed in two halves on two rows.
class ConfigTablePageLayout {
 public:
  static constexpr qsizetype kRangeRowChars = 10;

  ConfigTablePageLayout() = default;
  ConfigTablePageLayout(QStringList names, QStringList current, QStringList ranges);

  void Rewind() { m_next = 0; }
  // The next page, laid out on the whole page (not its margins). After the last page the table starts again.
  PageDrawing NextPage(const QRectF& pageBounds, const TextMeasure& measure);
  [[nodiscard]] qsizetype Rows() const { return m_names.size(); }

 private:
  QStringList m_names, m_current, m_ranges;
  qsizetype m_next = 0;
};

// A picture at its own size in the margins' top-left corner, optionally with lines of text under it. A picture
// larger than the room the margins leave it (under the caption's lines as well) is drawn smaller, keeping its
// aspect ratio; it is never drawn larger than its own size.
class PicturePageLayout {
 public:
  // The gap between the picture and its caption.
  static constexpr double kCaptionGap = 10;

  // How a picture too large for its room is made smaller: to the largest size that fits, or to a whole fraction of
  // its size (a half, a third, ...), which a bar code takes so that all its modules shrink alike and stay readable.
  enum class Shrink { ToFit, WholeFraction };

  // A picture of `pixels` at `dotsPerInch` (a picture without a resolution counts as 96 dots per inch).
  [[nodiscard]] static QSizeF SizeInUnits(const QSizeF& pixels, double dotsPerInch);
  // The size a picture of `pictureUnits` is drawn at in `room`: its own when it fits, else smaller as `shrink` says.
  [[nodiscard]] static QSizeF FittedSize(const QSizeF& pictureUnits, const QSizeF& room, Shrink shrink);
  [[nodiscard]] static PageDrawing Page(const QRectF& marginBounds, const QSizeF& pictureUnits, const QString& caption,
                                        const TextMeasure& measure, Shrink shrink = Shrink::ToFit);
};
