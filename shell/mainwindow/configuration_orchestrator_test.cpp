// The Configure module's orchestration on its own, against a stand-in main window: what a page event does to the
// configuration's unsaved state, and the question at exit about unsaved changes.
#include "shell/mainwindow/configuration_orchestrator.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <deque>
#include <functional>
#include <memory>

#include "model/config/control_info.h"
#include "services/application_settings.h"
#include "services/testing/settings_sandbox.h"
#include "shell/mainwindow/fake_module_window.h"
#include "shell/mainwindow/file_prompts.h"
#include "shell/message_boxes.h"
#include "tests/qtsupport/widget_test_support.h"

namespace {

// Fixture that replaces message boxes and file dialogs with scripted responders, so a question can
// be answered without a user. A test fills answers and file before it calls the orchestrator, then
// reads boxes to see what was asked.
class ConfigurationOrchestratorTest : public ::testing::Test {
 public:
  void SetUp() override {
    MessageBoxes::SetResponder([this](const MessageBoxes::Box& box) {
      boxes.push_back(box);
      // With no answer queued, a box gets Ok. It is still recorded, so an unexpected question
      // shows up in boxes, and front() is never called on an empty deque.
      if (answers.empty()) return QMessageBox::Ok;
      const QMessageBox::StandardButton answer = answers.front();
      answers.pop_front();
      return answer;
    });
    SetFilePromptResponder([this](const FilePrompt&) -> std::optional<FileChoice> {
      ++prompted;
      if (file.isEmpty()) return std::nullopt;
      return FileChoice{file, 1};
    });
  }
  void TearDown() override {
    // Both responders hold this and write to the fixture's members, so they must be removed before
    // the fixture is destroyed.
    SetFilePromptResponder({});
    MessageBoxes::SetResponder({});
  }

  SettingsSandbox sandbox;
  ModuleBench bench;
  // Built from parts of bench, so it has to be declared after it; members are destroyed in reverse
  // order, so bench also outlives it.
  ConfigurationOrchestrator configuration{bench.window, bench.window, bench.connection, bench.commands, bench.printing};
  std::vector<MessageBoxes::Box> boxes;
  std::deque<QMessageBox::StandardButton> answers;
  QString file;  // what the save dialog answers; empty: cancelled
  int prompted = 0;
};

TEST_F(ConfigurationOrchestratorTest, AChangedValueOnAPageLeavesTheConfigurationUnsavedOtherEventsDoNot) {
  QWidget page;
  auto* box = new QCheckBox(&page);
  auto* field = new QLineEdit(&page);
  auto* button = new QPushButton(&page);  // a button of no page the model knows
  struct Case {
    int line;
    QWidget* sender;
    int code;
    bool unsaved;
  };
  // The focus event comes first on purpose: the two clicks after it let the check below the loop
  // show that they leave the focused text box alone.
  const Case cases[] = {
      {__LINE__, field, EV_TEXT_BOX_FOCUSED, false},
      {__LINE__, button, EV_BUTTON_CLICK, false},
      {__LINE__, box, EV_BUTTON_CLICK, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Clears what the previous case left, so the flag read below comes from this event alone.
    configuration.SetUnsaved(false);
    configuration.ConfigureDelegatedEventHandler(c.sender, c.code);
    EXPECT_EQ(configuration.HasUnsavedChanges(), c.unsaved);
  }
  EXPECT_EQ(configuration.FocusedTextBox(), field);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ConfigurationOrchestratorTest, AtExitUnsavedChangesAreOfferedForSavingAndCancelKeepsTheProgramRunning) {
  const QString saved = sandbox.Path(QStringLiteral("kept.dcf"));
  struct Case {
    int line;
    bool unsaved;
    QMessageBox::StandardButton answer;
    QString file;
    bool goesOn;
    bool asked;
    bool stillUnsaved;
  };
  // The row that really saves must stay last, because the checks after the loop read the file name
  // and the file it leaves behind.
  const Case cases[] = {
      {__LINE__, false, QMessageBox::Yes, QString(), true, false, false},
      {__LINE__, true, QMessageBox::Cancel, QString(), false, true, true},
      {__LINE__, true, QMessageBox::No, QString(), true, true, true},
      {__LINE__, true, QMessageBox::Yes, QString(), false, true, true},  // the save dialog cancelled
      {__LINE__, true, QMessageBox::Yes, saved, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Must come before SetUnsaved, since it clears the unsaved flag itself. It also drops any file
    // name, which is why the question names "Untitled".
    configuration.StartUntitled();
    boxes.clear();
    // Assignment also discards an answer left over when no question was asked, as in the first
    // row.
    answers = {c.answer};
    file = c.file;
    configuration.SetUnsaved(c.unsaved);
    EXPECT_EQ(configuration.ConfirmUnsavedAtExit(), c.goesOn);
    // An assertion that stops the test, because front() below needs at least one box.
    ASSERT_EQ(!boxes.empty(), c.asked);
    if (c.asked) {
      EXPECT_EQ(boxes.front().text, CApplicationSettings::GetStringLiteral(QStringLiteral("CONF_SAVE_CHG_TO")) +
                                        QStringLiteral("Untitled"));
      EXPECT_EQ(boxes.front().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    }
    // Answering No lets the exit go on but leaves the flag set; of the unsaved rows, only the
    // completed save clears it.
    EXPECT_EQ(configuration.HasUnsavedChanges(), c.stillUnsaved);
  }
  EXPECT_EQ(configuration.CurrentOpenFile(), saved);
  EXPECT_TRUE(QFileInfo::exists(saved));

  // A configuration read from the device afterwards has no file and nothing to save.
  configuration.SetUnsaved(true);
  configuration.StartUntitled();
  EXPECT_EQ(configuration.CurrentOpenFile(), QStringLiteral("Untitled"));
  EXPECT_FALSE(configuration.HasUnsavedChanges());
}

}  // namespace
