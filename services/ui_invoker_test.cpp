#include "services/ui_invoker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Serves the user-interface thread's events until `done` holds.
template <typename Done>
void PumpUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

TEST(UiInvokerTest, RunsOnTheUserInterfaceThreadAndWaitsForTheWork) {
  UiInvoker invoker;
  Qt::HANDLE ranOn = nullptr;
  EXPECT_TRUE(invoker.Run([&] { ranOn = QThread::currentThreadId(); }));  // directly, no queue
  EXPECT_EQ(ranOn, QThread::currentThreadId());

  std::atomic<bool> finished{false};
  std::atomic<bool> result{false};
  auto uiThread = QThread::currentThreadId();
  std::atomic<Qt::HANDLE> workThread{nullptr};
  std::thread worker([&] {
    result = invoker.Run([&] { workThread = QThread::currentThreadId(); });
    finished = true;
  });
  PumpUntil([&] { return finished.load(); });
  worker.join();
  EXPECT_TRUE(result);
  EXPECT_EQ(workThread.load(), uiThread);
}

TEST(UiInvokerTest, ShutdownReleasesAWaitingWorkerSoItCanBeJoined) {
  UiInvoker invoker;
  std::atomic<bool> waiting{false};
  std::atomic<bool> ran{false};
  std::atomic<bool> result{true};
  std::thread worker([&] {
    waiting = true;
    result = invoker.Run([&] { ran = true; });
  });
  while (!waiting) std::this_thread::yield();
  std::this_thread::sleep_for(20ms);  // the worker is (very likely) inside its wait; either order must be safe
  // The user-interface thread is about to wait for the worker without serving its events.
  invoker.Shutdown();
  worker.join();
  EXPECT_FALSE(result);
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);  // given up, so it never runs late

  EXPECT_FALSE(invoker.Run([&] { ran = true; }));
  EXPECT_FALSE(ran);
  invoker.Reopen();
  EXPECT_TRUE(invoker.Run([&] { ran = true; }));
  EXPECT_TRUE(ran);
}

}  // namespace
