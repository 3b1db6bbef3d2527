/*
 * Runs the block transfer for a message body: each call sets up a TMODEM around the caller's port,
 * status and command handler for one transfer and returns the transfer's own result, not a
 * TTAG_RESULT.
 */
#include "devicelink/protocol/ttag_block_transfer.h"

#include "devicelink/protocol/tmodem.h"
#include "devicelink/strings/tstring.h"

// Zero is a real mode, used by protocol 4, so callers must test for -1.
int TagBlockTransferMode(int protocol) {
  switch (protocol) {
    case 3:
      return 7;
    case 4:
      return 0;
    case 5:
      return 6;
    default:
      return -1;
  }
}

int SendTagBodyByBlocks(CCommunicationHandler* handler, TTRANSFER_STATUS* status, TCOMMAND_HANDLER* commandHandler,
                        const TSTRING* header, const TSTRING* body, bool waitForFinalAck, int mode) {
  if (handler == nullptr) return TMODEM_NO_DATA;
  TMODEM modem(handler, status, commandHandler);
  return modem.Send(body, header, waitForFinalAck, true, mode);
}

int ReceiveTagBodyByBlocks(CCommunicationHandler* handler, TTRANSFER_STATUS* status, TCOMMAND_HANDLER* commandHandler,
                           TSTRING* out, unsigned maxLength) {
  if (handler == nullptr) return TMODEM_NO_DATA;
  TMODEM modem(handler, status, commandHandler);
  modem.SetSizeLimit(maxLength);
  return modem.Receive(out, maxLength);
}
