/*
 * Builds a fixed-size dialog by hand, fills it from the settings store and writes it back on OK.
 * The constructor creates the controls, widens them through FitTexts, connects the buttons and
 * only then loads the stored values. Loading may itself write: LoadCheck stores the defaults of
 * two of the three boxes, and Cancel does not take that back. The button handlers end the dialog
 * through accept or reject, so its result tells the outcome.
 */
#include "shell/frm_preferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "services/application_settings.h"
#include "terminal/port_settings_handler.h"

namespace {

const QString kCommPort = QStringLiteral("Preferences\\CommPort");
const QString kAutoDetect = QStringLiteral("Preferences\\AutoDetectDevice");
const QString kNewWindow = QStringLiteral("Preferences\\NewWindow");
const QString kPrompt = QStringLiteral("Preferences\\PromptBeforeImageUpdate");

// A stored "1..." checks the box; a missing value takes `missing` and, when it has one, writes it.
bool LoadCheck(const QString& path, bool checkedWhenMissing, bool writeWhenMissing) {
  const auto stored = CApplicationSettings::ReadSetting(path);
  if (!stored) {
    if (writeWhenMissing) CApplicationSettings::WriteSetting(path, checkedWhenMissing ? 1 : 0);
    return checkedWhenMissing;
  }
  // "10" checks the box just as "1" does; "0", "true" and empty text leave it clear.
  return stored->startsWith(u'1');
}

}  // namespace

frmPreferences::frmPreferences(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmPreferences"));
  setWindowTitle(QStringLiteral("Preferences"));
  setFixedSize(242, 328);

  m_lCommport = new QLabel(QStringLiteral("Comm Port :"), this);
  m_lCommport->setGeometry(16, 24, 64, 16);
  m_cbCommPort = new QComboBox(this);
  m_cbCommPort->setObjectName(QStringLiteral("m_cbCommPort"));
  // Editable, so a port that is not in the list can be typed; OK stores the text, not the entry.
  m_cbCommPort->setEditable(true);
  m_cbCommPort->setGeometry(88, 22, 88, 21);
  m_lCommport->setBuddy(m_cbCommPort);

  m_gbStartSettings = new QGroupBox(QStringLiteral("Startup Settings"), this);
  m_gbStartSettings->setGeometry(16, 56, 208, 64);
  m_chkAutoDetect = new QCheckBox(QStringLiteral("Auto Detect Device On Launch"), m_gbStartSettings);
  m_chkAutoDetect->setObjectName(QStringLiteral("m_chkAutoDetect"));
  m_chkAutoDetect->setGeometry(8, 24, 192, 24);

  m_pGrpScanData = new QGroupBox(QStringLiteral("Scan Data"), this);
  m_pGrpScanData->setGeometry(16, 140, 208, 56);
  m_chkCreatImgWind = new QCheckBox(QStringLiteral("Always Create New Image Window"), m_pGrpScanData);
  m_chkCreatImgWind->setObjectName(QStringLiteral("m_chkCreatImgWind"));
  m_chkCreatImgWind->setGeometry(8, 24, 196, 20);

  m_pGrpImaging = new QGroupBox(QStringLiteral("Imaging"), this);
  m_pGrpImaging->setGeometry(16, 216, 208, 56);
  m_pChkPromptOnUpdate = new QCheckBox(QStringLiteral("Prompt Before Updating Images"), m_pGrpImaging);
  m_pChkPromptOnUpdate->setObjectName(QStringLiteral("m_pChkPromptOnUpdate"));
  m_pChkPromptOnUpdate->setGeometry(8, 24, 196, 20);

  m_btnOk = new QPushButton(QStringLiteral("OK"), this);
  m_btnOk->setObjectName(QStringLiteral("m_btnOk"));
  m_btnOk->setGeometry(32, 288, 72, 24);
  m_btnOk->setDefault(true);
  m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
  m_btnCancel->setGeometry(128, 288, 72, 24);
  // Needs all controls with their texts in place, since it measures and moves them.
  FitTexts();
  connect(m_btnOk, &QPushButton::clicked, this, &frmPreferences::OnOk_Click);
  connect(m_btnCancel, &QPushButton::clicked, this, &frmPreferences::OnCancel_Click);

  // The stored port selects its entry only when spelled exactly alike.
  const QString stored = CApplicationSettings::ReadSetting(kCommPort).value_or(QString());
  m_cbCommPort->addItems(CPortSettingsHandler::GetInstance()->GetAvailableCommPorts(true));
  // addItems selects the first entry when the box was empty, so the index must be set afterwards.
  // Without a match findText gives -1, which leaves nothing selected and the field empty.
  m_cbCommPort->setCurrentIndex(m_cbCommPort->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive));

  // AutoDetectDevice defaults to on and PromptBeforeImageUpdate to off, and both are written;
  // NewWindow shows off but stays unstored until OK.
  m_chkAutoDetect->setChecked(LoadCheck(kAutoDetect, true, true));
  m_chkCreatImgWind->setChecked(LoadCheck(kNewWindow, false, false));
  m_pChkPromptOnUpdate->setChecked(LoadCheck(kPrompt, false, true));
}

void frmPreferences::FitTexts() {
  // The designed sizes suit the original's small font; with a larger one the texts would be cut. Widen what needs
  // it, never narrower than designed.
  m_lCommport->resize(std::max(m_lCommport->width(), m_lCommport->sizeHint().width()), m_lCommport->height());
  // right() is x + width - 1, so adding 9 leaves 8 free pixels: the designed label ends at 79 and
  // the box starts at 88.
  const int portX = std::max(88, m_lCommport->geometry().right() + 9);
  int groupWidth = 208;
  for (QCheckBox* check : {m_chkAutoDetect, m_chkCreatImgWind, m_pChkPromptOnUpdate}) {
    check->resize(std::max(check->width(), check->sizeHint().width()), check->height());
    // Leaves 8 pixels to the right of the widest box. The designed 196 at x 8 already gives 8 +
    // 196 + 8 = 212, so the dialog becomes at least 16 + 212 + 18 = 246 wide.
    groupWidth = std::max(groupWidth, check->x() + check->width() + 8);
  }
  for (QGroupBox* group : {m_gbStartSettings, m_pGrpScanData, m_pGrpImaging}) {
    group->resize(groupWidth, group->height());
  }
  const int width = std::max(242, 16 + groupWidth + 18);
  setFixedSize(width, 328);
  m_cbCommPort->setGeometry(portX, 22, width - portX - 16, 21);
  // A dialog 262 wide gives shift 10: OK moves to 42 and Cancel to 138, still 96 apart.
  const int shift = (width - 242) / 2;  // the buttons stay centred
  m_btnOk->move(32 + shift, 288);
  m_btnCancel->move(128 + shift, 288);
}

void frmPreferences::OnOk_Click() {
  {
    // The inner block destroys the batch before accept() closes the dialog.
    const CApplicationSettings::WriteBatch save;  // one replacement of the settings file
    CApplicationSettings::WriteSetting(QStringLiteral("Preferences\\Commport"), m_cbCommPort->currentText());
    CApplicationSettings::WriteSetting(kAutoDetect, m_chkAutoDetect->isChecked() ? 1 : 0);
    CApplicationSettings::WriteSetting(kNewWindow, m_chkCreatImgWind->isChecked() ? 1 : 0);
    CApplicationSettings::WriteSetting(kPrompt, m_pChkPromptOnUpdate->isChecked() ? 1 : 0);
  }
  accept();
}

void frmPreferences::OnCancel_Click() {
  reject();
}
