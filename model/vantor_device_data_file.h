// Reader of the comma-separated data files installed with the program: the device list "kddevfil.dat" and the
// settings-table file of each product. The program never writes them; a user can replace them, so every line, field
// and size is checked and a damaged file never takes down what was loaded before it could be read.
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

class VantorDeviceDataFile {
 public:
  static constexpr int MAX_NUM_COLUMNS = 15;
  // Bounds on untrusted files: the real files are a few hundred short lines.
  static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
  static constexpr int kMaxLineLength = 64 * 1024;

  // Results of LoadData.
  enum LoadResult : int {
    LOAD_OK = 0,           // rows loaded, none malformed
    LOAD_NO_DATA = 1,      // the file holds no row
    LOAD_CANNOT_OPEN = 2,  // the file cannot be opened or read
    LOAD_MALFORMED = 3,    // at least one row was malformed and dropped (the others are kept)
  };

  VantorDeviceDataFile() = default;
  VantorDeviceDataFile(const QString& path, const QStringList& titles, const QString& separator);

  // Clears rows and titles and takes the new layout; with more than MAX_NUM_COLUMNS titles (or no separator) it
  // takes no titles and returns false.
  bool SetupDataFile(const QString& path, const QStringList& titles, const QString& separator);

  // Reads the file. When the file cannot be read at all (missing, unreadable, or larger than kMaxFileSize) the rows
  // loaded before stay as they were.
  [[nodiscard]] int LoadData();
  // The same rules over contents already in memory (8-bit text, decoded as Latin-1).
  [[nodiscard]] int LoadData(QByteArrayView contents);

  [[nodiscard]] int GetNumTableEntries() const { return m_nNumEntries; }
  // Field of the column titled exactly `title` in `row`; false and "" when there is none.
  bool GetItem(int row, const QString& title, QString& value) const;
  // Every field of `row` in title order; false (and nothing) when the row does not exist.
  bool GetRow(int row, QStringList& values) const;

  [[nodiscard]] const QString& FileName() const { return m_strFileName; }
  [[nodiscard]] const QStringList& Titles() const { return m_strarrayTitle; }
  [[nodiscard]] int NumColumns() const { return m_nNumColumns; }

  // Column layouts of the two kinds of file.
  static const QStringList& DeviceListTitles();
  static const QStringList& TabFileTitles();

  // Paths under the installation folder. The folder is spelled "config\dat files" in some places and
  // "Config\dat files" in others; both resolve to one folder because every component is looked up without regard
  // to case.
  static QString DeviceListPath(const QString& applicationHome);
  // "" when the product ID could not safely name a file in that folder.
  static QString TabFilePath(const QString& applicationHome, const QString& prodId);
  // Joins `relative` ('/' or '\' separated) to `base`, matching each component without regard to case. Among several
  // entries that differ only in case the lower-case spelling wins, else the first in sorted order, so every spelling
  // finds the same entry. Components that do not exist are kept as written.
  static QString ResolvePathNoCase(const QString& base, const QString& relative);

  // Takes column `column` of a row of `numColumns` columns; false when the row does not hold it.
  static bool TakeField(const QString& row, int column, int numColumns, QChar separator, QString& value);

 private:
  QString m_strFileName;
  QStringList m_strarrayTitle;
  int m_nNumColumns = 0;
  QString m_strSeparator;
  QList<QStringList> m_fields;  // fields of each kept row, taken once while loading; the rows' text is not kept
  int m_nNumEntries = 0;
};
