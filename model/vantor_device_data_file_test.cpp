/*
 * Checks the reader of comma-separated tables with contents held in memory and with files on disk.
 * Most tests hand a text to LoadData, compare its result code, written here as a plain number of
 * LoadResult, and then look at the rows or fields that were kept. Others cover the title limit,
 * which rows survive a failed load, and how paths are found without regard to case. The tests
 * share only the small helpers and title lists at the top, so they can run in any order.
 */
#include "model/vantor_device_data_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

using Rows = QList<QStringList>;

// Asks for rows 0 up to the reader's own count, so a count larger than what GetRow can serve shows
// up as a failure here.
void rowsOf(const VantorDeviceDataFile& file, Rows* out) {
  out->clear();
  for (int row = 0; row < file.GetNumTableEntries(); ++row) {
    QStringList values;
    EXPECT_TRUE(file.GetRow(row, values));
    out->append(values);
  }
}

// The parent folders are made first because QFile::open does not create them. A short write gives
// false, and the file is closed on return, so a test can read it straight away.
bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// With two titles, column 1 is already the last one and takes the rest of the row; the three-title
// list adds a middle column, where an empty field spoils the row.
const QStringList kAB{"A", "B"};
const QStringList kABC{"A", "B", "C"};

// `rows` is what must be left after the load even when `result` is 3, since one bad row does not
// discard the good ones.
struct LoadCase {
  const char* name;
  QByteArray contents;
  QStringList titles;
  int result;
  Rows rows;
};

TEST(VantorDeviceDataFile, LoadsRowsByTheLineAndFieldRules) {
  // Four titles make column 3 the last one. In the twelve-column layout below, column 3 loses its
  // inner blanks; as the last column it is trimmed only at its ends, so " x y " gives "x y".
  const QString blankTitles = QStringLiteral("A,B,C,D");
  // In the trimmed-join case the three lines become "x,  a bc , d": the blank before the first
  // backslash stays, those that start the next line go, and the fields read "x", "a bc", "d". Rows
  // lost to a remark or to a backslash at the end of the file leave the result at 0; only
  // malformed ones turn it into 3.
  const LoadCase cases[] = {
      {"last column takes the rest", "a,b,c", kAB, 0, {{"a", "b,c"}}},
      {"last column keeps a trailing separator", "a,b,", kAB, 0, {{"a", "b,"}}},
      {"empty middle field is malformed", "a,,c\nx,y,z\n", kABC, 3, {{"x", "y", "z"}}},
      {"blank middle field reads as empty", "a, ,c", kABC, 0, {{"a", "", "c"}}},
      {"too few fields", "a,b\n", kABC, 3, {}},
      {"empty last field", "a,b,\n", kABC, 3, {}},
      {"leading separator", ",a,b\n", kABC, 3, {}},
      {"backslash joins lines", "a\\\nb,c\n", kAB, 0, {{"ab", "c"}}},
      {"joined lines are trimmed first", "x,  a \\\n  b\\\n c , d \n", kABC, 0, {{"x", "a bc", "d"}}},
      {"remark ignores the whole line", "x,y // note\nm,n\n", kAB, 0, {{"m", "n"}}},
      {"remark in a continuation", "a,\\\n// b\nm,n\n", kAB, 0, {{"m", "n"}}},
      {"continuation lost at end of file", "a,b\nc,d\\", kAB, 0, {{"a", "b"}}},
      {"CR LF, CR and LF end lines", "a,b\r\nc,d\re,f\n\n", kAB, 0, {{"a", "b"}, {"c", "d"}, {"e", "f"}}},
      {"empty file", "", kAB, 1, {}},
      {"only remarks and blanks", "// kddevfil\n   \n\t\n//x,y\n", kAB, 1, {}},
      {"8-bit text is Latin-1", "\xe9t\xe9,\xc3\xa9", kAB, 0, {{QString::fromUtf8("été"), QString::fromUtf8("Ã©")}}},
      {"no titles keeps every line", "anything\n", {}, 0, {{}}},
      {"last column 3 keeps inner blanks", "a,b,c, x y ", blankTitles.split(u','), 0, {{"a", "b", "c", "x y"}}},
  };
  for (const LoadCase& c : cases) {
    // All cases fail on the same lines below, so the case name is what tells them apart in the
    // output.
    SCOPED_TRACE(c.name);
    VantorDeviceDataFile file(QString(), c.titles, QStringLiteral(","));
    EXPECT_EQ(file.LoadData(c.contents), c.result);
    Rows rows;
    rowsOf(file, &rows);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(file.GetNumTableEntries(), c.rows.size());
  }
}

// Columns 0, 3, 9 and 10 come back without inner blanks, as in "C M D" to "CMD". The same text " T
// Y P E " stands in columns 1 and 3 to show the difference: the first keeps its blanks, the second
// becomes "TYPE".
TEST(VantorDeviceDataFile, DropsBlanksInsideIdColumnsOnly) {
  const QStringList& titles = VantorDeviceDataFile::TabFileTitles();
  VantorDeviceDataFile file(QString(), titles, QStringLiteral(","));
  ASSERT_EQ(file.LoadData("C M D, T Y P E ,x, T Y P E ,g,1,2,3,a | b, Y e s , N o ,h e l p\n"), 0);
  QStringList values;
  ASSERT_TRUE(file.GetRow(0, values));
  EXPECT_EQ(values, QStringList({"CMD", "T Y P E", "x", "TYPE", "g", "1", "2", "3", "a | b", "Yes", "No", "h e l p"}));
}

// TakeField is static and works on a bare row, so rows that LoadData would drop as malformed can
// be tried here as well.
TEST(VantorDeviceDataFile, TakeFieldFollowsTheColumnWalk) {
  struct Case {
    const char* row;
    int column;
    int columns;
    bool ok;
    const char* value;
  } cases[] = {
      {"a,,c", 1, 3, true, ""},   // the empty field itself reads as ""
      {"a,,c", 2, 3, false, ""},  // but nothing after it can be taken
      {"a,b", 2, 3, false, ""},  {"a,b,c", 1, 2, true, "b,c"}, {" x y ,b", 0, 2, true, "xy"}, {"a,b", 5, 3, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // The old text proves that a false answer also empties the value instead of leaving what the
    // caller had.
    QString value = QStringLiteral("stale");
    EXPECT_EQ(VantorDeviceDataFile::TakeField(QString::fromLatin1(c.row), c.column, c.columns, u',', value), c.ok);
    EXPECT_EQ(value, QString::fromLatin1(c.value));
  }
}

TEST(VantorDeviceDataFile, GetItemFindsColumnsByExactTitle) {
  VantorDeviceDataFile file(QString(), VantorDeviceDataFile::DeviceListTitles(), QStringLiteral(","));
  ASSERT_EQ(file.LoadData("7,Scanner One,KD31201234,Device,Y,N,Y,12?4\n"), 0);
  QString value;
  EXPECT_TRUE(file.GetItem(0, QStringLiteral("ProdID"), value));
  EXPECT_EQ(value, "12?4");
  EXPECT_TRUE(file.GetItem(0, QStringLiteral("Product Name"), value));
  EXPECT_EQ(value, "Scanner One");
  // The first two pairs fail on the title, by case and by name; the last two use a good title with
  // a row just past either end of the single row loaded.
  for (const auto& [row, title] : {std::pair{0, "prodid"}, {0, "Nope"}, {1, "ProdID"}, {-1, "ProdID"}}) {
    value = QStringLiteral("stale");
    EXPECT_FALSE(file.GetItem(row, QString::fromLatin1(title), value)) << row << title;
    EXPECT_TRUE(value.isEmpty());
  }
  QStringList values{"stale"};
  EXPECT_FALSE(file.GetRow(1, values));
  EXPECT_TRUE(values.isEmpty());
}

TEST(VantorDeviceDataFile, SetupRejectsMoreThanFifteenTitles) {
  QStringList titles;
  // Titles "0" to "15" make sixteen, one over MAX_NUM_COLUMNS; taking the last away gives exactly
  // the limit, which must pass.
  for (int i = 0; i < 16; ++i) titles << QString::number(i);
  VantorDeviceDataFile file;
  EXPECT_FALSE(file.SetupDataFile(QStringLiteral("x"), titles, QStringLiteral(",")));
  EXPECT_TRUE(file.Titles().isEmpty());
  titles.removeLast();
  EXPECT_TRUE(file.SetupDataFile(QStringLiteral("x"), titles, QStringLiteral(",")));
  EXPECT_EQ(file.NumColumns(), 15);
  // The title count is legal here, so only the missing separator can cause the refusal.
  EXPECT_FALSE(file.SetupDataFile(QStringLiteral("x"), titles, QString()));
}

TEST(VantorDeviceDataFile, LoadsFromDiskAndKeepsRowsWhenAFileCannotBeRead) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString good = dir.filePath(QStringLiteral("good.dat"));
  ASSERT_TRUE(writeFile(good, "a,b\r\nc,d\r\n"));

  VantorDeviceDataFile file(good, kAB, QStringLiteral(","));
  ASSERT_EQ(file.LoadData(), 0);
  ASSERT_EQ(file.GetNumTableEntries(), 2);

  // Missing file and a folder in its place: cannot be opened, and the rows stay.
  for (const QString& path : {dir.filePath(QStringLiteral("missing.dat")), dir.path()}) {
    VantorDeviceDataFile other(path, kAB, QStringLiteral(","));
    EXPECT_EQ(other.LoadData(), 2) << path.toStdString();
  }
  // A fresh reader with two loaded rows, so that the failures that follow have something to lose.
  file = VantorDeviceDataFile(good, kAB, QStringLiteral(","));
  ASSERT_EQ(file.LoadData(), 0);
  ASSERT_TRUE(QFile::remove(good));
  EXPECT_EQ(file.LoadData(), 2);
  EXPECT_EQ(file.GetNumTableEntries(), 2);

  // A file beyond the size bound is corrupt, and the rows stay too.
  EXPECT_EQ(file.LoadData(QByteArray(VantorDeviceDataFile::kMaxFileSize + 1, 'x')), 3);
  EXPECT_EQ(file.GetNumTableEntries(), 2);

  // An overlong line is dropped as malformed; the others load.
  QByteArray longLine(VantorDeviceDataFile::kMaxLineLength + 1, 'x');
  // The comma gives the line its two fields, so it can be dropped only for its length.
  longLine.insert(1, ',');
  EXPECT_EQ(file.LoadData(longLine + "\ne,f\n"), 3);
  // Just "e,f" is left: contents that could be read replace the earlier two rows, even though the
  // result is 3.
  EXPECT_EQ(file.GetNumTableEntries(), 1);
}

// The data folder is written "config\dat files" in some places and "Config\dat files" in others: one folder.
TEST(VantorDeviceDataFile, DataFolderSpellingsNameOneFolder) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  // None of the lookups below uses this mixed spelling, so a match cannot come from an exact
  // comparison.
  ASSERT_TRUE(writeFile(home.filePath(QStringLiteral("Config/Dat Files/KDDEVFIL.DAT")), "x"));
  ASSERT_TRUE(writeFile(home.filePath(QStringLiteral("Config/Dat Files/Ab12.Dat")), "x"));

  const QString expectedList = home.filePath(QStringLiteral("Config/Dat Files/KDDEVFIL.DAT"));
  EXPECT_EQ(VantorDeviceDataFile::DeviceListPath(home.path()), expectedList);
  // The spellings differ in case, in the kind of separator and in a leading backslash, which must
  // not turn the relative path into an absolute one.
  for (const char* spelling : {"config\\dat files\\kddevfil.dat", "Config\\dat files\\kddevfil.dat",
                               "\\config\\dat files\\kddevfil.dat", "CONFIG/DAT FILES/kddevfil.dat"})
    EXPECT_EQ(VantorDeviceDataFile::ResolvePathNoCase(home.path(), QString::fromLatin1(spelling)), expectedList)
        << spelling;
  EXPECT_EQ(VantorDeviceDataFile::TabFilePath(home.path(), QStringLiteral("AB12")),
            home.filePath(QStringLiteral("Config/Dat Files/Ab12.Dat")));

  // When both spellings exist on disk, every spelling still finds the same one.
  ASSERT_TRUE(writeFile(home.filePath(QStringLiteral("config/dat files/kddevfil.dat")), "y"));
  // Asked for with a capital C, the folder still resolves to the lower-case one. This needs a file
  // system that can hold both spellings side by side.
  const QString lower = VantorDeviceDataFile::ResolvePathNoCase(home.path(), QStringLiteral("Config\\dat files"));
  EXPECT_EQ(lower, VantorDeviceDataFile::ResolvePathNoCase(home.path(), QStringLiteral("config\\dat files")));
  EXPECT_EQ(lower, home.filePath(QStringLiteral("config/dat files")));

  // A missing folder keeps the spelling asked for, so the open fails with a sensible path.
  EXPECT_EQ(VantorDeviceDataFile::ResolvePathNoCase(home.filePath(QStringLiteral("none")), QStringLiteral("a\\b")),
            home.filePath(QStringLiteral("none/a/b")));
}

TEST(VantorDeviceDataFile, ProductIdCannotLeaveTheDataFolder) {
  for (const char* id : {"", "../settings", "a/b", "..\\x", "a\nb"})
    EXPECT_TRUE(VantorDeviceDataFile::TabFilePath(QStringLiteral("/tmp"), QString::fromLatin1(id)).isEmpty()) << id;
  // The characters are harmless, so the length alone must cause the refusal.
  EXPECT_TRUE(VantorDeviceDataFile::TabFilePath(QStringLiteral("/tmp"), QString(200, u'x')).isEmpty());
  // A question mark is allowed in an ID. Nothing exists under this base, so the path keeps the
  // spelling it was built with.
  EXPECT_TRUE(VantorDeviceDataFile::TabFilePath(QStringLiteral("/nonexistent"), QStringLiteral("12?4"))
                  .endsWith(QStringLiteral("/config/dat files/12?4.dat")));
}

}  // namespace
