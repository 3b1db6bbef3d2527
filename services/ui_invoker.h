// Hands work from another thread to the user-interface thread and waits until it has run: the blocking queued
// invocation the device callbacks use. Called on the user-interface thread itself it runs the work directly (a
// queued call to the own thread would never run).
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class UiInvoker : public QObject {
 public:
  // Create on the user-interface thread.
  explicit UiInvoker(QObject* parent = nullptr);
  ~UiInvoker() override;

  // Runs `work` on the user-interface thread and returns once it has run: true. False when the invoker is shut down
  // (before or while waiting); the work then does not run, or, when it had already begun, runs on without the
  // caller. The work must therefore own what it uses (capture by value), never point into the caller's stack.
  bool Run(std::function<void()> work);

  // From now on Run refuses at once, and every caller waiting in Run is released. Called before the device session
  // ends, so that the worker is never waiting for the user-interface thread while that thread waits for it.
  void Shutdown();
  // Accepts work again (a new session).
  void Reopen();
  [[nodiscard]] bool IsShutDown() const;

 private:
  struct State;
  std::shared_ptr<State> m_state;
};
