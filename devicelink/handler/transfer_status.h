#pragma once

#include <memory>

class TSTRING;
class TWSTRING;

// Progress and status sink of every transfer of the device link. The base class gives the defaults; the
// device handler overrides most slots to turn them into application callbacks. Several slots have a short
// form that forwards to the full one, so an override of the full form also catches the short calls.
class TTRANSFER_STATUS {
 public:
  TTRANSFER_STATUS();
  virtual ~TTRANSFER_STATUS();

  TTRANSFER_STATUS(const TTRANSFER_STATUS&) = delete;
  TTRANSFER_STATUS& operator=(const TTRANSFER_STATUS&) = delete;

  // 0: StartTransfer(name) with an empty name.
  virtual void StartTransfer();
  // 1
  virtual void StartTransfer(TWSTRING* name);
  // 2: the device reports an activity by name.
  virtual void StartActivity(TWSTRING* name);
  // 3
  virtual void EndTransfer();
  // 4: ReportProgress(delta, total, false).
  virtual void ReportProgress(int delta, int total);
  // 5: true to go on, false to stop the running loop.
  virtual bool ReportProgress(int delta, int total, bool checkOnly);
  // 6, 7: the data phase of a block transfer.
  virtual void DataPhaseStarted();
  virtual void DataPhaseEnded();
  // 8, 9: block-transfer diagnostics.
  virtual void LogReceivedBytes(TSTRING* bytes);
  virtual void LogMessage(TSTRING* text);
  // 10: download sub-phase 0 to 3.
  virtual void ReportSubPhase(unsigned phase);
  // 11, 12: a command/reply exchange.
  virtual void CommandStarted();
  virtual void CommandFinished();
  // 13: SetPosition(position, -1); -1 keeps the total.
  virtual void SetPosition(int position);
  // 14
  virtual void SetPosition(int position, int total);
  // 15: after every change of the nesting.
  virtual void NestingChanged();

  // Nesting of device operations; never below 0.
  void EnterOperation();
  void LeaveOperation();
  int GetNesting() const { return m_nNesting; }
  bool IsInOperation() const { return m_nNesting > 0; }

  // Whoever starts a transfer sets its type and restores the previous one afterwards; the setter returns it.
  int GetTransferType() const { return m_nTransferType; }
  int SetTransferType(int type);

  // Text buffer owned by the status object, for implementations to format into.
  TSTRING* GetScratchText() const { return m_pScratchText.get(); }

 private:
  int m_nTransferType = 0;
  std::unique_ptr<TSTRING> m_pScratchText;
  int m_nNesting = 0;
};

// Sets the transfer type and starts the transfer; at the end of the scope ends it and puts the previous type back.
// Type 0 (and below) is no transfer at all, so it brackets nothing: the tag processor routes messages that are not
// transfers (trigger events, mode switches) through the same code. A null status brackets nothing either.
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
