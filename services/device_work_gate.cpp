#include "services/device_work_gate.h"

#include <QTimer>

#include <utility>

#include "services/application_settings.h"
#include "services/message_format.h"

DeviceWorkGate& DeviceWorkGate::Instance() {
  static DeviceWorkGate gate;
  return gate;
}

DeviceWorkGate::Outcome DeviceWorkGate::Run(const QString& name, QObject* context, std::function<void()> command) {
  if (!command) return Outcome::Dropped;
  if (Busy()) {
    if (name == m_running || (m_held && m_held->name == name)) return Outcome::Dropped;
    if (m_held && m_held->context) {
      Say(RefusedText(name));
      return Outcome::Refused;
    }
    m_held = Held{name, context, std::move(command)};
    Say(WaitingText(name));
    return Outcome::Held;
  }
  const Work work(*this);
  const QString outer = std::exchange(m_running, name);
  command();
  m_running = outer;
  return Outcome::Ran;
}

void DeviceWorkGate::End() {
  if (--m_depth > 0) return;
  if (m_held && !m_runScheduled) {
    if (QObject* context = m_held->context) {
      m_runScheduled = true;
      // From the event loop: the work that made the command wait has left the stack by then.
      QTimer::singleShot(0, context, [this] {
        m_runScheduled = false;
        if (!m_held) return;
        Held held = std::move(*m_held);
        m_held.reset();
        Say(QString());
        Run(held.name, held.context, std::move(held.command));
      });
    } else {
      m_held.reset();
    }
  }
  if (m_idle) m_idle();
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
