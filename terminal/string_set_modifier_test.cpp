/*
 * Drives the dialog as a user would, with clicks and key strokes, against a real StringSets.ini in
 * which every string is different. Each test then compares up to three places: the boxes on
 * screen, the table published through Strings(), and the file. They can differ on purpose, as
 * after Cancel or a failed write, so a check of one does not stand for the others. The fixture's
 * messages and answers record and steer the message boxes.
 */
#include "terminal/string_set_modifier.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "terminal/terminal_test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Writes a fresh file before each test. Texts such as "S3K1" name their own set and key, so a
// string that lands in the wrong place is seen at once.
class StringSetModifierTest : public terminal_test::TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    // The user's own string sets, where the program writes them.
    m_path = StringSetFile::WritePath();
    ASSERT_FALSE(m_path.isEmpty());
    // Every set has its own strings in the file.
    StringSetFile file;
    for (int s = 0; s < StringSetFile::kSets; ++s) {
      file.sets[s].name = u"Set %1 from file"_s.arg(s + 1);
      for (int k = 0; k < StringSet::kStrings; ++k) file.sets[s].strings[k] = u"S%1K%2"_s.arg(s + 1).arg(k + 1);
    }
    ASSERT_TRUE(file.Save(m_path));
    // The bytes as saved, for tests that must show the file was left alone.
    m_before = FileBytes();
  }

  QByteArray FileBytes() const {
    QFile f(m_path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Reads the file anew through StringSetFile; if that failed, the defaults would come back and
  // not match the fixture's texts.
  StringSetFile Stored() const {
    StringSetFile file;
    file.Load(m_path);
    return file;
  }
  // Takes the number on the key, 2 to 12; the string's index is 2 less, so F4 is strings[2].
  static QLineEdit* Key(StringSetModifier& dialog, int fkey) {
    return dialog.findChild<QLineEdit*>(u"m_txtF%1"_s.arg(fkey));
  }
  static QComboBox* Names(StringSetModifier& dialog) { return dialog.findChild<QComboBox*>(u"m_cmbSetName"_s); }
  static QPushButton* Button(StringSetModifier& dialog, const char* name) {
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
  }
  // Real key strokes are needed: setText sends no textEdited, and the dialog would not see a
  // change.
  static void Edit(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  QString m_path;
  QByteArray m_before;
};

TEST_F(StringSetModifierTest, OpensOnTheActiveSet) {
  // The argument counts from 0, so 2 opens "Set 3 from file".
  StringSetModifier dialog(2);
  EXPECT_EQ(dialog.windowTitle(), "String Set Modifier");
  EXPECT_EQ(dialog.size(), QSize(386, 375));
  ASSERT_EQ(Names(dialog)->count(), 10);
  EXPECT_EQ(Names(dialog)->itemText(9), "Set 10 from file");
  EXPECT_EQ(Names(dialog)->currentText(), "Set 3 from file");
  EXPECT_EQ(Key(dialog, 2)->text(), "S3K1");
  EXPECT_EQ(Key(dialog, 12)->text(), "S3K11");
  EXPECT_FALSE(dialog.IsModified());
  dialog.show();
  widgettest::GrabToPng(dialog, u"string_set_modifier"_s);
}

TEST_F(StringSetModifierTest, SaveWritesAllTenSetsWithRenamesAndEdits) {
  StringSetModifier dialog(0);
  // Set 2 renamed, then set 5 chosen: the new name stays in the list.
  Names(dialog)->setCurrentIndex(1);
  Names(dialog)->lineEdit()->selectAll();
  QTest::keyClicks(Names(dialog)->lineEdit(), u"Renamed two"_s);
  // Leaving set 2 is what moves the typed name into its list item.
  Names(dialog)->setCurrentIndex(4);
  EXPECT_EQ(Names(dialog)->itemText(1), "Renamed two");
  // Set 3 edited, with a string longer than the old 99-character limit.
  Names(dialog)->setCurrentIndex(2);
  const QString longText = QString(120, u'z');
  Edit(Key(dialog, 4), longText);
  Button(dialog, "m_btnSave")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(messages.empty()) << "saved: nothing to ask";
  // The set shown last, index 2, is what the main window takes over as the active one.
  EXPECT_EQ(dialog.m_nTempIndex, 2);

  const StringSetFile stored = Stored();
  EXPECT_EQ(stored.sets[1].name, "Renamed two");
  EXPECT_EQ(stored.sets[2].strings[2], longText);
  // Sets that were never shown or never edited must come through the save as they were.
  EXPECT_EQ(stored.sets[0].strings[0], "S1K1");
  EXPECT_EQ(stored.sets[9].strings[10], "S10K11");
  EXPECT_EQ(StringSetModifier::Strings()[2][2], longText);
  // Index 11 is the empty twelfth entry behind the eleven strings.
  EXPECT_EQ(StringSetModifier::Strings()[2][11], "");
}

// Toggling only Comments Allowed is a change: closing asks, and Yes writes the flag.
TEST_F(StringSetModifierTest, AChangedCommentsFlagIsSaved) {
  {
    // The inner block destroys the first dialog before a second one opens on the same file.
    StringSetModifier dialog(3);
    dialog.show();
    dialog.findChild<QCheckBox*>(u"m_chkCommentsAllowed"_s)->click();
    answers = {QMessageBox::No};
    dialog.close();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Do you want to save changes?");
    EXPECT_EQ(FileBytes(), m_before);
    // Answering No still publishes the strings, though the file stays as it was.
    EXPECT_EQ(StringSetModifier::Strings()[3][0], "S4K1");
  }
  messages.clear();
  StringSetModifier dialog(3);
  dialog.show();
  dialog.findChild<QCheckBox*>(u"m_chkCommentsAllowed"_s)->click();
  dialog.close();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(Stored().sets[3].commentsAllowed);
  // The neighbouring set must not pick up the flag.
  EXPECT_FALSE(Stored().sets[2].commentsAllowed);
}

// Cancel after editing set 1, switching to set 4 and editing it: No publishes the stored edit of set 1 only and leaves
// the file; Yes writes both.
TEST_F(StringSetModifierTest, CancelAndTheClosePrompt) {
  // No has to come first: it leaves the file untouched, so the run with Yes starts from the same
  // contents.
  for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
    SCOPED_TRACE(answer == QMessageBox::Yes ? "Yes" : "No");
    answers = {answer};
    messages.clear();
    StringSetModifier dialog(0);
    Edit(Key(dialog, 2), u"edited one"_s);
    // The change of set stores the edit of set 1; the edit of set 4 that follows is still only in
    // its box when Cancel is clicked.
    Names(dialog)->setCurrentIndex(3);
    Edit(Key(dialog, 3), u"edited four"_s);
    Button(dialog, "m_btnCancel")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_EQ(messages.size(), 1u);
    const auto& published = StringSetModifier::Strings();
    EXPECT_EQ(published[0][0], "edited one");
    if (answer == QMessageBox::No) {
      // F3 is strings[1], so the file's text for it is "S4K2".
      EXPECT_EQ(published[3][1], "S4K2");
      EXPECT_EQ(FileBytes(), m_before);
    } else {
      EXPECT_EQ(published[3][1], "edited four");
      EXPECT_EQ(Stored().sets[0].strings[0], "edited one");
      EXPECT_EQ(Stored().sets[3].strings[1], "edited four");
    }
  }
}

TEST_F(StringSetModifierTest, ClearAllEmptiesTheShownSet) {
  StringSetModifier dialog(5);
  Button(dialog, "m_btnClearAll")->click();
  for (int fkey = 2; fkey <= 12; ++fkey) EXPECT_EQ(Key(dialog, fkey)->text(), "");
  EXPECT_TRUE(dialog.IsModified());
  Button(dialog, "m_btnSave")->click();
  // The stored text was "S6K1" and not the default blank, so the emptied box is saved as empty
  // text.
  EXPECT_EQ(Stored().sets[5].strings[0], "");
  EXPECT_EQ(Stored().sets[4].strings[0], "S5K1");
}

TEST_F(StringSetModifierTest, TheDefaultBlankIsShownEmptySoTypingSendsNoLeadingBlank) {
  ASSERT_TRUE(QFile::remove(m_path));  // no file: every string is the default blank
  StringSetModifier dialog(0);
  dialog.show();
  for (int fkey = 2; fkey <= 12; ++fkey) EXPECT_EQ(Key(dialog, fkey)->text(), "");
  QLineEdit* f2 = Key(dialog, 2);
  // A click near the right edge puts the cursor behind any text; a blank shown in the box would
  // end up in front of "abc".
  QTest::mouseClick(f2, Qt::LeftButton, {}, QPoint(f2->width() - 8, f2->height() / 2));
  QTest::keyClicks(f2, u"abc"_s);
  widgettest::GrabToPng(dialog, u"string_set_modifier_defaults"_s);
  Button(dialog, "m_btnSave")->click();
  EXPECT_EQ(StringSetModifier::Strings()[0][0], "abc");
  // The keys left alone keep what the file had for them.
  EXPECT_EQ(StringSetModifier::Strings()[0][1], " ");
  // "String 2 =  " holds the separating blank and then the default blank itself.
  EXPECT_TRUE(FileBytes().contains("String 1 = abc\r\nString 2 =  \r\n")) << FileBytes().left(200).toStdString();
}

TEST_F(StringSetModifierTest, AFileThatCannotBeWrittenStillPublishesTheStrings) {
  QFile::remove(m_path);
  // The folder in the file's place makes both the load at the start and the later save fail.
  ASSERT_TRUE(QDir().mkpath(m_path));  // a folder where the file should be
  StringSetModifier dialog(0);
  EXPECT_EQ(Names(dialog)->itemText(0), "String Set 1") << "unreadable: the defaults";
  // Drops the warning from loading, so the single message counted below is the one from saving.
  messages.clear();
  Edit(Key(dialog, 2), u"kept"_s);
  Button(dialog, "m_btnSave")->click();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
  // The edit is published although nothing could be written.
  EXPECT_EQ(StringSetModifier::Strings()[0][0], "kept");
}

TEST_F(StringSetModifierTest, CharactersTheFileCannotHoldAreNotTaken) {
  StringSetModifier dialog(0);
  Key(dialog, 2)->clear();
  Key(dialog, 2)->setFocus();
  // U+20AC lies outside Latin-1 and must be refused; U+00E9 lies inside it and must be taken.
  // Sending both shows that the box does accept input and that the validator makes the difference.
  QKeyEvent euro(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, u"\u20AC"_s);
  QApplication::sendEvent(Key(dialog, 2), &euro);
  QKeyEvent e(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, u"\u00E9"_s);
  QApplication::sendEvent(Key(dialog, 2), &e);
  EXPECT_EQ(Key(dialog, 2)->text(), u"\u00E9"_s);
}

}  // namespace
