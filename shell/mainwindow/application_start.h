// The program's run of its main window: the window is made, shown as it was left, loaded once the event loop runs,
// and the loop runs until the window closes.
#pragma once

#include <functional>
#include <memory>

class frmApplicationWindow;

using ApplicationWindowFactory = std::function<std::unique_ptr<frmApplicationWindow>()>;

// Makes the main window through `create` and runs the event loop; `afterLoad` runs once the window has loaded. When
// the window cannot be made (an exception, or no window at all), the failure goes to the crash log, the user is told,
// and 1 is returned without the loop having run: no window and no model are left behind. Otherwise the loop's code.
int RunApplicationWindow(const ApplicationWindowFactory& create,
                         const std::function<void(frmApplicationWindow&)>& afterLoad = {});
