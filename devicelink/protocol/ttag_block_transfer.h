// The body of a tagged message through the block transfer (protocols 3 to 5), kept apart from the tag so that the
// tag's framing does not depend on the block transfer's internals.
#pragma once

class CCommunicationHandler;
class TCOMMAND_HANDLER;
class TSTRING;
class TTRANSFER_STATUS;

// Compression mode of the block transfer for protocol 3, 4 or 5; -1 for any other protocol.
[[nodiscard]] int TagBlockTransferMode(int protocol);

// Writes header on the port, then body as a block transfer with the header block; returns the block-transfer result
// (4 on success; 0 without a port).
int SendTagBodyByBlocks(CCommunicationHandler* handler, TTRANSFER_STATUS* status, TCOMMAND_HANDLER* commandHandler,
                        const TSTRING* header, const TSTRING* body, bool waitForFinalAck, int mode);

// Receives a block transfer into out (replacing its contents), at most maxLength bytes; the block-transfer result
// (0 without a port).
int ReceiveTagBodyByBlocks(CCommunicationHandler* handler, TTRANSFER_STATUS* status, TCOMMAND_HANDLER* commandHandler,
                           TSTRING* out, unsigned maxLength);
