// The processing test cycle: which combinations it shows, in what order, pausing and stopping.
#include "imaging/test_cycle.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <vector>

namespace {

using namespace std::chrono_literals;

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);  // lives for the whole run
  return *QCoreApplication::instance();
}

// Serves the event queue until done(), or gives up after a minute (a loaded machine is slow, never that slow).
bool PumpUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

TEST(TestCycle, TestsCollectedAndTheSettingsOfEachStep) {
  ImageSettingAttribute s;
  s.bGammaCorrection = true;
  s.dGamma = 10;
  s.bDocumentFilter = true;
  s.nUltraText = 20;
  s.bEdgeSharpen = true;  // at 0 %: no test
  s.bHistogram = true;    // chosen but not enabled
  EXPECT_EQ(CTestCycle::CollectTests(s), CTestCycle::TEST_GAMMA | CTestCycle::TEST_DOCUMENT_FILTER);
  s.bHistogramStretch = true;
  EXPECT_EQ(CTestCycle::CollectTests(s), 7);

  const ImageSettingAttribute step = CTestCycle::StepAttributes(s, CTestCycle::TEST_GAMMA);
  EXPECT_TRUE(step.bGammaCorrection);
  EXPECT_FALSE(step.bDocumentFilter || step.bEdgeSharpen || step.bHistogram || step.bHistogramStretch);
  EXPECT_DOUBLE_EQ(step.dGamma, 10);

  EXPECT_EQ(CTestCycle::StepInterval(4), 1000ms);
  EXPECT_EQ(CTestCycle::StepInterval(0), 250ms);  // never a busy hand-over
  EXPECT_EQ(CTestCycle::StepInterval(0, 1ms), 1ms);
}

TEST(TestCycle, ShowsEverySubsetInTurnPausesAndStops) {
  App();
  QObject context;
  std::vector<int> shown;
  CTestCycle cycle(&context, [&](int step) { shown.push_back(step); });
  EXPECT_FALSE(cycle.Play(0));
  EXPECT_EQ(cycle.GetState(), CTestCycle::State::Idle);

  cycle.SetInterval(1ms);
  ASSERT_TRUE(cycle.Play(CTestCycle::TEST_GAMMA | CTestCycle::TEST_DOCUMENT_FILTER));
  EXPECT_EQ(cycle.GetState(), CTestCycle::State::Running);
  ASSERT_TRUE(PumpUntil([&] { return shown.size() >= 6; }));
  EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 6), (std::vector<int>{0, 2, 4, 6, 0, 2}));

  cycle.Pause();
  EXPECT_EQ(cycle.GetState(), CTestCycle::State::Paused);
  // At most the step already handed over still shows; once the thread holds, nothing.
  ASSERT_TRUE(PumpUntil([&] { return cycle.IsHeld(); }));
  const std::size_t paused = shown.size();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(shown.size(), paused);

  ASSERT_TRUE(cycle.Play(0));  // resumes
  EXPECT_FALSE(cycle.IsHeld());
  ASSERT_TRUE(PumpUntil([&] { return shown.size() >= paused + 2; }));

  // Stopped while paused: it ends without another step, even one already queued.
  cycle.Pause();
  cycle.Stop();
  const std::size_t stopped = shown.size();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(shown.size(), stopped);
  EXPECT_EQ(cycle.GetState(), CTestCycle::State::Idle);

  // A new cycle starts from no processing again.
  shown.clear();
  ASSERT_TRUE(cycle.Play(CTestCycle::TEST_HISTOGRAM));
  ASSERT_TRUE(PumpUntil([&] { return shown.size() >= 3; }));
  EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 3), (std::vector<int>{0, 1, 0}));
  cycle.Stop();
}

}  // namespace
