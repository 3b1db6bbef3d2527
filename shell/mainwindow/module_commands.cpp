/*
 * Routes a click on a menu item or toolbar button to the handler of the module shown. Register
 * keeps one entry per action, with handlers and focus checks keyed by module. ApplyModule sets
 * availability from those keys, while Trigger asks the window for its module at the moment of the
 * click.
 */
#include "shell/mainwindow/module_commands.h"

#include <QAction>

#include "shell/mainwindow/main_menu.h"
#include "shell/mainwindow/module_window.h"

ModuleCommands::ModuleCommands(ModuleWindow& window) : m_window(window) {}

void ModuleCommands::Register(QAction* action, int module, std::function<void()> handler, bool focusCheck) {
  if (action == nullptr) return;
  Entry* entry = nullptr;
  for (const auto& e : m_entries) {
    if (e->action == action) entry = e.get();
  }
  if (entry == nullptr) {
    m_entries.push_back(std::make_unique<Entry>());
    entry = m_entries.back().get();
    entry->action = action;
    // Connected only once per action, so a second registration does not run a click twice. The
    // captured pointer stays valid when the vector grows, because each entry has its own
    // allocation.
    QObject::connect(action, &QAction::triggered, &m_context, [this, entry] { Trigger(*entry); });
  }
  entry->handlers.insert(module, std::move(handler));
  entry->focusChecks.insert(module, focusCheck);
  if (module == kAnyModule) {
    MainMenu::SetAvailable(action, true);
    action->setEnabled(true);
  } else {
    ApplyModule(m_window.CurrentModule());
  }
}

void ModuleCommands::ApplyModule(int module) {
  for (const auto& entry : m_entries) {
    if (!entry->action || entry->handlers.contains(kAnyModule)) continue;
    const bool available = entry->handlers.contains(module);
    MainMenu::SetAvailable(entry->action, available);
    entry->action->setEnabled(available);
  }
}

void ModuleCommands::Trigger(Entry& entry) {
  const int module = m_window.CurrentModule();
  // The module's own handler wins over the general one: with handlers for 0 and 3, module 3 runs 3
  // and module 1 falls back to 0.
  const int key = entry.handlers.contains(module) ? module : kAnyModule;
  const auto handler = entry.handlers.constFind(key);
  if (handler == entry.handlers.constEnd()) return;
  if (entry.focusChecks.value(key) && !m_window.KillFocus()) return;
  // A copy: the handler may register again or end the window's module.
  const std::function<void()> run = *handler;
  if (MainMenu::IsDeviceCommand(entry.action)) {
    m_window.RunDeviceCommand(MainMenu::CommandName(entry.action), run);
    return;
  }
  run();
}
