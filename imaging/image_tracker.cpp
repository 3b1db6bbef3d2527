#include "imaging/image_tracker.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

QImage CImageTracker::CaptureScreen(QWidget* window, int width, int height) {
  if (window == nullptr || width < 1 || height < 1) return {};
  QImage bitmap(width, height, QImage::Format_RGB32);
  bitmap.fill(Qt::white);
  // The window paints itself into the copy, so a window behind others or off the screen is copied as it looks.
  const QRect inside = QRect(0, 0, width, height) & window->rect();
  if (inside.isEmpty()) return bitmap;
  const QPixmap shown = window->grab(inside);
  QPainter painter(&bitmap);
  painter.drawPixmap(QPoint(0, 0), shown);
  return bitmap;
}
