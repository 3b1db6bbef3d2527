/*
 * Sends text, pictures, bar codes with captions and a settings table to a printer, a PDF file or a
 * preview. A public call first stores its content and the job kind in members, then opens a dialog
 * on the one shared QPrinter, so page settings carry over between jobs. Both the print and the
 * preview route end in RunJob, which rewinds the layouts, opens a painter and calls a page handler
 * until it reports no further page. The handler has a layout object compute the page in hundredths
 * of an inch, and PaintPage scales that to device pixels.
 */
#include "services/print_options.h"

#include <QAbstractPrintDialog>
#include <QDir>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include "services/application_settings.h"

namespace {

// A runaway job (a layout that never ends) stops here rather than filling the disk.
constexpr int kMaxPages = 100000;

// Where a machine without a printer writes its PDF unless the user picks another file in the print dialog.
QString DefaultPdfPath() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The platform may report no documents folder, or one that was not created yet; a file could not
  // be opened there, so the home folder takes its place.
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  return QDir(folder).filePath(QStringLiteral("imvara.pdf"));
}

}  // namespace

// The argument sets two flags with different lifetimes: m_bConfHandler stays as constructed and
// picks the handler in RunJob, while the public m_bFromConfigure can be switched between jobs and
// is tested inside printConf_PrintPage.
CPrintOptions::CPrintOptions(bool fromConfigure, QWidget* parent)
    : m_bFromConfigure(fromConfigure),
      m_pParent(parent),
      m_bConfHandler(fromConfigure),
      m_pPrintDoc(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  // Coordinates from the paper's corner; the page settings' margins start at one inch all round.
  m_pPrintDoc->setFullPage(true);
  m_pPrintDoc->setPageMargins(QMarginsF(1, 1, 1, 1), QPageLayout::Inch);
  if (!IsPrinterInstalled()) {
    m_pPrintDoc->setOutputFormat(QPrinter::PdfFormat);
    m_pPrintDoc->setOutputFileName(DefaultPdfPath());
  }
}

CPrintOptions::CPrintOptions(QWidget* parent) : CPrintOptions(false, parent) {}

// Defined here because the header only forward-declares QPrinter, and unique_ptr needs the
// complete type to delete it.
CPrintOptions::~CPrintOptions() = default;

bool CPrintOptions::IsPrinterInstalled() {
  return !QPrinterInfo::availablePrinterNames().isEmpty();
}

// The text is stored twice: m_text splits it into pages for a text job, m_pStrText supplies the
// caption under a bar code.
void CPrintOptions::KeepText(const QString& text, const QFont& font, const QBrush& brush) {
  m_pStrText = text;
  m_text = TextPageLayout(text);
  m_pFont = font;
  m_pBrush = brush;
}

bool CPrintOptions::PrintWithDialog() {
  if (!ExecPrintDialog(*m_pPrintDoc)) return false;
  return RunJob(*m_pPrintDoc);
}

bool CPrintOptions::PrintText(const QString& text, const QFont& font, const QBrush& brush) {
  KeepText(text, font, brush);
  m_PrintOpt = PRINT_TEXT;
  return PrintWithDialog();
}

void CPrintOptions::TextPreview(const QString& text, const QFont& font, const QBrush& brush) {
  KeepText(text, font, brush);
  m_PrintOpt = PRINT_TEXT;
  ExecPreview(*m_pPrintDoc);
}

// On a null image the earlier picture and job kind stay in place, and the false result keeps
// callers from opening a dialog.
bool CPrintOptions::KeepImage(const QImage& image, const char* missingMessageKey, PrintOptions option) {
  if (image.isNull()) {
    ShowMessage(CApplicationSettings::GetStringLiteral(QString::fromLatin1(missingMessageKey)), QString());
    return false;
  }
  m_pImage = image;
  m_PrintOpt = option;
  return true;
}

bool CPrintOptions::PrintImage(const QImage& image) {
  return KeepImage(image, "IMG_NO_IMG_TO_PRINT", PRINT_IMAGE) && PrintWithDialog();
}

void CPrintOptions::ImagePreview(const QImage& image) {
  if (KeepImage(image, "IMG_INVALID_IMG_TO_PRINT", PRINT_IMAGE)) ExecPreview(*m_pPrintDoc);
}

// Shares PRINT_TEXT with plain text jobs, so the option alone does not select the table; the
// handlers decide between m_table and m_text by the configuration mode.
void CPrintOptions::KeepTable(const QStringList& names, const QStringList& current, const QStringList& ranges,
                              const QFont& font, const QBrush& brush) {
  m_table = ConfigTablePageLayout(names, current, ranges);
  m_pFont = font;
  m_pBrush = brush;
  m_PrintOpt = PRINT_TEXT;
}

bool CPrintOptions::PrintConfText(const QStringList& names, const QStringList& current, const QStringList& ranges,
                                  const QFont& font, const QBrush& brush) {
  KeepTable(names, current, ranges, font, brush);
  return PrintWithDialog();
}

void CPrintOptions::ConfTextPreview(const QStringList& names, const QStringList& current, const QStringList& ranges,
                                    const QFont& font, const QBrush& brush) {
  KeepTable(names, current, ranges, font, brush);
  ExecPreview(*m_pPrintDoc);
}

bool CPrintOptions::PrintRS232Barcode(const QImage& image, const QString& text, const QFont& font,
                                      const QBrush& brush) {
  KeepText(text, font, brush);
  return KeepImage(image, "IMG_INVALID_IMG_TO_PRINT", PRINT_RS232_BAR_CODE) && PrintWithDialog();
}

void CPrintOptions::DisplayPageSettings() {
  // The dialog edits the document's own settings; a cancelled dialog leaves them exactly as they were.
  const QPageLayout before = m_pPrintDoc->pageLayout();
  if (!ExecPageSetupDialog(*m_pPrintDoc)) m_pPrintDoc->setPageLayout(before);
}

bool CPrintOptions::ExecPrintDialog(QPrinter& printer) {
  QPrintDialog dialog(&printer, m_pParent);
  // Pages are laid out one after another as the job runs; a range of them is not offered.
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  return dialog.exec() == QDialog::Accepted;
}

bool CPrintOptions::ExecPageSetupDialog(QPrinter& printer) {
  QPageSetupDialog dialog(&printer, m_pParent);
  return dialog.exec() == QDialog::Accepted;
}

void CPrintOptions::ExecPreview(QPrinter& printer) {
  QPrintPreviewDialog preview(&printer, m_pParent);
  // The preview can ask for its pages more than once, for example after a change of paper or
  // orientation, and each request runs the whole job again on the printer it passes in. This
  // relies on RunJob rewinding the layouts first.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { RunJob(*target); });
  preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
  preview.exec();
}

void CPrintOptions::ShowMessage(const QString& text, const QString& title) {
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, m_pParent);
  box.exec();
}

bool CPrintOptions::RunJob(QPrinter& printer) {
  // Every job starts with the first line of its text and the first entry of its lists.
  m_text.Rewind();
  m_table.Rewind();

  QPainter painter;
  if (!painter.begin(&printer)) return false;
  QPageLayout layout = printer.pageLayout();
  // Converts a copy of the layout, so the sizes below read in inches while the printer keeps its
  // own units.
  layout.setUnits(QPageLayout::Inch);
  const QRectF paper = layout.fullRect();
  const QMarginsF margins = layout.margins();
  const QMarginsF hard = layout.minimumMargins();
  const double pixelsPerUnit = printer.resolution() / kUnitsPerInch;
  // Page units count from the printable area's corner, as the page bounds always did.
  painter.translate(hard.left() * printer.resolution(), hard.top() * printer.resolution());

  PrintPageEventArgs e;
  e.Graphics = &painter;
  // Letter paper of 8.5 x 11 inches gives page bounds of 850 x 1100 units; one-inch margins leave
  // a margin rectangle at (100, 100) of 650 x 900. At 1200 dots per inch a unit is 12 pixels.
  e.PageBounds = QRectF(0, 0, paper.width() * kUnitsPerInch, paper.height() * kUnitsPerInch);
  e.MarginBounds = e.PageBounds.adjusted(margins.left() * kUnitsPerInch, margins.top() * kUnitsPerInch,
                                         -margins.right() * kUnitsPerInch, -margins.bottom() * kUnitsPerInch);
  e.DevicePixelsPerUnit = pixelsPerUnit;
  const bool confHandler = m_bConfHandler;
  for (int page = 0; page < kMaxPages; ++page) {
    // begin() has already opened the first page, so newPage() runs only before later ones; calling
    // it after a page instead would leave an empty sheet at the end.
    if (page > 0 && !printer.newPage()) break;
    e.HasMorePages = false;
    if (confHandler) {
      printConf_PrintPage(this, e);
    } else {
      printDoc_PrintPage(this, e);
    }
    if (!e.HasMorePages) break;
  }
  // Ending the painter completes the output, so the printer state is read only afterwards.
  painter.end();
  return printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}

// Draws the picture first, then rules, then texts, so later items lie on top. The painter's state
// is saved and restored because the same painter serves the following pages.
void CPrintOptions::PaintPage(const PageDrawing& page, PrintPageEventArgs& e, const QImage* image) {
  QPainter& painter = *e.Graphics;
  const double scale = e.DevicePixelsPerUnit;
  const auto toDevice = [scale](const QPointF& p) { return p * scale; };
  painter.save();
  if (page.image && image != nullptr) {
    painter.drawImage(QRectF(toDevice(page.image->topLeft()), page.image->size() * scale), *image);
  }
  painter.setFont(m_pFont);
  for (const PageDrawing::Rule& rule : page.rules) {
    // The width scales with the page, and the flat cap stops the line exactly at its end points.
    painter.setPen(QPen(m_pBrush, rule.width * scale, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(toDevice(rule.from), toDevice(rule.to));
  }
  painter.setPen(QPen(m_pBrush, 0));
  // Texts are drawn from their top-left corner, on one line, never clipped.
  constexpr int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
  for (const PageDrawing::Text& text : page.texts) {
    // The empty rectangle serves only as an anchor; TextDontClip lets the text extend beyond it.
    painter.drawText(QRectF(toDevice(text.at), QSizeF(0, 0)), flags, text.text);
  }
  painter.restore();
  e.HasMorePages = page.hasMorePages;
}

void CPrintOptions::printDoc_PrintPage(QObject* /*sender*/, PrintPageEventArgs& e) {
  // Measures on the device being painted, so line breaks and row heights match its resolution.
  const FontMeasure measure(m_pFont, e.Graphics->device());
  const auto pictureUnits = [this] {
    // Dots per metre times 0.0254 gives dots per inch: 3937 becomes about 100, so a 200 x 100
    // pixel picture takes about 200 x 100 units.
    return PicturePageLayout::SizeInUnits(QSizeF(m_pImage.size()), m_pImage.dotsPerMeterX() * 0.0254);
  };
  switch (m_PrintOpt) {
    case PRINT_TEXT:
      // Returns at once to keep the HasMorePages value set by PaintPage; the cases that break are
      // held to a single page below.
      PaintPage(m_text.NextPage(e.MarginBounds, measure), e, nullptr);
      return;
    case PRINT_IMAGE:
      if (!m_pImage.isNull())
        PaintPage(PicturePageLayout::Page(e.MarginBounds, pictureUnits(), {}, measure), e, &m_pImage);
      break;
    case PRINT_RS232_BAR_CODE:
      if (!m_pImage.isNull()) {
        // Shrinking by a whole fraction keeps the bar code's modules equal in size: a symbol 16
        // inches wide between margins 6.5 inches apart is drawn at a third, about 5.3 inches,
        // since half would still be 8.
        PaintPage(PicturePageLayout::Page(e.MarginBounds, pictureUnits(), m_pStrText, measure,
                                          PicturePageLayout::Shrink::WholeFraction),
                  e, &m_pImage);
      }
      break;
    case PRINT_CLONING_BAR_CODE:
      break;
  }
  e.HasMorePages = false;
}

void CPrintOptions::printConf_PrintPage(QObject* sender, PrintPageEventArgs& e) {
  if (!m_bFromConfigure) {
    printDoc_PrintPage(sender, e);
    return;
  }
  if (m_PrintOpt == PRINT_TEXT) {
    const FontMeasure measure(m_pFont, e.Graphics->device());
    // The table is laid out from the whole page, not the margins, as its columns are placed from
    // the middle of the paper: on letter, values start at 425 + 180 = 605 units.
    PaintPage(m_table.NextPage(e.PageBounds, measure), e, nullptr);
    return;
  }
  // Picture jobs in configuration mode draw nothing, yet one blank page still comes out because
  // RunJob has already opened it.
  e.HasMorePages = false;
}
