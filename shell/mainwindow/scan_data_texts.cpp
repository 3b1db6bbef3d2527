#include "shell/mainwindow/scan_data_texts.h"

#include <QFileInfo>

namespace scan_data {

QString PlainMenuCaption(const QString& text) {
  QString caption = text;
  caption.replace(u'&', QStringLiteral("&&"));
  // A tab would start the shortcut column; a line break would break the item.
  for (QChar& c : caption) {
    if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
  }
  return caption;
}

QString StringItemCaption(int k, const QString& text) {
  const int blanks = k == 10 ? 3 : 4;
  return QStringLiteral("F") + QString::number(k + 2) + QString(blanks, u' ') + PlainMenuCaption(text);
}

OpenKind ClassifyOpenFile(const QString& path, QByteArrayView head) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("bmp")) return OpenKind::Bitmap;
  if (suffix == QLatin1String("kim")) return OpenKind::Kim;
  if (suffix == QLatin1String("txt")) return OpenKind::Text;
  // Text the device sent may hold any control character but a zero byte; pictures and other binary files have them
  // in their headers.
  return head.contains('\0') ? OpenKind::Unknown : OpenKind::Text;
}

QString SavedLiveWindowCaption(const QString& fileName) {
  return QStringLiteral("ScanData-(") + fileName + QStringLiteral(")");
}

QString ZoomStatusText(bool zoomedIn, int percent, const QString& zoomWord) {
  if (zoomedIn) return QStringLiteral("Zoom %1%").arg(percent);
  return zoomWord + QStringLiteral(" %1 %").arg(percent);
}

}  // namespace scan_data
