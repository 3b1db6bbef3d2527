// The dialog in which the user edits a configuration file's description.
#include "forms/file_description_dlg.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "tests/qtsupport/widget_test_support.h"

namespace {

TEST(FileDescriptionDlg, EditsTheDescriptionAndEndsWithItsButtons) {
  // A new dialog for each button, since a click ends the dialog and sets its result.
  for (const char* button : {"okButton", "cancelButton"}) {
    FileDescriptionDlg dialog;
    dialog.FileDescTxtBox()->setPlainText("old");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.FileDescTxtBox()->setFocus();
    // With "old" selected, the first typed key replaces it; otherwise the new text would be mixed
    // with it.
    dialog.FileDescTxtBox()->selectAll();
    QTest::keyClicks(dialog.FileDescTxtBox(), "Bench unit");
    // Return must add a line break to the text and not press a button, which would close the
    // dialog before the second line is typed.
    QTest::keyClick(dialog.FileDescTxtBox(), Qt::Key_Return);
    QTest::keyClicks(dialog.FileDescTxtBox(), "line two");
    EXPECT_EQ(dialog.FileDescTxtBox()->toPlainText(), "Bench unit\nline two");
    if (QByteArrayView(button) == "okButton") widgettest::GrabToPng(dialog, "file_description_dlg");
    QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QByteArrayView(button) == "okButton" ? QDialog::Accepted : QDialog::Rejected);
  }
}

}  // namespace
