// The end rule of the command channels: whether a reply collected so far is complete, and how the device ended
// it (its status byte, the command form without one, or the CR of the non-menu channel). A pure function over
// the bytes so that the reply loops and their tests and fuzzing share one statement of the rule.
#pragma once

#include <cstddef>

enum class DeviceReplyChannel {
  Menu,     // "!", "&", "." or "@" after a status byte; after anything for a command form ("TRGMOD$!")
  Third,    // "!" or "." after a status byte; after anything for a command form
  NonMenu,  // CR
  Sliding,  // the whole-table loop: ".", "&" or "!" after a status byte, or after anything for a command form
            // ("@" does not end it)
};

enum class DeviceReplyEnd {
  Open,         // not complete yet
  Ack,          // accepted
  Enq,          // the device has no such command
  Nak,          // the value is out of range
  CommandForm,  // a command-form answer ended without a status byte; whole once nothing more follows
  LineEnd,      // the non-menu channel's CR
};

// Whether c is one of the channel's terminators (none on the non-menu channel, which ends at CR).
[[nodiscard]] bool IsDeviceReplyTerminator(DeviceReplyChannel channel, char c);

// commandForm: the command's next-to-last character is "$". Looks at the last two bytes only.
[[nodiscard]] DeviceReplyEnd SortDeviceReply(DeviceReplyChannel channel, const char* reply, std::size_t size,
                                             bool commandForm);

// Whether the reply ends with the command exactly as it was sent, its terminator included. A device that takes a
// command without confirming it (a base station selecting a table) answers with the command alone and no status
// byte; its answer is then complete, and waiting on would only wait out the time limit. A command shorter than a tag
// and its terminator (the whole-table questions) counts only as the whole reply, so that a value ending like it is
// not taken for it. Never true on the non-menu channel, whose replies end at CR.
[[nodiscard]] bool IsDeviceReplyEcho(DeviceReplyChannel channel, const char* reply, std::size_t size,
                                     const char* command, std::size_t commandSize);
