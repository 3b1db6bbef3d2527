// The step-list progress that long device work reports to: connecting, reading every setting, writing, firmware
// downloads. The program's progress dialog implements it; the model itself knows no window. A reporter lists N
// steps as lines of text, highlights the step in progress and moves a bar below them.
//
// Cancelling: a reporter whose user pressed Cancel (or Escape) answers IsCancelled() with true from then on; the
// model checks it between exchanges and stops. An implementation that offers Cancel should also set the device
// link's abort flag (SetAbortFlag), so that the exchange in flight stops as well.
//
// Reporters are used on the thread that drives the model (the user-interface thread).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ProgressReporter {
 public:
  virtual ~ProgressReporter() = default;

  // The number of step lines given when the reporter was made.
  [[nodiscard]] virtual int StepCount() const = 0;
  virtual void SetTitle(const QString& title) = 0;
  // Text of step `step` (0 .. StepCount() - 1); other indices are ignored.
  virtual void SetStepText(int step, const QString& text) = 0;
  virtual void SetStepVisible(int step, bool visible) = 0;
  // Shows the step in the bold font whether or not it is highlighted.
  virtual void SetStepBold(int step, bool bold) = 0;
  // Highlights `step`; when step > 0 the step just before it goes back to normal (only that one).
  virtual void HighlightItem(int step) = 0;
  virtual void UnHighlightItem(int step) = 0;

  virtual void SetRange(int minimum, int maximum) = 0;
  // A bar standing at or above its maximum starts again from 0 first; then it shows `value`.
  virtual void SetPos(int value) = 0;
  [[nodiscard]] virtual int Pos() const = 0;
  [[nodiscard]] virtual int Minimum() const = 0;
  [[nodiscard]] virtual int Maximum() const = 0;
  // The amount StepIt advances the bar by.
  virtual void SetStep(int amount) = 0;
  virtual void StepIt() = 0;
  virtual void SetBarVisible(bool visible) = 0;

  // Shows the reporter modeless in the middle of the screen.
  virtual void Show() = 0;
  // Brings it in front of the program's other windows and gives it the keyboard focus.
  virtual void BringToFront() = 0;
  virtual void Close() = 0;

  [[nodiscard]] virtual bool IsCancelled() const = 0;

  // What the work is doing at this moment, in a sentence that names the device's port and the exchange waited for
  // ("Reading table 3 of 7 from /dev/ttyUSB0..."), so that no wait for the device goes unexplained. Shown beside
  // the steps (the program's window puts it in its status bar); an empty text clears it.
  virtual void SetActivity(const QString& text) = 0;

  // Makes a reporter of `steps` lines: the program installs a factory that builds its dialog; without one (tests,
  // tools without windows) a RecordingProgressReporter is made.
  using Factory = std::function<std::unique_ptr<ProgressReporter>(int steps)>;
  static void SetFactory(Factory factory);
  [[nodiscard]] static std::unique_ptr<ProgressReporter> Create(int steps);
};

// Keeps everything it is told, for tests and for work without windows. SetPos and StepIt follow the bar rules of
// the dialog, so a test sees the positions the user would see.
class RecordingProgressReporter final : public ProgressReporter {
 public:
  explicit RecordingProgressReporter(int steps = 4);

  [[nodiscard]] int StepCount() const override { return static_cast<int>(m_steps.size()); }
  void SetTitle(const QString& title) override;
  void SetStepText(int step, const QString& text) override;
  void SetStepVisible(int step, bool visible) override;
  void SetStepBold(int step, bool bold) override;
  void HighlightItem(int step) override;
  void UnHighlightItem(int step) override;
  void SetRange(int minimum, int maximum) override;
  void SetPos(int value) override;
  [[nodiscard]] int Pos() const override { return m_pos; }
  [[nodiscard]] int Minimum() const override { return m_minimum; }
  [[nodiscard]] int Maximum() const override { return m_maximum; }
  void SetStep(int amount) override { m_stepAmount = amount; }
  void StepIt() override;
  void SetBarVisible(bool visible) override;
  void Show() override;
  void BringToFront() override { ++m_frontCount; }
  void Close() override;
  [[nodiscard]] bool IsCancelled() const override { return m_cancelled; }
  void SetActivity(const QString& text) override { m_activities.append(text); }

  // Cancels as the user would; with a hook, the hook runs on every bar position and may cancel (or look).
  void Cancel() { m_cancelled = true; }
  void SetOnPos(std::function<void(RecordingProgressReporter&, int pos)> hook) { m_onPos = std::move(hook); }

  struct Step {
    QString text;
    bool visible = true;
    bool bold = false;
    bool highlighted = false;
  };
  [[nodiscard]] const QList<Step>& Steps() const { return m_steps; }
  [[nodiscard]] const QString& Title() const { return m_title; }
  // Every step highlighted so far, in order.
  [[nodiscard]] const QList<int>& Highlights() const { return m_highlights; }
  // Every bar position shown so far, in order, and every range set.
  [[nodiscard]] const QList<int>& Positions() const { return m_positions; }
  [[nodiscard]] const QList<std::pair<int, int>>& Ranges() const { return m_ranges; }
  [[nodiscard]] bool BarVisible() const { return m_barVisible; }
  [[nodiscard]] bool IsShown() const { return m_shown; }
  [[nodiscard]] bool IsClosed() const { return m_closed; }
  [[nodiscard]] int FrontCount() const { return m_frontCount; }
  // Every activity text given so far, in order.
  [[nodiscard]] const QStringList& Activities() const { return m_activities; }

 private:
  void Moved();

  QList<Step> m_steps;
  QString m_title;
  QList<int> m_highlights;
  QList<int> m_positions;
  QList<std::pair<int, int>> m_ranges;
  QStringList m_activities;
  int m_minimum = 0;
  int m_maximum = 200;
  int m_pos = 0;
  int m_stepAmount = 5;
  bool m_barVisible = true;
  bool m_shown = false;
  bool m_closed = false;
  bool m_cancelled = false;
  int m_frontCount = 0;
  std::function<void(RecordingProgressReporter&, int)> m_onPos;
};
