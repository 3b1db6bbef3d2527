#include "model/vantor_device_data_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Columns whose values never hold meaningful blanks (IDs, class names, flags).
bool dropsInnerSpace(int column) {
  return column == 0 || column == 3 || column == 9 || column == 10;
}

QString withoutSpace(QStringView text) {
  const auto space = [](QChar c) { return c.isSpace(); };
  if (std::none_of(text.begin(), text.end(), space)) return text.toString();
  QString out(text.size(), Qt::Uninitialized);
  const auto end = std::remove_copy_if(text.begin(), text.end(), out.begin(), space);
  out.truncate(end - out.begin());
  return out;
}

QString cleanValue(QStringView raw, int column, bool last) {
  if (!last && dropsInnerSpace(column)) return withoutSpace(raw);
  return raw.trimmed().toString();
}

bool holdsRemark(const QString& line) {
  for (qsizetype p = line.indexOf(u'/'); p >= 0 && p + 1 < line.size(); p = line.indexOf(u'/', p + 1))
    if (line.at(p + 1) == u'/') return true;
  return false;
}

// Splits a row into all its columns in one pass. Equivalent to taking every column with TakeField: all of them can be
// taken exactly when each field before the last is non-empty and followed by a separator and the last is non-empty.
bool splitRow(const QString& row, int numColumns, QChar separator, QStringList& out) {
  out.clear();
  if (numColumns <= 0) return true;
  out.reserve(numColumns);
  const qsizetype length = row.size();
  qsizetype p = 0;
  for (int k = 0; k < numColumns - 1; ++k) {
    if (p >= length || row.at(p) == separator) return false;
    const qsizetype next = row.indexOf(separator, p + 1);
    if (next < 0) return false;
    out.append(cleanValue(QStringView(row).mid(p, next - p), k, false));
    p = next + 1;
  }
  if (p >= length) return false;
  out.append(cleanValue(QStringView(row).mid(p), numColumns - 1, true));
  return true;
}

// Splits 8-bit text into physical lines the way a text reader does: LF, CR and CR LF all end a line.
template <typename Fn>
void forEachLine(const QString& text, Fn&& fn) {
  const qsizetype length = text.size();
  qsizetype start = 0;
  while (start < length) {
    qsizetype end = start;
    while (end < length && text.at(end) != u'\n' && text.at(end) != u'\r') ++end;
    fn(QStringView(text).mid(start, end - start));
    if (end < length && text.at(end) == u'\r' && end + 1 < length && text.at(end + 1) == u'\n') ++end;
    start = end + 1;
  }
}

bool safeFileStem(const QString& name) {
  if (name.isEmpty() || name.size() > 128) return false;
  for (QChar c : name)
    if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return true;
}

}  // namespace

VantorDeviceDataFile::VantorDeviceDataFile(const QString& path, const QStringList& titles, const QString& separator) {
  SetupDataFile(path, titles, separator);
}

bool VantorDeviceDataFile::SetupDataFile(const QString& path, const QStringList& titles, const QString& separator) {
  m_fields.clear();
  m_strarrayTitle.clear();
  m_nNumColumns = 0;
  m_nNumEntries = 0;
  m_strFileName = path;
  m_strSeparator = separator;
  if (titles.size() > MAX_NUM_COLUMNS || separator.isEmpty()) return false;
  m_strarrayTitle = titles;
  m_nNumColumns = static_cast<int>(titles.size());
  return true;
}

int VantorDeviceDataFile::LoadData() {
  QFile file(m_strFileName);
  if (m_strFileName.isEmpty() || !file.open(QIODevice::ReadOnly)) return LOAD_CANNOT_OPEN;
  // Reads in pieces up to one byte past the bound, so an oversized (or endless) file is recognised without reading
  // all of it and without reserving the whole bound up front.
  QByteArray contents;
  contents.reserve(std::min<qint64>(std::max<qint64>(file.size(), 0), kMaxFileSize) + 1);
  char chunk[16 * 1024];
  while (contents.size() <= kMaxFileSize) {
    const qint64 got = file.read(chunk, sizeof chunk);
    if (got < 0) return LOAD_CANNOT_OPEN;
    if (got == 0) break;
    contents.append(chunk, static_cast<qsizetype>(got));
  }
  return LoadData(contents);
}

int VantorDeviceDataFile::LoadData(QByteArrayView contents) {
  // A file too large to be a data file is corrupt; what was loaded before stays.
  if (contents.size() > kMaxFileSize) return LOAD_MALFORMED;
  if (m_strSeparator.isEmpty()) return LOAD_MALFORMED;
  const QChar separator = m_strSeparator.at(0);
  const QString text = QString::fromLatin1(contents);

  QList<QStringList> fields;
  bool malformed = false;
  QString pending;  // a logical line waiting for its continuation
  bool pendingTooLong = false;
  QStringList rowFields;

  forEachLine(text, [&](QStringView physical) {
    QStringView line = physical.trimmed();
    const bool continues = line.endsWith(u'\\');
    if (continues) line.chop(1);
    if (!continues && pending.isEmpty() && !pendingTooLong) {
      if (line.size() > kMaxLineLength)
        pendingTooLong = true;
      else
        pending = line.toString();  // the common case: a line on its own
    } else if (!pendingTooLong) {
      if (pending.size() + line.size() > kMaxLineLength)
        pendingTooLong = true;
      else
        pending.append(line);
    }
    if (continues) return;
    const bool tooLong = pendingTooLong;
    QString logical = std::move(pending);
    pending = QString();
    pendingTooLong = false;
    if (tooLong) {
      malformed = true;  // an overlong line is dropped like a malformed row
      return;
    }
    if (logical.isEmpty() || holdsRemark(logical)) return;
    if (!splitRow(logical, m_nNumColumns, separator, rowFields)) {
      malformed = true;
      return;
    }
    fields.append(std::move(rowFields));
    rowFields = QStringList();
  });
  // A line still waiting for its continuation at the end of the file is lost.

  m_fields = std::move(fields);
  m_nNumEntries = static_cast<int>(m_fields.size());
  if (malformed) return LOAD_MALFORMED;
  return m_nNumEntries == 0 ? LOAD_NO_DATA : LOAD_OK;
}

bool VantorDeviceDataFile::GetItem(int row, const QString& title, QString& value) const {
  value.clear();
  if (row < 0 || row >= m_nNumEntries) return false;
  const qsizetype column = m_strarrayTitle.indexOf(title);
  if (column < 0) return false;
  const QStringList& rowFields = m_fields.at(row);
  if (column >= rowFields.size()) return false;
  value = rowFields.at(column);
  return true;
}

bool VantorDeviceDataFile::GetRow(int row, QStringList& values) const {
  values.clear();
  if (row < 0 || row >= m_nNumEntries) return false;
  values = m_fields.at(row);
  return true;
}

bool VantorDeviceDataFile::TakeField(const QString& row, int column, int numColumns, QChar separator, QString& value) {
  value.clear();
  if (column < 0 || column >= numColumns) return false;
  const qsizetype length = row.size();
  qsizetype p = 0;
  for (int k = 0; k < column; ++k) {
    if (p >= length || row.at(p) == separator) return false;
    const qsizetype next = row.indexOf(separator, p + 1);
    if (next < 0) return false;
    p = next + 1;
  }
  if (p >= length) return false;
  const bool last = column == numColumns - 1;
  if (last) {
    value = cleanValue(QStringView(row).mid(p), column, true);
    return true;
  }
  if (row.at(p) == separator) return true;  // an empty field reads as ""
  const qsizetype next = row.indexOf(separator, p);
  if (next < 0) return false;
  value = cleanValue(QStringView(row).mid(p, next - p), column, false);
  return true;
}

const QStringList& VantorDeviceDataFile::DeviceListTitles() {
  static const QStringList titles{"DeviceID", "Product Name", "Base Number", "Runtime Class",
                                  "Use Cts",  "Linear",       "Visible",     "ProdID"};
  return titles;
}

const QStringList& VantorDeviceDataFile::TabFileTitles() {
  static const QStringList titles{"Command", "Node",    "Control",    "Type",    "Group",           "Min",
                                  "Max",     "Default", "Group List", "Secured", "Same All Tables", "Help ID"};
  return titles;
}

QString VantorDeviceDataFile::DeviceListPath(const QString& applicationHome) {
  return ResolvePathNoCase(applicationHome, QStringLiteral("config/dat files/kddevfil.dat"));
}

QString VantorDeviceDataFile::TabFilePath(const QString& applicationHome, const QString& prodId) {
  // The product ID comes from the device or from a replaceable file: it must not leave the folder.
  if (!safeFileStem(prodId)) return QString();
  return ResolvePathNoCase(applicationHome, QStringLiteral("config/dat files/") + prodId + QStringLiteral(".dat"));
}

QString VantorDeviceDataFile::ResolvePathNoCase(const QString& base, const QString& relative) {
  QString current = base.isEmpty() ? QStringLiteral(".") : base;
  QString rel = relative;
  rel.replace(u'\\', u'/');
  bool parentExists = true;
  for (const QString& part : rel.split(u'/', Qt::SkipEmptyParts)) {
    QString chosen = part;
    if (parentExists) {
      QStringList matches;
      const QStringList entries =
          QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
      for (const QString& entry : entries)
        if (entry.compare(part, Qt::CaseInsensitive) == 0) matches.append(entry);
      if (matches.isEmpty()) {
        parentExists = false;
      } else {
        std::sort(matches.begin(), matches.end());
        const QString lower = part.toLower();
        chosen = matches.contains(lower) ? lower : matches.first();
      }
    }
    if (!current.endsWith(u'/')) current.append(u'/');
    current.append(chosen);
  }
  return current;
}
