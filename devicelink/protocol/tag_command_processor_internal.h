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

}  // namespace tagprocessor
