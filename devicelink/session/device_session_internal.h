// Scope guards shared by the files of CDeviceSession and its received-data parser: every path out of an operation
// closes what it opened.
#pragma once

#include "devicelink/handler/transfer_status.h"

namespace device_session {

// EnterOperation ... LeaveOperation on the transfer status.
class OperationScope {
 public:
  explicit OperationScope(TTRANSFER_STATUS& status) : m_status(status) { m_status.EnterOperation(); }
  ~OperationScope() { m_status.LeaveOperation(); }
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;

 private:
  TTRANSFER_STATUS& m_status;
};

// CommandStarted ... CommandFinished on the transfer status.
class CommandScope {
 public:
  explicit CommandScope(TTRANSFER_STATUS& status) : m_status(status) { m_status.CommandStarted(); }
  ~CommandScope() { m_status.CommandFinished(); }
  CommandScope(const CommandScope&) = delete;
  CommandScope& operator=(const CommandScope&) = delete;

 private:
  TTRANSFER_STATUS& m_status;
};

// Gives a value another for the scope and puts its old one back.
template <typename T>
class ValueOverride {
 public:
  ValueOverride(T& value, T replacement) : m_value(value), m_saved(value) { m_value = replacement; }
  ~ValueOverride() { m_value = m_saved; }
  ValueOverride(const ValueOverride&) = delete;
  ValueOverride& operator=(const ValueOverride&) = delete;

 private:
  T& m_value;
  T m_saved;
};

// Clears a flag for the scope and puts its old value back.
class FlagSuspension : public ValueOverride<bool> {
 public:
  explicit FlagSuspension(bool& flag) : ValueOverride<bool>(flag, false) {}
};

}  // namespace device_session
