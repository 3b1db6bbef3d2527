// The progress the device model and the connection report to, shown in the program's step-list progress dialog.
// The callback object moves the same dialog's bar during the auto-baud search.
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

#include "model/config/form_configure_progress_bar.h"
#include "model/progress_reporter.h"
#include "shell/application_event_sink.h"

class QWidget;

class DialogProgressReporter final : public ProgressReporter, public ConnectionProgressAccess {
 public:
  explicit DialogProgressReporter(int steps, QWidget* parent = nullptr);
  ~DialogProgressReporter() override;
  DialogProgressReporter(const DialogProgressReporter&) = delete;
  DialogProgressReporter& operator=(const DialogProgressReporter&) = delete;

  // Makes the device model's reporters dialogs of this kind.
  static void InstallAsFactory();

  [[nodiscard]] FormConfigureProgressBar* Dialog() const { return m_dialog; }

  // ProgressReporter.
  [[nodiscard]] int StepCount() const override;
  void SetTitle(const QString& title) override;
  void SetStepText(int step, const QString& text) override;
  void SetStepVisible(int step, bool visible) override;
  void SetStepBold(int step, bool bold) override;
  void HighlightItem(int step) override;
  void UnHighlightItem(int step) override;
  void SetRange(int minimum, int maximum) override;
  void SetPos(int value) override;
  [[nodiscard]] int Pos() const override;
  [[nodiscard]] int Minimum() const override;
  [[nodiscard]] int Maximum() const override;
  void SetStep(int amount) override;
  void StepIt() override;
  void SetBarVisible(bool visible) override;
  void Show() override;
  void BringToFront() override;
  void Close() override;
  [[nodiscard]] bool IsCancelled() const override { return m_cancelled; }

  // ConnectionProgressAccess (the bar as the auto-baud search moves it).
  [[nodiscard]] bool HasBar() const override;
  [[nodiscard]] int Step() const override;
  [[nodiscard]] int Value() const override { return Pos(); }
  void SetValue(int value) override;
  void PerformStep() override { StepIt(); }
  [[nodiscard]] int StepLineCount() const override { return StepCount(); }
  void HighlightStep(int line) override { HighlightItem(line); }

  // Escape while the dialog is up cancels the work it shows.
  void Cancel() { m_cancelled = true; }

 private:
  class EscapeWatch;
  QPointer<FormConfigureProgressBar> m_dialog;
  std::unique_ptr<EscapeWatch> m_escapeWatch;
  bool m_cancelled = false;
};
