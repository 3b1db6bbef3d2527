// The printing service: scan text, images, the configuration table and the RS-232 bar code, printed or previewed.
#pragma once

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <memory>

#include "services/print_layouts.h"

class QPainter;
class QPrinter;
class QWidget;

// What the platform hands a page handler: a painter on the page (device pixels) and the page's bounds in page
// units (hundredths of an inch); the handler says whether another page follows.
struct PrintPageEventArgs {
  QPainter* Graphics = nullptr;
  QRectF MarginBounds;
  QRectF PageBounds;
  double DevicePixelsPerUnit = 1;  // device pixels per page unit, across and down alike
  bool HasMorePages = false;
};

// One service prints one job at a time on the user-interface thread. A job asks for a printer in the print dialog
// (a machine without a printer prints to a PDF file), or shows the pages in a modal preview; every job starts with
// the first line of its text and the first entry of its lists, whatever an earlier, interrupted job left behind.
class CPrintOptions : public QObject {
  Q_OBJECT

 public:
  enum PrintOptions {
    PRINT_TEXT = 1,  // text, or the configuration table in configuration mode
    PRINT_IMAGE = 2,
    PRINT_RS232_BAR_CODE = 3,
    PRINT_CLONING_BAR_CODE = 4,  // not used
  };

  // Configuration mode on: text jobs print the configuration table.
  explicit CPrintOptions(bool fromConfigure, QWidget* parent = nullptr);
  // Configuration mode off.
  explicit CPrintOptions(QWidget* parent = nullptr);
  ~CPrintOptions() override;

  // The configuration mode. The main window clears it while it prints text or images with its instance.
  bool m_bFromConfigure = false;

  // Each Print operation shows the print dialog and prints on OK; true when pages were printed. Each Preview shows
  // the preview modally. A missing image is refused with a message.
  bool PrintText(const QString& text, const QFont& font, const QBrush& brush);
  void TextPreview(const QString& text, const QFont& font, const QBrush& brush);
  bool PrintImage(const QImage& image);
  void ImagePreview(const QImage& image);
  bool PrintConfText(const QStringList& names, const QStringList& current, const QStringList& ranges, const QFont& font,
                     const QBrush& brush);
  void ConfTextPreview(const QStringList& names, const QStringList& current, const QStringList& ranges,
                       const QFont& font, const QBrush& brush);
  bool PrintRS232Barcode(const QImage& image, const QString& text, const QFont& font, const QBrush& brush);

  // The page-setup dialog; cancelling it keeps the page settings as they were.
  void DisplayPageSettings();

  // Whether a printer is installed. Without one, jobs print to a PDF file chosen in the print dialog.
  [[nodiscard]] static bool IsPrinterInstalled();

  // The page handlers the document runs for each page: the plain one, and the configuration-mode one, which prints
  // the table for text jobs, hands other jobs to the plain one outside configuration mode, and leaves them empty in it.
  void printDoc_PrintPage(QObject* sender, PrintPageEventArgs& e);
  void printConf_PrintPage(QObject* sender, PrintPageEventArgs& e);

  // The document's printer: its page settings and where it prints.
  [[nodiscard]] QPrinter& Printer() { return *m_pPrintDoc; }
  [[nodiscard]] PrintOptions CurrentOption() const { return m_PrintOpt; }

 protected:
  // The dialogs, apart so that a caller (or a test) can stand in for the user. Each returns true on OK.
  virtual bool ExecPrintDialog(QPrinter& printer);
  virtual bool ExecPageSetupDialog(QPrinter& printer);
  virtual void ExecPreview(QPrinter& printer);
  // A message to the user (no printer, no image); `title` may be empty.
  virtual void ShowMessage(const QString& text, const QString& title);

 private:
  bool PrintWithDialog();
  // Runs one job on `printer`: every page through the mode's page handler. False when the printer failed.
  bool RunJob(QPrinter& printer);
  void PaintPage(const PageDrawing& page, PrintPageEventArgs& e, const QImage* image);
  void KeepText(const QString& text, const QFont& font, const QBrush& brush);
  void KeepTable(const QStringList& names, const QStringList& current, const QStringList& ranges, const QFont& font,
                 const QBrush& brush);
  // Keeps the picture and the option; a missing picture is refused with the message of `missingMessageKey`.
  bool KeepImage(const QImage& image, const char* missingMessageKey, PrintOptions option);

  QWidget* m_pParent = nullptr;
  bool m_bConfHandler = false;  // pages go to the configuration-mode handler
  std::unique_ptr<QPrinter> m_pPrintDoc;
  PrintOptions m_PrintOpt = PRINT_TEXT;

  QString m_pStrText;
  TextPageLayout m_text;  // the reader over m_pStrText and the line being split
  QImage m_pImage;
  ConfigTablePageLayout m_table;
  QFont m_pFont;
  QBrush m_pBrush{Qt::black};
};
