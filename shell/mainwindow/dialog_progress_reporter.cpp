/*
 * Passes progress calls on to a step-list dialog and turns the Escape key into a cancel flag that
 * the running work can ask for. The dialog is held by a guarded pointer, so once it is gone the
 * setters do nothing and the getters give 0 or false. Both interfaces act on the same bar, so a
 * position set through one is read through the other. The flag is never cleared here, so a
 * cancelled reporter stays cancelled.
 */
#include "shell/mainwindow/dialog_progress_reporter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include "model/config/form_configure_progress_bar.h"

// Sits on the application object, so it sees key presses for whichever widget has the focus, from
// construction to destruction of the reporter.
class DialogProgressReporter::EscapeWatch : public QObject {
 public:
  explicit EscapeWatch(DialogProgressReporter* owner) : m_owner(owner) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      m_owner->Cancel();
    }
    // Escape is noted but not swallowed: the base class returns false, so the key still reaches
    // the widget it was meant for.
    return QObject::eventFilter(watched, event);
  }

 private:
  DialogProgressReporter* m_owner;
};

DialogProgressReporter::DialogProgressReporter(int steps, QWidget* parent)
    : m_dialog(new FormConfigureProgressBar(steps, parent)), m_escapeWatch(std::make_unique<EscapeWatch>(this)) {
  // Closing must not delete the dialog, because the reporter keeps using it and deletes it itself.
  m_dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  qApp->installEventFilter(m_escapeWatch.get());
}

DialogProgressReporter::~DialogProgressReporter() {
  qApp->removeEventFilter(m_escapeWatch.get());
  // A parent widget may have deleted the dialog already; the pointer is then null and deleting
  // null does nothing.
  delete m_dialog.data();
}

void DialogProgressReporter::InstallAsFactory() {
  // Dialogs made this way get no parent, so the reporter alone decides how long they live.
  ProgressReporter::SetFactory([](int steps) { return std::make_unique<DialogProgressReporter>(steps); });
}

int DialogProgressReporter::StepCount() const {
  return m_dialog ? m_dialog->StepCount() : 0;
}

void DialogProgressReporter::SetTitle(const QString& title) {
  if (m_dialog) m_dialog->setWindowTitle(title);
}

void DialogProgressReporter::SetStepText(int step, const QString& text) {
  // A step without a line gives a null label and is ignored, as it is in the two methods below.
  if (QLabel* line = m_dialog ? m_dialog->Item(step) : nullptr) line->setText(text);
}

void DialogProgressReporter::SetStepVisible(int step, bool visible) {
  if (QLabel* line = m_dialog ? m_dialog->Item(step) : nullptr) line->setVisible(visible);
}

void DialogProgressReporter::SetStepBold(int step, bool bold) {
  if (QLabel* line = m_dialog ? m_dialog->Item(step) : nullptr) {
    // Works on a copy of the label's font, so that only the weight changes and the size and family
    // stay.
    QFont font = line->font();
    font.setBold(bold);
    line->setFont(font);
  }
}

void DialogProgressReporter::HighlightItem(int step) {
  if (m_dialog) m_dialog->HighlightItem(step);
}

void DialogProgressReporter::UnHighlightItem(int step) {
  if (m_dialog) m_dialog->UnHighlightItem(step);
}

void DialogProgressReporter::SetRange(int minimum, int maximum) {
  if (m_dialog) m_dialog->SetRange(minimum, maximum);
}

void DialogProgressReporter::SetPos(int value) {
  if (m_dialog) m_dialog->SetPos(value);
}

int DialogProgressReporter::Pos() const {
  return m_dialog && m_dialog->PrgBar() ? m_dialog->PrgBar()->value() : 0;
}

int DialogProgressReporter::Minimum() const {
  return m_dialog && m_dialog->PrgBar() ? m_dialog->PrgBar()->minimum() : 0;
}

int DialogProgressReporter::Maximum() const {
  return m_dialog && m_dialog->PrgBar() ? m_dialog->PrgBar()->maximum() : 0;
}

void DialogProgressReporter::SetStep(int amount) {
  if (m_dialog && m_dialog->PrgBar()) m_dialog->PrgBar()->SetStep(amount);
}

void DialogProgressReporter::StepIt() {
  if (m_dialog && m_dialog->PrgBar()) m_dialog->PrgBar()->PerformStep();
}

void DialogProgressReporter::SetBarVisible(bool visible) {
  if (m_dialog && m_dialog->PrgBar()) m_dialog->PrgBar()->setVisible(visible);
}

void DialogProgressReporter::Show() {
  if (!m_dialog) return;
  // Placed before it is shown, so that it does not appear elsewhere first and then jump.
  m_dialog->CenterOnScreen();
  m_dialog->show();
  m_dialog->raise();
}

void DialogProgressReporter::BringToFront() {
  if (!m_dialog) return;
  m_dialog->raise();
  m_dialog->activateWindow();
}

void DialogProgressReporter::Close() {
  if (m_dialog) m_dialog->close();
}

bool DialogProgressReporter::HasBar() const {
  return m_dialog && m_dialog->PrgBar() != nullptr;
}

int DialogProgressReporter::Step() const {
  return m_dialog && m_dialog->PrgBar() ? m_dialog->PrgBar()->Step() : 0;
}

void DialogProgressReporter::SetValue(int value) {
  if (m_dialog && m_dialog->PrgBar()) m_dialog->PrgBar()->SetValueClamped(value);
}
