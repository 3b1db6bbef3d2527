#include "model/progress_reporter.h"

#include <mutex>

namespace {

std::mutex& factoryMutex() {
  static std::mutex mutex;
  return mutex;
}

ProgressReporter::Factory& installedFactory() {
  static ProgressReporter::Factory factory;
  return factory;
}

}  // namespace

void ProgressReporter::SetFactory(Factory factory) {
  const std::lock_guard lock(factoryMutex());
  installedFactory() = std::move(factory);
}

std::unique_ptr<ProgressReporter> ProgressReporter::Create(int steps) {
  Factory factory;
  {
    const std::lock_guard lock(factoryMutex());
    factory = installedFactory();
  }
  if (factory) {
    if (auto reporter = factory(steps)) return reporter;
  }
  return std::make_unique<RecordingProgressReporter>(steps);
}

RecordingProgressReporter::RecordingProgressReporter(int steps) {
  m_steps.resize(steps > 0 ? steps : 0);
}

void RecordingProgressReporter::SetTitle(const QString& title) {
  m_title = title;
}

void RecordingProgressReporter::SetStepText(int step, const QString& text) {
  if (step >= 0 && step < m_steps.size()) m_steps[step].text = text;
}

void RecordingProgressReporter::SetStepVisible(int step, bool visible) {
  if (step >= 0 && step < m_steps.size()) m_steps[step].visible = visible;
}

void RecordingProgressReporter::SetStepBold(int step, bool bold) {
  if (step >= 0 && step < m_steps.size()) m_steps[step].bold = bold;
}

void RecordingProgressReporter::HighlightItem(int step) {
  if (step < 0 || step >= m_steps.size()) return;
  if (step > 0) m_steps[step - 1].highlighted = false;
  m_steps[step].highlighted = true;
  m_highlights.append(step);
}

void RecordingProgressReporter::UnHighlightItem(int step) {
  if (step >= 0 && step < m_steps.size()) m_steps[step].highlighted = false;
}

void RecordingProgressReporter::SetRange(int minimum, int maximum) {
  m_minimum = minimum;
  m_maximum = maximum;
  m_ranges.append({minimum, maximum});
}

void RecordingProgressReporter::SetPos(int value) {
  if (m_pos >= m_maximum) m_pos = 0;
  m_pos = value;
  Moved();
}

void RecordingProgressReporter::StepIt() {
  m_pos += m_stepAmount;
  if (m_pos > m_maximum) m_pos = m_minimum + (m_pos - m_maximum);
  Moved();
}

void RecordingProgressReporter::Moved() {
  m_positions.append(m_pos);
  if (m_onPos) m_onPos(*this, m_pos);
}

void RecordingProgressReporter::SetBarVisible(bool visible) {
  m_barVisible = visible;
}

void RecordingProgressReporter::Show() {
  m_shown = true;
  m_closed = false;
}

void RecordingProgressReporter::Close() {
  m_closed = true;
  m_shown = false;
}
