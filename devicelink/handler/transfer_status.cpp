/*
 * Supplies the defaults of a progress sink, nearly all of them empty, so a derived class overrides
 * just the slots it needs. Short forms forward through virtual calls to the full ones. The
 * transfer type, the nesting count and the scratch text are the state it keeps.
 */
#include "devicelink/handler/transfer_status.h"

#include "devicelink/strings/tstring.h"
#include "devicelink/strings/twstring.h"

TTRANSFER_STATUS::TTRANSFER_STATUS() : m_pScratchText(std::make_unique<TSTRING>(20u, true)) {}

TTRANSFER_STATUS::~TTRANSFER_STATUS() = default;

void TTRANSFER_STATUS::StartTransfer() {
  // The name lives only until this call returns, so an override must not keep the pointer.
  TWSTRING empty;
  StartTransfer(&empty);
}

void TTRANSFER_STATUS::StartTransfer(TWSTRING* /*name*/) {}

void TTRANSFER_STATUS::StartActivity(TWSTRING* /*name*/) {}

void TTRANSFER_STATUS::EndTransfer() {}

void TTRANSFER_STATUS::ReportProgress(int delta, int total) {
  ReportProgress(delta, total, false);
}

bool TTRANSFER_STATUS::ReportProgress(int /*delta*/, int /*total*/, bool /*checkOnly*/) {
  return true;
}

void TTRANSFER_STATUS::DataPhaseStarted() {}

void TTRANSFER_STATUS::DataPhaseEnded() {}

void TTRANSFER_STATUS::LogReceivedBytes(TSTRING* /*bytes*/) {}

void TTRANSFER_STATUS::LogMessage(TSTRING* /*text*/) {}

void TTRANSFER_STATUS::ReportSubPhase(unsigned /*phase*/) {}

void TTRANSFER_STATUS::CommandStarted() {}

void TTRANSFER_STATUS::CommandFinished() {}

void TTRANSFER_STATUS::SetPosition(int position) {
  SetPosition(position, -1);
}

void TTRANSFER_STATUS::SetPosition(int /*position*/, int /*total*/) {}

void TTRANSFER_STATUS::NestingChanged() {}

void TTRANSFER_STATUS::EnterOperation() {
  ++m_nNesting;
  NestingChanged();
}

void TTRANSFER_STATUS::LeaveOperation() {
  // A surplus leave at 0 changes nothing but is still announced below.
  if (m_nNesting > 0) --m_nNesting;
  NestingChanged();
}

int TTRANSFER_STATUS::SetTransferType(int type) {
  const int previous = m_nTransferType;
  m_nTransferType = type;
  return previous;
}
