/*
 * Shows the RS-232 configuration bar code in a fixed-size dialog and prints it on request. The
 * constructor builds the widgets first and loads the bitmap last; the picture widget refers to the
 * dialog's image, so it paints whatever that load left there. If the load fails, the user is told
 * at once, the image stays null, and exec then returns without opening the dialog.
 */
#include "terminal/rs232_bar_code_dlg.h"

#include <QPainter>
#include <QPushButton>

#include "services/application_settings.h"
#include "services/print_options.h"
#include "terminal/terminal_message.h"

namespace {

// Used for the caption on screen and for the printed page, so both look alike.
QFont CaptionFont() {
  return QFont(QStringLiteral("Arial"), 10);
}

// The white picture area: the bitmap 60 pixels from the left, a little above the middle, its caption below.
class Rs232Picture : public QWidget {
 public:
  Rs232Picture(const QImage& bitmap, QWidget* parent) : QWidget(parent), m_bitmap(bitmap) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_bitmap.isNull()) return;
    const int x = 60;
    // In the 208 pixel high area a bitmap 100 pixels high starts at 104 - 50 - 5 = 49.
    const int y = height() / 2 - m_bitmap.height() / 2 - 5;
    painter.drawImage(QPoint(x, y), m_bitmap);
    painter.setFont(CaptionFont());
    painter.setPen(Qt::black);
    const QFontMetrics metrics(painter.font());
    // drawText takes the baseline, so the ascent is added to put the top of the caption 5 pixels
    // below the bitmap.
    painter.drawText(QPoint(x - 20, y + m_bitmap.height() + 5 + metrics.ascent()),
                     CApplicationSettings::GetStringLiteral("CONF_RS232_BARCODE"));
  }

 private:
  // A reference and not a copy: the widget is created before the bitmap is loaded and must see the
  // later content. The image has to outlive any painting.
  const QImage& m_bitmap;
};

}  // namespace

QString RS232BarCodeDlg::BitmapPath() {
  // Without the setting the home is empty and the path starts at the root of the file system.
  const QString home = CApplicationSettings::ReadSetting(QStringLiteral("ApplicationHome")).value_or(QString());
  return home + QStringLiteral("/config/bitmaps/RS232BarCode.bmp");
}

RS232BarCodeDlg::RS232BarCodeDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("RS232BarCodeDlg"));
  setWindowTitle(QStringLiteral("RS232 Configuration Barcode"));
  constexpr QSize kClientSize(292, 269);
  constexpr QRect kPicture(18, 8, 256, 208);
  // The children sit at fixed coordinates without a layout, so the window must not change size.
  setFixedSize(kClientSize);

  auto* picture = new Rs232Picture(m_bitmap, this);
  picture->setObjectName(QStringLiteral("picture"));
  picture->setGeometry(kPicture);
  auto* print = new QPushButton(QStringLiteral("Print"), this);
  print->setObjectName(QStringLiteral("printButton"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  print->setGeometry(56, 229, 75, 26);
  cancel->setGeometry(161, 229, 75, 26);
  connect(print, &QPushButton::clicked, this, &RS232BarCodeDlg::OnPrint);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  const QString path = BitmapPath();
  // A failed load leaves the image null, which is the state that exec and OnPrint test for.
  if (!m_bitmap.load(path)) {
    terminal::ShowMessage(this, CApplicationSettings::GetStringLiteral("CONF_FAIL_TO_FIND_FILE") + path);
  }
}

RS232BarCodeDlg::~RS232BarCodeDlg() = default;

int RS232BarCodeDlg::exec() {
  if (m_bitmap.isNull()) {
    // Stored as well as returned, so that result() agrees with the return value although no event
    // loop ran.
    setResult(kAbort);
    return kAbort;
  }
  return QDialog::exec();
}

std::unique_ptr<CPrintOptions> RS232BarCodeDlg::CreatePrintOptions() {
  return std::make_unique<CPrintOptions>(this);
}

void RS232BarCodeDlg::OnPrint() {
  if (m_bitmap.isNull()) return;
  // The temporary service lives until the end of this statement, so it is there for the whole
  // print call. The dialog closes as accepted after the call returns.
  CreatePrintOptions()->PrintRS232Barcode(m_bitmap, QStringLiteral("RS-232 Configuration Barcode"), CaptionFont(),
                                          QBrush(Qt::black));
  accept();
}
