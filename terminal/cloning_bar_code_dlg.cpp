/*
 * Turns the configuration text into an Aztec symbol, previews it and prints it with a caption. The
 * caller constructs the dialog, sets m_strBarCode and shows it; the first showEvent runs
 * PrintBarcode, which writes a bitmap file and loads it into m_bmImage. SymbolPicture paints that
 * image and OnPrint prints it; while it is null there is nothing to show or print. Moving the
 * slider discards image and file and builds both again. Closing the dialog removes the file.
 */
#include "terminal/cloning_bar_code_dlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryFile>

#include "services/application_settings.h"
#include "services/message_format.h"
#include "services/print_options.h"
#include "terminal/aztec_bitmap.h"
#include "terminal/terminal_message.h"

namespace {

// The symbol centred on white; one too large for the area is shown smaller (printing uses it as it is).
class SymbolPicture : public QWidget {
 public:
  SymbolPicture(const QImage& image, QWidget* parent) : QWidget(parent), m_image(image) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_image.isNull()) return;
    QSize size = m_image.size();
    // Only shrinks: in the area of 484 by 424 a symbol of 600 by 600 is drawn at 424 by 424 with
    // its left edge at 30, while a smaller one keeps its exact pixels.
    if (size.width() > width() || size.height() > height()) size.scale(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawImage(target, m_image);
  }

 private:
  // Refers to the dialog's m_bmImage itself, so after assigning a new image the dialog need only
  // call update.
  const QImage& m_image;
};

}  // namespace

CloningBarCodeDlg::CloningBarCodeDlg(const QString& bitmapFileName, const QString& folder, const QString& deviceName,
                                     const QString& currentFileName, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_strDeviceName(deviceName.isEmpty() ? CApplicationSettings::GetStringLiteral("CMN_NO_DEVICE") : deviceName),
      m_strFileName(currentFileName.isEmpty() ? CApplicationSettings::GetStringLiteral("CMN_NO_FILE_SAVED")
                                              : currentFileName),
      m_strDirectoryPath(folder) {
  setObjectName(QStringLiteral("CloningBarCodeDlg"));
  setWindowTitle(QStringLiteral("Print Clone Bar Code"));
  constexpr QSize kClientSize(506, 535);
  constexpr QRect kPicture(12, 8, 484, 424);
  setFixedSize(kClientSize);

  // A file of this dialog's own, so that two dialogs (or two programs) never write the same one.
  QDir().mkpath(folder);
  const QFileInfo given(bitmapFileName);
  const QString suffix = given.suffix().isEmpty() ? QStringLiteral("bmp") : given.suffix();
  // CloneCode.bmp becomes CloneCode-XXXXXX.bmp, and opening the file replaces the X's with
  // characters that make the name unique.
  QTemporaryFile file(QDir(folder).filePath(given.completeBaseName() + QStringLiteral("-XXXXXX.") + suffix));
  // Otherwise the file would be deleted at the end of this constructor; it stays to hold the name
  // until PrintBarcode writes over it.
  file.setAutoRemove(false);
  // If the file cannot be created the name stays empty, and PrintBarcode then returns without
  // encoding.
  if (file.open()) m_strBitmapFileName = file.fileName();

  m_picture = new SymbolPicture(m_bmImage, this);
  m_picture->setObjectName(QStringLiteral("picture"));
  m_picture->setGeometry(kPicture);

  auto* group = new QGroupBox(QStringLiteral("Bar Code Size"), this);
  group->setGeometry(12, 438, 300, 88);
  auto* small = new QLabel(QStringLiteral("Small"), group);
  small->setGeometry(12, 58, 60, 18);
  auto* large = new QLabel(QStringLiteral("Large"), group);
  large->setGeometry(228, 58, 60, 18);
  large->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_trackBar = new QSlider(Qt::Horizontal, group);
  m_trackBar->setObjectName(QStringLiteral("trackBar"));
  m_trackBar->setGeometry(12, 24, 276, 32);
  m_trackBar->setRange(1, 10);
  m_trackBar->setSingleStep(2);
  m_trackBar->setPageStep(2);
  m_trackBar->setTickPosition(QSlider::TicksBelow);
  m_trackBar->setTickInterval(1);
  // Set before valueChanged is connected, so that no symbol is built before the caller has set the
  // text.
  m_trackBar->setValue(m_nXDimension);

  auto* print = new QPushButton(QStringLiteral("Print Bar Code"), this);
  print->setObjectName(QStringLiteral("printButton"));
  print->setGeometry(336, 462, 150, 26);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  cancel->setGeometry(336, 496, 150, 26);

  connect(m_trackBar, &QSlider::valueChanged, this, &CloningBarCodeDlg::OnTrackBar);
  connect(print, &QPushButton::clicked, this, &CloningBarCodeDlg::OnPrint);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CloningBarCodeDlg::~CloningBarCodeDlg() {
  // Covers a dialog destroyed without being closed; after done the file is already gone and
  // removing it again does nothing.
  RemoveBitmapFile();
}

void CloningBarCodeDlg::RemoveBitmapFile() {
  if (!m_strBitmapFileName.isEmpty()) QFile::remove(m_strBitmapFileName);
}

void CloningBarCodeDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_bBuilt) PrintBarcode();  // the caller set the text after constructing the dialog
}

void CloningBarCodeDlg::PrintBarcode() {
  // Set even if no symbol results, so showEvent builds once; a caller that changes the text after
  // that has to call PrintBarcode.
  m_bBuilt = true;
  // Cleared first, so that each early return below leaves an empty picture and OnPrint with
  // nothing to print.
  m_bmImage = QImage();
  m_picture->update();
  if (m_strBarCode.isEmpty() || m_strBitmapFileName.isEmpty()) return;
  QDir().mkpath(m_strDirectoryPath);
  const QByteArray message = m_strBarCode.toLatin1();
  aztec::Result result = aztec_bitmap::Write(message, m_nXDimension, m_strBitmapFileName, m_nSymbolSize);
  if (result.status == aztec::Status::TooLongForCorrection &&
      terminal::ShowMessage(this, aztec_bitmap::FailureText(result, message.size()), QMessageBox::Question,
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
    // Kept in the member so that a new module size goes straight to the largest symbol. After a No
    // it stays 0, and the next change of size asks again.
    m_nSymbolSize = aztec::kLargestSymbol;
    result = aztec_bitmap::Write(message, m_nXDimension, m_strBitmapFileName, m_nSymbolSize);
  }
  if (result.status == aztec::Status::TooLongForCorrection) return;  // the user declined
  if (result.status != aztec::Status::Written) {
    terminal::ShowMessage(this, aztec_bitmap::FailureText(result, message.size()), QMessageBox::Warning);
    return;
  }
  // A copy in memory: the file is not held open.
  QImage image;
  if (!image.load(m_strBitmapFileName)) return;
  m_bmImage = image.copy();
  m_picture->update();
}

void CloningBarCodeDlg::OnTrackBar(int value) {
  if (value == m_nXDimension) return;
  m_nXDimension = value;
  m_bmImage = QImage();
  // Removed before the new attempt, so that a failed one does not leave the symbol of the former
  // size behind.
  RemoveBitmapFile();
  PrintBarcode();
}

QString CloningBarCodeDlg::PrintCaption(const QString& deviceName, const QString& fileName, const QDateTime& when) {
  const QString file = fileName == CApplicationSettings::GetStringLiteral("CMN_UNTITLE")
                           ? CApplicationSettings::GetStringLiteral("CMN_NO_FILE_SAVED")
                           : fileName;
  // Day, English month and 24-hour time, so that the time of day is never ambiguous.
  const QString date = QLocale::c().toString(when, QStringLiteral("dd-MMM-yyyy  HH:mm:ss"));
  // The numbers after the commas are field widths with the value set to the right: VB7200 gets 12
  // spaces before it in its 18, and the date of 21 characters gets 4 in its 25.
  return FormatMessageText(QStringLiteral("Product:{0,18}\nFile:{1,28}\nDate Built:{2,25}"), {deviceName, file, date});
}

std::unique_ptr<CPrintOptions> CloningBarCodeDlg::CreatePrintOptions() {
  return std::make_unique<CPrintOptions>(this);
}

void CloningBarCodeDlg::OnPrint() {
  if (m_bmImage.isNull()) return;
  CreatePrintOptions()->PrintRS232Barcode(m_bmImage.copy(), PrintCaption(m_strDeviceName, m_strFileName, m_now()),
                                          QFont(QStringLiteral("Arial"), 10), QBrush(Qt::black));
  // Last, because accept ends in done, which clears the image being printed.
  accept();
}

// Both accept and reject come through here, so printing and cancelling clean up alike.
void CloningBarCodeDlg::done(int result) {
  m_bmImage = QImage();
  RemoveBitmapFile();
  QDialog::done(result);
}
