/*
 * Checks the string set file from three sides: parsing of hand-written bytes, a round trip through
 * a real file in a temporary folder, and a reading of the written file by Python's configparser.
 * The byte checks pin the exact layout, blanks and line ends included, so a change to ToBytes
 * shows up here even when FromBytes would still read the result.
 */
#include "terminal/string_set_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

// Opened without QIODevice::Text, so that each CR LF reaches the checks as it is stored.
std::string ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

TEST(StringSetFile, MissingKeysTakeTheirDefaults) {
  // Names in odd case and blanks around names and values are deliberate: they must match the keys
  // the writer uses. "string 3" lands in strings[2], and the absent "String 4" leaves strings[3]
  // at its default.
  const StringSetFile file = StringSetFile::FromBytes(
      "[string set 2]\r\n  name  =  Scanner tests  \r\nCOMMENTS ALLOWED=2\r\nstring 3 = SCNENA1.\r\n"
      "String 3 = ignored, the first one wins\r\n[String Set 4] \r\nComments Allowed=yes\r\nString 11=\r\n");
  EXPECT_EQ(file.sets[0].name, "String Set 1");
  EXPECT_FALSE(file.sets[0].commentsAllowed);
  EXPECT_EQ(file.sets[0].strings[0], " ");
  EXPECT_EQ(file.sets[1].name, "Scanner tests");
  EXPECT_TRUE(file.sets[1].commentsAllowed);
  EXPECT_EQ(file.sets[1].strings[2], "SCNENA1.");
  EXPECT_EQ(file.sets[1].strings[3], " ");
  EXPECT_FALSE(file.sets[3].commentsAllowed) << "a flag that is no number is off";
  EXPECT_EQ(file.sets[3].strings[10], "") << "a key without a value is empty, not the default";
  EXPECT_EQ(file.sets[9].name, "String Set 10");
}

TEST(StringSetFile, WritesEveryStringWholeAndReadsItBackWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath(u"StringSets.ini"_s);
  StringSetFile file;
  const QString longText = u"SCNENA1;"_s + QString(112, u'x');  // 120 characters
  file.sets[0].strings[0] = longText;
  file.sets[0].commentsAllowed = true;
  file.sets[2].name = u"Caf\u00E9 [ CR]"_s;
  file.sets[2].strings[10] = u"[0x80]\u00FF // remark"_s;
  ASSERT_TRUE(file.Save(path));

  const std::string bytes = ReadAll(path);
  const std::string head = "[String Set 1] \r\nName=String Set 1\r\nComments Allowed=1\r\nString 1 = SCNENA1;xxx";
  EXPECT_EQ(bytes.substr(0, head.size()), head);
  // U+00E9 must be the single byte E9; UTF-8 would have written two bytes.
  EXPECT_NE(bytes.find("Name=Caf\xE9 [ CR]\r\n"), std::string::npos) << "8-bit text";
  const std::string tail = "[String Set 10] \r\nName=String Set 10\r\nComments Allowed=0\r\nString 1 =  \r\n";
  EXPECT_NE(bytes.find(tail), std::string::npos);
  // The last 15 bytes are the 9 of "String 11", the 2 of " =", the separating blank, the default
  // blank, and CR LF.
  EXPECT_EQ(bytes.substr(bytes.size() - 15), "String 11 =  \r\n");

  StringSetFile back;
  ASSERT_TRUE(back.Load(path));
  EXPECT_EQ(back.sets[0].strings[0], longText);
  EXPECT_TRUE(back.sets[0].commentsAllowed);
  EXPECT_EQ(back.sets[2].name, file.sets[2].name);
  EXPECT_EQ(back.sets[2].strings[10], file.sets[2].strings[10]);

  // A shorter file replaces the longer one whole.
  StringSetFile shorter;
  ASSERT_TRUE(shorter.Save(path));
  EXPECT_EQ(ReadAll(path), shorter.ToBytes());
  // The run of x came from the long string of the first save, and no default holds one.
  EXPECT_EQ(ReadAll(path).find("xxx"), std::string::npos);
}

TEST(StringSetFile, ReportsFilesItCannotReadOrWrite) {
  QTemporaryDir dir;
  StringSetFile file;
  file.sets[0].name = u"changed"_s;
  EXPECT_TRUE(file.Load(dir.filePath(u"missing.ini"_s))) << "a missing file is the defaults";
  // Load drops what the object held before, so "changed" must be gone.
  EXPECT_EQ(file.sets[0].name, "String Set 1");
  QString error;
  // A folder exists but cannot be read as a file, which separates this case from the missing file
  // above.
  EXPECT_FALSE(file.Load(dir.path(), &error));
  EXPECT_FALSE(error.isEmpty());
  error.clear();
  EXPECT_FALSE(file.Save(dir.filePath(u"no/such/folder/StringSets.ini"_s), &error));
  EXPECT_FALSE(error.isEmpty());
}

// Python's configparser reads what we write as we mean it.
TEST(StringSetFile, PythonsConfigParserReadsTheWrittenFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(u"StringSets.ini"_s);
  StringSetFile file;
  file.sets[4].name = u"Mixed = signs; and \u00E9"_s;
  file.sets[4].strings[0] = u"DFMBK3099[ CR] // = remark"_s;
  file.sets[7].commentsAllowed = true;
  ASSERT_TRUE(file.Save(path));

  const char* source = std::getenv("IMVARA_SOURCE_DIR");
  const std::string command = "/usr/bin/python3 " + std::string(source != nullptr ? source : ".") +
                              "/platform/ini_configparser_dump.py '" + path.toStdString() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  ::pclose(pipe);

  // Section, key and value come as hex fields with tabs between them, so no character inside a
  // value can be taken for a separator.
  const auto fromHex = [](const std::string& hex) {
    QByteArray bytes = QByteArray::fromHex(QByteArray::fromStdString(hex));
    return QString::fromLatin1(bytes);
  };
  std::map<std::pair<QString, QString>, QString> values;
  // Without any output find gives npos, and adding 1 wraps to 0; the loop is then skipped and the
  // count below fails.
  std::size_t pos = out.find('\n') + 1;  // after "FILE"
  while (pos < out.size()) {
    const auto end = out.find('\n', pos);
    const std::string line = out.substr(pos, end - pos);
    pos = end + 1;
    const auto tab1 = line.find('\t');
    const auto tab2 = line.find('\t', tab1 + 1);
    ASSERT_NE(tab2, std::string::npos) << line;
    values[{fromHex(line.substr(0, tab1)), fromHex(line.substr(tab1 + 1, tab2 - tab1 - 1))}] =
        fromHex(line.substr(tab2 + 1));
  }
  // Ten sections with 13 keys each: the name, the comments flag and eleven strings.
  EXPECT_EQ(values.size(), 10u * 13u);
  // The keys are in lower case because configparser folds option names; section names keep their
  // case.
  EXPECT_EQ((values[{u"String Set 5"_s, u"name"_s}]), file.sets[4].name);
  EXPECT_EQ((values[{u"String Set 5"_s, u"string 1"_s}]), file.sets[4].strings[0]);
  EXPECT_EQ((values[{u"String Set 8"_s, u"comments allowed"_s}]), "1");
  // configparser strips blanks around a value, so the default blank arrives as empty text.
  EXPECT_EQ((values[{u"String Set 10"_s, u"string 11"_s}]), "");
}

}  // namespace
