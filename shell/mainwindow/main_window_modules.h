// The main window's modules and what they share, owned by the main window and made with it: the commands that depend
// on the module shown, the printing service, the Configure module's orchestration, the Imaging module, the
// port-settings panel and the Scan Data module. Each module is given the window's interfaces and the siblings and
// services it works with; none of them sees this object.
#pragma once

#include <memory>

class CImagingModule;
class CPrintOptions;
class ConfigurationOrchestrator;
class ModuleCommands;
class DeviceConnection;
class ModuleExplorer;
class ModuleWindow;
class PortSettingsModule;
class ScanDataModule;

class MainWindowModules {
 public:
  MainWindowModules(ModuleWindow& window, ModuleExplorer& explorer, DeviceConnection& connection);
  ~MainWindowModules();
  MainWindowModules(const MainWindowModules&) = delete;
  MainWindowModules& operator=(const MainWindowModules&) = delete;

  [[nodiscard]] ModuleCommands& Commands() { return *m_commands; }
  [[nodiscard]] ConfigurationOrchestrator& Configuration() { return *m_configuration; }
  [[nodiscard]] CImagingModule& Imaging() { return *m_imaging; }
  [[nodiscard]] PortSettingsModule& PortSettings() { return *m_portSettings; }
  [[nodiscard]] ScanDataModule& ScanData() { return *m_scanData; }

  // The printing service of the modules; configuration mode on, cleared while text or images print.
  [[nodiscard]] CPrintOptions& Printing() { return *m_pPrintOption; }
  // Replaces the printing service (a test prints to a file without the print dialog).
  void SetPrinting(std::unique_ptr<CPrintOptions> printing);

  // At every change of module, before the window sets its menus for it (also once at start-up).
  void OnModuleChanged(int module);

 private:
  std::unique_ptr<CPrintOptions> m_printing;
  CPrintOptions* m_pPrintOption = nullptr;  // what the modules print with
  std::unique_ptr<ModuleCommands> m_commands;
  std::unique_ptr<ConfigurationOrchestrator> m_configuration;
  std::unique_ptr<CImagingModule> m_imaging;
  std::unique_ptr<PortSettingsModule> m_portSettings;
  std::unique_ptr<ScanDataModule> m_scanData;
};
