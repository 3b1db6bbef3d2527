// The printing service end to end: jobs print to PDF files, read back with poppler's tools.
#include "services/print_options.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include "platform/aztec_encoder.h"
#include "platform/zxing_test_decoder.h"
#include "tests/qtsupport/widget_test_support.h"

namespace {

QString RunTool(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

int PageCount(const QString& pdf) {
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(RunTool(QStringLiteral("pdfinfo"), {pdf}));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The text of each page, as pdftotext lays it out, without blank lines.
QList<QStringList> PageTexts(const QString& pdf) {
  QList<QStringList> pages;
  for (const QString& page : RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                                 .split(QLatin1Char('\f'))) {
    QStringList lines;
    for (const QString& line : page.split(QLatin1Char('\n')))
      if (!line.trimmed().isEmpty()) lines << line;
    if (!lines.isEmpty()) pages << lines;
  }
  return pages;
}

struct Word {
  QString text;
  double xMin, yMin, xMax, yMax;  // points from the page's top-left corner
};

// Every word of the first page with its box.
QList<Word> Words(const QString& pdf) {
  const QString html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-l"),
                                                             QStringLiteral("1"), pdf, QStringLiteral("-")});
  static const QRegularExpression word(
      QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
  QList<Word> words;
  for (auto it = word.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    words.append({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                  m.captured(4).toDouble()});
  }
  return words;
}

// Renders the PDF's pages to PNG beside the window pictures, to look at.
void RenderPages(const QString& pdf, const QString& name) {
  const QString prefix = QDir(widgettest::GrabDir()).filePath(name);
  RunTool(QStringLiteral("pdftoppm"),
          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf, prefix});
}

// Stands in for the user in the dialogs: the print dialog chooses a PDF file, the page-setup dialog runs a script.
class PdfPrintOptions : public CPrintOptions {
 public:
  using CPrintOptions::CPrintOptions;

  QString pdf;
  bool acceptPrint = true;
  int printDialogs = 0;
  std::function<bool(QPrinter&)> pageSetup;
  QStringList messages;

 protected:
  bool ExecPrintDialog(QPrinter& printer) override {
    ++printDialogs;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return acceptPrint;
  }
  bool ExecPageSetupDialog(QPrinter& printer) override { return pageSetup(printer); }
  void ShowMessage(const QString& text, const QString& title) override {
    messages << title + QStringLiteral("|") + text;
  }
};

class PrintOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
  QString Pdf(const QString& name) const { return m_dir.filePath(name + QStringLiteral(".pdf")); }
  // Letter paper with one-inch margins: the margins are 650 x 900 page units, 468 x 648 points.
  static void Letter(CPrintOptions& service) {
    service.Printer().setPageSize(QPageSize(QPageSize::Letter));
    service.Printer().setPageOrientation(QPageLayout::Portrait);
  }
  // Rows of `font` in the margins of a letter page, measured as the job measures them.
  static int RowsPerPage(const QFont& font) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    return static_cast<int>(900 / FontMeasure(font, &printer).LineHeight());
  }

  QTemporaryDir m_dir;
  const QFont m_font{QStringLiteral("Arial"), 10};
  const QBrush m_black{Qt::black};
};

QString NumberedLines(int count) {
  QStringList lines;
  for (int i = 1; i <= count; ++i) lines << QStringLiteral("line %1").arg(i);
  return lines.join(QStringLiteral("\r\n"));
}

TEST_F(PrintOptionsTest, TextPagesHoldTheirRowsAndEndWithTheText) {
  PdfPrintOptions service;
  Letter(service);
  service.pdf = Pdf(QStringLiteral("short"));
  ASSERT_TRUE(service.PrintText(QStringLiteral("first\nsecond\nthird"), m_font, m_black));
  EXPECT_EQ(PageCount(service.pdf), 1);
  EXPECT_EQ(PageTexts(service.pdf).value(0), QStringList({"first", "second", "third"}));

  const int rows = RowsPerPage(m_font);
  ASSERT_GT(rows, 20);
  // Exactly two pages full: no third, empty page.
  service.pdf = Pdf(QStringLiteral("two_full"));
  ASSERT_TRUE(service.PrintText(NumberedLines(2 * rows) + QStringLiteral("\r\n"), m_font, m_black));
  EXPECT_EQ(PageCount(service.pdf), 2);
  // One line more starts a third page with that line.
  service.pdf = Pdf(QStringLiteral("lines"));
  ASSERT_TRUE(service.PrintText(NumberedLines(2 * rows + 1), m_font, m_black));
  const QList<QStringList> pages = PageTexts(service.pdf);
  ASSERT_EQ(pages.size(), 3);
  EXPECT_EQ(pages[0].size(), rows);
  EXPECT_EQ(pages[1].first().trimmed(), QStringLiteral("line %1").arg(rows + 1));
  EXPECT_EQ(pages[2], QStringList({QStringLiteral("line %1").arg(2 * rows + 1)}));
  RenderPages(service.pdf, QStringLiteral("print_text"));
}

TEST_F(PrintOptionsTest, ALongLineWrapsAtTheRightMarginAndNoEarlier) {
  PdfPrintOptions service;
  Letter(service);
  service.pdf = Pdf(QStringLiteral("wrap"));
  QString line;
  while (line.size() < 400) line += QStringLiteral("WideMwimpy");
  ASSERT_TRUE(service.PrintText(QStringLiteral("before\n") + line + QStringLiteral("\nafter"), m_font, m_black));
  const QList<Word> words = Words(service.pdf);
  ASSERT_GE(words.size(), 5);
  EXPECT_EQ(words.first().text, "before");
  EXPECT_EQ(words.last().text, "after");
  QString joined;
  const double rightMargin = 72 + 468;
  for (qsizetype i = 1; i + 1 < words.size(); ++i) {
    const Word& w = words[i];
    joined += w.text;
    EXPECT_GE(w.xMin, 71) << i;
    EXPECT_LE(w.xMax, rightMargin + 0.5) << "runs past the margin: row " << i;
    // Every row but the last is full: the next character (at most an 'M', under 9 points) would not have fitted.
    if (i + 2 < words.size()) {
      EXPECT_GT(w.xMax, rightMargin - 9) << "wrapped early: row " << i;
    }
  }
  EXPECT_EQ(joined, line);
  RenderPages(service.pdf, QStringLiteral("print_wrap"));
}

TEST_F(PrintOptionsTest, ConfigurationTableColumnsAndTheLongRangeInTwoHalves) {
  PdfPrintOptions service(true);
  Letter(service);
  service.pdf = Pdf(QStringLiteral("table"));
  const QFont arial12(QStringLiteral("Arial"), 12);
  QStringList names{"Beeper Volume", "Prefix", "Trigger Mode"}, values{"2", "ABC", "0"},
      ranges{"0-1", "0123456789A", "0, 1, 2"};
  for (int i = 4; i <= 150; ++i) {
    names << QStringLiteral("Setting %1").arg(i);
    values << QString::number(i);
    ranges << QStringLiteral("0-255");
  }
  ASSERT_TRUE(service.PrintConfText(names, values, ranges, arial12, m_black));
  const QList<QStringList> pages = PageTexts(service.pdf);
  ASSERT_GE(pages.size(), 2);
  EXPECT_EQ(PageCount(service.pdf), pages.size());
  static const QRegularExpression header(QStringLiteral("^\\s*Setting Name\\s+Current\\s+Range\\s*$"));
  for (const QStringList& page : pages)
    EXPECT_TRUE(header.match(page.first()).hasMatch()) << page.first().toStdString();
  const QStringList& first = pages[0];
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\s*Beeper Volume\\s+2\\s+0-1$")).match(first[1]).hasMatch());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\s*Prefix\\s+ABC\\s+01234$")).match(first[2]).hasMatch());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\s+56789A$")).match(first[3]).hasMatch());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\s*Trigger Mode\\s+0\\s+0, 1, 2$")).match(first[4]).hasMatch());
  EXPECT_TRUE(pages.last().last().contains(QStringLiteral("Setting 150")));

  // Columns where the page puts them: 8.5 x 11 inches, value at half the width + 180, range at + 280 (in points).
  const QList<Word> words = Words(service.pdf);
  for (const Word& w : words) {
    if (w.text == QStringLiteral("ABC")) {
      EXPECT_NEAR(w.xMin, (425 + 180) * 0.72, 2);
    }
    if (w.text == QStringLiteral("01234")) {
      EXPECT_NEAR(w.xMin, (425 + 280) * 0.72, 2);
    }
    if (w.text == QStringLiteral("Current")) {
      EXPECT_NEAR(w.xMin, (425 + 160) * 0.72, 2);
    }
  }
  RenderPages(service.pdf, QStringLiteral("print_table"));
}

TEST_F(PrintOptionsTest, AJobAfterAnInterruptedOneStartsAgainAtTheBeginning) {
  PdfPrintOptions service(true);
  Letter(service);
  QStringList names, values, ranges;
  for (int i = 1; i <= 200; ++i) {
    names << QStringLiteral("Setting %1").arg(i);
    values << QStringLiteral("1");
    ranges << QStringLiteral("0-1");
  }
  service.pdf = Pdf(QStringLiteral("first_job"));
  ASSERT_TRUE(service.PrintConfText(names, values, ranges, m_font, m_black));

  // A job of the platform stopped after its first page, then a new job.
  QImage page(850, 1100, QImage::Format_RGB32);
  QPainter painter(&page);
  PrintPageEventArgs e;
  e.Graphics = &painter;
  e.PageBounds = QRectF(0, 0, 850, 1100);
  e.MarginBounds = QRectF(100, 100, 650, 900);
  service.printConf_PrintPage(&service, e);
  ASSERT_TRUE(e.HasMorePages);
  service.pdf = Pdf(QStringLiteral("second_job"));
  ASSERT_TRUE(service.PrintConfText(names, values, ranges, m_font, m_black));
  EXPECT_TRUE(PageTexts(service.pdf).value(0).value(1).trimmed().startsWith(QStringLiteral("Setting 1 ")));
  EXPECT_EQ(PageCount(service.pdf), PageCount(Pdf(QStringLiteral("first_job"))));

  // The same for text, in a service outside configuration mode.
  PdfPrintOptions text;
  Letter(text);
  text.pdf = Pdf(QStringLiteral("text_job"));
  ASSERT_TRUE(text.PrintText(NumberedLines(300), m_font, m_black));
  PrintPageEventArgs t = e;
  t.HasMorePages = false;
  text.printDoc_PrintPage(&text, t);
  ASSERT_TRUE(t.HasMorePages);
  text.pdf = Pdf(QStringLiteral("text_again"));
  ASSERT_TRUE(text.PrintText(NumberedLines(300), m_font, m_black));
  EXPECT_EQ(PageTexts(text.pdf).value(0).value(0), "line 1");
}

TEST_F(PrintOptionsTest, BarCodeCaptionUnderItsPicture) {
  PdfPrintOptions service;
  Letter(service);
  service.pdf = Pdf(QStringLiteral("barcode"));
  // A 2 x 1 inch picture at 100 dots per inch.
  QImage picture(200, 100, QImage::Format_RGB32);
  picture.fill(Qt::white);
  for (int x = 0; x < 200; x += 8) {
    for (int y = 0; y < 100; ++y) {
      picture.setPixel(x, y, qRgb(0, 0, 0));
      picture.setPixel(x + 1, y, qRgb(0, 0, 0));
    }
  }
  picture.setDotsPerMeterX(3937);
  picture.setDotsPerMeterY(3937);
  const QString caption = QStringLiteral("Product:  Imager Two\nFile:  Untitled\nDate Built:  17-Dec-2024  05:03:07");
  ASSERT_TRUE(service.PrintRS232Barcode(picture, caption, QFont(QStringLiteral("Arial"), 10), m_black));
  EXPECT_EQ(PageCount(service.pdf), 1);
  const QString images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), service.pdf});
  EXPECT_TRUE(QRegularExpression(QStringLiteral("\\b200\\s+100\\b")).match(images).hasMatch()) << images.toStdString();

  const QList<Word> words = Words(service.pdf);
  ASSERT_FALSE(words.isEmpty());
  EXPECT_EQ(words.first().text, "Product:");
  // The picture covers 72..216 points down the page; the caption starts 10 units (7.2 points) below it.
  EXPECT_GE(words.first().yMin, 72 + 72 + 7.2 - 1);
  EXPECT_LE(words.first().yMin, 72 + 72 + 7.2 + 6);
  EXPECT_NEAR(words.first().xMin, 72, 2);
  EXPECT_EQ(PageTexts(service.pdf).value(0).size(), 3);
  RenderPages(service.pdf, QStringLiteral("print_barcode"));

  service.pdf = Pdf(QStringLiteral("image"));
  ASSERT_TRUE(service.PrintImage(picture));
  EXPECT_EQ(PageCount(service.pdf), 1);
  EXPECT_TRUE(PageTexts(service.pdf).isEmpty());
}

// Where pdfimages says the page's first picture lies: its pixels and the resolution it is drawn at.
struct PlacedImage {
  int width = 0, height = 0;
  double xPpi = 0, yPpi = 0;
};
std::optional<PlacedImage> FirstImage(const QString& pdf) {
  // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
  static const QRegularExpression row(
      QStringLiteral(R"(^\s*1\s+\d+\s+\w+\s+(\d+)\s+(\d+)\s+\S+\s+\d+\s+\d+\s+\S+\s+\S+\s+\d+\s+\d+\s+(\d+)\s+(\d+))"),
      QRegularExpression::MultilineOption);
  const QRegularExpressionMatch m = row.match(RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}));
  if (!m.hasMatch()) return std::nullopt;
  return PlacedImage{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toDouble(), m.captured(4).toDouble()};
}

TEST_F(PrintOptionsTest, APictureLargerThanThePageIsPrintedSmallerInsideIt) {
  // The largest Aztec symbol at ten pixels a module, as the clone bar code of a full configuration prints: about
  // 16 inches across at 96 dots per inch, where letter paper's margins leave 6.5.
  QByteArray message;
  for (int i = 0; message.size() < 2400; ++i) message += QByteArray("BEPLVL") + QByteArray::number(i % 10) + ';';
  message.back() = '.';
  AztecInput_t input;
  std::memset(&input, 0, sizeof input);
  input.pMessage = message.constData();
  input.nMessageLength = static_cast<int32_t>(message.size());
  input.nModuleSize = 10;
  input.nSymbolSize = aztec::kLargestSymbol;
  input.nQuietZone = 1;
  input.nReserved24 = 1;
  const QString bitmap = m_dir.filePath(QStringLiteral("clone.bmp"));
  ASSERT_EQ(aztec::EncodeFile(input, QFile::encodeName(bitmap).constData()).status, aztec::Status::Written);
  const QImage symbol(bitmap);
  ASSERT_GT(symbol.width(), 1400);
  const double ownInches =
      PicturePageLayout::SizeInUnits(QSizeF(symbol.size()), symbol.dotsPerMeterX() * 0.0254).width() / 100;
  ASSERT_GT(ownInches, 2 * 6.5);

  PdfPrintOptions service;
  Letter(service);
  service.pdf = Pdf(QStringLiteral("large_barcode"));
  const QString caption = QStringLiteral("Product:  Imager Two\nFile:  full.dcf\nDate Built:  17-Dec-2024  05:03:07");
  ASSERT_TRUE(service.PrintRS232Barcode(symbol, caption, m_font, m_black));
  EXPECT_EQ(PageCount(service.pdf), 1);
  const std::optional<PlacedImage> placed = FirstImage(service.pdf);
  ASSERT_TRUE(placed.has_value());
  EXPECT_EQ(placed->width, symbol.width());
  // Drawn inside the margins, at a whole fraction of its own size (so every module shrinks alike), and no smaller
  // than the next larger fraction would have allowed.
  const double drawnInches = placed->width / placed->xPpi;
  EXPECT_LE(drawnInches, 6.5 + 0.01);
  EXPECT_NEAR(placed->xPpi, placed->yPpi, 1);
  const double divisor = ownInches / drawnInches;
  EXPECT_NEAR(divisor, std::round(divisor), 0.02);
  EXPECT_GT(ownInches / (std::round(divisor) - 1), 6.5);
  // The caption follows on the page, under the picture.
  const QList<Word> words = Words(service.pdf);
  ASSERT_FALSE(words.isEmpty());
  EXPECT_EQ(words.first().text, "Product:");
  EXPECT_GT(words.first().yMin, 72 + drawnInches * 72);
  EXPECT_LT(words.last().yMax, 792 - 72);
  // And the printed page reads back as the message, as a printer at 300 dots per inch would put it on paper.
  const QString prefix = QDir(widgettest::GrabDir()).filePath(QStringLiteral("print_large_barcode"));
  RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("300"),
                                       QStringLiteral("-singlefile"), service.pdf, prefix});
  // A scanner aimed at the symbol: the picture and a quarter inch of paper round it.
  const int seen = static_cast<int>((drawnInches + 0.5) * 300);
  const auto decoded = zxing_test::Decode(QImage(prefix + QStringLiteral(".png")).copy(225, 225, seen, seen));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->bytes, message);

  // A plain image larger than the page fills the margins' width.
  const QImage photo = QImage(2000, 1000, QImage::Format_RGB32);
  service.pdf = Pdf(QStringLiteral("large_image"));
  ASSERT_TRUE(service.PrintImage(photo));
  const std::optional<PlacedImage> image = FirstImage(service.pdf);
  ASSERT_TRUE(image.has_value());
  EXPECT_NEAR(image->width / image->xPpi, 6.5, 0.01);
  EXPECT_NEAR(image->height / image->yPpi, 3.25, 0.01);
}

TEST_F(PrintOptionsTest, MissingImagesCancelledDialogsAndTheConfigurationHandler) {
  PdfPrintOptions service;
  EXPECT_FALSE(service.PrintImage(QImage()));
  service.ImagePreview(QImage());
  EXPECT_FALSE(service.PrintRS232Barcode(QImage(), QStringLiteral("x"), m_font, m_black));
  EXPECT_EQ(service.messages, QStringList({"|No Image is there to print.", "|Not a Valid Image to print.",
                                           "|Not a Valid Image to print."}));
  EXPECT_EQ(service.printDialogs, 0);

  service.acceptPrint = false;  // Cancel in the print dialog
  service.pdf = Pdf(QStringLiteral("cancelled"));
  EXPECT_FALSE(service.PrintText(QStringLiteral("text"), m_font, m_black));
  EXPECT_FALSE(QFile::exists(service.pdf));

  // The main window's instance prints plain text while its configuration mode is off, and nothing but the table
  // while it is on.
  PdfPrintOptions main(true);
  main.m_bFromConfigure = false;
  main.pdf = Pdf(QStringLiteral("scan_text"));
  ASSERT_TRUE(main.PrintText(QStringLiteral("scanned 1\nscanned 2"), m_font, m_black));
  EXPECT_EQ(PageTexts(main.pdf).value(0), QStringList({"scanned 1", "scanned 2"}));
  main.m_bFromConfigure = true;
  main.pdf = Pdf(QStringLiteral("image_in_conf_mode"));
  ASSERT_TRUE(main.PrintImage(QImage(10, 10, QImage::Format_RGB32)));
  EXPECT_EQ(PageCount(main.pdf), 1);
  EXPECT_TRUE(RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), main.pdf}).count(QLatin1Char('\n')) <= 2);
}

TEST_F(PrintOptionsTest, CancellingPageSetupKeepsTheEarlierSettings) {
  PdfPrintOptions service;
  service.pageSetup = [](QPrinter& printer) {
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
    return true;
  };
  service.DisplayPageSettings();
  const QPageLayout chosen = service.Printer().pageLayout();
  EXPECT_EQ(chosen.orientation(), QPageLayout::Landscape);

  // The user changes everything in the dialog, then cancels.
  service.pageSetup = [](QPrinter& printer) {
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageSize(QPageSize(QPageSize::A5));
    printer.setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Inch);
    return false;
  };
  service.DisplayPageSettings();
  EXPECT_TRUE(service.Printer().pageLayout().isEquivalentTo(chosen));
  EXPECT_EQ(service.Printer().pageLayout().margins(QPageLayout::Inch), chosen.margins(QPageLayout::Inch));

  // And a job prints with those settings.
  service.pdf = Pdf(QStringLiteral("landscape"));
  ASSERT_TRUE(service.PrintText(QStringLiteral("wide"), m_font, m_black));
  const QString info = RunTool(QStringLiteral("pdfinfo"), {service.pdf});
  const QRegularExpressionMatch size =
      QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
  ASSERT_TRUE(size.hasMatch());
  EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble());
}

// Runs `step` on the next modal window to open.
void OnModal(std::function<void(QWidget*)> step) {
  QTimer::singleShot(50, [step = std::move(step)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
      OnModal(step);  // not open yet
      return;
    }
    step(modal);
  });
}

TEST_F(PrintOptionsTest, ThePlatformDialogsAndThePreview) {
  CPrintOptions service(true);
  Letter(service);
  // Without a printer the document prints to a PDF file, and the print dialog says so.
  if (!CPrintOptions::IsPrinterInstalled()) {
    EXPECT_EQ(service.Printer().outputFormat(), QPrinter::PdfFormat);
  }
  service.Printer().setOutputFormat(QPrinter::PdfFormat);
  service.Printer().setOutputFileName(Pdf(QStringLiteral("from_dialog")));
  OnModal([](QWidget* modal) {
    auto* dialog = qobject_cast<QPrintDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    widgettest::GrabToPng(*dialog, QStringLiteral("print_dialog"));
    dialog->accept();
  });
  ASSERT_TRUE(service.PrintConfText({"Beeper Volume"}, {"2"}, {"0-3"}, m_font, m_black));
  EXPECT_EQ(PageTexts(Pdf(QStringLiteral("from_dialog"))).value(0).value(1).simplified(), "Beeper Volume 2 0-3");

  OnModal([](QWidget* modal) {
    auto* dialog = qobject_cast<QPageSetupDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    widgettest::GrabToPng(*dialog, QStringLiteral("page_setup_dialog"));
    dialog->reject();
  });
  const QPageLayout before = service.Printer().pageLayout();
  service.DisplayPageSettings();
  EXPECT_TRUE(service.Printer().pageLayout().isEquivalentTo(before));

  QStringList names, values, ranges;
  for (int i = 1; i <= 120; ++i) {
    names << QStringLiteral("Setting %1").arg(i);
    values << QString::number(i % 4);
    ranges << (i % 10 == 0 ? QStringLiteral("0-1000000000") : QStringLiteral("0-3"));
  }
  int previewPages = 0;
  OnModal([&](QWidget* modal) {
    auto* preview = qobject_cast<QPrintPreviewDialog*>(modal);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->windowState() & Qt::WindowMaximized);
    auto* pages = preview->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(pages, nullptr);
    previewPages = pages->pageCount();
    preview->resize(900, 700);
    widgettest::GrabToPng(*preview, QStringLiteral("print_preview"));
    preview->close();
  });
  service.ConfTextPreview(names, values, ranges, QFont(QStringLiteral("Arial"), 12), m_black);
  EXPECT_GE(previewPages, 2);
}

}  // namespace
