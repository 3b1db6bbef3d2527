// CTestCycle: the processing test cycle of the Imaging view. A thread of its own times the steps and decides which
// combination of the enabled filters comes next; each step's work runs on the user-interface thread, handed over
// through the context object's event queue. The thread waits for a step to be done before it goes on, so the queue
// never fills; pausing is a flag the thread waits on between steps; stopping wakes the thread and joins it, without
// waiting for the user-interface thread.
#pragma once

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "imaging/image_processing.h"

class CTestCycle {
 public:
  enum Test { TEST_HISTOGRAM = 1, TEST_GAMMA = 2, TEST_DOCUMENT_FILTER = 4, TEST_EDGE_SHARPEN = 8 };
  enum class State { Idle, Running, Paused };

  // The wait per cycle-speed step.
  static constexpr std::chrono::milliseconds kStepUnit{250};

  // The tests the settings enable: document filter, edge sharpening and gamma when enabled and above 0, histogram
  // stretch when chosen and enabled. 0 for none.
  [[nodiscard]] static int CollectTests(const ImageSettingAttribute& settings);
  // The settings of step k (bits of Test): each filter on exactly when its bit is set.
  [[nodiscard]] static ImageSettingAttribute StepAttributes(const ImageSettingAttribute& settings, int step);
  // The wait before a step at a cycle speed: speed x unit, and never less than one unit (a speed of 0 would hand
  // steps over as fast as the thread runs).
  [[nodiscard]] static std::chrono::milliseconds StepInterval(int cycleSpeed,
                                                              std::chrono::milliseconds unit = kStepUnit);

  // step runs on context's thread (the user-interface thread) for every combination shown. Every operation is called
  // on that thread.
  CTestCycle(QObject* context, std::function<void(int step)> step);
  ~CTestCycle();
  CTestCycle(const CTestCycle&) = delete;
  CTestCycle& operator=(const CTestCycle&) = delete;

  // Starts a cycle over the tests (a mask of Test), or resumes a paused one (tests then unused). False when the
  // mask is empty and nothing is paused.
  bool Play(int tests);
  // The running cycle pauses before its next step.
  void Pause();
  // Ends a running or paused cycle; returns once its thread has ended. No step runs after Stop returned.
  void Stop();
  // The wait between steps; takes effect at the next step.
  void SetInterval(std::chrono::milliseconds interval);

  [[nodiscard]] State GetState() const;
  // True once a paused cycle's thread has stopped before its next step: every step handed over has run, and no
  // other runs until Play or Stop.
  [[nodiscard]] bool IsHeld() const;

 private:
  struct Shared;
  static void Run(std::shared_ptr<Shared> shared, int tests, QObject* context, std::function<void(int)> step);

  QObject* m_context;
  std::function<void(int)> m_step;
  std::shared_ptr<Shared> m_shared;
  std::thread m_thread;
  std::chrono::milliseconds m_interval = kStepUnit;
};
