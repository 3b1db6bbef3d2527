/*
 * Runs the preferences dialog against a settings store and two pseudo-terminals offered as ports.
 * The fixture puts their paths into the environment before a test builds a dialog, as the port
 * list is read in the constructor. The tests then check what a first opening shows and stores,
 * when a stored port is selected, and what OK writes.
 */
#include "shell/frm_preferences.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>

#include "devicelink/serial/pty_pair.h"
#include "services/application_settings.h"
#include "terminal/port_settings_handler.h"
#include "terminal/terminal_test_support.h"

using namespace Qt::Literals::StringLiterals;

namespace {

class PreferencesTest : public terminal_test::TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    ASSERT_TRUE(m_port1.Valid() && m_port2.Valid());
    // Both paths go into one variable, joined with a colon; it must be set before a dialog lists
    // the ports.
    setenv("IMVARA_EXTRA_PORTS", (m_port1.SlavePath() + ":" + m_port2.SlavePath()).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("IMVARA_EXTRA_PORTS");
    CPortSettingsHandler::Finalize();
    TerminalTest::TearDown();
  }
  // nullopt means no stored value, which the tests must tell apart from a stored empty text.
  static std::optional<QString> Stored(const char* path) {
    return CApplicationSettings::ReadSetting(QString::fromLatin1(path));
  }
  QString Port2() const { return QString::fromStdString(m_port2.SlavePath()); }

  // Members, so both pairs exist from before SetUp until after TearDown.
  PtyPair m_port1, m_port2;
};

// A fresh installation: the first opening writes two defaults even when cancelled; NewWindow waits for OK.
TEST_F(PreferencesTest, TheFirstOpeningWritesTheDefaults) {
  frmPreferences dialog;
  EXPECT_EQ(dialog.windowTitle(), "Preferences");
  // The designed layout, widened where this font needs it: no text is cut.
  EXPECT_GE(dialog.width(), 242);
  EXPECT_EQ(dialog.height(), 328);
  EXPECT_EQ(dialog.m_lCommport->text(), "Comm Port :");
  EXPECT_GE(dialog.m_lCommport->width(), dialog.m_lCommport->sizeHint().width());
  for (QCheckBox* check : {dialog.m_chkAutoDetect, dialog.m_chkCreatImgWind, dialog.m_pChkPromptOnUpdate}) {
    EXPECT_GE(check->width(), check->sizeHint().width()) << check->text().toStdString();
    EXPECT_LE(check->geometry().right(), check->parentWidget()->width());
  }
  EXPECT_EQ(dialog.m_gbStartSettings->pos(), QPoint(16, 56));
  EXPECT_EQ(dialog.m_btnOk->y(), 288);
  EXPECT_EQ(dialog.m_btnOk->size(), QSize(72, 24));
  // Designed at x 32 and 128; widening shifts both alike, so the 96 between them stays.
  EXPECT_EQ(dialog.m_btnCancel->x() - dialog.m_btnOk->x(), 96);
  EXPECT_TRUE(dialog.m_btnOk->isDefault());
  EXPECT_TRUE(dialog.m_chkAutoDetect->isChecked());
  EXPECT_FALSE(dialog.m_chkCreatImgWind->isChecked());
  EXPECT_FALSE(dialog.m_pChkPromptOnUpdate->isChecked());
  // Nothing is stored, so the first listed port must not end up selected.
  EXPECT_EQ(dialog.m_cbCommPort->currentIndex(), -1);
  EXPECT_GE(dialog.m_cbCommPort->findText(Port2()), 0);
  dialog.show();
  widgettest::GrabToPng(dialog, u"frm_preferences"_s);
  dialog.m_btnCancel->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(Stored("Preferences\\AutoDetectDevice"), "1");
  EXPECT_EQ(Stored("Preferences\\PromptBeforeImageUpdate"), "0");
  EXPECT_FALSE(Stored("Preferences\\NewWindow").has_value());
  EXPECT_FALSE(Stored("Preferences\\CommPort").has_value());
}

TEST_F(PreferencesTest, TheStoredPortIsSelectedOnlyWhenSpelledAlike) {
  CApplicationSettings::WriteSetting(u"Preferences\\CommPort"_s, Port2());
  // Each temporary dialog reads the store afresh, since the port is loaded only in the
  // constructor.
  EXPECT_EQ(frmPreferences().m_cbCommPort->currentText(), Port2());
  CApplicationSettings::WriteSetting(u"Preferences\\CommPort"_s, Port2().toUpper());
  EXPECT_EQ(frmPreferences().m_cbCommPort->currentIndex(), -1);
}

TEST_F(PreferencesTest, OkWritesWhatTheDialogShows) {
  WriteSystemSettings(
      "[Preferences]\r\nCommPort=\"/dev/ttyUSB0\"\r\nAutoDetectDevice=0\r\nNewWindow=10\r\n"
      "PromptBeforeImageUpdate=\"\"\r\n");
  frmPreferences dialog;
  EXPECT_FALSE(dialog.m_chkAutoDetect->isChecked());
  EXPECT_TRUE(dialog.m_chkCreatImgWind->isChecked()) << "a value beginning with 1 checks the box";
  EXPECT_FALSE(dialog.m_pChkPromptOnUpdate->isChecked()) << "an empty value does not";
  // Empties the edit field, whether or not the stored port was listed and selected.
  dialog.m_cbCommPort->lineEdit()->clear();
  dialog.m_pChkPromptOnUpdate->setChecked(true);
  dialog.m_btnOk->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The empty per-user text now hides the machine-wide "/dev/ttyUSB0"; had OK skipped it, that
  // port would come back.
  EXPECT_EQ(Stored("Preferences\\CommPort"), "") << "an emptied port is stored empty";
  EXPECT_EQ(Stored("Preferences\\AutoDetectDevice"), "0");
  // The 10 read at opening becomes 1, as OK writes just 1 or 0 for a box.
  EXPECT_EQ(Stored("Preferences\\NewWindow"), "1");
  EXPECT_EQ(Stored("Preferences\\PromptBeforeImageUpdate"), "1");
}

}  // namespace
