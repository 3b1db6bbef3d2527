// Baud rates without a B constant (28800 and the like). The kernel's termios2 interface clashes with <termios.h>,
// so it lives in its own translation unit behind these two calls.
#pragma once

// Sets input and output speed of the open terminal to any rate (BOTHER). False on failure (errno set).
bool SetArbitraryBaudRate(int fd, unsigned baud);

// The output speed as a number, whatever way it was set; -1 on failure.
int GetArbitraryBaudRate(int fd);
