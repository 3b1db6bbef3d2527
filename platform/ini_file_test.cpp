/*
 * Exercises the INI reader and writer, from literal byte strings up to files on disk. Tests on
 * small inputs build an IniFile with FromBytes and compare look-ups or the exact output bytes, so
 * line endings and untouched lines count as well. The last part checks against a second reader:
 * random files go to a temporary directory, a Python script dumps what configparser sees in them,
 * and the dump is matched to our own reading by position in the path list.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

using platform::IniFile;

namespace {

// A new directory for one test, deleted with its contents at the end of the scope, so it has to
// outlive the loads, saves and the Python run that use its paths.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ini_file_test.XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, which is why it gets a writable local
    // string.
    path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string File(const std::string& name) const { return (path / name).string(); }
};

// Binary mode and the explicit length keep CR LF and NUL bytes as given. The stream closes on
// return, so the next call can read the whole file.
void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct ReadCase {
  int row;
  std::string content;
  std::string section;
  std::string key;
  // nullopt means the key is not found, which differs from a key with an empty value (row 9
  // against row 21).
  std::optional<std::string> expected;
};

TEST(IniFileTest, ReadsWithProfileRules) {
  using namespace std::string_literals;
  // Row 6 finds nothing because j stands only in the second [A], and sections of one name are not
  // merged. In row 13 the unclosed "[a" is no header, so section a does not exist. Row 17 needs
  // the s suffix: a plain literal would end at its NUL byte.
  const std::vector<ReadCase> cases = {
      {0, "[Settings]\r\nName=Foo\r\n", "Settings", "Name", "Foo"},
      {1, "[settings]\nNAME=Foo\n", "SETTINGS", "name", "Foo"},
      {2, "  [ String Set 1 ]  \n  String 1 =  text with  blanks \t\n", "string set 1", "STRING 1",
       "text with  blanks"},
      {3, "[String Set 1] \r\nString 1 = x\r\n", "String Set 1", "String 1", "x"},
      {4, "[a]\nk=1\nK=2\n", "a", "k", "1"},
      {5, "[a]\nk=1\n[A]\nk=2\nj=3\n", "A", "k", "1"},
      {6, "[a]\nk=1\n[A]\nk=2\nj=3\n", "a", "j", std::nullopt},
      {7, "[a]\nk=1\n[b]\n", "b", "k", std::nullopt},
      {8, "[a]\nk=x=y\n", "a", "k", "x=y"},
      {9, "[a]\nk=\n", "a", "k", ""},
      {10, "[a]\n;k=1\n#k=2\nk=3\n", "a", "k", "3"},
      {11, "[a]\nnoise\n=orphan\nk=1\n", "a", "k", "1"},
      {12, "[a]\r\nk=1\nj=2", "a", "j", "2"},
      {13, "[a\nk=1\n", "a", "k", std::nullopt},
      {14, "k=1\n[a]\n", "", "k", "1"},
      {15, "k=1\n[a]\n", "a", "k", std::nullopt},
      {16, "[a]\nk=1\r\r\n", "a", "k", "1"},
      {17, "[a]\nk=x\0y\n"s, "a", "k", "x\0y"s},
      {18, "[a] trailing words\nk=v\n", "a", "k", "v"},
      {19, "[a]\nk=\xe9t\xe9\n", "a", "k", "\xe9t\xe9"},
      {20, "", "a", "k", std::nullopt},
      {21, "[a]\nk=v\n", "a", "missing", std::nullopt},
  };
  for (const auto& c : cases) {
    const IniFile file = IniFile::FromBytes(c.content);
    EXPECT_EQ(file.Value(c.section, c.key), c.expected) << "row " << c.row;
  }
}

// A present key without leading digits gives 0, not the fallback. "0x10" stops at the x, "+5"
// fails at the plus sign and "- 3" at the blank after the minus, while " 5 " works because the
// value is trimmed first.
TEST(IniFileTest, IntValueTakesLeadingDigits) {
  const struct {
    const char* value;
    int expected;
  } cases[] = {{"42", 42},
               {"-7", -7},
               {"12abc", 12},
               {"abc", 0},
               {"", 0},
               {"+5", 0},
               {" 5 ", 5},
               {"0x10", 0},
               {"- 3", 0},
               {"99999999999", INT_MAX},
               {"-99999999999", INT_MIN},
               {"2147483647", INT_MAX},
               {"-2147483648", INT_MIN}};
  for (const auto& c : cases) {
    const IniFile file = IniFile::FromBytes(std::string("[s]\nk=") + c.value + "\n");
    // 99 is no expected result in the table, so a key wrongly taken as missing would show up here.
    EXPECT_EQ(file.IntValue("s", "k", 99), c.expected) << "value '" << c.value << "'";
  }
  EXPECT_EQ(IniFile::FromBytes("[s]\n").IntValue("s", "k", 99), 99);
}

TEST(IniFileTest, WritesChangeOneLineAndKeepTheRest) {
  IniFile file = IniFile::FromBytes(
      "; comment\r\n[Settings]\r\nName=Old\r\n\r\n[Other]\r\nX = 1\r\nodd line\r\n[settings]\r\nName=Dup\r\n");
  ASSERT_TRUE(file.SetValue("SETTINGS", "name", "New"));   // existing key keeps its spelling
  ASSERT_TRUE(file.SetValue("Settings", "Added", " v "));  // goes after the last key, before the blank line
  ASSERT_TRUE(file.SetValue("other", "Y", ""));
  ASSERT_TRUE(file.SetValue("Third", "k", "v=w"));  // new section at the end
  // Y goes after "odd line": a line that is no key still counts as section content, whereas the
  // blank line before [Other] stays behind the added key. The later [settings] duplicate keeps its
  // value because the edits went to the first match.
  EXPECT_EQ(file.ToBytes(),
            "; comment\r\n[Settings]\r\nName=New\r\nAdded= v \r\n\r\n[Other]\r\nX = 1\r\nodd line\r\nY=\r\n"
            "[settings]\r\nName=Dup\r\n[Third]\r\nk=v=w\r\n");
  // The blanks around v are in the bytes, but reading trims them, so they do not survive a write
  // and a read.
  EXPECT_EQ(file.Value("settings", "added"), "v");
  EXPECT_EQ(file.Value("third", "K"), "v=w");

  IniFile lf = IniFile::FromBytes("[a]\nk=1\n");
  ASSERT_TRUE(lf.SetValue("a", "j", "2"));
  EXPECT_EQ(lf.ToBytes(), "[a]\nk=1\nj=2\n");

  IniFile empty;
  ASSERT_TRUE(empty.SetValue("Settings", "Name", "x"));
  // The unnamed section has no header, so its key must go before [Settings]; appended at the end
  // it would belong to that section.
  ASSERT_TRUE(empty.SetValue("", "Top", "y"));
  EXPECT_EQ(empty.ToBytes(), "Top=y\r\n[Settings]\r\nName=x\r\n");
}

// A line break in a value would add lines of its own: "lf\n[x]" would open a section x. The same
// names without the offending character are valid, so a refusal comes from that character alone.
TEST(IniFileTest, RefusesWhatALineCannotHold) {
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {{"s", "k", "two\r\nlines"}, {"s", "k", "lf\n[x]"}, {"s\n", "k", "v"}, {"s]", "k", "v"},
               {" s", "k", "v"},           {"s", "", "v"},        {"s", "k=1", "v"}, {"s", " k", "v"},
               {"s", "[k", "v"},           {"s", ";k", "v"},      {"s", "#k", "v"},  {"s", "k\r", "v"}};
  for (const auto& c : cases) {
    // A new file per row, so that a change let through by one row cannot affect the next.
    IniFile file = IniFile::FromBytes("[s]\r\nk=old\r\n");
    EXPECT_FALSE(file.SetValue(c.section, c.key, c.value)) << c.section << "/" << c.key;
    EXPECT_EQ(file.ToBytes(), "[s]\r\nk=old\r\n");
  }
}

TEST(IniFileTest, ListsNamesOnceWithTheirFirstSpelling) {
  IniFile file = IniFile::FromBytes("top=1\n[Alpha]\nKey=1\nkey=2\nOther=3\n[beta]\n[ALPHA]\nLate=4\n");
  // The unnamed section is listed because top=1 gives it a key. [ALPHA] adds no second entry, and
  // its Late is missing from the keys below.
  EXPECT_EQ(file.Sections(), (std::vector<std::string>{"", "Alpha", "beta"}));
  EXPECT_EQ(file.Keys("alpha"), (std::vector<std::string>{"Key", "Other"}));
  EXPECT_TRUE(file.Keys("beta").empty());
  EXPECT_TRUE(file.HasSection("BETA"));
  EXPECT_FALSE(file.HasSection("gamma"));
  EXPECT_TRUE(file.RemoveKey("ALPHA", "KEY"));
  // Removing Key=1 uncovers the duplicate key=2, which now is the first match.
  EXPECT_EQ(file.Value("alpha", "key"), "2");
  EXPECT_FALSE(file.RemoveKey("gamma", "key"));
}

// Many names: every one found in any case, the first of duplicates winning, as in a small file.
TEST(IniFileTest, FindsEveryNameOfAFileOfManySectionsAndKeys) {
  constexpr int kNames = 20000;
  std::string text = "[Keys]\n";
  for (int i = 0; i < kNames; ++i) text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  for (int i = 0; i < kNames; ++i) text += "[Section" + std::to_string(i) + "]\nv=" + std::to_string(i) + "\n";
  // Duplicates in another spelling: ignored.
  text += "[SECTION7]\nv=late\n[keys]\nkey7=late\n";
  const IniFile file = IniFile::FromBytes(text);
  for (int i = 0; i < kNames; ++i) {
    const std::string n = std::to_string(i);
    // At i = 7 both look-ups also have a later duplicate with the value "late", which must lose.
    ASSERT_EQ(file.Value("keys", "KEY" + n), n);
    ASSERT_EQ(file.Value("sEcTiOn" + n, "V"), n);
  }
  EXPECT_FALSE(file.Value("Keys", "Key" + std::to_string(kNames)));
  EXPECT_FALSE(file.HasSection("Section" + std::to_string(kNames)));
  // The 20000 numbered sections plus [Keys]; the two respelled duplicates add nothing.
  EXPECT_EQ(file.Sections().size(), static_cast<std::size_t>(kNames + 1));
  EXPECT_EQ(file.Keys("Keys").size(), static_cast<std::size_t>(kNames));
  EXPECT_EQ(file.Keys("Keys")[kNames - 1], "Key" + std::to_string(kNames - 1));
}

TEST(IniFileTest, LoadsAndSavesFiles) {
  TempDir dir;
  IniFile file;
  EXPECT_EQ(file.Load(dir.File("missing.ini")), IniFile::LoadResult::Missing);
  std::string error;
  // A directory exists but cannot be read as a file, so it counts as Failed, not Missing.
  EXPECT_EQ(file.Load(dir.path.string(), &error), IniFile::LoadResult::Failed);
  EXPECT_FALSE(error.empty());

  // A file beyond the size limit is refused rather than read into memory.
  const std::string big = dir.File("big.ini");
  WriteBytes(big, "[a]\n");
  // Extends the 4-byte file to one byte over the limit without writing the content out.
  ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(IniFile::kMaxFileSize + 1)), 0);
  EXPECT_EQ(file.Load(big), IniFile::LoadResult::Failed);

  const std::string path = dir.File("About.ini");
  WriteBytes(path, "[Settings]\nTitle=Old\n");
  ASSERT_EQ(file.Load(path), IniFile::LoadResult::Loaded);
  // The object is reused after failed loads and starts out with CR LF, so this shows that Load
  // takes the line ending from the file.
  EXPECT_FALSE(file.UsesCrLf());
  ASSERT_TRUE(file.SetValue("settings", "title", "New"));
  ASSERT_TRUE(file.Save(path));
  // A second object reads the result, so the check covers the bytes on disk rather than the memory
  // of the first.
  IniFile again;
  ASSERT_EQ(again.Load(path), IniFile::LoadResult::Loaded);
  EXPECT_EQ(again.ToBytes(), "[Settings]\nTitle=New\n");
}

// --- comparison with Python's configparser -------------------------------------------------------------------

struct PeerValue {
  std::string section, key, value;
};
using PeerResult = std::optional<std::vector<PeerValue>>;  // nullopt: configparser refused the file

// Turns pairs of hex digits into bytes, "e9" into the byte 0xE9. Hex keeps tabs, line breaks and
// non-ASCII bytes in names or values from disturbing the line format of the dump.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Runs the script once for the whole list and returns one entry per "FILE" line, in output order.
// The result is empty when the pipe cannot be opened. Paths are put in single quotes, so they must
// not contain one.
std::vector<PeerResult> ReadWithConfigParser(const std::vector<std::string>& paths) {
  const char* source = std::getenv("IMVARA_SOURCE_DIR");
  std::string command = "/usr/bin/python3 " + std::string(source ? source : ".") + "/platform/ini_configparser_dump.py";
  for (const auto& p : paths) command += " '" + p + "'";
  std::vector<PeerResult> results;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return results;
  std::string line;
  char buffer[4096];
  // Collected in full before parsing, since fgets returns at most 4095 characters at a time and
  // may cut a line in two.
  std::string all;
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) all += buffer;
  ::pclose(pipe);
  std::size_t pos = 0;
  while (pos < all.size()) {
    auto end = all.find('\n', pos);
    if (end == std::string::npos) end = all.size();
    line = all.substr(pos, end - pos);
    pos = end + 1;
    if (line == "FILE") {
      results.emplace_back(std::vector<PeerValue>{});
    } else if (line == "REFUSED" && !results.empty()) {
      // Turns the entry into nullopt; the test in the next branch then skips further rows of that
      // file.
      results.back().reset();
    } else if (!results.empty() && results.back()) {
      // A row is section, key and value in hex between tabs: "61\t6b\t31" is key k with value 1 in
      // section a.
      const auto t1 = line.find('\t');
      const auto t2 = line.find('\t', t1 + 1);
      results.back()->push_back(
          {FromHex(line.substr(0, t1)), FromHex(line.substr(t1 + 1, t2 - t1 - 1)), FromHex(line.substr(t2 + 1))});
    }
  }
  return results;
}

// Files that both readers accept: distinct section names, no indented key lines (continuations for configparser).
std::string RandomIniText(std::mt19937& rng) {
  static const char* const kSections[] = {"Settings", "String Set 1", "ImageCapture", "CalvaneApp", "a b", "X"};
  static const char* const kKeys[] = {"Name", "name", "String 1", "Exposure", "Left", "k", "Comments Allowed"};
  static const char* const kValues[] = {"",           "1",
                                        "-7",         "text with  blanks",
                                        "a=b",        "x;y#z",
                                        "\xe9t\xe9",  "C:\\Program Files\\Veltrix",
                                        "\"quoted\"", "[not a section]"};
  static const char* const kPads[] = {"", " ", "  ", "\t"};
  // Taking the array by reference keeps its size known to std::size; by value it would decay to a
  // pointer.
  auto pick = [&rng](const auto& array) { return array[rng() % std::size(array)]; };
  const std::string eol = (rng() % 2) ? "\r\n" : "\n";
  std::string text;
  std::vector<std::size_t> order = {0, 1, 2, 3, 4, 5};
  // Taking the first one to four names of a shuffled order keeps section names distinct within a
  // file.
  std::shuffle(order.begin(), order.end(), rng);
  const std::size_t sections = 1 + rng() % 4;
  for (std::size_t s = 0; s < sections; ++s) {
    text += std::string("[") + kSections[order[s]] + "]" + pick(kPads) + eol;
    const std::size_t lines = rng() % 6;
    for (std::size_t l = 0; l < lines; ++l) {
      // Two of six outcomes give a comment or a blank line, the other four a key line. Keys may
      // repeat, also as Name and name.
      switch (rng() % 6) {
        case 0:
          text += "; a comment" + eol;
          break;
        case 1:
          text += eol;
          break;
        default:
          text += std::string(pick(kKeys)) + pick(kPads) + "=" + pick(kPads) + pick(kValues) + pick(kPads) + eol;
      }
    }
  }
  return text;
}

TEST(IniFileTest, ReadsWhatConfigParserReads) {
  TempDir dir;
  // The fixed seed makes a failing file reproducible.
  std::mt19937 rng(20261217);
  std::vector<std::string> paths;
  std::vector<IniFile> ours;
  for (int i = 0; i < 150; ++i) {
    const std::string text = RandomIniText(rng);
    paths.push_back(dir.File("read" + std::to_string(i) + ".ini"));
    WriteBytes(paths.back(), text);
    ours.push_back(IniFile::FromBytes(text));
  }
  // Our writer's output read back by configparser.
  for (int i = 0; i < 50; ++i) {
    IniFile written = IniFile::FromBytes(RandomIniText(rng));
    // Odd rounds write to Settings, which the random text may already have; even rounds have to
    // create their section.
    const std::string section = (i % 2) ? "Settings" : "New Section";
    ASSERT_TRUE(written.SetValue(section, "Written Key", "value " + std::to_string(i) + " = \xe9"));
    ASSERT_TRUE(written.SetValue(section, "name", " padded "));
    paths.push_back(dir.File("write" + std::to_string(i) + ".ini"));
    ASSERT_TRUE(written.Save(paths.back()));
    // Keeps the edited object, so configparser's view of the saved file is compared with our state
    // in memory. It must be pushed in step with the path, as both lists share one index.
    ours.push_back(written);
  }
  const auto peer = ReadWithConfigParser(paths);
  ASSERT_EQ(peer.size(), paths.size()) << "python3 configparser did not answer";
  std::size_t compared = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!peer[i]) continue;  // configparser refuses duplicate keys; those files say nothing about the other rules
    ++compared;
    std::vector<std::string> peerSections;
    for (const auto& v : *peer[i]) {
      EXPECT_EQ(ours[i].Value(v.section, v.key), v.value) << paths[i] << " [" << v.section << "] " << v.key;
      if (peerSections.empty() || peerSections.back() != v.section) peerSections.push_back(v.section);
    }
    std::size_t keyCount = 0;
    for (const auto& s : ours[i].Sections()) keyCount += ours[i].Keys(s).size();
    // The loop above only shows that configparser's keys are found by us; equal counts also rule
    // out keys that only we report.
    EXPECT_EQ(keyCount, peer[i]->size()) << paths[i];
  }
  EXPECT_GT(compared, paths.size() / 2);  // the comparison must not pass by configparser refusing everything
}

}  // namespace
