/*
 * Finds the text file that belongs to a firmware file and reads titled lines from it.
 * CompanionFile builds the path, and each GetField call opens and decodes the file afresh, so
 * nothing is cached between calls.
 */
#include "terminal/firmware_information_extractor.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

QString CFirmWareInformationExtractor::CompanionFile(const QString& firmwareFile) {
  const QFileInfo info(firmwareFile);
  const QString name = info.fileName();
  // Searching the name alone keeps dots in folders out of it: "/fw.1/app" gives "/fw.1/app.DOC".
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString stem = dot < 0 ? name : name.left(dot);
  const QString folder = firmwareFile.left(firmwareFile.size() - name.size());
  return folder + stem + QStringLiteral(".DOC");
}

std::optional<QString> CFirmWareInformationExtractor::GetField(const QString& title) const {
  QFile file(m_filename);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // A buffer of the file's size, not of the limit: the dialog reads the four fields for every file it shows.
  const qint64 size = file.size();
  const QByteArray bytes = file.read(size > 0 && size < kMaxBytes ? size : kMaxBytes);
  const auto encoding = QStringConverter::encodingForData(bytes);
  QStringDecoder decode(encoding.value_or(QStringConverter::Utf8));
  const QString text = decode(bytes);
  for (QStringView line : QStringView(text).split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.startsWith(QChar(0xFEFF))) line = line.sliced(1);
    if (line.size() < title.size()) continue;
    // Only the line is upper-cased, so `title` must already be in capitals: "Sw Rev: 1.2" matches
    // "SW REV:" and yields "1.2".
    if (line.first(title.size()).toString().toUpper() == title) return line.sliced(title.size()).trimmed().toString();
  }
  return std::nullopt;
}
