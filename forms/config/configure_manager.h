// Builds the configuration pages of the device model: one page per node of the settings-table file that gets at least
// one control. One manager serves one build; the owner discards it (and its pages) before the next.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <vector>

#include "forms/config/form_configure.h"

class Device;
class VantorDeviceDataFile;

class ConfigureManager {
 public:
  static constexpr int kMaxTreeItems = ConfigurePagePlanner::kMaxTreeItems;
  // Index of the page being built; -1 when none.
  static int m_currentFormBeingBuilt;
  static const QString m_strDefaultFont;  // "Microsoft Sans Serif"

  ConfigureManager() = default;
  ~ConfigureManager();
  ConfigureManager(const ConfigureManager&) = delete;
  ConfigureManager& operator=(const ConfigureManager&) = delete;

  // The model and its settings-table file; both must outlive the manager's builds.
  void SetupDeviceFile(Device& device, const VantorDeviceDataFile& file);
  // Takes "Same All Tables" and the option labels of list settings from the file into the model. Always false.
  bool SyncDeviceToFile(Device& device);
  // Builds the pages; returns the number built.
  int CreateConfigureForms();

  // The built page at `index`; nullptr outside 0 .. m_nCountOfFormsBuilt - 1.
  [[nodiscard]] FormConfigure* get_Form(int index) const;
  // The node name of each built page, in page order.
  [[nodiscard]] const QStringList& GetTreeStringArray() const { return m_strarrayTreeItemName; }
  [[nodiscard]] int GetNumberOfTreeItems() const { return m_NumberOfTreeItems; }
  // Hides, closes and deletes every page.
  void DeleteAllForms();

  // Every page's control values into the model.
  void CollectValues(Device& device) const;
  // The model's values into every page's controls.
  void ShowValues(const Device& device) const;

  int m_nCountOfFormsBuilt = 0;

 private:
  Device* m_rDevice = nullptr;
  const VantorDeviceDataFile* m_rDevFile = nullptr;
  std::vector<QPointer<FormConfigure>> m_rConfigureForms;
  QStringList m_strarrayTreeItemName;
  std::vector<int> m_NumberInTreeList;
  int m_NumberOfTreeItems = 0;
};

// Every record of every built page, in page order and control order.
[[nodiscard]] std::vector<ControlInfo> RecordsOf(const ConfigureManager& pages);
