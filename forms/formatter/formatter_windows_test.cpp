// The data-formatter window, its two wizards, the command dialogs and the control-character picker, driven as a user
// drives them. Message boxes are recorded instead of shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "forms/formatter/control_char_selection_dlg.h"
#include "forms/formatter/data_format_cmd_dlg.h"
#include "forms/formatter/form_data_formatter.h"
#include "forms/formatter/format_command_dlg.h"
#include "forms/formatter/format_pages.h"
#include "forms/formatter/formatter_support.h"
#include "forms/formatter/pre_suf_pages.h"
#include "services/application_settings.h"
#include "tests/qtsupport/widget_test_support.h"

namespace {

using widgettest::ClickEnabled;
using widgettest::LastShown;
using widgettest::Named;

// Looks the text up in the same table as ShowFormatterMessageKey, so the tests name a message by
// its key and do not depend on its wording.
QString Text(const char* key) {
  return CApplicationSettings::GetStringLiteral(QString::fromLatin1(key));
}

// Records every message the windows show.
class Messages {
 public:
  // The hook holds a pointer to this object, so the object must stay where it is while installed.
  // There is one hook for the process: a test should have one recorder at a time.
  Messages() {
    SetFormatterMessageHook([this](const QString& text) { m_texts.append(text); });
  }
  // Removes the hook before m_texts is destroyed; a later message would otherwise be appended to a
  // dead list.
  ~Messages() { SetFormatterMessageHook({}); }
  // Empties the record as it returns it, so each check sees only the messages shown since the
  // previous call.
  QStringList Take() { return std::exchange(m_texts, {}); }

 private:
  QStringList m_texts;
};

// --- control-character picker ----------------------------------------------------------------------------------------

TEST(ControlCharSelectionDlg, ListsTheCodesAndCollectsDoubleClicks) {
  // The columns add up as 4 + 8 = 12 for the decimal code, 12 + 2 + 19 = 33 for the name and 33 +
  // 4 + 20 = 57 for the description.
  EXPECT_EQ(ControlCharSelectionDlg::RowText(0), QStringLiteral("0x00") + QString(8, u' ') + QStringLiteral("00") +
                                                     QString(19, u' ') + QStringLiteral("NULL") + QString(20, u' ') +
                                                     QStringLiteral("Null"));
  // Every row, the first too, has its columns where the headings are: decimal at 12, name at 33, description at 57.
  for (int code = 0; code < 32; ++code) {
    const QString row = ControlCharSelectionDlg::RowText(code);
    EXPECT_EQ(row.mid(12, 3), QStringLiteral("%1 ").arg(code, 2, 10, QChar(u'0'))) << code;
    EXPECT_EQ(row.at(32), u' ') << code;
    // Trimmed because short names are padded to three characters with a leading blank, as in "
    // CR".
    EXPECT_FALSE(row.mid(33, 3).trimmed().isEmpty()) << code;
    EXPECT_EQ(row.at(56), u' ') << code;
    EXPECT_NE(row.at(57), u' ') << code;
  }
  // A three-letter name takes one blank more than "NULL", 33 + 3 + 21 = 57, which keeps the
  // description in its column.
  EXPECT_EQ(ControlCharSelectionDlg::RowText(27), QStringLiteral("0x1B") + QString(8, u' ') + QStringLiteral("27") +
                                                      QString(19, u' ') + QStringLiteral("ESC") + QString(21, u' ') +
                                                      QStringLiteral("Escape"));
  ControlCharSelectionDlg picker;
  picker.show();
  QApplication::processEvents();
  widgettest::GrabToPng(picker, QStringLiteral("formatter_control_characters_top"));
  auto* list = Named<QListWidget>(&picker, "controlCharacterList");
  ASSERT_EQ(list->count(), 32);
  EXPECT_FALSE(Named<QLineEdit>(&picker, "leftDelimiter")->isEnabled());
  EXPECT_EQ(Named<QLineEdit>(&picker, "rightDelimiter")->text(), "]");
  // Emits the signal directly instead of sending mouse events, so the row need not be scrolled
  // into view.
  const auto doubleClick = [&](int row) {
    list->setCurrentRow(row);
    emit list->itemDoubleClicked(list->item(row));
  };
  // The row number is the character code: 13 is CR, 27 is ESC and 10, used further down, is LF.
  doubleClick(13);
  doubleClick(27);
  EXPECT_EQ(picker.ExpandedAscii(), "[ CR][ESC]");
  EXPECT_EQ(Named<QLineEdit>(&picker, "selectedText")->text(), "[ CR][ESC]");
  widgettest::GrabToPng(picker, QStringLiteral("formatter_control_characters"));
  for (int i = 0; i < 31; ++i) doubleClick(10);
  // The 33rd is ignored: 32 names.
  EXPECT_EQ(picker.ExpandedAscii().count(u'['), 32);
  EXPECT_TRUE(picker.ExpandedAscii().endsWith(QStringLiteral("[ LF]")));
  EXPECT_EQ(picker.Left(), "[");
}

// --- command list and command dialog ---------------------------------------------------------------------------------

struct CommandRun {
  // Parent of the list. The list is not deleted on close, so its composed text can still be read
  // after it has finished; the owner deletes it at the end of the test.
  QWidget owner;
  QPointer<FormatCommandDlg> list;
  // The command dialog deletes itself on close, and a QPointer turns null when that happens
  // instead of dangling.
  QPointer<DataFormatCmdDlg> command;
  // Neither Rejected (0) nor Accepted (1), so a list that has not finished can be told from one
  // that has.
  int listResult = -1;

  // Opens the list and chooses the command at `row` with OK.
  void Choose(int row) {
    list = new FormatCommandDlg(&owner);
    QObject::connect(list, &QDialog::finished, [this](int result) { listResult = result; });
    list->show();
    auto* titles = Named<QListWidget>(list, "commandList");
    titles->setCurrentRow(row);
    ClickEnabled(Named<QPushButton>(list, "okButton"));
    // The command dialog is opened without blocking, so this function returns while it is on
    // screen and the test can go on to fill it in.
    command = LastShown<DataFormatCmdDlg>(list);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(command);
  }
  QLineEdit* Box(int i) const { return Named<QLineEdit>(command, i == 1 ? "box1" : "box2"); }
  // Sends one key at a time, so the dialog's check runs after every character. A setText would
  // present the whole text in one change.
  void Type(int i, const QString& text) {
    Box(i)->setFocus();
    QTest::keyClicks(Box(i), text);
  }
};

// Nothing is selected when the list opens, so OK takes the message branch of Choose: no command
// dialog appears and the list stays open.
TEST(FormatCommandDlg, OkWithoutASelectionAsksForOne) {
  Messages messages;
  QWidget owner;
  FormatCommandDlg list(&owner);
  list.show();
  auto* titles = Named<QListWidget>(&list, "commandList");
  ASSERT_EQ(titles->count(), 22);
  // Ties row numbers to codes for the tests that follow: row 1 is F2, so row 0 is F1, row 4 is F5
  // and row 6 is F7.
  EXPECT_TRUE(titles->item(1)->text().startsWith(QStringLiteral("F2 - ")));
  ClickEnabled(Named<QPushButton>(&list, "okButton"));
  EXPECT_EQ(messages.Take(), QStringList{Text("CONF_FORMAT_COMMAND_SELECT_COM_ABOVE_LIST")});
  EXPECT_TRUE(list.isVisible());
  widgettest::GrabToPng(list, QStringLiteral("formatter_command_list"));
}

// Follows a two-digit parameter from typing to the composed command, then repeats the range check
// with a four-digit one. The limit is appended to the message text, so the expected message is the
// table text plus "99" or "9999".
TEST(DataFormatCmdDlg, NumericParametersAreDigitsWithinRange) {
  Messages messages;
  CommandRun run;
  run.Choose(4);  // F5: move the cursor forward, one number
  EXPECT_FALSE(run.Box(2)->isVisibleTo(run.command));
  EXPECT_FALSE(Named<QPushButton>(run.command, "controlCharactersButton")->isEnabled());
  widgettest::GrabToPng(*run.command, QStringLiteral("formatter_command_dialog"));
  // "1" and "10" are within range; the third key makes 100, which is over 99. The message appears
  // once and the whole box is emptied, not just the last digit.
  run.Type(1, QStringLiteral("100"));
  EXPECT_EQ(messages.Take(), QStringList{Text("CONF_DATA_FORMAT_OUT_OF_RANGE") + QStringLiteral("99")});
  EXPECT_EQ(run.Box(1)->text(), "");
  run.Type(1, QStringLiteral("5.7"));
  EXPECT_FALSE(messages.Take().isEmpty());  // "5." is refused as soon as it is typed
  // Drops what the refused input left behind, so that the 7 below stands alone.
  run.Box(1)->clear();
  run.Type(1, QStringLiteral("7"));
  EXPECT_TRUE(messages.Take().isEmpty());
  // The parameter is padded to its two digits while the box keeps what the user typed.
  EXPECT_EQ(run.command->m_pStrData1, "07");
  EXPECT_EQ(run.Box(1)->text(), "7");
  ClickEnabled(Named<QPushButton>(run.command, "okButton"));
  ASSERT_TRUE(run.list);
  EXPECT_EQ(run.list->m_pStrTotalData, "{F5}07");
  EXPECT_EQ(run.listResult, QDialog::Accepted);

  // A fresh run, because each list closes after one command.
  CommandRun delay;
  delay.Choose(21);  // EF: a delay of four digits
  // "1234" is still within 9999; the fifth digit is the one that triggers the message.
  delay.Type(1, QStringLiteral("12345"));
  EXPECT_EQ(messages.Take(), QStringList{Text("CONF_DATA_FORMAT_OUT_OF_RANGE") + QStringLiteral("9999")});
}

// F1 takes one character. Plain text beyond that is cut back, while a bracketed control name, five
// characters long on screen, counts as the single byte it stands for.
TEST(DataFormatCmdDlg, CharacterParametersCountControlNamesAsOne) {
  Messages messages;
  CommandRun run;
  run.Choose(0);  // F1: one character
  run.Type(1, QStringLiteral("AB"));
  EXPECT_EQ(messages.Take(), QStringList{Text("CONF_DATA_FORMAT_MANY_CHAR") + QStringLiteral("1")});
  // Unlike a number out of range, surplus text loses only its excess: the "A" that fitted stays.
  EXPECT_EQ(run.Box(1)->text(), "A");
  // Makes room for the control character, since the "A" already fills the one place allowed.
  run.Box(1)->clear();
  EXPECT_TRUE(Named<QPushButton>(run.command, "controlCharactersButton")->isEnabled());
  ClickEnabled(Named<QPushButton>(run.command, "controlCharactersButton"));
  auto* picker = LastShown<ControlCharSelectionDlg>(run.command);
  ASSERT_TRUE(picker);
  auto* rows = Named<QListWidget>(picker, "controlCharacterList");
  // Row 13 is CR, which the picker writes as "[ CR]".
  rows->setCurrentRow(13);
  emit rows->itemDoubleClicked(rows->item(13));
  picker->accept();
  QApplication::processEvents();
  EXPECT_EQ(run.Box(1)->text(), "[ CR]");
  EXPECT_TRUE(messages.Take().isEmpty());
  ClickEnabled(Named<QPushButton>(run.command, "okButton"));
  EXPECT_EQ(run.list->m_pStrTotalData, "{F1}[ CR]");
}

// Walks through the two refusals of OK, a parameter left empty and a text that cannot be written,
// before the same dialog accepts a valid pair. The dialog must survive both refusals, since the
// test goes on using it.
TEST(DataFormatCmdDlg, OkNeedsEveryParameterAndAWritableCommand) {
  Messages messages;
  CommandRun run;
  run.Choose(1);  // F2: a number and a character
  run.Type(1, QStringLiteral("5"));
  ClickEnabled(Named<QPushButton>(run.command, "okButton"));
  EXPECT_EQ(messages.Take(), QStringList{Text("CONF_DATA_FORMAT_ON_OK_BUTTON")});
  EXPECT_TRUE(run.command->isVisible());
  // Focus should move to the empty box. The second condition covers platforms where a test window
  // is never activated and no widget has the focus.
  EXPECT_TRUE(run.Box(2)->hasFocus() || !QApplication::focusWidget());
  run.Box(2)->setText(QStringLiteral("[ABC]"));  // counts as one character, but names no byte
  ClickEnabled(Named<QPushButton>(run.command, "okButton"));
  EXPECT_EQ(messages.Take(), QStringList{Text("CONF_DATA_FORMAT_NOT_WRITABLE")});
  run.Box(2)->setText(QStringLiteral("A"));
  ClickEnabled(Named<QPushButton>(run.command, "okButton"));
  // The 5 is padded to "05" and the character follows: "{F2}" + "05" + "A".
  EXPECT_EQ(run.list->m_pStrTotalData, "{F2}05A");
}

// The command was chosen with OK, so cancelling its dialog rejects the list too. After a double
// click the list would be accepted with an empty text instead.
TEST(DataFormatCmdDlg, CancelClosesTheListToo) {
  CommandRun run;
  run.Choose(6);  // F7: no parameters
  // isVisibleTo asks whether the box itself is hidden, whatever the state of the windows above it.
  EXPECT_FALSE(run.Box(1)->isVisibleTo(run.command));
  EXPECT_FALSE(Named<QPushButton>(run.command, "controlCharactersButton")->isEnabled());
  ClickEnabled(Named<QPushButton>(run.command, "cancelButton"));
  ASSERT_TRUE(run.list);
  EXPECT_FALSE(run.list->isVisible());
  EXPECT_EQ(run.list->m_pStrTotalData, "");
  EXPECT_EQ(run.listResult, QDialog::Rejected);
}

// --- the data-formatter window --------------------------------------------------------------------------------------

PreSufEntry Entry(bool prefix, const char* symbology, const char* data) {
  // Builds one prefix or suffix entry. The brackets passed to SetData are the delimiters of
  // control names such as "[ CR]".
  PreSufEntry e;
  e.SetIsAPrefix(prefix);
  e.SetSymbology(QLatin1String(symbology));
  e.SetData(QLatin1String(data), QStringLiteral("["), QStringLiteral("]"));
  return e;
}

// Builds one data-format entry: slot 0 is "Pri" and 1 to 3 are "A1" to "A3"; the length "9999"
// stands for any length.
FormatKeyEntry Format(int slot, const char* terminal, const char* symbology, const char* length, const char* data) {
  FormatKeyEntry e;
  e.SetPrimary(slot);
  e.SetTermID(QLatin1String(terminal));
  e.SetSymbology(QLatin1String(symbology));
  e.SetCodeLength(QLatin1String(length));
  e.SetData(QLatin1String(data), QStringLiteral("["), QStringLiteral("]"));
  return e;
}

struct Window {
  // One symbology has only a prefix and the other only a suffix, so each grid row starts with one
  // empty cell for the editing tests to fill.
  QList<PreSufEntry> preSuf = {Entry(true, "Code 39", "A"), Entry(false, "All Symbologies", "[ CR][ LF]")};
  QList<FormatKeyEntry> format = {Format(0, "Any Terminal", "All Symbologies", "9999", "{F1}[ CR]"),
                                  Format(1, "PC", "Code 39", "12", "{F7}"),
                                  Format(2, "Host", "Codabar", "9999", "{EA}")};
  QList<PreSufEntry> auxPreSuf;
  QList<FormatKeyEntry> auxFormat = {Format(0, "Any Terminal", "All Symbologies", "0042", "{F7}")};
  // Two of the four have no prefix or suffix entry yet, which leaves "No Read" and "Codabar" for
  // the add wizard to offer.
  QStringList symbologies = {"All Symbologies", "No Read", "Code 39", "Codabar"};
  QStringList terminals = {"Any Terminal", "PC", "Host", "N/A"};
  // In the order of the struct: prefix on, suffix off, code ID off, AIM ID on, format required,
  // auxiliary format off.
  DataFormatterStates states = {"1", "0", "0", "1", "2", "0"};
  // Declared last so that it is destroyed first: the window edits the lists above by reference and
  // must not outlive them.
  std::unique_ptr<FormDataFormatter> window;

  // Tests that need other data or switches change the members before calling this, since the
  // window is filled from them as it is built.
  void Open(bool aux = true) {
    window = std::make_unique<FormDataFormatter>(QStringLiteral("\\[0x80]"), preSuf, format, auxPreSuf, auxFormat,
                                                 symbologies, terminals, states, aux);
    window->show();
    QApplication::processEvents();
  }
  QTableWidget* Grid(const char* name) const { return Named<QTableWidget>(window.get(), name); }
  QPushButton* Button(const char* name) const { return Named<QPushButton>(window.get(), name); }
  DataFormatterPropertySheet* Page() const { return window->Wizard().Current(); }
  void Next() {
    // Stops this helper when no page is open; the calling test carries on, so a wizard that ended
    // too early shows up in its later checks.
    ASSERT_TRUE(Page());
    ClickEnabled(Page()->m_BtnNext);
  }
  QStringList GridRow(const char* grid, int row) const {
    QStringList cells;
    QTableWidget* g = Grid(grid);
    // A cell without an item reads as empty text, so the tests need not know which of the two an
    // empty cell is.
    for (int c = 0; c < g->columnCount(); ++c) cells.append(g->item(row, c) ? g->item(row, c)->text() : QString());
    return cells;
  }
};

// Checks what the window shows on opening, then changes two switches and reads all six back after
// OK.
TEST(FormDataFormatter, OpensWithTheListsAndSwitches) {
  Window w;
  w.Open();
  EXPECT_EQ(w.window->windowTitle(), "Prefix/Suffix Data Formatter Control");
  auto* tabs = Named<QTabWidget>(w.window.get(), "tabs");
  EXPECT_EQ(tabs->geometry(), QRect(16, 16, 688, 416));
  ASSERT_EQ(tabs->count(), 4);
  EXPECT_EQ(tabs->tabText(2), "Aux Prefix/Suffix");
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_FALSE(w.Button("applyButton")->isEnabled());
  // A grid row is one symbology with its prefix and suffix side by side, not one entry of the
  // list.
  EXPECT_EQ(w.GridRow("prefixSuffixGrid", 0), (QStringList{"Code 39", "A", ""}));
  EXPECT_EQ(w.GridRow("prefixSuffixGrid", 1), (QStringList{"All Symbologies", "", "[ CR][ LF]"}));
  EXPECT_TRUE(Named<QCheckBox>(w.window.get(), "prefixOn")->isChecked());
  EXPECT_FALSE(Named<QCheckBox>(w.window.get(), "suffixOn")->isChecked());
  EXPECT_FALSE(Named<QGroupBox>(w.window.get(), "transmit")->isVisibleTo(w.window.get()));
  EXPECT_EQ(w.GridRow("formatGrid", 1), (QStringList{"A1", "PC", "Code 39", "12", "{F7}"}));
  // Looked up inside its group box because the main and the auxiliary tab use the same names for
  // their state buttons.
  EXPECT_TRUE(Named<QRadioButton>(Named<QGroupBox>(w.window.get(), "formatterState"), "state2")->isChecked());
  widgettest::GrabToPng(*w.window, QStringLiteral("formatter_window_prefix_suffix"));
  for (int tab = 1; tab < 4; ++tab) {
    tabs->setCurrentIndex(tab);
    QApplication::processEvents();
    widgettest::GrabToPng(*w.window, QStringLiteral("formatter_window_tab%1").arg(tab));
  }
  const QListWidget* aux = Named<QListWidget>(w.window.get(), "auxFormatList");
  // The auxiliary tab is a plain list with one text line per entry, so the length is searched for
  // within the line.
  ASSERT_EQ(aux->count(), 1);
  EXPECT_TRUE(aux->item(0)->text().contains(QStringLiteral("0042")));
  // Every switch comes back: the prefix one changed by the user, the others as given.
  Named<QCheckBox>(w.window.get(), "suffixOn")->click();
  Named<QRadioButton>(Named<QGroupBox>(w.window.get(), "auxFormatterState"), "state1")->click();
  ClickEnabled(w.Button("okButton"));
  EXPECT_EQ(w.window->result(), QDialog::Accepted);
  // The clicks turned the suffix and the auxiliary format from "0" to "1". Code ID and AIM ID have
  // no control on show and come back as they were passed in.
  EXPECT_EQ(w.window->PrefixOn(), "1");
  EXPECT_EQ(w.window->SuffixOn(), "1");
  EXPECT_EQ(w.window->CodeIDState(), "0");
  EXPECT_EQ(w.window->AimIDState(), "1");
  EXPECT_EQ(w.window->FormatState(), "2");
  EXPECT_EQ(w.window->GetAuxFormatState(), "1");
}

// "HIDE_BUTTON" has to survive OK unchanged, because the caller learns from it that the device
// lacks the setting. Without an auxiliary port the "1" given for its format is reported as an
// empty string.
TEST(FormDataFormatter, WithoutAuxPortOrSwitchesTheirControlsAreHidden) {
  Window w;
  w.states = {"HIDE_BUTTON", "HIDE_BUTTON", "0", "0", "HIDE_BUTTON", "1"};
  w.Open(false);
  EXPECT_EQ(Named<QTabWidget>(w.window.get(), "tabs")->count(), 2);
  // The group disappears only because both of its switches are hidden here; the case of one hidden
  // switch is not covered.
  EXPECT_FALSE(Named<QGroupBox>(w.window.get(), "dataEnable")->isVisibleTo(w.window.get()));
  EXPECT_FALSE(Named<QGroupBox>(w.window.get(), "formatterState")->isVisibleTo(w.window.get()));
  ClickEnabled(w.Button("okButton"));
  EXPECT_EQ(w.window->PrefixOn(), "HIDE_BUTTON");
  EXPECT_EQ(w.window->FormatState(), "HIDE_BUTTON");
  EXPECT_EQ(w.window->GetAuxFormatState(), "");
}

// Takes one row through its life: a missing suffix is created, the existing prefix is changed, an
// overlong text is refused, and the row is deleted. The list size is checked at each stage to tell
// adding from editing in place.
TEST(FormDataFormatter, EditingPrefixesAndSuffixes) {
  Messages messages;
  Window w;
  w.Open();
  auto* grid = w.Grid("prefixSuffixGrid");
  grid->selectRow(0);  // Code 39: a prefix only

  // Cancel in the data dialog creates nothing; OK creates the missing suffix.
  ClickEnabled(w.Button("editSuffixButton"));
  auto* dialog = LastShown<PreSufDataSheetDlg>(w.window.get());
  ASSERT_TRUE(dialog);
  EXPECT_EQ(Named<QLineEdit>(dialog, "dataBox")->text(), "");
  ClickEnabled(Named<QPushButton>(dialog, "cancelButton"));
  // The entry is made on OK and not when the dialog opens, so a cancelled dialog leaves no empty
  // suffix behind.
  EXPECT_EQ(w.preSuf.size(), 2);
  ClickEnabled(w.Button("editSuffixButton"));
  dialog = LastShown<PreSufDataSheetDlg>(w.window.get());
  ASSERT_TRUE(dialog);
  widgettest::GrabToPng(*dialog, QStringLiteral("formatter_prefix_suffix_data"));
  // The typed "x" comes first and the button inserts the code ID after it, which gives the text
  // expected below.
  QTest::keyClicks(Named<QLineEdit>(dialog, "dataBox"), QStringLiteral("x"));
  ClickEnabled(Named<QPushButton>(dialog, "insertCodeIdButton"));
  ClickEnabled(Named<QPushButton>(dialog, "okButton"));
  // The suffix is appended as the third entry but appears in row 0, beside the prefix of the same
  // symbology. Row numbers and list indexes therefore differ from here on.
  ASSERT_EQ(w.preSuf.size(), 3);
  EXPECT_FALSE(w.preSuf[2].IsAPrefix());
  EXPECT_EQ(w.preSuf[2].GetSymbology(), "Code 39");
  EXPECT_EQ(w.preSuf[2].GetData(), "x\\[0x80]");
  EXPECT_EQ(w.GridRow("prefixSuffixGrid", 0), (QStringList{"Code 39", "A", "x\\[0x80]"}));
  // The grid is updated after the edit, and the row must stay current for the next button to act
  // on it.
  EXPECT_EQ(grid->currentRow(), 0);

  // Editing an existing prefix changes it in place.
  ClickEnabled(w.Button("editPrefixButton"));
  dialog = LastShown<PreSufDataSheetDlg>(w.window.get());
  ASSERT_TRUE(dialog);
  // The old text opens selected, so typing replaces it.
  EXPECT_EQ(Named<QLineEdit>(dialog, "dataBox")->selectedText(), "A");
  Named<QLineEdit>(dialog, "dataBox")->setText(QString(201, u'y'));
  ClickEnabled(Named<QPushButton>(dialog, "okButton"));  // more than a block holds
  EXPECT_EQ(messages.Take(), QStringList{Text("CONF_PREFIX_SUFFIX_NOT_WRITABLE")});
  // The same dialog is used again, which shows that the refusal left it open.
  Named<QLineEdit>(dialog, "dataBox")->setText(QStringLiteral("B"));
  ClickEnabled(Named<QPushButton>(dialog, "okButton"));
  EXPECT_EQ(w.preSuf[0].GetData(), "B");
  EXPECT_EQ(w.preSuf.size(), 3);

  // Delete takes the row's prefix and suffix together.
  ClickEnabled(w.Button("deleteButton"));
  // Code 39 owned entries 0 and 2, so three entries become one.
  ASSERT_EQ(w.preSuf.size(), 1);
  EXPECT_EQ(w.preSuf[0].GetSymbology(), "All Symbologies");
  ClickEnabled(w.Button("deleteAllButton"));
  EXPECT_TRUE(w.preSuf.isEmpty());
  // The grid is empty now, so there is no row to act on and the select message is expected.
  ClickEnabled(w.Button("editPrefixButton"));
  EXPECT_EQ(messages.Take(), QStringList{Text("CONF_FORMAT_COMMAND_SELECT_COM_ABOVE_LIST")});
}

// Runs the wizard four times in effect: forward with a step back, cancelled on the last page, and
// once more to use up the symbologies, after which Add must follow the number of free ones.
TEST(FormDataFormatter, PrefixSuffixWizard) {
  Messages messages;
  Window w;
  w.Open();
  EXPECT_TRUE(w.Button("addButton")->isEnabled());
  ClickEnabled(w.Button("addButton"));
  ASSERT_EQ(w.window->Wizard().PageCount(), 3);
  auto* symbology = qobject_cast<PreSufSymbologyDlg*>(w.Page());
  ASSERT_TRUE(symbology);
  EXPECT_FALSE(symbology->m_BtnBack->isEnabled());
  auto* offered = Named<QComboBox>(symbology, "symbologyList");
  EXPECT_EQ(offered->count(), 2);  // only the symbologies without an entry
  // The first free symbology is preselected, so passing straight through the page is a valid
  // choice.
  EXPECT_EQ(symbology->m_pStrSymbology, "No Read");
  widgettest::GrabToPng(*symbology, QStringLiteral("formatter_wizard_symbology"));
  offered->setCurrentIndex(1);
  // This page picks up an index set by code as well, so no click has to be simulated.
  EXPECT_EQ(symbology->m_pStrSymbology, "Codabar");
  w.Next();
  auto* select = qobject_cast<PreSufSelectDlg*>(w.Page());
  ASSERT_TRUE(select);
  EXPECT_TRUE(symbology->isVisible());  // the page beneath stays open
  Named<QRadioButton>(select, "suffixButton")->click();
  widgettest::GrabToPng(*select, QStringLiteral("formatter_wizard_prefix_or_suffix"));
  w.Next();
  auto* data = qobject_cast<PreSufSelectDataDlg*>(w.Page());
  ASSERT_TRUE(data);
  EXPECT_EQ(data->m_BtnNext->text(), "Finish");
  ClickEnabled(Named<QPushButton>(data, "insertCodeIdButton"));
  ClickEnabled(Named<QPushButton>(data, "insertCodeIdButton"));
  // Inserting twice adds a second copy; the first one is not replaced.
  EXPECT_EQ(data->m_pStrData, "\\[0x80]\\[0x80]");
  widgettest::GrabToPng(*data, QStringLiteral("formatter_wizard_data"));

  // Back keeps the choice, Next shows the text typed before.
  ClickEnabled(data->m_BtnBack);
  // Going back hides the data page without destroying it, which is why its pointer stays usable
  // below.
  EXPECT_EQ(w.Page(), select);
  EXPECT_FALSE(data->isVisible());
  EXPECT_TRUE(Named<QRadioButton>(select, "suffixButton")->isChecked());
  w.Next();
  EXPECT_EQ(Named<QLineEdit>(data, "dataBox")->text(), "\\[0x80]\\[0x80]");
  w.Next();
  EXPECT_FALSE(w.window->Wizard().IsRunning());
  // Finish is what adds the entry: two at the start and this one make three.
  ASSERT_EQ(w.preSuf.size(), 3);
  EXPECT_FALSE(w.preSuf[2].IsAPrefix());
  EXPECT_EQ(w.preSuf[2].GetSymbology(), "Codabar");
  EXPECT_EQ(w.GridRow("prefixSuffixGrid", 2), (QStringList{"Codabar", "", "\\[0x80]\\[0x80]"}));

  // Cancel on the data page closes every page and adds nothing.
  ClickEnabled(w.Button("addButton"));
  // These two steps keep the defaults and reach the data page, where Cancel is pressed.
  w.Next();
  w.Next();
  ClickEnabled(w.Page()->m_BtnCancel);
  EXPECT_FALSE(w.window->Wizard().IsRunning());
  EXPECT_EQ(w.preSuf.size(), 3);

  // Once every symbology has an entry Add is off; deleting a row turns it on again.
  ClickEnabled(w.Button("addButton"));
  // Takes the remaining symbology, "No Read", with every default and an empty text. That makes
  // four entries for four symbologies, so nothing is left to add.
  w.Next();
  w.Next();
  w.Next();
  EXPECT_EQ(w.preSuf.size(), 4);
  EXPECT_FALSE(w.Button("addButton")->isEnabled());
  // Removing the fourth row frees its symbology, and one free symbology is enough to enable Add.
  w.Grid("prefixSuffixGrid")->selectRow(3);
  ClickEnabled(w.Button("deleteButton"));
  EXPECT_TRUE(w.Button("addButton")->isEnabled());
  EXPECT_TRUE(messages.Take().isEmpty());
}

// The auxiliary port has no symbology page: its entries are for "All Symbologies". One added
// prefix is therefore enough to switch Add off, where the main tab needs an entry for each
// symbology.
TEST(FormDataFormatter, AuxPrefixSuffixWizardHasTwoPages) {
  Window w;
  w.Open();
  Named<QTabWidget>(w.window.get(), "tabs")->setCurrentIndex(FormDataFormatter::AuxPrefixSuffixTab);
  ClickEnabled(w.Button("auxaddButton"));
  ASSERT_EQ(w.window->Wizard().PageCount(), 2);
  EXPECT_FALSE(w.Page()->m_BtnBack->isEnabled());
  w.Next();
  Named<QLineEdit>(w.Page(), "dataBox")->setText(QStringLiteral("[STX]"));
  // The second page is the last, so this step finishes the wizard and adds the entry.
  w.Next();
  ASSERT_EQ(w.auxPreSuf.size(), 1);
  EXPECT_TRUE(w.auxPreSuf[0].IsAPrefix());
  EXPECT_EQ(w.auxPreSuf[0].GetSymbology(), "All Symbologies");
  EXPECT_FALSE(w.Button("auxaddButton")->isEnabled());
  EXPECT_TRUE(Named<QListWidget>(w.window.get(), "auxPrefixSuffixList")->item(0)->text().startsWith("All Symbologies"));
}

// Changes nothing on any page, so the entry shows the default of each one. An empty sequence is
// accepted, as the empty last cell confirms.
TEST(FormDataFormatter, DataFormatWizardPassedThroughGivesTheDefaults) {
  Window w;
  // Emptied before the window opens, so the new entry is the first and only one.
  w.format.clear();
  w.Open();
  ClickEnabled(w.Button("addFormatButton"));
  ASSERT_EQ(w.window->Wizard().PageCount(), 5);
  auto* terminal = qobject_cast<TermIdSelectionDlg*>(w.Page());
  ASSERT_TRUE(terminal);
  EXPECT_TRUE(Named<QCheckBox>(terminal, "anyTerminal")->isChecked());
  auto* terminals = Named<QComboBox>(terminal, "terminalList");
  EXPECT_FALSE(terminals->isEnabled());
  // Four terminals are passed in and "N/A" is left out; "Any Terminal" is already among them and
  // is not added twice.
  EXPECT_EQ(terminals->count(), 3);  // without "N/A"
  const QStringList names = {"formatter_wizard_terminal", "formatter_wizard_format_symbology",
                             "formatter_wizard_length", "formatter_wizard_slot", "formatter_wizard_sequence"};
  // The picture is taken before each step; the fifth step is Finish and closes the wizard.
  for (int page = 0; page < 5; ++page) {
    widgettest::GrabToPng(*w.Page(), names[page]);
    w.Next();
  }
  ASSERT_EQ(w.format.size(), 1);
  const FormatKeyEntry& e = w.format[0];
  EXPECT_EQ(e.GetTermID(), "Any Terminal");
  EXPECT_EQ(e.GetSymbology(), "All Symbologies");
  EXPECT_EQ(e.GetCodeLength(), "9999");
  EXPECT_EQ(e.GetPrimary(), 0);
  EXPECT_EQ(e.GetPrimaryText(), "Pri");
  EXPECT_EQ(w.GridRow("formatGrid", 0), (QStringList{"Pri", "Any Terminal", "All Symbologies", "9999", ""}));
}

// Edits the second format, "PC", "Code 39", "12", slot 1 and "{F7}", through all five pages. It
// checks the preset of each page, the refusals of the length and sequence pages, and the values
// stored at the end.
TEST(FormDataFormatter, DataFormatWizardTakesOnlyWhatTheDeviceCanHold) {
  Messages messages;
  Window w;
  w.Open();
  w.Grid("formatGrid")->selectRow(1);
  ClickEnabled(w.Button("editFormatButton"));
  // Every page preset from the entry.
  auto* terminal = qobject_cast<TermIdSelectionDlg*>(w.Page());
  ASSERT_TRUE(terminal);
  EXPECT_FALSE(Named<QCheckBox>(terminal, "anyTerminal")->isChecked());
  EXPECT_EQ(Named<QComboBox>(terminal, "terminalList")->currentText(), "PC");
  // Choosing "any terminal" after a terminal gives "Any Terminal".
  Named<QCheckBox>(terminal, "anyTerminal")->click();
  EXPECT_EQ(terminal->m_pStrTermID, "Any Terminal");
  w.Next();
  EXPECT_EQ(Named<QComboBox>(w.Page(), "symbologyList")->currentText(), "Code 39");
  w.Next();
  auto* length = qobject_cast<CodeLengthSelectionDlg*>(w.Page());
  ASSERT_TRUE(length);
  auto* lengthBox = Named<QLineEdit>(length, "lengthBox");
  EXPECT_EQ(lengthBox->text(), "12");
  EXPECT_TRUE(lengthBox->isEnabled());
  // A length the four-digit field cannot hold is refused.
  for (const char* bad : {"5.7", "abc", "12345", ""}) {
    // setText goes past the box's validator, so it is the check on leaving the page that has to
    // refuse these values.
    lengthBox->setText(QLatin1String(bad));
    w.Next();
    EXPECT_EQ(w.Page(), length) << bad;
    EXPECT_EQ(messages.Take(), QStringList{Text("CONF_DATA_FORMAT_CODE_LENGTH")}) << bad;
  }
  lengthBox->clear();
  // Real key presses do pass the validator, which drops the point and the letter and leaves "57".
  QTest::keyClicks(lengthBox, QStringLiteral("5.7x"));  // only digits reach the box
  EXPECT_EQ(lengthBox->text(), "57");
  w.Next();
  auto* slot = qobject_cast<PrimAltSelectionDlg*>(w.Page());
  ASSERT_TRUE(slot);
  // Slot 1 is the stored "A1"; choosing slot 3 makes it "A3" in the final check.
  EXPECT_TRUE(Named<QRadioButton>(slot, "slot1")->isChecked());
  Named<QRadioButton>(slot, "slot3")->click();
  w.Next();
  auto* sequence = qobject_cast<DataSelectionDlg*>(w.Page());
  ASSERT_TRUE(sequence);
  auto* box = Named<QPlainTextEdit>(sequence, "sequenceBox");
  EXPECT_EQ(box->toPlainText(), "{F7}");
  // F7 takes no parameter and F1 takes one character, so the "B" belongs to no command and the
  // sequence is refused.
  box->setPlainText(QStringLiteral("{F7}{F1}AB"));
  w.Next();
  EXPECT_EQ(messages.Take(), QStringList{Text("CONF_DATA_FORMAT_NOT_WRITABLE")});
  EXPECT_TRUE(w.window->Wizard().IsRunning());
  ClickEnabled(Named<QPushButton>(sequence, "eraseButton"));
  EXPECT_EQ(box->toPlainText(), "");
  // Composed with the command list: appended to the sequence.
  ClickEnabled(Named<QPushButton>(sequence, "selectCommandButton"));
  auto* list = LastShown<FormatCommandDlg>(sequence);
  ASSERT_TRUE(list);
  auto* titles = Named<QListWidget>(list, "commandList");
  // Row 21 is EF, the delay. This time the command is opened by double click, the other way into
  // Choose.
  titles->setCurrentRow(21);
  emit titles->itemDoubleClicked(titles->item(21));
  auto* command = LastShown<DataFormatCmdDlg>(list);
  ASSERT_TRUE(command);
  Named<QLineEdit>(command, "box1")->setText(QStringLiteral("25"));
  ClickEnabled(Named<QPushButton>(command, "okButton"));
  QApplication::processEvents();
  // The box shows the number as it was entered; the padding to four digits comes only when the
  // page is left, as the stored data shows.
  EXPECT_EQ(box->toPlainText(), "{EF}25");
  w.Next();
  EXPECT_TRUE(messages.Take().isEmpty());
  // Read after Finish, because the entry is expected to change only then.
  const FormatKeyEntry& e = w.format[1];
  EXPECT_EQ(w.format.size(), 3);  // edited in place
  EXPECT_EQ(e.GetTermID(), "Any Terminal");
  EXPECT_EQ(e.GetCodeLength(), "57");
  EXPECT_EQ(e.GetPrimaryText(), "A3");
  EXPECT_EQ(e.GetData(), "{EF}0025");  // as the device will give it back
  EXPECT_EQ(w.Grid("formatGrid")->currentRow(), 1);
}

// The auxiliary wizard never asks for a symbology, so the one already in the entry has to be
// carried over. The leading zeros of "0042" must survive as well, since the length is kept as
// text.
TEST(FormDataFormatter, AuxDataFormatKeepsItsSymbologyAndShowsItsLength) {
  Window w;
  // Replaces "All Symbologies", the value a new entry would get, so that a lost symbology would be
  // noticed.
  w.auxFormat[0].SetSymbology(QStringLiteral("Code 39"));
  w.Open();
  Named<QTabWidget>(w.window.get(), "tabs")->setCurrentIndex(FormDataFormatter::AuxDataFormatTab);
  Named<QListWidget>(w.window.get(), "auxFormatList")->setCurrentRow(0);
  ClickEnabled(w.Button("auxeditFormatButton"));
  ASSERT_EQ(w.window->Wizard().PageCount(), 4);  // no symbology page
  w.Next();
  EXPECT_EQ(Named<QLineEdit>(w.Page(), "lengthBox")->text(), "0042");
  // From the length page three steps remain: slot, sequence and Finish.
  w.Next();
  w.Next();
  w.Next();
  EXPECT_EQ(w.auxFormat[0].GetSymbology(), "Code 39");
  EXPECT_EQ(w.auxFormat[0].GetCodeLength(), "0042");
}

// Starts from the order Any Terminal, PC, Host. The single message taken at the end also shows
// that moving past either end is ignored silently.
TEST(FormDataFormatter, MovingAndDeletingFormats) {
  Messages messages;
  Window w;
  w.Open();
  auto* grid = w.Grid("formatGrid");
  grid->selectRow(0);
  ClickEnabled(w.Button("moveUpButton"));  // the first stays first
  EXPECT_EQ(w.format[0].GetTermID(), "Any Terminal");
  grid->selectRow(2);
  ClickEnabled(w.Button("moveDownButton"));  // the last stays last
  EXPECT_EQ(w.format[2].GetTermID(), "Host");
  // The row is not selected again between the two clicks, so the selection has to travel with the
  // entry: Host goes from 2 to 1 to 0 and the others move down.
  ClickEnabled(w.Button("moveUpButton"));
  ClickEnabled(w.Button("moveUpButton"));
  EXPECT_EQ(w.format[0].GetTermID(), "Host");
  EXPECT_EQ(w.format[1].GetTermID(), "Any Terminal");
  EXPECT_EQ(grid->currentRow(), 0);
  // Acts on row 0, where the selection followed Host, and leaves Any Terminal in front.
  ClickEnabled(w.Button("deleteFormatButton"));
  ASSERT_EQ(w.format.size(), 2);
  EXPECT_EQ(w.format[0].GetTermID(), "Any Terminal");
  ClickEnabled(w.Button("deleteAllFormatButton"));
  EXPECT_TRUE(w.format.isEmpty());
  // No format is left to edit, so the button asks for a selection instead of opening the wizard.
  ClickEnabled(w.Button("editFormatButton"));
  EXPECT_EQ(messages.Take(), QStringList{Text("CONF_FORMAT_COMMAND_SELECT_COM_ABOVE_LIST")});
}

// Compares the colour below the headings of two empty grids: a fixed dark grey for prefixes and
// suffixes, and the palette's base colour for data formats.
TEST(FormDataFormatter, EmptyGridsShowTheirHeadingsOnTheirOwnBackground) {
  Window w;
  w.preSuf.clear();
  w.format.clear();
  w.Open(false);
  auto* tabs = Named<QTabWidget>(w.window.get(), "tabs");
  // Samples the middle of the viewport. That point shows bare background only because the grids
  // have no rows, which is why both lists are cleared before opening.
  const auto below = [&](const char* name) {
    QTableWidget* grid = w.Grid(name);
    const QImage picture = grid->viewport()->grab().toImage();
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
  };
  widgettest::GrabToPng(*w.window, QStringLiteral("formatter_window_empty_prefix_suffix"));
  EXPECT_EQ(below("prefixSuffixGrid"), QColor(169, 169, 169));  // the grid's dark grey
  EXPECT_TRUE(w.Grid("prefixSuffixGrid")->horizontalHeader()->isVisible());
  // A page behind another tab is not visible, so the tab is brought to the front before its header
  // is checked.
  tabs->setCurrentIndex(FormDataFormatter::DataFormatTab);
  QApplication::processEvents();
  widgettest::GrabToPng(*w.window, QStringLiteral("formatter_window_empty_data_format"));
  EXPECT_EQ(below("formatGrid"), w.Grid("formatGrid")->palette().color(QPalette::Base));
  // The comparison with the application's palette rules out a base colour changed on this grid
  // alone.
  EXPECT_EQ(below("formatGrid"), QApplication::palette().color(QPalette::Base));
  EXPECT_TRUE(w.Grid("formatGrid")->horizontalHeader()->isVisible());
}

// Adds one entry and deletes another, then cancels. The window works directly on the caller's
// lists, so Cancel affects the dialog result and leaves both changes in place.
TEST(FormDataFormatter, CancelKeepsTheEntryChangesAlreadyMade) {
  Window w;
  // Copies taken before the window opens; only their sizes are used, to confirm that both edits
  // happened.
  const QList<PreSufEntry> preSuf = w.preSuf;
  const QList<FormatKeyEntry> format = w.format;
  w.Open();
  ClickEnabled(w.Button("addButton"));
  // Three steps with the defaults run the add wizard to its end.
  w.Next();
  w.Next();
  w.Next();
  w.Grid("formatGrid")->selectRow(0);
  ClickEnabled(w.Button("deleteFormatButton"));
  ASSERT_EQ(w.preSuf.size(), preSuf.size() + 1);
  ASSERT_EQ(w.format.size(), format.size() - 1);
  // The state just before Cancel, which the lists must still equal afterwards, entry by entry.
  const QList<PreSufEntry> added = w.preSuf;
  const QList<FormatKeyEntry> left = w.format;
  ClickEnabled(w.Button("cancelButton"));
  EXPECT_EQ(w.window->result(), QDialog::Rejected);
  EXPECT_EQ(w.preSuf, added);
  EXPECT_EQ(w.format, left);
}

}  // namespace
