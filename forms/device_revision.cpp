/*
 * Loads one image while the dialog is built and, on each paint event, draws it centred and scaled
 * to cover the window. A failed load leaves the image null, and painting then ends after the
 * background fill.
 */
#include "forms/device_revision.h"

#include <QPaintEvent>
#include <QPainter>

#include "services/application_settings.h"

QString DeviceRevision::PicturePath() {
  const QString home = CApplicationSettings::ReadSetting(QStringLiteral("ApplicationHome")).value_or(QString());
  return home + QStringLiteral("/config/bitmaps/imvara_product.png");
}

DeviceRevision::DeviceRevision(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("DeviceRevision"));
  setWindowTitle(QStringLiteral("DeviceRevision"));
  setFixedSize(kWidth, kHeight);
  m_picture.load(PicturePath());
}

void DeviceRevision::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), palette().color(QPalette::Window));
  if (m_picture.isNull()) return;
  // The picture covers the whole client area in its own proportions; what does not fit is cut off evenly.
  const QSizeF covered = QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
  const double scale = covered.width() / m_picture.width();
  // The window's size measured in picture pixels. An 800 x 317 picture gives scale 1 and a part of
  // 608 x 317 that starts at x = 96, so 96 columns are lost on either side.
  const QSizeF part(width() / scale, height() / scale);
  const QRectF source(QPointF((m_picture.width() - part.width()) / 2, (m_picture.height() - part.height()) / 2), part);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(rect()), m_picture, source);
}
