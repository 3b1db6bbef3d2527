/*
 * Exercises the history and the two text rules without a window. The settings test points both
 * settings paths into a temporary folder before the first load and clears them at the end, so
 * stored entries come from that test alone.
 */
#include "terminal/command_history.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

#include "services/application_settings.h"

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(CommandHistory, CompletesAMenuCommandUnlessATerminatorEndsIt) {
  struct Row {
    QString typed, sent;
  };
  // A question mark does not end a menu command, and a semicolon inside one changes nothing; both
  // still get the point. Blank text stays empty instead of becoming a lone ".".
  const Row rows[] = {
      {u"232bad5"_s, u"232bad5."_s},
      {u"  BEPLVL3  "_s, u"BEPLVL3."_s},
      {u"BEPLVL3."_s, u"BEPLVL3."_s},
      {u"BEPLVL3!"_s, u"BEPLVL3!"_s},
      {u"232BAD5&"_s, u"232BAD5&"_s},
      {u"BEPLVL3@"_s, u"BEPLVL3@"_s},
      {u"REV?"_s, u"REV?."_s},
      {u"A;B"_s, u"A;B."_s},
      {u"   "_s, u""_s},
  };
  for (const Row& row : rows) EXPECT_EQ(CompleteMenuCommand(row.typed), row.sent) << row.typed.toStdString();
}

TEST(CommandHistory, StripsTheRemarkOnlyWhenCommentsAreAllowed) {
  EXPECT_EQ(StripRemark(u"SCNENA1.//scanner on"_s, true), "SCNENA1.");
  EXPECT_EQ(StripRemark(u"SCNENA1.//scanner on"_s, false), "SCNENA1.//scanner on");
  EXPECT_EQ(StripRemark(u"a//b//c"_s, true), "a");
  EXPECT_EQ(StripRemark(u"no remark"_s, true), "no remark");
}

TEST(CommandHistory, TheLatestSpellingMovesToTheTop) {
  CommandHistory history;
  history.entries = {u" "_s, u" "_s};
  EXPECT_TRUE(history.Store(u"bepvol3."_s));
  EXPECT_TRUE(history.Store(u"REV?."_s));
  EXPECT_TRUE(history.Store(u"BEPVOL3."_s));
  // The third store removes "bepvol3." and puts the new spelling on top, so three stores add only
  // two entries to the two blanks.
  EXPECT_EQ(history.entries, QStringList({u"BEPVOL3."_s, u"REV?."_s, u" "_s, u" "_s}));
  EXPECT_FALSE(history.Store(u"   "_s));
  EXPECT_EQ(history.entries.size(), 4);
}

TEST(CommandHistory, KeepsFifteenEntriesInTheSettings) {
  QTemporaryDir dir;
  setenv("IMVARA_SYSTEM_SETTINGS", qPrintable(dir.filePath(u"system.ini"_s)), 1);
  setenv("IMVARA_USER_SETTINGS", qPrintable(dir.filePath(u"user.ini"_s)), 1);
  CommandHistory history;
  history.Load();
  EXPECT_EQ(history.entries, QStringList(CommandHistory::kStoredEntries, u" "_s)) << "missing entries read as blanks";
  for (int i = 0; i < 20; ++i) history.Store(u"CMD%1."_s.arg(i));
  // Fifteen loaded blanks plus twenty different commands. The list is not trimmed in memory; only
  // Save stops at fifteen.
  ASSERT_EQ(history.entries.size(), 35);
  history.Save();
  EXPECT_EQ(CApplicationSettings::ReadSetting(u"ScanData\\SerCmdListPrev0"_s), "CMD19.");
  EXPECT_EQ(CApplicationSettings::ReadSetting(u"ScanData\\SerCmdListPrev14"_s), "CMD5.");
  EXPECT_FALSE(CApplicationSettings::ReadSetting(u"ScanData\\SerCmdListPrev15"_s).has_value());
  CommandHistory again;
  again.Load();
  // A reload gives back just the newest fifteen, CMD19 down to CMD5.
  EXPECT_EQ(again.entries, history.entries.mid(0, 15));
  unsetenv("IMVARA_SYSTEM_SETTINGS");
  unsetenv("IMVARA_USER_SETTINGS");
}

}  // namespace
