// The dialog that edits the ten string sets of the function keys.
#pragma once

#include <QDialog>
#include <QString>

#include <array>

#include "terminal/string_set_file.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class StringSetModifier : public QDialog {
  Q_OBJECT

 public:
  // The sets as the dialog hands them to the main window: ten rows of eleven strings and an empty twelfth.
  using StringTable = std::array<std::array<QString, StringSet::kStrings + 1>, StringSetFile::kSets>;

  // activeSet: the set the main window uses now (shown first).
  explicit StringSetModifier(int activeSet, QWidget* parent = nullptr);

  // The strings published by the last dialog; replaced by the next one.
  [[nodiscard]] static const StringTable& Strings() { return m_TempStringArray; }

  // The set shown when the dialog closed; the main window makes it the active one.
  int m_nTempIndex = 0;

  void GetIntialSettings(int index);
  void SaveStrings(int index);
  void UpdateDisplay(int index);
  void SetArrayValue(int index);
  // False (after telling the user why) when the file could not be written.
  bool SaveINIFile();

  [[nodiscard]] bool IsModified() const { return m_bIsStringModified; }

  void done(int result) override;

 private:
  void OnSetChanged(int index);
  void OnClearAll();
  void OnSave();
  void OnCancel();
  void PublishAll();
  void MarkModified();

  QComboBox* m_cmbSetName = nullptr;
  QCheckBox* m_chkCommentsAllowed = nullptr;
  std::array<QLineEdit*, StringSet::kStrings> m_txtStrings{};
  QPushButton* m_btnClearAll = nullptr;
  QPushButton* m_btnSave = nullptr;
  QPushButton* m_btnCancel = nullptr;

  std::array<StringSet, StringSetFile::kSets> m_strTempStringSet;
  bool m_bIsStringModified = false;
  bool m_bIsTextIsUpdating = false;
  bool m_bNameTyped = false;
  bool m_bClosing = false;
  QString m_strTypedName;

  static StringTable m_TempStringArray;
};
