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
