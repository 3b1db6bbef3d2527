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

// Sets the transfer type and starts the transfer; at the end ends it and puts the previous type back. A null status
// brackets nothing.
class TransferScope {
 public:
  TransferScope(TTRANSFER_STATUS* status, int type) : m_status(status) {
    if (m_status == nullptr) return;
    m_previous = m_status->SetTransferType(type);
    m_status->StartTransfer();
  }
  ~TransferScope() {
    if (m_status == nullptr) return;
    m_status->EndTransfer();
    m_status->SetTransferType(m_previous);
  }
  TransferScope(const TransferScope&) = delete;
  TransferScope& operator=(const TransferScope&) = delete;

 private:
  TTRANSFER_STATUS* m_status;
  int m_previous = 0;
};

// Clears a flag for the scope and puts its old value back.
class FlagSuspension {
 public:
  explicit FlagSuspension(bool& flag) : m_flag(flag), m_saved(flag) { m_flag = false; }
  ~FlagSuspension() { m_flag = m_saved; }
  FlagSuspension(const FlagSuspension&) = delete;
  FlagSuspension& operator=(const FlagSuspension&) = delete;

 private:
  bool& m_flag;
  bool m_saved;
};

}  // namespace device_session
