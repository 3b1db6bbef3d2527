// The preferences dialog: the device's port, looking for the device at start, and the two image preferences.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

class frmPreferences : public QDialog {
  Q_OBJECT

 public:
  // Builds the controls and loads the preferences (writing the defaults of those never stored).
  explicit frmPreferences(QWidget* parent = nullptr);

  QLabel* m_lCommport = nullptr;
  QComboBox* m_cbCommPort = nullptr;
  QGroupBox* m_gbStartSettings = nullptr;
  QCheckBox* m_chkAutoDetect = nullptr;
  QGroupBox* m_pGrpScanData = nullptr;
  QCheckBox* m_chkCreatImgWind = nullptr;
  QGroupBox* m_pGrpImaging = nullptr;
  QCheckBox* m_pChkPromptOnUpdate = nullptr;
  QPushButton* m_btnOk = nullptr;
  QPushButton* m_btnCancel = nullptr;

  // Writes the preferences and closes with OK.
  void OnOk_Click();
  // Closes; nothing is written.
  void OnCancel_Click();

 private:
  void FitTexts();
};
