// The step-list progress dialog of long device operations, and the bar it shows.
#pragma once

#include <QProgressBar>
#include <QWidget>

#include <memory>
#include <vector>

#include "model/progress_reporter.h"

class QFont;
class QLabel;
class QPushButton;

// A progress bar with a step size: callers advance it one step at a time, never past its maximum.
class StepProgressBar : public QProgressBar {
  Q_OBJECT

 public:
  explicit StepProgressBar(QWidget* parent = nullptr);

  [[nodiscard]] int Step() const { return m_nStep; }
  void SetStep(int step) { m_nStep = step; }
  // Moves the value on by one step, stopping at the maximum (or the minimum for a negative step).
  void PerformStep();
  // Sets the value, kept within the range (QProgressBar would silently ignore a value outside it).
  void SetValueClamped(int value);

 private:
  int m_nStep = 10;
};

// A small modeless window listing the steps of an operation as lines of text, the step in progress highlighted,
// with a bar below them. In message style it has neither bar nor border and only asks the user to wait. It is the
// program's ProgressReporter: the device model reports its long work to it.
//
// The owner creates it with the number of steps, sets the title and the step texts, shows it, highlights steps as
// the work goes on and closes it. Every change is painted at once: the window stays current while the user-interface
// thread waits for the device (the facade's pump hook handles the events in between). Escape, pressed in any window
// of the program while this one is shown, cancels the operation: IsCancelled() answers true from then on and the
// device link's abort flag stops the exchange in flight.
class FormConfigureProgressBar : public QWidget, public ProgressReporter {
  Q_OBJECT

 public:
  // Gap between two step lines.
  static constexpr int LABEL_SEPARATION_HEIGHT = 8;
  static constexpr int kStepHeight = 16;
  static constexpr int kWidth = 288;

  // `steps` lines and the bar; the highlighted step in bold. Shown in the task bar.
  explicit FormConfigureProgressBar(int steps, QWidget* parent = nullptr);
  // `steps` lines; the highlight shows only in colour; not shown in the task bar. With messageStyle there is no bar
  // and no border.
  FormConfigureProgressBar(int steps, bool messageStyle, QWidget* parent = nullptr);
  ~FormConfigureProgressBar() override;

  // Makes the device model's progress reports show in this dialog (with a bar) from now on.
  static void InstallAsProgressReporter();
  // The window that owns the dialogs made without a parent (the main window): they stay above it, as its own.
  static void SetOwner(QWidget* owner);

  // The bar, for callers that set its range, step or value directly; nullptr in message style.
  [[nodiscard]] StepProgressBar* PrgBar() const { return m_pPrgBar; }
  // The step line at `index`; nullptr for an index that names no step line.
  [[nodiscard]] QLabel* Item(int index) const;

  // Places the window in the middle of the screen it is on.
  void CenterOnScreen();

  // Adds a button with `text` below the bar that cancels as Escape does; the window grows by its row. Nothing in
  // message style, which has no bar.
  void OfferCancel(const QString& text);
  // The button OfferCancel added; nullptr before.
  [[nodiscard]] QPushButton* CancelButton() const { return m_pCancel; }

  // ProgressReporter
  [[nodiscard]] int StepCount() const override { return static_cast<int>(m_steps.size()); }
  void SetTitle(const QString& title) override;
  void SetStepText(int step, const QString& text) override;
  void SetStepVisible(int step, bool visible) override;
  void SetStepBold(int step, bool bold) override;
  // Step index in the highlight font and colour; the step before it (only that one) back to normal.
  void HighlightItem(int index) override;
  void UnHighlightItem(int index) override;
  void SetRange(int min, int max) override;
  // A bar standing at its maximum starts again from 0 before it takes the new value.
  void SetPos(int value) override;
  [[nodiscard]] int Pos() const override;
  [[nodiscard]] int Minimum() const override;
  [[nodiscard]] int Maximum() const override;
  void SetStep(int amount) override;
  // One step forward, stopping at the maximum.
  void StepIt() override;
  void SetBarVisible(bool visible) override;
  void Show() override;
  void BringToFront() override;
  void Close() override;
  [[nodiscard]] bool IsCancelled() const override { return m_bCancelled; }
  // Announced to whoever shows it (the main window's status bar); the dialog keeps its step lines.
  void SetActivity(const QString& text) override;
  [[nodiscard]] const QString& Activity() const { return m_activity; }

 signals:
  void ActivityChanged(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Build(int steps, bool messageStyle, bool boldHighlight);
  void SetLook(int index, bool highlighted);
  void FitLinesToText();
  void Repaint(QWidget* widget);
  void Cancel();

  StepProgressBar* m_pPrgBar = nullptr;
  QPushButton* m_pCancel = nullptr;
  std::unique_ptr<QFont> m_pHighlightFont;
  std::unique_ptr<QFont> m_pUnHighlightFont;
  std::vector<QLabel*> m_steps;
  std::vector<bool> m_bold;  // steps shown bold whether highlighted or not
  std::vector<bool> m_highlighted;
  bool m_bCancelled = false;
  QString m_activity;
};
