/*
 * Builds the main window's modules in the order they depend on each other and passes every change
 * of module on to them. The command table comes before the modules that register with it, and the
 * Imaging module before the port-settings and Scan Data modules, which take a reference to it.
 */
#include "shell/mainwindow/main_window_modules.h"

#include "services/print_options.h"
#include "shell/mainwindow/configuration_orchestrator.h"
#include "shell/mainwindow/imaging_module.h"
#include "shell/mainwindow/main_menu.h"
#include "shell/mainwindow/module_commands.h"
#include "shell/mainwindow/module_window.h"
#include "shell/mainwindow/port_settings_module.h"
#include "shell/mainwindow/scan_data_module.h"

MainWindowModules::MainWindowModules(ModuleWindow& window, ModuleExplorer& explorer, DeviceConnection& connection) {
  m_printing = std::make_unique<CPrintOptions>(true, &window.Frame());
  m_pPrintOption = m_printing.get();
  m_commands = std::make_unique<ModuleCommands>(window);
  m_configuration =
      std::make_unique<ConfigurationOrchestrator>(window, explorer, connection, *m_commands, m_pPrintOption);
  m_imaging = std::make_unique<CImagingModule>(window, connection, *m_commands, m_pPrintOption);
  m_portSettings = std::make_unique<PortSettingsModule>(window, explorer, connection, *m_commands, *m_imaging);
  m_scanData = std::make_unique<ScanDataModule>(window, *m_commands, *m_imaging, m_pPrintOption);
}

// Defined here, where the module types are complete, as unique_ptr needs to delete them. Members
// go in reverse order, so modules end before the commands they refer to.
MainWindowModules::~MainWindowModules() = default;

void MainWindowModules::OnModuleChanged(int module) {
  m_commands->ApplyModule(module);
  m_scanData->OnModuleChanged(module);
}

// A null argument keeps the present service, so Printing() always has an object to return.
void MainWindowModules::SetPrinting(std::unique_ptr<CPrintOptions> printing) {
  if (!printing) return;
  m_printing = std::move(printing);
  m_pPrintOption = m_printing.get();
}
