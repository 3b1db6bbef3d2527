/*
 * Runs the handler against fakes for the progress bar, the image windows and the main window, and
 * reads the result from their public fields and logs. Most calls come from the test thread, where
 * the invoker runs window work directly, so results can be checked right after the call. One test
 * sends text from a second thread and processes events meanwhile, to show that the append changes
 * threads. The fixture wires the fakes together, and each test sets module, mode and answers on
 * the sink before it calls.
 */
#include "shell/application_event_handler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "devicelink/handler/transfer_codes.h"
#include "services/application_settings.h"
#include "services/testing/settings_sandbox.h"
#include "services/ui_invoker.h"
#include "shell/application_event_sink.h"

namespace {

using namespace std::chrono_literals;

// Keeps its value inside the range as a real bar does, so the order of the handler's range, value
// and step calls shows in the numbers.
class FakeProgress : public ConnectionProgressAccess {
 public:
  bool HasBar() const override { return true; }
  int Minimum() const override { return min; }
  int Maximum() const override { return max; }
  int Step() const override { return step; }
  int Value() const override { return value; }
  void SetRange(int minimum, int maximum) override {
    min = minimum;
    max = maximum;
    // Narrowing the range pulls the value in: 50 becomes 9 when the range turns into 0 to 9.
    // std::clamp needs min to be no greater than max.
    value = std::clamp(value, min, max);
  }
  void SetStep(int s) override { step = s; }
  void SetValue(int v) override { value = std::clamp(v, min, max); }
  void PerformStep() override { SetValue(value + step); }
  int StepLineCount() const override { return 4; }
  void SetStepText(int line, const QString& text) override { texts[line] = text; }
  void HighlightStep(int line) override { highlighted = line; }
  void SetActivity(const QString& text) override { activity = text; }
  bool IsCancelled() const override { return cancelled; }

  // The starting range and step differ from those of a 9-attempt search, which lets a test see
  // that they were put back.
  int min = 0, max = 200, step = 10, value = 0;
  QString texts[4];
  int highlighted = -1;
  QString activity;
  bool cancelled = false;
};

class FakeImage : public DecodedDeviceImage {};

// Window calls append to log in the order they happen, so one string comparison checks both which
// calls were made and their sequence. Decode stays out of the log and keeps the bytes instead.
class FakeImages : public DeviceImageSink {
 public:
  std::shared_ptr<DecodedDeviceImage> Decode(const QByteArray& message, const QString&) override {
    decodedOn = QThread::currentThreadId();
    decoded = message;
    return std::make_shared<FakeImage>();
  }
  bool ScanImageWindowExists() override { return scanWindow; }
  void ShowInScanImageWindow(std::shared_ptr<DecodedDeviceImage>, const QString&) override { log += "scan-show;"; }
  bool ImagingViewNeedsSavePrompt() override { return viewUnsaved; }
  void PromptToSaveImagingView() override { log += "prompt;"; }
  void SetImagingViewCaption(const QString& caption) override { log += caption.toStdString() + ";"; }
  void ShowBaselineImage(std::shared_ptr<DecodedDeviceImage>, const QString&) override { log += "view-show;"; }
  bool ProcessedWindowExists() override { return processedWindow; }
  void SetProcessedWindowCaption(const QString& caption) override { log += caption.toStdString() + ";"; }
  // Fixed to false, so the processed-window prompt does not show up in a log.
  bool ProcessedWindowNeedsSavePrompt() override { return false; }
  void PromptToSaveProcessedWindow() override { log += "prompt-processed;"; }
  void ShowInProcessedWindow(std::shared_ptr<DecodedDeviceImage>, const QString&) override { log += "processed-show;"; }
  void CreateFormOnSameThread() override { log += "create;"; }
  void RegisterTemporaryFile(const QString&) override { ++temporaryFiles; }

  bool scanWindow = false, viewUnsaved = false, processedWindow = false;
  std::string log;
  QByteArray decoded;
  Qt::HANDLE decodedOn = nullptr;
  int temporaryFiles = 0;
};

// The module, mode and answer fields are set by the tests; the counters and strings record what
// the handler did. progress and images start null, which stands for no dialog and no imaging
// windows.
class FakeSink : public ApplicationEventSink {
 public:
  int CurrentModule() const override { return module; }
  int CurrentImageMode() const override { return imageMode; }
  bool IsPreviewModeActive() const override { return preview; }
  // No wait, so the image tests do not sleep.
  int ImageDelayMs() const override { return 0; }
  ConnectionProgressAccess* ConnectionProgress() override { return progress; }
  QString DevicePortName() override { return QStringLiteral("/dev/ttyUSB0"); }
  void ShipImageProgress(int event, int transmitted, int total) override {
    ship += std::to_string(event) + ":" + std::to_string(transmitted) + "/" + std::to_string(total) + ";";
  }
  std::optional<int> DownloadReportProgress(int type, int, int, int, int) override {
    downloadType = type;
    return downloadAnswer;
  }
  bool AppendScanData(const QString& text) override {
    // Throws before anything is recorded, so the text counts as not appended.
    if (throwOnText) throw std::runtime_error("scan window gone");
    scanText += text;
    appendedOn = QThread::currentThreadId();
    return true;
  }
  void ChangeCursorToWait() override { ++waitCursor; }
  void ChangeMouseCursorToDefault() override {}
  void SetCTSStatus() override { ++ctsChecks; }
  void ShowCallbackFailure(const QString& message) override { failures.append(message); }
  DeviceImageSink* Images() override { return images; }
  QString NewTemporaryFileName() override { return QStringLiteral("/tmp/image.bmp"); }

  int module = 1, imageMode = 1;
  bool preview = false, throwOnText = false;
  FakeProgress* progress = nullptr;
  FakeImages* images = nullptr;
  std::optional<int> downloadAnswer;
  int downloadType = -1, waitCursor = 0, ctsChecks = 0;
  std::string ship;
  QString scanText;
  QStringList failures;
  Qt::HANDLE appendedOn = nullptr;
};

class ApplicationEventHandlerTest : public ::testing::Test {
 protected:
  int Text(const std::string& bytes) {
    // The handler takes a plain void pointer but only copies from it, so casting const away
    // changes nothing in the string.
    return m_handler.ProcessReceivedData(RECEIVED_DATA_TEXT, const_cast<char*>(bytes.data()),
                                         static_cast<int>(bytes.size()));
  }
  int AutoBaud(int event, int rate, int position, int total) {
    // The rate travels in the "bytes since last update" position, as the handler expects for this
    // transfer type.
    return m_handler.UpdateProgressWithParametersArray(TRANSFER_BAUD_RATE_DETECTION, event, rate, position, total,
                                                       nullptr, false, nullptr, 0);
  }

  SettingsSandbox m_sandbox{{}};
  FakeSink m_sink;
  UiInvoker m_invoker;
  std::vector<int> m_triggers;
  // Declared last because members are built in order: the handler keeps references to the sink and
  // the invoker, and its trigger writes to m_triggers. Recording the triggers also keeps the tests
  // off the real device link.
  ApplicationEventHandler m_handler{m_sink, m_invoker, [this](int value) { m_triggers.push_back(value); }};
};

TEST_F(ApplicationEventHandlerTest, TextGoesWhereTheModuleShownSays) {
  struct Case {
    int module;
    std::string bytes;
    QString shown;
    int triggers;
  } const cases[] = {
      {1, std::string("AB\0CD", 5), QStringLiteral("AB") + QChar(0) + QStringLiteral("CD"), 0},  // the length counts
      {1, "xxTRGEVTyy", QStringLiteral("xxTRGEVTyy"), 0},    // in Scan Data a trigger event is only text
      {1, "\xE9t\xE9", QStringLiteral("\u00e9t\u00e9"), 0},  // device text is 8-bit
      {2, "dropped", QString(), 0},
      {4, "dropped", QString(), 0},
      {3, "..TRGEVT..", QString(), 1},
      {3, "other text", QString(), 0},
  };
  // The text and triggers are cleared for each case, but ctsChecks is not: it adds up to 7 for the
  // seven cases, which shows that dropped text leads to the status check too.
  for (const Case& c : cases) {
    m_sink.module = c.module;
    m_sink.scanText.clear();
    m_triggers.clear();
    EXPECT_EQ(Text(c.bytes), 1);
    EXPECT_EQ(m_sink.scanText, c.shown) << c.bytes;
    EXPECT_EQ(static_cast<int>(m_triggers.size()), c.triggers) << c.bytes;
  }
  EXPECT_EQ(m_sink.ctsChecks, static_cast<int>(std::size(cases)));
}

TEST_F(ApplicationEventHandlerTest, TextFromTheWorkerIsAppendedOnTheUserInterfaceThread) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    Text("scanned 0123456789");
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // The worker waits inside Text until this thread runs its append, so events must be processed
  // here; joining straight away would leave each thread waiting for the other. The deadline ends
  // the loop if done is never set.
  while (!done && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  // Joined before the results are read, so the worker has finished with the handler.
  worker.join();
  EXPECT_EQ(m_sink.scanText, QStringLiteral("scanned 0123456789"));
  EXPECT_EQ(m_sink.appendedOn, QThread::currentThreadId());
}

// On the test thread the window work runs directly, so its exception reaches the handler's catch
// block. The result is 0, the message is passed on, and the status check still takes place.
TEST_F(ApplicationEventHandlerTest, AFailingWindowIsReportedAndTheDataRefused) {
  m_sink.throwOnText = true;
  EXPECT_EQ(Text("abc"), 0);
  ASSERT_EQ(m_sink.failures.size(), 1);
  EXPECT_EQ(m_sink.failures[0], QStringLiteral("scan window gone"));
  EXPECT_EQ(m_sink.ctsChecks, 1);
}

// Follows one search of 9 attempts on a bar of 0 to 200: the range becomes 0 to 9, attempt 3 moves
// the value to 3, and the end restores range and step.
TEST_F(ApplicationEventHandlerTest, AutoBaudSearchMovesTheConnectionBarAndPutsItBack) {
  FakeProgress bar;
  m_sink.progress = &bar;
  EXPECT_EQ(AutoBaud(EVENT_TRANSFER_BEGINS, 0, 0, 9), 1);
  EXPECT_EQ(bar.min, 0);
  EXPECT_EQ(bar.max, 9);
  EXPECT_EQ(bar.value, 0);
  AutoBaud(EVENT_PROGRESS, 9600, 3, 9);
  EXPECT_EQ(bar.texts[3], QStringLiteral("Checking Port /dev/ttyUSB0 at 9600 Baud"));
  EXPECT_EQ(bar.activity, bar.texts[3]);
  EXPECT_EQ(bar.highlighted, 3);
  EXPECT_EQ(bar.value, 3);
  EXPECT_EQ(AutoBaud(EVENT_PROGRESS, 0, 5, 9), 1);  // no rate: nothing changes, and the search goes on
  EXPECT_EQ(bar.value, 3);
  // Once the user has cancelled, the answer stops the search.
  bar.cancelled = true;
  // Rate 0 again moves nothing, yet the cancel is noticed, because the question does not depend on
  // the event.
  EXPECT_EQ(AutoBaud(EVENT_PROGRESS, 0, 5, 9), 0);
  AutoBaud(EVENT_TRANSFER_ENDS, 0, 0, 9);
  EXPECT_EQ(bar.min, 0);
  EXPECT_EQ(bar.max, 200);
  EXPECT_EQ(bar.step, 10);
  // The final step goes from 3 to 12 and is held at 9. Restoring 0 to 200 leaves that value alone.
  EXPECT_EQ(bar.value, 9);
}

TEST_F(ApplicationEventHandlerTest, ABarWithoutARangeStartsTheSearchAtZeroInsteadOfDividingByZero) {
  FakeProgress bar;
  // Range 50 to 50 has length 0, so the start value is taken as 0 without a division.
  bar.min = bar.max = bar.value = 50;
  m_sink.progress = &bar;
  AutoBaud(EVENT_TRANSFER_BEGINS, 0, 0, 9);
  EXPECT_EQ(bar.min, 0);
  EXPECT_EQ(bar.max, 9);
  m_sink.progress = nullptr;
  EXPECT_EQ(AutoBaud(EVENT_TRANSFER_BEGINS, 0, 0, 9), 1);  // no dialog: nothing to move
}

TEST_F(ApplicationEventHandlerTest, ProgressReachesTheWindowOfItsKind) {
  m_sink.module = 1;
  m_handler.UpdateProgress(TRANSFER_IMAGE_SHIPPING, EVENT_TRANSFER_BEGINS, 0, 0, 1000);
  m_handler.UpdateProgress(TRANSFER_IMAGE_SHIPPING, EVENT_PROGRESS, 500, 500, 1000);
  m_handler.UpdateProgress(TRANSFER_IMAGE_SHIPPING, EVENT_TRANSFER_ENDS, 500, 1000, 1000);
  m_handler.UpdateProgress(TRANSFER_IMAGE_SHIPPING, EVENT_ACTIVITY_BEGINS, 0, 0, 0);
  // Each entry is event:transmitted/total. The event codes are 0, 2 and 1 in order of arrival, and
  // the activity event leaves no entry because it is not passed on.
  EXPECT_EQ(m_sink.ship, "0:0/1000;2:500/1000;1:1000/1000;");

  m_sink.module = 4;
  EXPECT_EQ(m_handler.UpdateProgress(TRANSFER_APPLICATION_CODE, EVENT_PROGRESS, 1, 2, 3), 1);  // no window
  m_sink.downloadAnswer = 0;
  EXPECT_EQ(m_handler.UpdateProgress(TRANSFER_APPLICATION_CODE, EVENT_PROGRESS, 1, 2, 3), 0);  // its answer
  EXPECT_EQ(m_sink.downloadType, 1);

  m_sink.module = 3;
  m_handler.UpdateProgress(TRANSFER_SNAPSHOT, EVENT_TRANSFER_BEGINS, 0, 0, 0);
  m_handler.UpdateProgress(TRANSFER_SNAPSHOT, EVENT_TRANSFER_ENDS, 0, 0, 0);
  // Only the beginning of a snapshot sets the wait cursor; the end event adds nothing.
  EXPECT_EQ(m_sink.waitCursor, 1);
  m_sink.module = 2;
  // downloadAnswer is still 0 here, so the 1 shows that the Download window is not asked in module
  // 2.
  EXPECT_EQ(m_handler.UpdateProgress(TRANSFER_APPLICATION_CODE, EVENT_PROGRESS, 1, 2, 3), 1);
}

// The steps build on each other: viewUnsaved and preview stay set once switched on, and the log is
// cleared before each new expectation.
TEST_F(ApplicationEventHandlerTest, ImagesAreDecodedAndShownByModuleAndMode) {
  FakeImages images;
  m_sink.images = &images;
  QByteArray message("IMGSHP-bytes");
  auto image = [&] {
    return m_handler.ProcessReceivedData(RECEIVED_DATA_IMAGE_MESSAGE, message.data(), static_cast<int>(message.size()));
  };

  m_sink.module = 1;  // Scan Data: the image window is created first
  EXPECT_EQ(image(), 1);
  EXPECT_EQ(images.decoded, message);
  // scanWindow is false, so the first create makes the window and the second brings it up after
  // the image is shown.
  EXPECT_EQ(images.log, "create;scan-show;create;");

  m_sink.module = 3;
  images.log.clear();
  images.viewUnsaved = true;
  m_sink.imageMode = 4;  // snapshot; a preference that is no number counts as "ask"
  // "x" cannot be read as a number and falls back to 1, so the unsaved view leads to a prompt
  // before the new image.
  CApplicationSettings::WriteSetting(QStringLiteral("Preferences\\PromptBeforeImageUpdate"), QStringLiteral("x"));
  image();
  EXPECT_EQ(images.log, "prompt;Imaging - Snapshot;view-show;");
  images.log.clear();
  m_sink.preview = true;  // never a prompt in preview mode
  m_sink.imageMode = 3;
  image();
  // The view is still unsaved and the preference still counts as 1, so preview mode alone accounts
  // for the missing prompt.
  EXPECT_EQ(images.log, "Imaging - Preview;view-show;");

  images.log.clear();
  m_sink.imageMode = 2;  // processed: a window of its own
  image();
  // processedWindow is false, so the window is created and captioned before the image goes in. The
  // last create brings it up.
  EXPECT_EQ(images.log, "create;Imaging - Processed;processed-show;create;");

  images.log.clear();
  EXPECT_EQ(m_handler.ProcessReceivedData(RECEIVED_DATA_IMAGE_PARAMETERS, message.data(), 4), 1);
  m_sink.module = 2;
  image();
  EXPECT_EQ(images.log, "");  // parameter blocks everywhere and all images in Configure are ignored
}

}  // namespace
