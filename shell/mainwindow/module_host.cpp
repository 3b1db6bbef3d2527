// The module state the main window shares with its modules and the other windows.
#include "shell/mainwindow/module_host.h"

std::atomic<int> ModuleHost::m_CurrentNode{SCAN_VIEW};
std::atomic<int> ModuleHost::m_CurrenImageMode{1};
std::atomic<bool> ModuleHost::m_bIsPreviewModeActive{false};
std::atomic<bool> ModuleHost::m_bIsImageDelayOn{false};
std::atomic<int> ModuleHost::m_nImageDelay{0};
bool ModuleHost::ScanFlag = false;
bool ModuleHost::CommandFlag = false;
bool ModuleHost::CloseCommandCenterFlag = false;
bool ModuleHost::StatusFlag = false;
bool ModuleHost::g_TViewScanDataFlag = false;
int ModuleHost::StringCheckFlag = 0;
