// The main window's commands whose work depends on the module shown (File > Open is a configuration file in the
// Configure module and a text or image file in the Scan Data module). Each module registers its handler for an
// item or button; the item is available in exactly the modules that have one, and a trigger runs the handler of the
// module shown.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class ModuleWindow;

class ModuleCommands {
 public:
  static constexpr int kAnyModule = 0;

  explicit ModuleCommands(ModuleWindow& window);
  ModuleCommands(const ModuleCommands&) = delete;
  ModuleCommands& operator=(const ModuleCommands&) = delete;

  // The handler of `action` in `module` (a CurrentSelection, or kAnyModule for every module). With focusCheck the
  // configuration page's focus check runs first and may refuse. An item registered for kAnyModule is available from
  // now on and its enabling is left to the window's rules; one registered per module is available, and enabled, only
  // while one of its modules is shown.
  void Register(QAction* action, int module, std::function<void()> handler, bool focusCheck = true);

  // Availability of the per-module items for the module now shown.
  void ApplyModule(int module);

 private:
  struct Entry {
    QPointer<QAction> action;
    QHash<int, std::function<void()>> handlers;
    QHash<int, bool> focusChecks;
  };
  void Trigger(Entry& entry);

  ModuleWindow& m_window;
  QObject m_context;  // the triggers' connections end with this object
  std::vector<std::unique_ptr<Entry>> m_entries;
};
