/*
 * Shows the steps of a long operation as lines of text above a progress bar, and turns Escape or a
 * button press into a request to stop it. Both constructors set the window flags and then call
 * Build, which creates the labels and, outside message style, the bar; a null bar pointer marks
 * message style from then on. A line's look is put together in SetLook from its remembered
 * highlight and bold flags, and FitLinesToText widens the window for long texts. While the dialog
 * is shown, an application-wide event filter watches for Escape, and Cancel sets both the dialog's
 * own flag and the device link's abort flag.
 */
#include "forms/config/form_configure_progress_bar.h"

#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

#include "devicelink/winutil/win_util.h"

StepProgressBar::StepProgressBar(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
}

void StepProgressBar::PerformStep() {
  // The sum is taken in 64 bits because a value near the top of int plus the step would overflow:
  // 0x7ffffffe + 10 has to end at 0x7fffffff, not wrap to a negative number.
  const long long next = static_cast<long long>(value()) + m_nStep;
  setValue(static_cast<int>(std::clamp<long long>(next, minimum(), maximum())));
}

void StepProgressBar::SetValueClamped(int value) {
  setValue(std::clamp(value, minimum(), std::max(minimum(), maximum())));
}

namespace {

constexpr int kMargin = 8;
constexpr int kBarHeight = 24;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 24;
constexpr int kLineWidth = FormConfigureProgressBar::kWidth - 2 * kMargin;
constexpr int kRowPitch = FormConfigureProgressBar::kStepHeight + FormConfigureProgressBar::LABEL_SEPARATION_HEIGHT;

QFont ArialNine(bool bold) {
  QFont font(QStringLiteral("Arial"), 9);
  font.setBold(bold);
  return font;
}

}  // namespace

namespace {

// A QPointer becomes null by itself when the owner is destroyed, so a dialog made after that
// simply has no parent.
QPointer<QWidget>& Owner() {
  static QPointer<QWidget> owner;
  return owner;
}

QWidget* ParentOrOwner(QWidget* parent) {
  return parent != nullptr ? parent : Owner().data();
}

}  // namespace

void FormConfigureProgressBar::SetOwner(QWidget* owner) {
  Owner() = owner;
}

FormConfigureProgressBar::FormConfigureProgressBar(int steps, QWidget* parent) : QWidget(ParentOrOwner(parent)) {
  // A title and no system buttons. With an owner it is the owner's dialog, which the window manager keeps above the
  // owner (a plain window of its own could be clicked behind the main window while the work goes on); without one it
  // is a window of its own, in the task bar.
  const Qt::WindowFlags type = parentWidget() != nullptr ? Qt::Dialog : Qt::Window;
  setWindowFlags(type | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
  Build(steps, false, true);
}

FormConfigureProgressBar::FormConfigureProgressBar(int steps, bool messageStyle, QWidget* parent)
    : QWidget(ParentOrOwner(parent)) {
  // A tool window stays out of the task bar.
  Qt::WindowFlags flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint;
  flags |= messageStyle ? Qt::FramelessWindowHint : Qt::WindowTitleHint;
  setWindowFlags(flags);
  Build(steps, messageStyle, false);
}

// Defined here, where QFont is a complete type: the header only declares it, and the unique_ptr
// members need the full type to delete their fonts.
FormConfigureProgressBar::~FormConfigureProgressBar() = default;

void FormConfigureProgressBar::Build(int steps, bool messageStyle, bool boldHighlight) {
  // A negative count would turn into a huge size in the casts below.
  steps = std::max(steps, 0);
  setWindowTitle(QStringLiteral("Progress Bar"));
  setFont(ArialNine(false));
  m_pHighlightFont = std::make_unique<QFont>(ArialNine(boldHighlight));
  m_pUnHighlightFont = std::make_unique<QFont>(ArialNine(false));

  m_steps.reserve(static_cast<size_t>(steps));
  // Both flag vectors run parallel to m_steps, so an index that Item() accepts is valid in them
  // too.
  m_bold.assign(static_cast<size_t>(steps), false);
  m_highlighted.assign(static_cast<size_t>(steps), false);
  for (int i = 0; i < steps; ++i) {
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("step%1").arg(i));
    label->setGeometry(kMargin, kMargin + i * kRowPitch, kLineWidth, kStepHeight);
    label->setFont(*m_pUnHighlightFont);
    m_steps.push_back(label);
  }
  const int linesBottom = kMargin + steps * kRowPitch;
  if (messageStyle) {
    // Borderless: a thin frame of its own keeps it apart from the window below.
    setAutoFillBackground(true);
    // The selector matches the class name, so renaming the class drops the frame unless the string
    // follows. A QWidget subclass draws a style sheet border only with WA_StyledBackground.
    setStyleSheet(QStringLiteral("FormConfigureProgressBar { border: 1px solid palette(dark); }"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(kWidth, std::max(linesBottom, 2 * kMargin + kStepHeight));
    return;
  }
  m_pPrgBar = new StepProgressBar(this);
  m_pPrgBar->setObjectName(QStringLiteral("progressBar"));
  m_pPrgBar->setGeometry(kMargin, linesBottom, kLineWidth, kBarHeight);
  m_pPrgBar->setRange(0, 200);
  m_pPrgBar->SetStep(5);
  m_pPrgBar->setValue(0);
  // The original window was (8 + 16) x N + 74 high with its title bar; the client area keeps the bar's bottom margin.
  setFixedSize(kWidth, linesBottom + kBarHeight + kMargin);
}

void FormConfigureProgressBar::OfferCancel(const QString& text) {
  if (m_pPrgBar == nullptr || m_pCancel != nullptr) return;
  m_pCancel = new QPushButton(text, this);
  m_pCancel->setObjectName(QStringLiteral("cancel"));
  // Escape stays the keyboard's way; the button takes no focus away from the window the user works in.
  m_pCancel->setFocusPolicy(Qt::NoFocus);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. With four steps the bar
  // covers 104 to 127, the button starts at 136 and the window becomes 168 high.
  const int top = m_pPrgBar->geometry().bottom() + 1 + kMargin;
  m_pCancel->setGeometry((width() - kButtonWidth) / 2, top, kButtonWidth, kButtonHeight);
  connect(m_pCancel, &QPushButton::clicked, this, &FormConfigureProgressBar::Cancel);
  setFixedSize(width(), top + kButtonHeight + kMargin);
}

void FormConfigureProgressBar::Cancel() {
  // Nothing in this class clears either flag, so a cancelled dialog stays cancelled; repeated
  // calls change nothing more.
  m_bCancelled = true;
  SetAbortFlag();
  if (m_pCancel != nullptr) m_pCancel->setEnabled(false);
}

void FormConfigureProgressBar::InstallAsProgressReporter() {
  ProgressReporter::SetFactory([](int steps) { return std::make_unique<FormConfigureProgressBar>(steps); });
}

QLabel* FormConfigureProgressBar::Item(int index) const {
  if (index < 0 || index >= StepCount()) return nullptr;
  return m_steps[static_cast<size_t>(index)];
}

// repaint() draws at once, where update() would wait for the event loop, which may not run while
// the work goes on.
void FormConfigureProgressBar::Repaint(QWidget* widget) {
  if (widget->isVisible()) widget->repaint();
}

// Remembers the highlight so that SetStepBold can later redraw the line without changing it. The
// colour comes from the window's palette, not the label's, which may still hold the highlight
// colour.
void FormConfigureProgressBar::SetLook(int index, bool highlighted) {
  QLabel* label = Item(index);
  if (label == nullptr) return;
  const auto i = static_cast<size_t>(index);
  m_highlighted[i] = highlighted;
  QFont font = highlighted ? *m_pHighlightFont : *m_pUnHighlightFont;
  if (m_bold[i]) font.setBold(true);
  label->setFont(font);
  FitLinesToText();
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText,
                   this->palette().color(highlighted ? QPalette::Highlight : QPalette::WindowText));
  label->setPalette(palette);
}

void FormConfigureProgressBar::SetTitle(const QString& title) {
  setWindowTitle(title);
}

void FormConfigureProgressBar::SetStepText(int step, const QString& text) {
  if (QLabel* label = Item(step)) {
    label->setText(text);
    FitLinesToText();
    Repaint(label);
  }
}

void FormConfigureProgressBar::FitLinesToText() {
  // A step text longer than the line ("Device connected on /dev/... at 115200 Baud") widens the dialog rather than
  // being cut; measured bold, as any step may be highlighted so. The dialog never shrinks below its own width.
  int widest = 0;
  for (const QLabel* label : m_steps) {
    QFont bold = label->font();
    bold.setBold(true);
    widest = std::max(widest, QFontMetrics(bold).horizontalAdvance(label->text()) + 4);
  }
  const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  const int most = screen != nullptr ? screen->availableGeometry().width() - 4 * kMargin : widest;
  // The line is at least 272 wide and, if the screen allows, as wide as the widest text. With a
  // text of 300 in a window of 288, line is 300 and grow 28: the window becomes 316 wide and moves
  // 14 left to keep its centre.
  const int line = std::clamp(widest, kLineWidth, std::max(kLineWidth, most));
  const int grow = line + 2 * kMargin - width();
  if (grow <= 0) return;
  for (QLabel* label : m_steps) label->resize(line, label->height());
  if (m_pPrgBar != nullptr) m_pPrgBar->resize(line, m_pPrgBar->height());
  if (m_pCancel != nullptr) m_pCancel->move((line + 2 * kMargin - kButtonWidth) / 2, m_pCancel->y());
  const int left = x() - grow / 2;
  setFixedSize(line + 2 * kMargin, height());
  if (isVisible()) move(left, y());
}

void FormConfigureProgressBar::SetStepVisible(int step, bool visible) {
  // The lines below keep their places, so a hidden step leaves a gap.
  if (QLabel* label = Item(step)) label->setVisible(visible);
}

void FormConfigureProgressBar::SetStepBold(int step, bool bold) {
  if (Item(step) == nullptr) return;
  m_bold[static_cast<size_t>(step)] = bold;
  SetLook(step, m_highlighted[static_cast<size_t>(step)]);
  Repaint(this);
}

void FormConfigureProgressBar::HighlightItem(int index) {
  // Passing the step count itself clears the last line and highlights none, since SetLook ignores
  // an index without a line.
  if (index > 0) SetLook(index - 1, false);
  SetLook(index, true);
  Repaint(this);
}

void FormConfigureProgressBar::UnHighlightItem(int index) {
  SetLook(index, false);
  Repaint(this);
}

void FormConfigureProgressBar::SetRange(int min, int max) {
  // QProgressBar resets itself when its value falls outside the new range, and then stands one
  // below the minimum: at 200, a change to 0..10 gives -1, and a step of 4 leads to 3.
  if (m_pPrgBar != nullptr) m_pPrgBar->setRange(min, max);
}

void FormConfigureProgressBar::SetPos(int value) {
  if (m_pPrgBar == nullptr) return;
  if (m_pPrgBar->value() >= m_pPrgBar->maximum()) m_pPrgBar->setValue(0);
  m_pPrgBar->SetValueClamped(value);
  Repaint(m_pPrgBar);
}

int FormConfigureProgressBar::Pos() const {
  return m_pPrgBar != nullptr ? m_pPrgBar->value() : 0;
}

int FormConfigureProgressBar::Minimum() const {
  return m_pPrgBar != nullptr ? m_pPrgBar->minimum() : 0;
}

int FormConfigureProgressBar::Maximum() const {
  return m_pPrgBar != nullptr ? m_pPrgBar->maximum() : 0;
}

void FormConfigureProgressBar::SetStep(int amount) {
  if (m_pPrgBar != nullptr) m_pPrgBar->SetStep(amount);
}

void FormConfigureProgressBar::StepIt() {
  if (m_pPrgBar == nullptr) return;
  m_pPrgBar->PerformStep();
  Repaint(m_pPrgBar);
}

void FormConfigureProgressBar::SetBarVisible(bool visible) {
  if (m_pPrgBar != nullptr) m_pPrgBar->setVisible(visible);
}

void FormConfigureProgressBar::Show() {
  show();
  // Done after show(), because the size of the window frame is known only once the window is on
  // screen; centring earlier could leave out the title bar.
  CenterOnScreen();
  raise();
  Repaint(this);
}

void FormConfigureProgressBar::BringToFront() {
  raise();
  activateWindow();
}

void FormConfigureProgressBar::Close() {
  close();
}

void FormConfigureProgressBar::SetActivity(const QString& text) {
  // A repeated text emits nothing, so listeners hear only of changes.
  if (text == m_activity) return;
  m_activity = text;
  emit ActivityChanged(text);
}

void FormConfigureProgressBar::CenterOnScreen() {
  const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame = frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

void FormConfigureProgressBar::showEvent(QShowEvent* event) {
  // Escape counts wherever the keyboard focus is while the operation runs.
  qApp->installEventFilter(this);
  QWidget::showEvent(event);
}

void FormConfigureProgressBar::hideEvent(QHideEvent* event) {
  // Without this a closed dialog would go on cancelling operations that are not its own, as the
  // filter on the application object sees the keys of other windows too.
  qApp->removeEventFilter(this);
  QWidget::hideEvent(event);
}

bool FormConfigureProgressBar::eventFilter(QObject* watched, QEvent* event) {
  // One key press may pass the filter more than once, for the native window and then for the
  // focused widget; Cancel can be repeated without further effect.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) Cancel();
  return QWidget::eventFilter(watched, event);  // the key still reaches its window
}
