// The application object's own test program: it needs ImvaraApplication as the one QApplication.
#include "shell/imvara_application.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <stdexcept>
#include <thread>

#include "devicelink/winutil/win_util.h"
#include "services/application_settings.h"
#include "services/testing/settings_sandbox.h"
#include "shell/message_boxes.h"
#include "shell/unhandled_exception.h"

namespace {

// QApplication keeps a reference to the argument count and the pointer to the arguments for its
// whole life, so all three have static storage and outlive the application object.
int g_argc = 1;
char g_arg0[] = "imvara_application_test";
char* g_argv[] = {g_arg0, nullptr};

class ApplicationEnvironment : public ::testing::Environment {
 public:
  // The application is made here and not as a static, so it exists only once the test run has
  // begun; TearDown destroys it after the last test, before static destructors run.
  void SetUp() override { m_app = std::make_unique<ImvaraApplication>(g_argc, g_argv); }
  void TearDown() override { m_app.reset(); }

 private:
  std::unique_ptr<ImvaraApplication> m_app;
};
// This runs during static initialisation, ahead of the test run. The framework takes ownership of
// the environment, so nothing here deletes it.
[[maybe_unused]] const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

class Thrower : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("a handler gave up");
    return QObject::event(e);
  }
};

// The ending state and the box responder outlive a single test, so both are reset around each one.
// The responder captures the fixture and must be cleared before the fixture goes.
class ImvaraApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unhandled_exception::ResetForTesting();
    MessageBoxes::SetResponder([this](const MessageBoxes::Box& box) {
      m_boxes.push_back(box);
      return QMessageBox::Ok;
    });
  }
  void TearDown() override {
    MessageBoxes::SetResponder({});
    unhandled_exception::ResetForTesting();
  }
  SettingsSandbox m_sandbox;
  std::vector<MessageBoxes::Box> m_boxes;
};

TEST_F(ImvaraApplicationTest, EscapeSetsTheAbortFlagAndStillReachesItsWindow) {
  ClearAbortFlag();
  QLineEdit edit;
  bool escapeSeen = false;
  struct Watch : QObject {
    bool* seen;
    explicit Watch(bool* s) : seen(s) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) *seen = true;
      return false;
    }
  } watch(&escapeSeen);
  // Qt runs the application's event filters before an object's own, so an Escape seen by this
  // watcher was not swallowed by the application's filter.
  edit.installEventFilter(&watch);
  // An ordinary key comes first: a filter that set the flag on every key press would fail here.
  QTest::keyClick(&edit, Qt::Key_A);
  EXPECT_FALSE(IsAbortFlagSet());
  QTest::keyClick(&edit, Qt::Key_Escape);
  EXPECT_TRUE(IsAbortFlagSet());
  EXPECT_TRUE(escapeSeen);
  ClearAbortFlag();
}

TEST_F(ImvaraApplicationTest, AnExceptionOutOfAnEventHandlerIsLoggedToldAndEndsTheProgram) {
  Thrower thrower;
  QEvent event(QEvent::User);
  // Delivery is synchronous on this thread, so the log file and the box exist as soon as the call
  // returns, with no event processing needed.
  QCoreApplication::sendEvent(&thrower, &event);

  EXPECT_TRUE(unhandled_exception::IsEnding());
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].title, QStringLiteral("Imvara"));
  const QString logs = m_sandbox.StatePath(QStringLiteral("logs/"));
  EXPECT_TRUE(m_boxes[0].text.contains(logs)) << qPrintable(m_boxes[0].text);
  EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral(".log. Please reference")));
  EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("\n\nPress OK to shut down Imvara. ")));
  const QStringList files = QDir(logs).entryList(QDir::Files);
  // Exactly one file is required before its name is used as files[0] below.
  ASSERT_EQ(files.size(), 1);
  EXPECT_TRUE(SettingsSandbox::ReadFile(logs + files[0]).contains("std::runtime_error: a handler gave up"));

  // A second failure is logged but not told again.
  QCoreApplication::sendEvent(&thrower, &event);
  EXPECT_EQ(m_boxes.size(), 1u);
  QCoreApplication::processEvents();  // the queued end of the event loop, harmless outside exec()
}

TEST_F(ImvaraApplicationTest, AnExceptionOutOfAThreadBodyIsToldOnTheUserInterfaceThread) {
  // An exception that left the thread's body would end the process through std::terminate, so the
  // guard has to catch it inside the thread.
  std::thread worker([] { unhandled_exception::GuardThreadBody([] { throw std::logic_error("worker gave up"); }); });
  worker.join();
  EXPECT_TRUE(unhandled_exception::IsEnding());
  EXPECT_TRUE(m_boxes.empty());  // not shown on the failing thread
  // The worker only queued its report; processing events here delivers it on this thread, where
  // the box is recorded.
  QCoreApplication::processEvents();
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("/logs/")));
}

// A settings file that cannot be used is told in one box on the user-interface thread, whichever thread met it and
// however often the store is used afterwards.
TEST_F(ImvaraApplicationTest, AnUnusableSettingsFileIsToldOnceInABox) {
  ASSERT_TRUE(QDir().mkpath(m_sandbox.UserPath()));  // a folder where the file should be
  InstallSettingsProblemReporter();
  std::thread worker([] { (void)CApplicationSettings::ReadSetting(QStringLiteral("Preferences\\CommPort")); });
  worker.join();
  EXPECT_TRUE(m_boxes.empty());  // not shown on the worker thread
  // The write reports failure because the file cannot take the value, yet the store keeps it in
  // memory, so the read that follows returns it.
  EXPECT_FALSE(CApplicationSettings::WriteSetting(QStringLiteral("Preferences\\CommPort"), "/dev/ttyUSB0"));
  EXPECT_EQ(CApplicationSettings::ReadSetting(QStringLiteral("Preferences\\CommPort")), QString("/dev/ttyUSB0"));
  QCoreApplication::processEvents();
  // Removed before the assertions: a failed ASSERT leaves the test at once and would keep the
  // reporter installed for later tests.
  RemoveSettingsProblemReporter();
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].title, CApplicationSettings::GetStringLiteral("CMN_MSG_TITLE"));
  EXPECT_EQ(m_boxes[0].icon, QMessageBox::Warning);
  EXPECT_EQ(m_boxes[0].text, QStringLiteral("The settings file %1 cannot be used: a folder stands in its place.\r\n"
                                            "Settings changed now are kept only until Imvara is closed.")
                                 .arg(m_sandbox.UserPath()));
}

}  // namespace
