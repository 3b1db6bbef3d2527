#include "services/device_work_gate.h"

#include <QTimer>

#include <utility>

#include "services/application_settings.h"
#include "services/message_format.h"

DeviceWorkGate& DeviceWorkGate::Instance() {
  static DeviceWorkGate gate;
  return gate;
}

DeviceWorkGate::Outcome DeviceWorkGate::Run(const QString& caption, QObject* context, std::function<void()> command) {
  if (!command) return Outcome::Dropped;
  const QString name = DisplayName(caption);
  if (Busy()) {
    if ((m_running && *m_running == name) || (m_held && m_held->name == name)) return Outcome::Dropped;
    if (m_held && m_held->context) {
      Say(RefusedText(name));
      return Outcome::Refused;
    }
    m_held = Held{name, context, std::move(command)};
    Say(WaitingText(name));
    return Outcome::Held;
  }
  const Work work(*this);
  const std::optional<QString> outer = std::exchange(m_running, name);
  command();
  m_running = outer;
  return Outcome::Ran;
}

QString DeviceWorkGate::DisplayName(const QString& caption) {
  QString name = caption;
  name.remove(u'&');
  while (name.endsWith(u'.')) name.chop(1);
  return name.trimmed();
}

void DeviceWorkGate::End() {
  if (--m_depth > 0) return;
  if (m_held && !m_runScheduled) {
    if (m_held->context) {
      m_runScheduled = true;
      // From the event loop: the work that made the command wait has left the stack by then. The timer belongs to
      // the gate, not to the command's window: a window closed meanwhile would take the timer with it and leave the
      // run scheduled for good.
      QTimer::singleShot(0, &m_timers, [this] {
        m_runScheduled = false;
        if (!m_held) return;
        Held held = std::move(*m_held);
        m_held.reset();
        Say(QString());
        if (held.context) Run(held.name, held.context, std::move(held.command));
      });
    } else {
      DiscardHeld();
    }
  }
  if (m_idle) m_idle();
}

void DeviceWorkGate::DiscardHeld() {
  m_held.reset();
  Say(QString());  // the waiting notice would otherwise stay for a command that never comes
}

void DeviceWorkGate::Say(const QString& text) const {
  if (m_notice) m_notice(text);
}

QString DeviceWorkGate::WaitingText(const QString& name) {
  return FormatMessageText(CApplicationSettings::GetStringLiteral(QStringLiteral("CMN_DEVICE_BUSY_WAITING")), {name});
}

QString DeviceWorkGate::RefusedText(const QString& name) {
  return FormatMessageText(CApplicationSettings::GetStringLiteral(QStringLiteral("CMN_DEVICE_BUSY_REFUSED")), {name});
}
