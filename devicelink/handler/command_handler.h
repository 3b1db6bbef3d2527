#pragma once

// Reconnect hook of the command engine: the tag processor and the block transfer call it before they
// transmit, so a link that dropped can be brought back first.
class TCOMMAND_HANDLER {
 public:
  TCOMMAND_HANDLER() = default;
  virtual ~TCOMMAND_HANDLER() = default;

  TCOMMAND_HANDLER(const TCOMMAND_HANDLER&) = delete;
  TCOMMAND_HANDLER& operator=(const TCOMMAND_HANDLER&) = delete;

  // True when the link is usable.
  virtual bool Reconnect() { return true; }
};
