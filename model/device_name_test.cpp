/*
 * Checks parsing, row look-up and product choice of DeviceName against small device lists built in
 * memory, then the loading of list files from disk. The list is shared by the whole process and
 * outlives a test, so a test that depends on rows installs its own list before it builds an
 * identity. ScriptedChooser answers in place of a user, and what it recorded shows whether and how
 * often the code asked.
 */
#include "model/device_name.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

// Installs a device list made of the given lines (DeviceID, Product Name, Base Number, Runtime Class, Use Cts,
// Linear, Visible, ProdID).
void useDeviceList(const QByteArray& lines) {
  VantorDeviceDataFile file(QString(), VantorDeviceDataFile::DeviceListTitles(), QStringLiteral(","));
  // LoadData reports 1 for empty input. ASSERT_EQ leaves only this helper when it fails; the
  // calling test runs on with the list installed before.
  ASSERT_EQ(file.LoadData(lines), lines.isEmpty() ? 1 : 0);
  // This overload installs even an empty list, which the overload taking a path does not.
  DeviceName::SetDeviceFile(std::move(file));
}

// Answers the choice dialog from a script and records what it was shown.
class ScriptedChooser : public DeviceChooser {
 public:
  explicit ScriptedChooser(QList<int> answers) : m_answers(std::move(answers)) {}
  int Choose(const QStringList& productNames) override {
    shown.append(productNames);
    // -1 once the script is used up acts as a cancel, so GetDeviceRuntimeClass cannot loop forever
    // on an unknown class.
    return m_answers.isEmpty() ? -1 : m_answers.takeFirst();
  }
  void ShowMessage(const QString& text) override { messages.append(text); }

  QList<QStringList> shown;
  QStringList messages;

 private:
  QList<int> m_answers;
};

TEST(DeviceName, ProductIdComparison) {
  const struct {
    const char* a;
    const char* b;
    IS_PROD_ID_MATCH_RETURN_CODES expected;
  } cases[] = {
      {"12?4", "1234", PRODUCT_ID_FULL_MATCH},   {"1234", "12?4", PRODUCT_ID_FULL_MATCH},
      {"123", "1234", PRODUCT_ID_PARTIAL_MATCH}, {"124", "123", PRODUCT_ID_MISMATCH},
      {"", "", PRODUCT_ID_FULL_MATCH},           {"", "12", PRODUCT_ID_PARTIAL_MATCH},
      {"12?", "123", PRODUCT_ID_FULL_MATCH},     {"?", "9876", PRODUCT_ID_PARTIAL_MATCH},
      {"1234", "1235", PRODUCT_ID_MISMATCH},     {"abc", "ABC", PRODUCT_ID_MISMATCH},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DeviceName::IsProdIDMatch(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected)
        << c.a << " / " << c.b;
}

TEST(DeviceName, SetNameParsesPartNumbersAndFileNames) {
  useDeviceList("");
  const struct {
    const char* text;
    const char* base;
    quint32 revision;
  } cases[] = {
      {"KD31201234-005", "31201234", 5},
      {"pn KD31201234-017 x", "31201234", 17},
      // The answer to the part-number query starts with its echo, which holds "KD" itself.
      {"REV_KD KD31201234-012", "31201234", 12},
      {"REV_KD31201234-012", "", 999},  // no "KD" after the echo: unchanged
      {"KD3120-12", "", 999},           // too short: unchanged
      {":A31201234-005", "31201234", 5},
      {":A3120123-005", ":A3120123-005", 999},  // '-' not at index 10: read as a file name (its number is 0)
      {"C:\\fw\\31234005.hex", "31201234", 5},
      {"/home/tech/fw/31234005.bin", "31201234", 5},
      {"C:\\fw\\abc.hex", "abc", 999},
      {"C:\\fw\\123.hex", "", 999},  // a number too short for dBBBBrrr: unchanged
      {"", "", 999},
  };
  for (const auto& c : cases) {
    // A new identity per case starts with an empty base number and revision 999, which is how the
    // table expresses "unchanged".
    DeviceName name;
    name.SetName(QString::fromLatin1(c.text));
    EXPECT_EQ(name.GetBaseNumberString(), QString::fromLatin1(c.base)) << c.text;
    EXPECT_EQ(name.GetRevNumber(), c.revision) << c.text;
  }

  // A file name without a number keeps the revision found before.
  DeviceName name(QStringLiteral("KD31201234-005"));
  name.SetName(QStringLiteral("C:\\fw\\abc.hex"));
  EXPECT_EQ(name.GetBaseNumberString(), "abc");
  EXPECT_EQ(name.GetRevNumber(), 5u);
}

TEST(DeviceName, RowLookUpByBaseNumberAndProductId) {
  const struct {
    const char* name;
    QByteArray prodIds;  // product IDs of rows 1 and 2 (row 0 has another base number)
    const char* identity;
    // Expected row: for "12|1234" against "123" both rows match partially, so the later one, 2,
    // stays.
    int row;
  } cases[] = {
      {"'?' row is taken, then replaced by the full match", "?|123", "123", 2},
      {"a full match ends the search", "123|?", "123", 1},
      {"a later partial match replaces an earlier one", "12|1234", "123", 2},
      {"'?' in a row ID is a wildcard", "999|12?", "123", 2},
      {"an identity of '?' takes the last candidate", "999|888", "?", 2},
      {"mismatches leave no row", "999|888", "123", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QList<QByteArray> ids = c.prodIds.split('|');
    // Row 0 carries product ID 123, which several cases ask for, under another base number; taking
    // it would show that the base number was not compared.
    useDeviceList(
        "1,Other,KD99999999,Device,N,N,Y,123\n"
        "2,First,KD31201234,Device,N,N,Y," +
        ids[0] +
        "\n"
        "3,Second,KD31201234,Device,N,N,Y," +
        ids[1] + "\n");
    DeviceName name;
    // Set before SetName, which runs the look-up with the product ID present at that moment.
    name.SetProdID(QString::fromLatin1(c.identity));
    name.SetName(QStringLiteral("KD31201234-005"));
    EXPECT_EQ(name.GetDeviceIndex(), c.row);
    // The DeviceIDs 1 to 3 are the row numbers plus one, so row 2 must give ID 3.
    EXPECT_EQ(name.GetDeviceID(), c.row < 0 ? -1 : c.row + 1);
    EXPECT_EQ(name.IsValid(), c.row >= 0);
  }
}

TEST(DeviceName, RowKeepsItsValueWhenNoRowQualifies) {
  useDeviceList("7,One,KD31201234,Device,N,N,Y,1\n");
  // No product ID is set; the empty one matches "1" partially, which is enough to take the row.
  DeviceName name(QStringLiteral("KD31201234-005"));
  ASSERT_EQ(name.GetDeviceIndex(), 0);
  // Row and DeviceID stay those of the former device although the base number is new, so IsValid()
  // does not prove that the latest name was found.
  name.SetName(QStringLiteral("KD55555555-005"));
  EXPECT_EQ(name.GetBaseNumberString(), "55555555");
  EXPECT_EQ(name.GetDeviceIndex(), 0);
  EXPECT_EQ(name.GetDeviceID(), 7);
}

TEST(DeviceName, ReadsItsRow) {
  useDeviceList(
      "12,Scanner One,KD31201234,ImageDevice,Y,N,Y,1\n"
      "13,Scanner Two,KD31205678,Device,y, Y ,N,2\n");
  DeviceName first(QStringLiteral("KD31201234-005"));
  EXPECT_EQ(first.GetProductName(), "Scanner One");
  EXPECT_TRUE(first.IsUsingCts());
  EXPECT_FALSE(first.IsDeviceLinear());
  EXPECT_EQ(first.GetDeviceID(), 12);
  EXPECT_EQ(first.GetCompactName(), "531234");
  EXPECT_FALSE(first.IsOffline());

  DeviceName second(QStringLiteral("KD31205678-123"));
  EXPECT_FALSE(second.IsUsingCts());  // only "Y" exactly
  EXPECT_TRUE(second.IsDeviceLinear());
  EXPECT_EQ(second.GetCompactName(), "12335678");

  // A copy looks its row up again in the list in use now.
  useDeviceList("40,Moved,KD31201234,Device,N,N,Y,1\n");
  // The list now has DeviceID 40 for this base number; `first` still holds 12, so 40 can only come
  // from a new look-up.
  const DeviceName copy(first);
  EXPECT_EQ(copy.GetBaseNumberString(), "31201234");
  EXPECT_EQ(copy.GetDeviceIndex(), 0);
  EXPECT_EQ(copy.GetDeviceID(), 40);
  EXPECT_EQ(copy.GetProductName(), "Moved");

  // Without a row everything reads as empty, whatever row a stored identity claims.
  const DeviceName stored = DeviceName::FromStored(QStringLiteral("31201234"), 5, 99, 3, QStringLiteral("1"));
  EXPECT_EQ(stored.GetProductName(), "");
  EXPECT_FALSE(stored.IsUsingCts());
  EXPECT_EQ(DeviceName().GetCompactName(), "");
  EXPECT_TRUE(DeviceName().IsOffline());
}

TEST(DeviceName, ClassComesFromTheRuntimeClassColumn) {
  const struct {
    const char* name;
    DeviceRuntimeClass cls;
  } cases[] = {
      {"Device", DeviceRuntimeClass::Device},
      {"ImageDevice", DeviceRuntimeClass::ImageDevice},
      {"VantorDevice", DeviceRuntimeClass::VantorDevice},
      {" Vantor RF Base Device ", DeviceRuntimeClass::VantorRFBaseDevice},  // blanks drop out of this column
  };
  for (const auto& c : cases) {
    useDeviceList(QByteArray("1,P,KD31201234,") + c.name + ",N,N,Y,1\n");
    // Built after the list is installed, because the constructor looks the row up.
    DeviceName name(QStringLiteral("KD31201234-005"));
    ScriptedChooser chooser({});
    EXPECT_EQ(name.GetDeviceRuntimeClass(chooser), c.cls) << c.name;
    // An empty record proves that the class came from the row itself, not from a choice.
    EXPECT_TRUE(chooser.shown.isEmpty());
  }
}

TEST(DeviceName, UnknownClassOrDeviceAsksUntilAKnownOneIsChosen) {
  useDeviceList(
      "1,Odd,KD31201234,devicE,N,N,Y,1\n"
      "2,Hidden,KD22222222,Device,N,N,N,2\n"
      "3,Imager,KD33333333,ImageDevice,N,N,y,3\n");
  DeviceName name(QStringLiteral("KD31201234-005"));
  ASSERT_EQ(name.GetDeviceIndex(), 0);
  // First the row with a class name of another case (not a class), then the imager.
  ScriptedChooser chooser({0, 1});
  // The first look-up reads "devicE" and asks; position 0 is that same row, so the second asks
  // again; position 1 is the imager, which the third accepts.
  EXPECT_EQ(name.GetDeviceRuntimeClass(chooser), DeviceRuntimeClass::ImageDevice);
  ASSERT_EQ(chooser.shown.size(), 2);
  EXPECT_EQ(chooser.shown[0], QStringList({"Odd", "Imager"}));
  // Position 1 is row 2, since the hidden row 1 was not offered.
  EXPECT_EQ(name.GetDeviceIndex(), 2);
  EXPECT_EQ(name.GetProdIDString(), "3");
  EXPECT_TRUE(name.IsOffline());

  DeviceName unknown(QStringLiteral("KD00000000-001"));
  ScriptedChooser cancel({});
  EXPECT_EQ(unknown.GetDeviceRuntimeClass(cancel), std::nullopt);
  EXPECT_EQ(cancel.shown.size(), 1);
}

TEST(DeviceName, ChoosingAProductTakesTheVisibleRow) {
  useDeviceList(
      "5,Hidden,KD11111111,Device,N,N,N,H1\n"
      "6,Shown, KD22222222 ,Device,N,N, y ,P2\n");
  DeviceName name(QStringLiteral("KD31201234-005"));
  ScriptedChooser chooser({0});
  ASSERT_TRUE(name.ChooseDevice(chooser));
  EXPECT_EQ(chooser.shown.value(0), QStringList({"Shown"}));
  EXPECT_EQ(name.GetDeviceIndex(), 1);
  EXPECT_EQ(name.GetDeviceID(), 6);
  EXPECT_EQ(name.GetProdIDString(), "P2");
  EXPECT_EQ(name.GetBaseNumberString(), "22222222");
  EXPECT_EQ(name.GetRevNumber(), 999u);

  ScriptedChooser cancel({-1});
  EXPECT_FALSE(name.ChooseDevice(cancel));
  ScriptedChooser outOfRange({5});
  EXPECT_FALSE(name.ChooseDevice(outOfRange));
}

TEST(DeviceName, ChoiceWithABadDeviceIdKeepsTheRow) {
  useDeviceList(
      "1,First,KD11111111,Device,N,N,Y,A\n"
      "12x,Second,KD22222222,Device,N,N,Y,B\n");
  DeviceName name(QStringLiteral("KD11111111-001"));
  ASSERT_EQ(name.GetDeviceIndex(), 0);
  ScriptedChooser chooser({1});
  // "12x" is no whole number, yet the choice counts: base number and product ID become the second
  // row's, while row and DeviceID stay the first's.
  EXPECT_TRUE(name.ChooseDevice(chooser));
  EXPECT_EQ(chooser.messages, QStringList({"Invalid Product Id."}));
  EXPECT_EQ(name.GetDeviceIndex(), 0);
  EXPECT_EQ(name.GetDeviceID(), 1);
  EXPECT_EQ(name.GetProdIDString(), "B");
  EXPECT_EQ(name.GetBaseNumberString(), "22222222");
  // The next look-up finds the chosen row by base number and product ID.
  EXPECT_EQ(name.GetDeviceRuntimeClass(chooser), DeviceRuntimeClass::Device);
  // The script is used up by now, so a further question would have cancelled; the class was found
  // without one.
  EXPECT_EQ(name.GetDeviceIndex(), 1);
}

TEST(DeviceName, ChoosingFromAnEmptyListFails) {
  useDeviceList("");
  DeviceName name;
  ScriptedChooser chooser({0});
  // The waiting answer 0 is not used, because the empty list is reported before Choose is called.
  EXPECT_FALSE(name.ChooseDevice(chooser));
  EXPECT_EQ(chooser.messages, QStringList({"Device List is not present. "}));
  EXPECT_TRUE(chooser.shown.isEmpty());
  EXPECT_EQ(name.GetDeviceRuntimeClass(chooser), std::nullopt);
}

TEST(DeviceName, SetDeviceFileReportsAndKeepsTheLastGoodList) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  // QFile creates the file but not its folders.
  ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Config/dat files")));
  const QString path = VantorDeviceDataFile::DeviceListPath(home.path());
  const auto write = [&](const QByteArray& bytes) {
    QFile file(path);
    // The file closes when the local QFile goes out of scope, so all bytes are written out before
    // SetDeviceFile reads them.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
  };

  ASSERT_TRUE(write("// list\n1,One,KD31201234,Device,N,N,Y,1\n"));
  EXPECT_TRUE(DeviceName::SetDeviceFile(path));
  EXPECT_EQ(DeviceName(QStringLiteral("KD31201234-001")).GetProductName(), "One");

  // A malformed row is dropped and reported; the good rows are used.
  ASSERT_TRUE(write("2,Two,KD31201234,Device,N,N,Y,1\n3,,KD3,Device\n"));
  // False here comes with a new list: the second row is dropped, and Two replaces One.
  EXPECT_FALSE(DeviceName::SetDeviceFile(path));
  EXPECT_EQ(DeviceName(QStringLiteral("KD31201234-001")).GetProductName(), "Two");

  // Neither an empty nor a missing list replaces the last good one.
  ASSERT_TRUE(write("// nothing\n"));
  // A comment line is no row, so the count is 0 and the installed list stays.
  EXPECT_FALSE(DeviceName::SetDeviceFile(path));
  EXPECT_EQ(DeviceName(QStringLiteral("KD31201234-001")).GetProductName(), "Two");
  ASSERT_TRUE(QFile::remove(path));
  EXPECT_FALSE(DeviceName::SetDeviceFile(path));
  EXPECT_EQ(DeviceName(QStringLiteral("KD31201234-001")).GetProductName(), "Two");
}

// The data files installed with the program: the device list and the settings table of every product in it load
// without a malformed row, and every product's identity finds its own row and a known class.
TEST(DeviceName, InstalledDataFilesLoadAndMatch) {
  const QByteArray source = qgetenv("IMVARA_SOURCE_DIR");
  if (source.isEmpty()) GTEST_SKIP() << "IMVARA_SOURCE_DIR not set";
  const QString home = QString::fromLocal8Bit(source) + QStringLiteral("/data");
  const QString listPath = VantorDeviceDataFile::DeviceListPath(home);
  if (!QFileInfo::exists(listPath)) GTEST_SKIP() << "no installed device list";

  ASSERT_TRUE(DeviceName::SetDeviceFile(listPath));
  const auto list = DeviceName::DeviceFile();
  ASSERT_GT(list->GetNumTableEntries(), 0);
  for (int row = 0; row < list->GetNumTableEntries(); ++row) {
    QString base;
    QString prodId;
    ASSERT_TRUE(list->GetItem(row, QStringLiteral("Base Number"), base));
    ASSERT_TRUE(list->GetItem(row, QStringLiteral("ProdID"), prodId));
    SCOPED_TRACE(prodId.toStdString());

    DeviceName name;
    name.SetProdID(prodId);
    // The list's base number keeps its "KD", so adding "-001" makes a complete part number for
    // SetName.
    name.SetName(base + QStringLiteral("-001"));
    // Also fails when an earlier row has the same base number and a fully matching product ID,
    // since the search stops there.
    EXPECT_EQ(name.GetDeviceIndex(), row);
    ScriptedChooser never({});
    EXPECT_NE(name.GetDeviceRuntimeClass(never), std::nullopt);
    EXPECT_TRUE(never.shown.isEmpty());

    // The settings table is found by product ID, so a product added to the list needs a table
    // under that ID here.
    VantorDeviceDataFile tab(VantorDeviceDataFile::TabFilePath(home, prodId), VantorDeviceDataFile::TabFileTitles(),
                             QStringLiteral(","));
    EXPECT_EQ(tab.LoadData(), VantorDeviceDataFile::LOAD_OK) << tab.FileName().toStdString();
  }
}

}  // namespace
