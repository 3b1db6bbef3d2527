#include "shell/crash_log.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "services/testing/settings_sandbox.h"

namespace {

TEST(CrashLogTest, FileNameIsEnglishMonthDayYearHourMinuteAndHalfOfDay) {
  // The user's locale must not leak into the name: a German default locale would say "März".
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  struct Case {
    QDateTime time;
    const char* name;
  } const cases[] = {
      {QDateTime(QDate(2005, 3, 5), QTime(14, 30, 45)), "March_05_2005_2_30PM"},
      {QDateTime(QDate(2006, 12, 1), QTime(9, 7, 5)), "December_01_2006_9_07AM"},
      {QDateTime(QDate(2024, 1, 31), QTime(0, 5, 0)), "January_31_2024_12_05AM"},
      {QDateTime(QDate(2024, 7, 4), QTime(12, 0, 59)), "July_04_2024_12_00PM"},
  };
  for (const Case& c : cases) EXPECT_EQ(crash_log::FileBaseName(c.time), QString::fromLatin1(c.name));
  QLocale::setDefault(previous);
}

TEST(CrashLogTest, WritesBelowTheStateFolderAndKeepsTwoFailuresOfOneMinuteApart) {
  SettingsSandbox sandbox({});
  const QDateTime when(QDate(2006, 12, 1), QTime(9, 7, 5));
  const QString path = crash_log::Log(QStringLiteral("std::runtime_error: first"), when);
  EXPECT_EQ(path, sandbox.StatePath(QStringLiteral("logs/December_01_2006_9_07AM.log")));
  const QString again = crash_log::Log(QStringLiteral("std::logic_error: second"), when.addSecs(20));
  EXPECT_EQ(again, path);

  const QString text = QString::fromUtf8(SettingsSandbox::ReadFile(path));
  const qsizetype first = text.indexOf(QStringLiteral("std::runtime_error: first\n"));
  const qsizetype second = text.indexOf(QStringLiteral("std::logic_error: second\n"));
  ASSERT_GE(first, 0);
  ASSERT_GT(second, first);
  // Each entry is a line with the time, then the text: the second entry's time line sits between the two texts.
  EXPECT_GT(text.lastIndexOf(u'\n', second - 1), first);
}

}  // namespace
