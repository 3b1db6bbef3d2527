// Process-wide Escape abort, the message-pump hook and small file and error-text helpers of the device link.
#pragma once

#include <functional>
#include <string>

// The abort flag is shared by every thread: the application sets it when the user presses Escape, every serial
// read loop stops while it is set, and each new request or user operation clears it so that one Escape cannot
// poison every later read.
void SetAbortFlag();
void ClearAbortFlag();
[[nodiscard]] bool IsAbortFlagSet();
// An eventfd that is readable exactly while the abort flag is set, so a wait in poll() ends at once on Escape.
[[nodiscard]] int GetAbortEventFd();

// The application installs a hook that processes its pending events (and sets the abort flag when one of them is
// an Escape key press). The hook belongs to the installing thread (the user-interface thread), whose event queue it
// serves. An empty function removes the hook.
void SetPumpHook(std::function<void()> hook);

// True on the thread that installed a pump hook: waits there must come back to the pump every few milliseconds.
[[nodiscard]] bool IsPumpThread();

// Runs the installed pump hook once when called on its thread; elsewhere (and without a hook) it does nothing.
// Waiting loops call it between their poll slices.
void PumpMessagesCheckEscape();

// Creates a new, empty file with a unique name in the temporary folder ($TMPDIR, else /tmp) and stores its path.
// The name is "tmp" + random characters + "." + extension (no dot when the extension is empty). The file is
// created exclusively, so no other process can take the same name. False (path emptied) when no file could be made.
bool MakeTempFileName(std::string& path, const std::string& extension);

// The system's text for the calling thread's last error (errno); "Unknown Error." when errno is 0 or the system
// has no text for it.
void GetLastErrorText(std::string* out);

// "Linux Release Build"; with a dotted version such as "4.215.0", a space, the character before the first dot and
// the rest after that dot without its last two characters and without further dots: "Linux Release Build 4215".
void GetBuildDescription(std::string* out, const std::string& version);
