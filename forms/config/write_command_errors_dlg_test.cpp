/*
 * Checks the error dialog's layout, the lines it builds from its three lists, and a full modal run
 * that ends with OK. The line tests call FillList directly, without showing the dialog, while the
 * last test relies on opening to fill the list. Widgets are reached through their object names, so
 * renaming one in the dialog breaks these tests.
 */
#include "forms/config/write_command_errors_dlg.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "tests/qtsupport/widget_test_support.h"

namespace {

// Two entries, because FillList skips exactly that many at the start of each list.
const QStringList kHeading = {QStringLiteral("Command"), QStringLiteral("-------")};

QListWidget* ListOf(WriteCommandErrorsDlg& dlg) {
  return dlg.findChild<QListWidget*>(QStringLiteral("errorList"));
}

// Returns the items' padded text, which differs from what the delegate draws.
QStringList Lines(WriteCommandErrorsDlg& dlg) {
  QStringList lines;
  QListWidget* list = ListOf(dlg);
  for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  return lines;
}

TEST(WriteCommandErrorsDlg, LaysOutCaptionsListAndOk) {
  WriteCommandErrorsDlg dlg;
  EXPECT_EQ(dlg.windowTitle(), "Command Errors");
  EXPECT_EQ(dlg.size(), QSize(594, 399));
  EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
  EXPECT_FALSE(dlg.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                    Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint));
  const auto* commands = dlg.findChild<QPushButton*>(QStringLiteral("commandsCaption"));
  const auto* error = dlg.findChild<QPushButton*>(QStringLiteral("errorCaption"));
  const auto* ok = dlg.findChild<QPushButton*>(QStringLiteral("okButton"));
  ASSERT_TRUE(commands && error && ok);
  EXPECT_EQ(commands->text(), "Commands");
  EXPECT_EQ(commands->geometry(), QRect(8, 16, 336, 24));
  EXPECT_EQ(error->text(), "Error");
  EXPECT_EQ(error->geometry(), QRect(344, 16, 240, 24));
  EXPECT_EQ(ListOf(dlg)->geometry(), QRect(8, 40, 576, 303));
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_EQ(ok->geometry(), QRect(237, 360, 120, 24));
}

TEST(WriteCommandErrorsDlg, ListsEntriesAfterTheHeadingWithTheirErrors) {
  WriteCommandErrorsDlg dlg;
  // The blank entry in the middle must not produce a line, so PREBK2 ends up as item 2.
  dlg.m_strarrayCommandList = kHeading + QStringList{"ABCDEF", "", "Beeper Volume"};
  dlg.m_strarrayRangeList = kHeading + QStringList{"PREBK2"};
  dlg.m_strarrayNoResponseList = kHeading;  // heading only: no line
  dlg.FillList();

  // The entry column has 110 characters: 110 - 6 = 104 blanks after "ABCDEF", and 110 - 13 = 97
  // after "Beeper Volume".
  const QString pad(104, QLatin1Char(' '));
  const QStringList expected = {
      "ABCDEF" + pad + "Unknown Command",
      "Beeper Volume" + QString(97, QLatin1Char(' ')) + "Unknown Command",
      "PREBK2" + pad + "Command out of range: ",
  };
  EXPECT_EQ(Lines(dlg), expected);
  EXPECT_EQ(ListOf(dlg)->item(2)->data(WriteCommandErrorsDlg::kEntryRole).toString(), "PREBK2");

  dlg.m_strarrayNoResponseList << QStringLiteral("TRGMOD");
  dlg.FillList();  // opening again shows the lists as they are now, once
  ASSERT_EQ(Lines(dlg).size(), 4);
  EXPECT_EQ(Lines(dlg).last(), "TRGMOD" + pad + "No response from the Device");

  // A name longer than its column keeps all of it and still ends with the error.
  dlg.m_strarrayCommandList = kHeading + QStringList{QString(120, QLatin1Char('x'))};
  dlg.FillList();
  EXPECT_EQ(Lines(dlg).first(), QString(120, QLatin1Char('x')) + "Unknown Command");
}

TEST(WriteCommandErrorsDlg, OpensFilledAndOkCloses) {
  WriteCommandErrorsDlg dlg;
  dlg.m_strarrayCommandList = kHeading + QStringList{"Good Read Beep"};
  dlg.m_strarrayRangeList = kHeading + QStringList{"PREBK2", "Trigger Timeout"};
  dlg.m_strarrayNoResponseList = kHeading + QStringList{"Power Up Beep"};
  // exec() blocks, so the checks are queued beforehand and run inside its event loop. The click at
  // the end is what lets exec() return.
  QTimer::singleShot(0, &dlg, [&] {
    // Opening alone filled the list: 1 + 2 + 1 entries, with headings left out.
    EXPECT_EQ(ListOf(dlg)->count(), 4);
    // Selecting a row puts the highlighted colours into the picture as well.
    ListOf(dlg)->setCurrentRow(1);
    widgettest::GrabToPng(dlg, QStringLiteral("write_command_errors"));
    dlg.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
  });
  EXPECT_EQ(dlg.exec(), QDialog::Accepted);
}

}  // namespace
