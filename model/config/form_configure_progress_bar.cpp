/*
 * Shows the steps of a long task as a column of labels, with a progress bar below them unless the
 * window is in message style. Both constructors set the window flags and leave the contents to
 * Build, which creates the fonts, labels and bar that the other methods work on. Highlighting
 * changes a label's font and colour through SetLook. The methods that show progress call repaint,
 * which draws at once, so a change is visible even while the task keeps the event loop waiting.
 */
#include "model/config/form_configure_progress_bar.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <algorithm>

StepProgressBar::StepProgressBar(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
}

void StepProgressBar::PerformStep() {
  // Added in a wider type so that a large step cannot overflow. The clamp is needed because
  // QProgressBar ignores values outside its range: from 198 with step 5 and maximum 200, the bar
  // would stay at 198 instead of filling up.
  const long long next = static_cast<long long>(value()) + m_nStep;
  setValue(static_cast<int>(std::clamp<long long>(next, minimum(), maximum())));
}

void StepProgressBar::SetValueClamped(int value) {
  // std::clamp requires that its lower bound is not above the upper one, hence the inner max.
  setValue(std::clamp(value, minimum(), std::max(minimum(), maximum())));
}

namespace {

constexpr int kMargin = 8;
constexpr int kBarHeight = 24;
constexpr int kLineWidth = FormConfigureProgressBar::kWidth - 2 * kMargin;
constexpr int kRowPitch = FormConfigureProgressBar::kStepHeight + FormConfigureProgressBar::LABEL_SEPARATION_HEIGHT;

QFont ArialNine(bool bold) {
  QFont font(QStringLiteral("Arial"), 9);
  font.setBold(bold);
  return font;
}

}  // namespace

FormConfigureProgressBar::FormConfigureProgressBar(int steps, QWidget* parent) : QWidget(parent) {
  // A window of its own (shown in the task bar) with a title and no system buttons.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
  Build(steps, false, true);
}

FormConfigureProgressBar::FormConfigureProgressBar(int steps, bool messageStyle, QWidget* parent) : QWidget(parent) {
  // A tool window stays out of the task bar.
  Qt::WindowFlags flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint;
  flags |= messageStyle ? Qt::FramelessWindowHint : Qt::WindowTitleHint;
  setWindowFlags(flags);
  // The highlight is not bold in this style, so a highlighted step differs by colour alone.
  Build(steps, messageStyle, false);
}

FormConfigureProgressBar::~FormConfigureProgressBar() = default;

void FormConfigureProgressBar::Build(int steps, bool messageStyle, bool boldHighlight) {
  // A negative count would turn into a huge size in the reserve call below.
  steps = std::max(steps, 0);
  setWindowTitle(QStringLiteral("Progress Bar"));
  setFont(ArialNine(false));
  m_pHighlightFont = std::make_unique<QFont>(ArialNine(boldHighlight));
  m_pUnHighlightFont = std::make_unique<QFont>(ArialNine(false));

  m_steps.reserve(static_cast<size_t>(steps));
  for (int i = 0; i < steps; ++i) {
    // The window is the parent and deletes the labels; m_steps only refers to them.
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("step%1").arg(i));
    label->setGeometry(kMargin, kMargin + i * kRowPitch, kLineWidth, kStepHeight);
    label->setFont(*m_pUnHighlightFont);
    m_steps.push_back(label);
  }
  // Includes the gap after the last label, which separates it from the bar. Without steps this is
  // just the margin of 8.
  const int linesBottom = kMargin + steps * kRowPitch;
  if (messageStyle) {
    // Borderless: a thin frame of its own keeps it apart from the window below.
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("FormConfigureProgressBar { border: 1px solid palette(dark); }"));
    // Without this attribute a QWidget subclass does not draw the border from its style sheet.
    setAttribute(Qt::WA_StyledBackground);
    // Leaves room for one line even when there are no steps.
    setFixedSize(kWidth, std::max(linesBottom, 2 * kMargin + kStepHeight));
    // No bar is created in this style, which is why SetRange and SetPos test the pointer first.
    return;
  }
  m_pPrgBar = new StepProgressBar(this);
  m_pPrgBar->setObjectName(QStringLiteral("progressBar"));
  m_pPrgBar->setGeometry(kMargin, linesBottom, kLineWidth, kBarHeight);
  // With this range and step, 40 calls of PerformStep fill the bar.
  m_pPrgBar->setRange(0, 200);
  m_pPrgBar->SetStep(5);
  m_pPrgBar->setValue(0);
  // The original window was (8 + 16) x N + 74 high with its title bar; the client area keeps the bar's bottom margin.
  setFixedSize(kWidth, linesBottom + kBarHeight + kMargin);
}

QLabel* FormConfigureProgressBar::Item(int index) const {
  if (index < 0 || index >= StepCount()) return nullptr;
  return m_steps[static_cast<size_t>(index)];
}

void FormConfigureProgressBar::SetLook(int index, bool highlighted) {
  QLabel* label = Item(index);
  if (label == nullptr) return;
  label->setFont(highlighted ? *m_pHighlightFont : *m_pUnHighlightFont);
  QPalette palette = label->palette();
  // The colour comes from the window's palette, not the label's own, so removing a highlight
  // brings back the normal text colour.
  palette.setColor(QPalette::WindowText,
                   this->palette().color(highlighted ? QPalette::Highlight : QPalette::WindowText));
  label->setPalette(palette);
}

void FormConfigureProgressBar::HighlightItem(int index) {
  // Only the step just before is reset, so steps are meant to be highlighted in order. Passing the
  // step count itself resets the last step and highlights none, as SetLook ignores an index
  // without a label.
  if (index > 0) SetLook(index - 1, false);
  SetLook(index, true);
  repaint();
}

void FormConfigureProgressBar::UnHighlightItem(int index) {
  SetLook(index, false);
  repaint();
}

void FormConfigureProgressBar::SetRange(int min, int max) {
  if (m_pPrgBar != nullptr) m_pPrgBar->setRange(min, max);
}

void FormConfigureProgressBar::SetPos(int value) {
  if (m_pPrgBar == nullptr) return;
  if (m_pPrgBar->value() >= m_pPrgBar->maximum()) m_pPrgBar->setValue(0);
  m_pPrgBar->SetValueClamped(value);
  m_pPrgBar->repaint();
}

void FormConfigureProgressBar::CenterOnScreen() {
  const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // The frame rectangle is used because move() places the frame, not the client area.
  QRect frame = frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}
