// Helpers shared by the receive and send halves of the tag command processor.
#pragma once

#include <cstdio>

#include "devicelink/handler/transfer_status.h"
#include "devicelink/protocol/ttag.h"

namespace tagprocessor {

inline void SetText(char* resultText, const char* text) {
  SetTagResultText(resultText, text);
}

// Brackets a processor operation for the status sink's nesting count.
class Operation {
 public:
  explicit Operation(TTRANSFER_STATUS* status) : m_status(status) {
    if (m_status != nullptr) m_status->EnterOperation();
  }
  ~Operation() {
    if (m_status != nullptr) m_status->LeaveOperation();
  }
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

 private:
  TTRANSFER_STATUS* m_status;
};

// Sets the transfer type and starts the transfer; at the end ends it and restores the previous type. Type 0 is no
// transfer at all.
class TransferScope {
 public:
  TransferScope(TTRANSFER_STATUS* status, int type) : m_status(type > 0 ? status : nullptr) {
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

}  // namespace tagprocessor
