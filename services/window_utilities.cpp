/*
 * Converts sizes between dialog units and pixels, measures text and paper for a screen or printer,
 * runs a file prompt that remembers its last choice, and holds the mouse cursor inside a window.
 * The unit conversions rest on DialogBaseUnits, whose result is either passed in by the caller or
 * scaled by MappedHundred to 100 units. Printer queries without a printer turn to the default one.
 * The prompt keeps its memory in the application settings, while the cursor limit lives in a
 * single event filter on the application object.
 */
#include "services/window_utilities.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>

#include "services/application_settings.h"

namespace {

// a x b / c rounded half away from zero, in 64 bits.
int MulDiv(int a, int b, int c) {
  if (c == 0) return 0;
  long long n = static_cast<long long>(a) * b;
  long long d = c;
  if (d < 0) {
    n = -n;
    d = -d;
  }
  // Integer division truncates towards zero, so a negative value is rounded as the mirror of its
  // positive one: -5 / 2 gives -((5 + 1) / 2) = -3, just as 5 / 2 gives 3.
  return static_cast<int>(n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d));
}

QSize MappedHundred(int pointSize, const QString& fontName) {
  const QSize base = DialogBaseUnits(QFont(fontName, pointSize));
  return {MulDiv(100, base.width(), 4), MulDiv(100, base.height(), 8)};
}

QSizeF ScreenDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {96, 96};
  return {screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()};
}

// The patterns of a filter such as "Bitmap Files (*.bmp *.dib)".
QStringList FilterPatterns(const QString& filter) {
  // Only a parenthesised group at the very end counts; a filter without one is read as a bare list
  // of patterns.
  static const QRegularExpression inParens(QStringLiteral("\\(([^()]*)\\)\\s*$"));
  const QRegularExpressionMatch m = inParens.match(filter);
  return (m.hasMatch() ? m.captured(1) : filter).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The extension a filter gives a name ("bmp" for "*.bmp"); empty for "*" and "*.*".
QString FilterExtension(const QString& filter) {
  // The first pattern with a fixed extension wins, so "*.kim *.KIM" gives "kim".
  for (const QString& pattern : FilterPatterns(filter)) {
    if (!pattern.startsWith(QStringLiteral("*."))) continue;
    const QString ext = pattern.mid(2);
    if (!ext.isEmpty() && !ext.contains(QLatin1Char('*')) && !ext.contains(QLatin1Char('?'))) return ext;
  }
  return {};
}

class CursorClip : public QObject {
 public:
  static CursorClip& Instance() {
    static CursorClip* clip = new CursorClip(qApp);  // lives as long as the application
    return *clip;
  }

  void Clip(QWidget* window) {
    m_window = window;
    if (window != nullptr) {
      // Installed on the application object, the filter sees the events of every widget in this
      // thread, not just those of the confined window.
      qApp->installEventFilter(this);
      Confine();
    } else {
      qApp->removeEventFilter(this);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (m_window.isNull()) {
      // The QPointer turns null when the window is destroyed; the filter then removes itself at
      // the next event it sees.
      qApp->removeEventFilter(this);
    } else if (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave) {
      Confine();
    }
    // The base class returns false, so the event still reaches its receiver.
    return QObject::eventFilter(watched, event);
  }

 private:
  using QObject::QObject;

  void Confine() {
    if (m_window.isNull()) return;
    const QRect client(m_window->mapToGlobal(QPoint(0, 0)), m_window->size());
    const QPoint at = QCursor::pos();
    // QRect's right and bottom are the last pixels inside, so both limits are inclusive: a client
    // 200 wide at x = 100 ends at 299.
    const QPoint inside(std::clamp(at.x(), client.left(), client.right()),
                        std::clamp(at.y(), client.top(), client.bottom()));
    // The cursor is set only when it is outside, so the move event this causes does not set it
    // again.
    if (inside != at) QCursor::setPos(inside);
  }

  QPointer<QWidget> m_window;
};

}  // namespace

QSize DialogBaseUnits(const QFont& font) {
  const QFontMetricsF metrics(font);
  const double letters =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {static_cast<int>(std::lround(letters / 52)), static_cast<int>(std::lround(metrics.height()))};
}

QRect MapDialogRect(const QRect& du, const QSize& base) {
  const int left = MulDiv(du.x(), base.width(), 4);
  const int top = MulDiv(du.y(), base.height(), 8);
  // Mapping the far edge instead of the width lets adjoining controls meet without a gap. With a
  // base width of 7, x = 27 and width 132 give the edges 47 and 278, hence a width of 231.
  const int right = MulDiv(du.x() + du.width(), base.width(), 4);
  const int bottom = MulDiv(du.y() + du.height(), base.height(), 8);
  return {left, top, right - left, bottom - top};
}

// Both this conversion and its inverse truncate. At 175 pixels per hundred units, 10 units become
// 17 pixels, and 17 pixels become 9 units on the way back.
void DialogUnitsToPixels(QSize* out, const QSize* in, int pointSize, const QString& fontName) {
  const QSize mapped = MappedHundred(pointSize, fontName);
  *out = QSize(in->width() * mapped.width() / 100, in->height() * mapped.height() / 100);
}

void PixelsToDialogUnits(QSize* out, const QSize* in, int pointSize, const QString& fontName) {
  // A font that measures 0 in one direction yields 0 there instead of a division by zero.
  const QSize mapped = MappedHundred(pointSize, fontName);
  *out = QSize(mapped.width() > 0 ? in->width() * 100 / mapped.width() : 0,
               mapped.height() > 0 ? in->height() * 100 / mapped.height() : 0);
}

void GetTextExtentInDialogUnits(QSize* out, const QString* text, int pointSize, const QString& fontName) {
  const QFontMetricsF metrics(QFont(fontName, pointSize));
  const QSize pixels(static_cast<int>(std::lround(metrics.horizontalAdvance(*text))),
                     static_cast<int>(std::lround(metrics.height())));
  PixelsToDialogUnits(out, &pixels, pointSize, fontName);
}

void GetTextSizeForDevice(QSize* out, const QFont& font, const QString& text, QPaintDevice* target) {
  if (text.isEmpty()) {
    *out = QSize(0, 0);
    return;
  }
  const QFontMetricsF metrics(font);
  const double screenDpiY = ScreenDpi().height();
  // A height of 16 on a 96 dpi screen becomes 32 for a 192 dpi target.
  const double targetDpiY = target != nullptr ? target->logicalDpiY() : screenDpiY;
  *out = QSize(static_cast<int>(std::lround(metrics.horizontalAdvance(text))),
               static_cast<int>(std::lround(metrics.height() * targetDpiY / screenDpiY)));
}

void GetPrinterResolution(QPoint* out, QPrinter* printer) {
  if (printer != nullptr) {
    *out = QPoint(printer->logicalDpiX(), printer->logicalDpiY());
    return;
  }
  const QPrinterInfo defaults = QPrinterInfo::defaultPrinter();
  if (!defaults.isNull()) {
    QPrinter fromDefaults(defaults, QPrinter::HighResolution);
    *out = QPoint(fromDefaults.logicalDpiX(), fromDefaults.logicalDpiY());
    return;
  }
  const QSizeF dpi = ScreenDpi();
  *out = QPoint(static_cast<int>(std::lround(dpi.width())), static_cast<int>(std::lround(dpi.height())));
}

void GetPrinterPageSize(QSize* out, QPrinter* printer) {
  // Owns the temporary printer until the function returns, since `printer` points to it from then
  // on.
  std::unique_ptr<QPrinter> fromDefaults;
  if (printer == nullptr) {
    const QPrinterInfo defaults = QPrinterInfo::defaultPrinter();
    if (defaults.isNull()) {
      *out = QSize(0, 0);
      return;
    }
    fromDefaults = std::make_unique<QPrinter>(defaults, QPrinter::HighResolution);
    printer = fromDefaults.get();
  }
  QPoint dpi;
  GetPrinterResolution(&dpi, printer);
  const QRectF paper = printer->pageLayout().fullRect(QPageLayout::Millimeter);
  // Letter paper, 215.9 mm wide, at 1200 pixels per inch comes to 215.9 x 0.03937008 x 1200 =
  // 10200 pixels.
  constexpr double kInchesPerMillimetre = 0.03937008;
  *out = QSize(static_cast<int>(std::lround(paper.width() * kInchesPerMillimetre * dpi.x())),
               static_cast<int>(std::lround(paper.height() * kInchesPerMillimetre * dpi.y())));
}

QString AllFilesFilter() {
  // "*" and not "*.*": names without a dot are files too.
  return QStringLiteral("All Files (*)");
}

bool PromptFileName(QString* fileName, const QString& title, QFileDialog::Options extraOptions, bool open,
                    const QStringList& documentFilters, QFileDialog* dialog) {
  // Holds the dialog only when the caller brought none; a caller's dialog is never deleted here.
  std::unique_ptr<QFileDialog> own;
  if (dialog == nullptr) {
    own = std::make_unique<QFileDialog>(QApplication::activeWindow());
    dialog = own.get();
  }
  const QStringList filters = documentFilters + QStringList{AllFilesFilter()};
  dialog->setWindowTitle(title);
  // Added to the options the dialog already has, so a caller's own choice, such as a non-native
  // dialog, survives.
  dialog->setOptions(dialog->options() | extraOptions);
  dialog->setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog->setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog->setNameFilters(filters);

  const QString initDir = CApplicationSettings::ReadSetting(QStringLiteral("Settings\\InitDir"), QString());
  if (!initDir.isEmpty()) dialog->setDirectory(initDir);
  bool indexOk = false;
  const int lastExt = CApplicationSettings::ReadSetting(QStringLiteral("Settings\\LastExt"), QString()).toInt(&indexOk);
  // A missing or non-numeric setting fails the conversion, and a number past the end of this list
  // is ignored: it can stem from a prompt with more filters.
  if (indexOk && lastExt >= 1 && lastExt <= filters.size()) dialog->selectNameFilter(filters[lastExt - 1]);
  if (!fileName->isEmpty()) dialog->selectFile(*fileName);

  // Cancel leaves before anything is written, so the settings and *fileName stay as they were.
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return false;
  QString chosen = dialog->selectedFiles().first();
  QFileInfo info(chosen);
  if (info.suffix().isEmpty()) {
    const QString ext = FilterExtension(dialog->selectedNameFilter());
    if (!ext.isEmpty()) {
      chosen += QLatin1Char('.') + ext;
      // Read again with the added extension; otherwise the suffix below would be empty and no
      // filter would be remembered.
      info = QFileInfo(chosen);
    }
  }
  CApplicationSettings::WriteSetting(QStringLiteral("Settings\\InitDir"), info.absolutePath());
  const QString suffix = info.suffix();
  for (qsizetype i = 0; i < filters.size() && !suffix.isEmpty(); ++i) {
    // The all-files entry has the pattern "*", which never equals "*." plus a suffix. An extension
    // that no document filter lists therefore leaves the remembered number alone.
    if (FilterPatterns(filters[i]).contains(QStringLiteral("*.") + suffix, Qt::CaseInsensitive)) {
      CApplicationSettings::WriteSetting(QStringLiteral("Settings\\LastExt"), static_cast<int>(i + 1));
      break;
    }
  }
  *fileName = chosen;
  return true;
}

void ClipCursorToClient(QWidget* window) {
  CursorClip::Instance().Clip(window);
}
