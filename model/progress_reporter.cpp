#include "model/progress_reporter.h"

#include <algorithm>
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
  m_maximum = std::max(minimum, maximum);
  // As the dialog's bar: a position outside the new range empties the bar, one below its minimum.
  if (m_pos < m_minimum || m_pos > m_maximum) m_pos = m_minimum - 1;
  m_ranges.append({minimum, maximum});
}

void RecordingProgressReporter::SetPos(int value) {
  // As the dialog's bar: the value is kept within the range (the start again from 0 that a full bar makes is
  // overwritten at once).
  m_pos = std::clamp(value, m_minimum, m_maximum);
  Moved();
}

void RecordingProgressReporter::StepIt() {
  // As the dialog's bar: one step on, stopping at the maximum (at the minimum for a negative step).
  const long long next = static_cast<long long>(m_pos) + m_stepAmount;
  m_pos = static_cast<int>(std::clamp<long long>(next, m_minimum, m_maximum));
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
