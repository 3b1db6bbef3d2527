// Program-wide flags that the program entry sets before anything else and several windows read.
#pragma once

#include <atomic>

extern std::atomic<bool> g_bShowToolBar;       // the toolbar is shown; true at start
extern std::atomic<bool> g_bShowPortSettings;  // the port-settings panel is shown; false at start
extern std::atomic<bool> g_bMdiClose;          // the application is closing (set by a close request)
extern std::atomic<bool> g_bScanModule;        // the Scan Data module is active

// Sets the four flags to their values at program start.
void ResetProgramFlags();
