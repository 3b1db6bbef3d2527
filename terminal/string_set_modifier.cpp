/*
 * Edits all ten sets in a working copy, m_strTempStringSet, while the boxes show one of them.
 * UpdateDisplay fills the boxes from a set and SaveStrings copies them back, so SaveStrings must
 * run for the old set before the boxes are filled again. New names are kept in the combo box items
 * and reach the file through SaveINIFile. Save, Cancel and closing the window all pass through
 * done(), and the strings are published in the static table on each of these ways out.
 * m_bIsTextIsUpdating tells the handlers that a change comes from the code and not from the user.
 */
#include "terminal/string_set_modifier.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "services/application_settings.h"
#include "terminal/latin1_validator.h"
#include "terminal/terminal_message.h"

// Static, so the strings outlive the dialog and can be read through Strings() after it is gone;
// the rows are empty until the first dialog publishes.
StringSetModifier::StringTable StringSetModifier::m_TempStringArray;

namespace {

constexpr int kEditLeft = 56;
constexpr int kEditWidth = 312;
constexpr int kFirstRowY = 62;
constexpr int kRowPitch = 25;
constexpr int kEditHeight = 22;
// The string a key has when nothing was stored for it.
const QString kDefaultBlank = QStringLiteral(" ");

}  // namespace

StringSetModifier::StringSetModifier(int activeSet, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("StringSetModifier"));
  setWindowTitle(QStringLiteral("String Set Modifier"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  constexpr QSize kClientSize(386, 375);
  setFixedSize(kClientSize);
  auto* validator = new Latin1Validator(this);

  auto* nameLabel = new QLabel(QStringLiteral("Set Name:"), this);
  nameLabel->setGeometry(16, 12, 64, 20);
  m_cmbSetName = new QComboBox(this);
  m_cmbSetName->setObjectName(QStringLiteral("m_cmbSetName"));
  m_cmbSetName->setEditable(true);
  // Return in the name box replaces the current item's text; the default policy would append an
  // eleventh entry, and the item index must stay the set index.
  m_cmbSetName->setInsertPolicy(QComboBox::InsertAtCurrent);
  m_cmbSetName->setGeometry(kEditLeft + 24, 10, kEditWidth - 24, 24);
  m_cmbSetName->lineEdit()->setValidator(validator);
  nameLabel->setBuddy(m_cmbSetName);

  m_chkCommentsAllowed = new QCheckBox(QStringLiteral("Comments Allowed"), this);
  m_chkCommentsAllowed->setObjectName(QStringLiteral("m_chkCommentsAllowed"));
  m_chkCommentsAllowed->setGeometry(kEditLeft + 24, 38, 200, 20);

  for (int k = 0; k < StringSet::kStrings; ++k) {
    // Row k starts at 62 + 25k: F2 at 62, F12 (k = 10) at 312. With boxes 22 high, 3 pixels stay
    // free between rows.
    const int y = kFirstRowY + k * kRowPitch;
    auto* label = new QLabel(QStringLiteral("F%1:").arg(k + 2), this);
    label->setGeometry(16, y + 2, 36, 18);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("m_txtF%1").arg(k + 2));
    edit->setGeometry(kEditLeft, y, kEditWidth, kEditHeight);
    edit->setValidator(validator);
    label->setBuddy(edit);
    // textEdited comes from typing and not from setText or clear, so filling the boxes does not
    // count as a change.
    connect(edit, &QLineEdit::textEdited, this, &StringSetModifier::MarkModified);
    m_txtStrings[static_cast<std::size_t>(k)] = edit;
  }

  // 62 + 11 * 25 + 5 = 342; with a height of 26 the buttons end at 368, inside the 375 of the
  // window.
  const int buttonY = kFirstRowY + StringSet::kStrings * kRowPitch + 5;
  m_btnClearAll = new QPushButton(QStringLiteral("&Clear All"), this);
  m_btnSave = new QPushButton(QStringLiteral("&Save"), this);
  m_btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  m_btnClearAll->setObjectName(QStringLiteral("m_btnClearAll"));
  m_btnSave->setObjectName(QStringLiteral("m_btnSave"));
  m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
  m_btnClearAll->setGeometry(kEditLeft, buttonY, 88, 26);
  m_btnSave->setGeometry(kEditLeft + 112, buttonY, 88, 26);
  m_btnCancel->setGeometry(kEditLeft + kEditWidth - 88, buttonY, 88, 26);
  // Otherwise Return in one of the edit boxes would press a button and could close the dialog.
  m_btnSave->setAutoDefault(false);
  m_btnCancel->setAutoDefault(false);
  m_btnClearAll->setAutoDefault(false);

  connect(m_btnClearAll, &QPushButton::clicked, this, &StringSetModifier::OnClearAll);
  connect(m_btnSave, &QPushButton::clicked, this, &StringSetModifier::OnSave);
  connect(m_btnCancel, &QPushButton::clicked, this, &StringSetModifier::OnCancel);
  connect(m_cmbSetName, &QComboBox::currentIndexChanged, this, &StringSetModifier::OnSetChanged);
  // The typed name is kept apart because choosing another set overwrites the edit text before
  // OnSetChanged runs.
  connect(m_cmbSetName->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    m_strTypedName = text;
    m_bNameTyped = true;
    MarkModified();
  });
  connect(m_chkCommentsAllowed, &QCheckBox::toggled, this, [this](bool on) {
    if (m_bIsTextIsUpdating) return;
    m_strTempStringSet[static_cast<std::size_t>(m_nTempIndex)].commentsAllowed = on;
    MarkModified();  // a changed flag is a change to save
  });

  // An index outside 0 to 9 opens the first set.
  const int index = activeSet >= 0 && activeSet < StringSetFile::kSets ? activeSet : 0;
  // The items must exist before setCurrentIndex can select one, so the file is loaded first.
  GetIntialSettings(index);
  m_nTempIndex = index;
  m_bIsTextIsUpdating = true;
  m_cmbSetName->setCurrentIndex(index);
  m_chkCommentsAllowed->setChecked(m_strTempStringSet[static_cast<std::size_t>(index)].commentsAllowed);
  m_bIsTextIsUpdating = false;
  UpdateDisplay(index);
  m_bIsStringModified = false;
}

void StringSetModifier::MarkModified() {
  if (!m_bIsTextIsUpdating) m_bIsStringModified = true;
}

// Loads all ten sets whatever the index. After a file that could not be read the copy holds the
// defaults, so the dialog is usable once the warning is closed.
void StringSetModifier::GetIntialSettings(int /*index*/) {
  StringSetFile file;
  QString error;
  if (!file.Load(StringSetFile::ReadPath(), &error)) terminal::ShowMessage(this, error, QMessageBox::Warning);
  m_strTempStringSet = file.sets;
  // Clearing and filling the list can change the current index, which OnSetChanged must not take
  // for a choice by the user.
  m_bIsTextIsUpdating = true;
  m_cmbSetName->clear();
  for (const StringSet& set : m_strTempStringSet) m_cmbSetName->addItem(set.name);
  m_bIsTextIsUpdating = false;
}

// The index must be that of the set the boxes show, or its strings would overwrite another set. An
// empty box over a stored "abc" stores empty text; over a stored " " it leaves the blank.
void StringSetModifier::SaveStrings(int index) {
  if (index < 0 || index >= StringSetFile::kSets) return;
  for (int k = 0; k < StringSet::kStrings; ++k) {
    QString& stored = m_strTempStringSet[static_cast<std::size_t>(index)].strings[static_cast<std::size_t>(k)];
    const QString text = m_txtStrings[static_cast<std::size_t>(k)]->text();
    // A box left empty over the default blank keeps the blank the file holds.
    if (text.isEmpty() && stored == kDefaultBlank) continue;
    stored = text;
  }
}

void StringSetModifier::UpdateDisplay(int index) {
  if (index < 0 || index >= StringSetFile::kSets) return;
  m_bIsTextIsUpdating = true;
  for (int k = 0; k < StringSet::kStrings; ++k) {
    const QString& text = m_strTempStringSet[static_cast<std::size_t>(index)].strings[static_cast<std::size_t>(k)];
    // The default blank is shown as an empty box, so that typing into it does not send a leading blank.
    m_txtStrings[static_cast<std::size_t>(k)]->setText(text == kDefaultBlank ? QString() : text);
  }
  m_bIsTextIsUpdating = false;
}

void StringSetModifier::SetArrayValue(int index) {
  if (index < 0 || index >= StringSetFile::kSets) return;
  auto& row = m_TempStringArray[static_cast<std::size_t>(index)];
  for (int k = 0; k < StringSet::kStrings; ++k) {
    row[static_cast<std::size_t>(k)] =
        m_strTempStringSet[static_cast<std::size_t>(index)].strings[static_cast<std::size_t>(k)];
  }
  // The entry at index 11 lies behind the eleven strings and is kept empty.
  row[StringSet::kStrings].clear();
}

void StringSetModifier::PublishAll() {
  for (int s = 0; s < StringSetFile::kSets; ++s) SetArrayValue(s);
}

bool StringSetModifier::SaveINIFile() {
  StringSetFile file;
  for (int s = 0; s < StringSetFile::kSets; ++s) {
    file.sets[static_cast<std::size_t>(s)] = m_strTempStringSet[static_cast<std::size_t>(s)];
    // The working copy still has the names as loaded; renames are found in the items alone.
    file.sets[static_cast<std::size_t>(s)].name = m_cmbSetName->itemText(s);
  }
  QString error;
  const QString path = StringSetFile::WritePath();
  // An empty path skips Save and leaves error empty, which selects the dialog's own text below.
  if (path.isEmpty() || !file.Save(path, &error)) {
    terminal::ShowMessage(this, error.isEmpty() ? QStringLiteral("No folder to write StringSets.ini into") : error,
                          QMessageBox::Warning);
    return false;
  }
  m_bIsStringModified = false;
  return true;
}

void StringSetModifier::OnSetChanged(int index) {
  if (m_bIsTextIsUpdating || index < 0 || index == m_nTempIndex) return;
  // A name typed for the set being left becomes its name.
  if (m_bNameTyped && m_nTempIndex >= 0) {
    const QSignalBlocker block(m_cmbSetName);
    m_cmbSetName->setItemText(m_nTempIndex, m_strTypedName);
  }
  m_bNameTyped = false;
  // From set 0 to set 3: the boxes go into set 0, are then filled from set 3, and m_nTempIndex
  // becomes 3 last. Filling first would lose the edits and store set 3's strings in set 0.
  SaveStrings(m_nTempIndex);
  UpdateDisplay(index);
  m_nTempIndex = index;
  // Setting the check box fires toggled; without the flag a mere change of set would count as a
  // change to save.
  m_bIsTextIsUpdating = true;
  m_cmbSetName->setEditText(m_cmbSetName->itemText(index));
  m_chkCommentsAllowed->setChecked(m_strTempStringSet[static_cast<std::size_t>(index)].commentsAllowed);
  m_bIsTextIsUpdating = false;
}

// Empties the boxes of the shown set; the working copy follows at the next SaveStrings. The
// modified flag is set by hand because clear() sends no textEdited.
void StringSetModifier::OnClearAll() {
  for (QLineEdit* edit : m_txtStrings) edit->clear();
  m_bIsStringModified = true;
}

void StringSetModifier::OnSave() {
  m_cmbSetName->setItemText(m_nTempIndex, m_cmbSetName->currentText());
  m_bNameTyped = false;
  SaveStrings(m_nTempIndex);
  // Published before the file is written, so the new strings take effect even when writing fails.
  PublishAll();
  SaveINIFile();
  // Must be cleared before accept(), which ends in done() and would ask about saving again.
  m_bIsStringModified = false;  // told already when the file could not be written; the strings are published
  accept();
}

void StringSetModifier::OnCancel() {
  // Edits that a change of set moved into the working copy are published even on Cancel; those
  // still in the boxes are added if the user answers Yes in done().
  PublishAll();
  reject();
}

void StringSetModifier::done(int result) {
  // The question is asked once per dialog; a further call, even while the question is open, goes
  // straight to QDialog::done.
  if (!m_bClosing) {
    m_bClosing = true;
    if (m_bIsStringModified &&
        terminal::ShowMessage(this, CApplicationSettings::GetStringLiteral(QStringLiteral("CMN_MSG_SAVE")),
                              QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
      // The name has to be in its item before SaveINIFile reads the items.
      if (m_bNameTyped) m_cmbSetName->setItemText(m_nTempIndex, m_strTypedName);
      SaveStrings(m_nTempIndex);
      PublishAll();
      SaveINIFile();
    } else {
      PublishAll();
    }
  }
  QDialog::done(result);
}
