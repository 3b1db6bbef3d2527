#include "services/print_layouts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every character 10 units wide, except 'W' (20) and 'i' (5); rows 20 units apart.
class FakeMeasure : public TextMeasure {
 public:
  explicit FakeMeasure(double lineHeight = 20) : m_lineHeight(lineHeight) {}
  double LineHeight() const override { return m_lineHeight; }
  double Width(const QString& text) const override {
    double width = 0;
    for (QChar c : text) width += c == QLatin1Char('W') ? 20 : c == QLatin1Char('i') ? 5 : 10;
    return width;
  }

 private:
  double m_lineHeight;
};

QStringList TextsOf(const PageDrawing& page) {
  QStringList texts;
  for (const auto& t : page.texts) texts << t.text;
  return texts;
}

// Every page of a text job, until the layout says there is no more.
std::vector<PageDrawing> AllPages(TextPageLayout& layout, const QRectF& margins, const TextMeasure& measure) {
  std::vector<PageDrawing> pages;
  do {
    pages.push_back(layout.NextPage(margins, measure));
  } while (pages.back().hasMorePages && pages.size() < 1000);
  return pages;
}

QString Lines(int count, const char* prefix = "line ") {
  QStringList lines;
  for (int i = 1; i <= count; ++i) lines << QString::fromLatin1(prefix) + QString::number(i);
  return lines.join(QLatin1Char('\n'));
}

const FakeMeasure kMeasure;
const QRectF kMargins(100, 100, 750, 100);  // 75 plain characters wide, 5 rows high

TEST(TextPageLayout, PagesEndExactlyWhenTheTextDoes) {
  struct Case {
    int lines;
    size_t pages;
  } cases[] = {{3, 1}, {5, 1}, {10, 2}, {11, 3}};
  for (const Case& c : cases) {
    TextPageLayout layout(Lines(c.lines) + QStringLiteral("\n"));
    const auto pages = AllPages(layout, kMargins, kMeasure);
    EXPECT_EQ(pages.size(), c.pages) << c.lines << " lines";
  }
  TextPageLayout three(Lines(3));
  const PageDrawing page = three.NextPage(kMargins, kMeasure);
  EXPECT_EQ(TextsOf(page), QStringList({"line 1", "line 2", "line 3"}));
  EXPECT_EQ(page.texts[2].at, QPointF(100, 140));
  EXPECT_FALSE(page.hasMorePages);
}

TEST(TextPageLayout, WrapsByMeasuredWidth) {
  TextPageLayout layout(QString(200, QLatin1Char('a')) + QStringLiteral("\n") + QString(75, QLatin1Char('b')) +
                        QStringLiteral("\n") + QString(76, QLatin1Char('c')));
  const QRectF tall(100, 100, 750, 1000);
  const PageDrawing page = layout.NextPage(tall, kMeasure);
  QList<qsizetype> lengths;
  for (const auto& t : page.texts) lengths << t.text.size();
  EXPECT_EQ(lengths, QList<qsizetype>({75, 75, 50, 75, 75, 1}));

  // Wide and narrow characters: each row as long as fits, and not one character more.
  const QString mixed = QString(30, QLatin1Char('W')) + QString(100, QLatin1Char('i')) + QString(40, QLatin1Char('x'));
  TextPageLayout proportional(mixed);
  const PageDrawing rows = proportional.NextPage(tall, kMeasure);
  QString joined;
  qsizetype used = 0;
  for (const auto& t : rows.texts) {
    EXPECT_LE(kMeasure.Width(t.text), 750) << t.text.toStdString();
    used += t.text.size();
    if (used < mixed.size()) {
      EXPECT_GT(kMeasure.Width(t.text + mixed[used]), 750) << "wrapped early";
    }
    joined += t.text;
  }
  EXPECT_EQ(joined, mixed);
}

TEST(TextPageLayout, ALineLongerThanTwoPagesIsPrintedToItsEndAndTheNextLinesFollow) {
  const QString longLine(75 * 12, QLatin1Char('z'));
  TextPageLayout layout(QStringLiteral("first\n") + longLine + QStringLiteral("\nafter 1\nafter 2"));
  const auto pages = AllPages(layout, kMargins, kMeasure);
  ASSERT_EQ(pages.size(), 3u);
  QStringList rows;
  for (const auto& page : pages) rows += TextsOf(page);
  ASSERT_EQ(rows.size(), 1 + 12 + 2);
  EXPECT_EQ(rows.first(), "first");
  EXPECT_EQ(rows.mid(1, 12).join(QString()), longLine);
  EXPECT_EQ(rows.mid(13), QStringList({"after 1", "after 2"}));
  EXPECT_EQ(TextsOf(pages[2]).size(), 5);  // 3 rows of the long line, then both lines after it
}

TEST(TextPageLayout, EveryLineEndAndEmptyLines) {
  TextPageLayout layout(QStringLiteral("a\r\nb\rc\n\nd\n"));
  const PageDrawing page = layout.NextPage(QRectF(0, 0, 750, 1000), kMeasure);
  EXPECT_EQ(TextsOf(page), QStringList({"a", "b", "c", "d"}));
  EXPECT_EQ(page.texts[3].at.y(), 80);  // the empty line keeps its row
  TextPageLayout empty{QString()};
  const PageDrawing blank = empty.NextPage(kMargins, kMeasure);
  EXPECT_TRUE(blank.texts.isEmpty());
  EXPECT_FALSE(blank.hasMorePages);
}

TEST(TextPageLayout, AJobStartsFromTheFirstLineAfterAnInterruptedOne) {
  TextPageLayout layout(Lines(12));
  EXPECT_TRUE(layout.NextPage(kMargins, kMeasure).hasMorePages);  // a job that stops after its first page
  layout.Rewind();
  EXPECT_EQ(TextsOf(layout.NextPage(kMargins, kMeasure)).first(), "line 1");
  // A job that ran to its end leaves the layout at the beginning as well.
  AllPages(layout, kMargins, kMeasure);
  EXPECT_EQ(TextsOf(layout.NextPage(kMargins, kMeasure)).first(), "line 1");
}

TEST(TextPageLayout, NarrowMarginsAndCharactersOutsideTheBasicPlane) {
  // Narrower than one character: one per row, never none, and a surrogate pair stays whole.
  const QString text = QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("c");
  TextPageLayout layout(text);
  const PageDrawing page = layout.NextPage(QRectF(0, 0, 5, 1000), kMeasure);
  EXPECT_EQ(TextsOf(page), QStringList({"a", "b", QString::fromUcs4(U"\U0001F600"), "c"}));
}

ConfigTablePageLayout Table(int entries, const QString& range = QStringLiteral("0-1")) {
  QStringList names, values, ranges;
  for (int i = 1; i <= entries; ++i) {
    names << QStringLiteral("Setting %1").arg(i);
    values << QString::number(i);
    ranges << range;
  }
  return ConfigTablePageLayout(names, values, ranges);
}

const QRectF kPage(0, 0, 850, 1100);  // letter paper; 1100 / 20 - 6 = 49 rows a page

TEST(ConfigTablePageLayout, HeadersColumnsAndRows) {
  ConfigTablePageLayout table(QStringList{"Beeper Volume", "Prefix"}, QStringList{"2", "ABC"},
                              QStringList{"0-1", "0123456789A"});
  const PageDrawing page = table.NextPage(kPage, kMeasure);
  ASSERT_EQ(page.texts.size(), 3 + 3 + 4);
  EXPECT_EQ(page.texts[0].text, "Setting Name");
  EXPECT_EQ(page.texts[0].at, QPointF(10, 20));
  EXPECT_EQ(page.texts[1].text, "Current");
  EXPECT_EQ(page.texts[1].at, QPointF(585, 20));
  EXPECT_EQ(page.texts[2].text, "Range");
  EXPECT_EQ(page.texts[2].at, QPointF(705, 20));
  ASSERT_EQ(page.rules.size(), 1);
  EXPECT_EQ(page.rules[0].from, QPointF(10, 40));
  EXPECT_EQ(page.rules[0].to, QPointF(830, 40));
  EXPECT_EQ(page.rules[0].width, 3);

  // name, value (20 right of its header) and a short range on one row
  EXPECT_EQ(page.texts[3].text, "Beeper Volume");
  EXPECT_EQ(page.texts[3].at, QPointF(10, 50));
  EXPECT_EQ(page.texts[4].at, QPointF(605, 50));
  EXPECT_EQ(page.texts[5].text, "0-1");
  EXPECT_EQ(page.texts[5].at, QPointF(705, 50));
  // an 11-character range: 5 characters on the entry's row, 6 on the row below
  EXPECT_EQ(page.texts[6].at.y(), 70);
  EXPECT_EQ(page.texts[8].text, "01234");
  EXPECT_EQ(page.texts[8].at, QPointF(705, 70));
  EXPECT_EQ(page.texts[9].text, "56789A");
  EXPECT_EQ(page.texts[9].at, QPointF(705, 90));
  EXPECT_FALSE(page.hasMorePages);
}

TEST(ConfigTablePageLayout, PagesHoldTheirRowsAndRestartAfterTheLast) {
  ConfigTablePageLayout table = Table(100);
  std::vector<int> entriesPerPage;
  PageDrawing page;
  do {
    page = table.NextPage(kPage, kMeasure);
    entriesPerPage.push_back(static_cast<int>(page.texts.size() - 3) / 3);
    EXPECT_EQ(TextsOf(page).first(), "Setting Name");  // headers on every page
  } while (page.hasMorePages && entriesPerPage.size() < 10);
  EXPECT_EQ(entriesPerPage, std::vector<int>({49, 49, 2}));
  EXPECT_EQ(table.NextPage(kPage, kMeasure).texts[3].text, "Setting 1");

  // A job stopped after its first page; the next job starts at the first entry again.
  EXPECT_TRUE(table.NextPage(kPage, kMeasure).hasMorePages);
  table.Rewind();
  EXPECT_EQ(table.NextPage(kPage, kMeasure).texts[3].text, "Setting 1");
}

TEST(ConfigTablePageLayout, ATwoRowEntryStaysTogether) {
  // 48 one-row entries fill rows 0-47; the two-row entry after them needs rows 48 and 49 of 49.
  QStringList names, values, ranges;
  for (int i = 0; i < 49; ++i) {
    names << QStringLiteral("S%1").arg(i);
    values << QStringLiteral("v");
    ranges << (i == 48 ? QStringLiteral("0-1000000000") : QStringLiteral("0-1"));
  }
  ConfigTablePageLayout table(names, values, ranges);
  const PageDrawing first = table.NextPage(kPage, kMeasure);
  EXPECT_EQ(TextsOf(first).last(), "0-1");
  EXPECT_TRUE(first.hasMorePages);
  const PageDrawing second = table.NextPage(kPage, kMeasure);
  EXPECT_EQ(TextsOf(second).mid(3), QStringList({"S48", "v", "0-1000", "000000"}));

  // A font so large that no row fits still prints one entry a page, so the job ends.
  ConfigTablePageLayout huge = Table(3);
  const FakeMeasure giant(400);
  int pages = 0;
  while (huge.NextPage(kPage, giant).hasMorePages && pages < 10) ++pages;
  EXPECT_EQ(pages, 2);
}

// Letter paper's margins in page units: 6.5 x 9 inches.
const QRectF kLetterMargins(100, 100, 650, 900);

TEST(PicturePageLayout, PictureAtItsOwnSizeWithTheCaptionUnderIt) {
  const QSizeF size = PicturePageLayout::SizeInUnits(QSizeF(300, 150), 300);
  EXPECT_EQ(size, QSizeF(100, 50));
  EXPECT_EQ(PicturePageLayout::SizeInUnits(QSizeF(96, 48), 0), QSizeF(100, 50));  // no resolution: 96 dpi
  const PageDrawing page =
      PicturePageLayout::Page(kLetterMargins, size, QStringLiteral("Product: X\r\nFile: Y\nDate"), kMeasure);
  ASSERT_TRUE(page.image);
  EXPECT_EQ(*page.image, QRectF(100, 100, 100, 50));
  EXPECT_EQ(TextsOf(page), QStringList({"Product: X", "File: Y", "Date"}));
  EXPECT_EQ(page.texts[0].at, QPointF(100, 160));
  EXPECT_EQ(page.texts[2].at, QPointF(100, 200));
  EXPECT_FALSE(page.hasMorePages);
  EXPECT_TRUE(PicturePageLayout::Page(kLetterMargins, size, QString(), kMeasure).texts.isEmpty());
}

TEST(PicturePageLayout, APictureLargerThanItsRoomIsDrawnSmallerInside) {
  using Shrink = PicturePageLayout::Shrink;
  const QString caption = QStringLiteral("Product: X\nFile: Y\nDate");  // 10 + 3 x 20 units under the picture
  struct Case {
    int line;
    QSizeF picture;
    QString caption;
    Shrink shrink;
    QSizeF drawn;
  } cases[] = {
      {__LINE__, {650, 900}, {}, Shrink::ToFit, {650, 900}},                       // fits exactly: its own size
      {__LINE__, {1300, 300}, {}, Shrink::ToFit, {650, 150}},                      // too wide
      {__LINE__, {400, 1600}, {}, Shrink::ToFit, {225, 900}},                      // too tall
      {__LINE__, {415, 1660}, caption, Shrink::ToFit, {207.5, 830}},               // too tall with its caption
      {__LINE__, {300, 900}, caption, Shrink::ToFit, {830. / 3, 830}},             // fits alone, not with its caption
      {__LINE__, {1300, 1300}, {}, Shrink::WholeFraction, {650, 650}},             // exactly a half
      {__LINE__, {1594, 1594}, caption, Shrink::WholeFraction, {531.33, 531.33}},  // a third: a half is too wide
      {__LINE__, {651, 10}, {}, Shrink::WholeFraction, {325.5, 5}},                // a hair too wide: a half
      {__LINE__, {200, 100}, caption, Shrink::WholeFraction, {200, 100}},          // fits: never larger
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const PageDrawing page = PicturePageLayout::Page(kLetterMargins, c.picture, c.caption, kMeasure, c.shrink);
    ASSERT_TRUE(page.image);
    EXPECT_NEAR(page.image->width(), c.drawn.width(), 0.01);
    EXPECT_NEAR(page.image->height(), c.drawn.height(), 0.01);
    EXPECT_EQ(page.image->topLeft(), kLetterMargins.topLeft());
    // Picture and caption lie inside the margins.
    EXPECT_LE(page.image->right(), kLetterMargins.right() + 1e-6);
    const double bottom = page.texts.isEmpty() ? page.image->bottom() : page.texts.last().at.y() + 20;
    EXPECT_LE(bottom, kLetterMargins.bottom() + 1e-6);
  }
}

}  // namespace
