/*
 * Counts idle time from construction, so a handler that has never read data expires too.
 */
#include "devicelink/serial/communication_handler.h"

CCommunicationHandler::CCommunicationHandler() : m_lastActivity(Clock::now()) {}

CCommunicationHandler::~CCommunicationHandler() = default;

int CCommunicationHandler::TimeoutExpired() {
  const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_lastActivity);
  // With the default limit, exactly 2000 ms still gives 0.
  return idle.count() > m_inactivityTimeoutMs ? 1 : 0;
}
