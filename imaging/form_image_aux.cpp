/*
 * Shows one picture in a label inside a scroll area and zooms by resizing the label, so the pixels
 * are never resampled in the stored picture. Mouse clicks and the two zoom methods both record a
 * button in m_MouseButton and then call Zoom, which takes its direction from it. ShowImage fills
 * m_dib, the source for get_CurrentImage and SaveImageInBMPAndJPEG, while SaveImageToDisk writes
 * from m_pDibDoc instead.
 */
#include "imaging/form_image_aux.h"

#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollArea>

#include "imaging/dib.h"
#include "imaging/dib_doc.h"
#include "imaging/image_processing.h"
#include "imaging/image_zoom.h"
#include "imaging/picture_files.h"

FormImageAux::FormImageAux(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Aux Image"));
  resize(664, 509);
  m_panel = new QScrollArea(this);
  m_panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  m_panel->setGeometry(8, 8, 656, 496);
  m_picture = new QLabel;
  m_picture->setScaledContents(true);
  m_picture->resize(640, 480);
  m_picture->installEventFilter(this);
  // The scroll area takes ownership of the label and, not being widget-resizable, leaves it the
  // size Zoom sets.
  m_panel->setWidget(m_picture);
}

FormImageAux::~FormImageAux() = default;

bool FormImageAux::ShowImage(const QString& file, int status, const QString& convertedBitmap) {
  const bool kim = status == CImageProcessing::IMAGE_OPEN_KIM;
  std::unique_ptr<CDib> dib = ReadPictureFile(kim ? convertedBitmap : file);
  // Removed even when reading failed, so a second call cannot reuse it. On failure the previous
  // picture and title stay.
  if (kim && !convertedBitmap.isEmpty()) QFile::remove(convertedBitmap);
  if (!dib) return false;
  m_dib = std::move(dib);
  m_picture->setPixmap(QPixmap::fromImage(m_dib->AsImage()));
  setWindowTitle(file);
  m_bIsImageSaved = true;
  return true;
}

QImage FormImageAux::get_CurrentImage() const {
  return m_dib ? m_dib->AsImage().copy() : QImage();
}

QSize FormImageAux::PictureSize() const {
  return m_picture->size();
}

bool FormImageAux::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_picture && event->type() == QEvent::MouseButtonPress) {
    const auto button = static_cast<QMouseEvent*>(event)->button();
    m_MouseButton = button == Qt::LeftButton ? LeftButton : button == Qt::RightButton ? RightButton : MiddleButton;
  } else if (watched == m_picture && event->type() == QEvent::MouseButtonRelease) {
    Zoom();
  }
  return QWidget::eventFilter(watched, event);
}

void FormImageAux::ImageZoomIn() {
  m_MouseButton = LeftButton;
  Zoom();
}

void FormImageAux::ImageZoomOut() {
  m_MouseButton = RightButton;
  Zoom();
}

void FormImageAux::Zoom() {
  if (m_MouseButton == MiddleButton) return;
  const double factor = m_MouseButton == LeftButton ? 1.25 : 0.8;
  // From 640x480, one step in gives 800x600 and one step out 512x384. Fractions are cut, so steps
  // may not reverse: width 641 goes to 801, then back to 640.
  const QSize size(static_cast<int>(m_picture->width() * factor), static_cast<int>(m_picture->height() * factor));
  if (size.width() < 1 || size.height() < 1 || !ZoomSizeAllowed(size)) return;
  m_picture->resize(size);
}

bool FormImageAux::SaveImageToDisk(const QString& file, int format, QString* error) {
  if (!m_pDibDoc || m_pDibDoc->SaveImageIn(file, format) != 1) {
    // Without a document the result is false and *error stays untouched.
    if (error != nullptr && m_pDibDoc) *error = m_pDibDoc->ErrorText();
    return false;
  }
  m_bIsImageSaved = true;
  return true;
}

bool FormImageAux::SaveImageInBMPAndJPEG(const QString& file, int format, QString* error) {
  if (!m_dib || !SavePictureFile(*m_dib, file, format, error)) return false;
  m_bIsImageSaved = true;
  return true;
}
