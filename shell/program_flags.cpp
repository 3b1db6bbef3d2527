/*
 * Defines the flags with their start values, which ResetProgramFlags() repeats, so both must
 * change together.
 */
#include "shell/program_flags.h"

std::atomic<bool> g_bShowToolBar{true};
std::atomic<bool> g_bShowPortSettings{false};
std::atomic<bool> g_bMdiClose{false};
std::atomic<bool> g_bScanModule{false};

void ResetProgramFlags() {
  g_bShowToolBar = true;
  g_bShowPortSettings = false;
  g_bMdiClose = false;
  g_bScanModule = false;
}
