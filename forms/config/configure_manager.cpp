/*
 * Turns the nodes of a settings-table file into configuration pages and owns those pages until
 * they are deleted. SetupDeviceFile must come first, because the build works on the two pointers
 * it stores and gives no pages without them. For each node the planner decides the content and
 * FormConfigure builds the controls; afterwards values move between the pages and a model in
 * either direction.
 */
#include "forms/config/configure_manager.h"

#include <QFont>

#include "forms/config/font_page_metrics.h"
#include "model/device.h"
#include "services/application_settings.h"

// Static, so all managers share it; builds must not overlap.
int ConfigureManager::m_currentFormBeingBuilt = -1;
const QString ConfigureManager::m_strDefaultFont = QStringLiteral("Microsoft Sans Serif");

ConfigureManager::~ConfigureManager() {
  DeleteAllForms();
}

void ConfigureManager::SetupDeviceFile(Device& device, const VantorDeviceDataFile& file) {
  m_rDevice = &device;
  m_rDevFile = &file;
}

bool ConfigureManager::SyncDeviceToFile(Device& device) {
  if (!m_rDevFile) return false;
  // The leading :: selects the free function; without it the name would find this member.
  return ::SyncDeviceToFile(device, *m_rDevFile);
}

int ConfigureManager::CreateConfigureForms() {
  DeleteAllForms();
  if (!m_rDevice || !m_rDevFile) return 0;
  const FontPageMetrics metrics(QFont(m_strDefaultFont, 8));
  const ConfigurePagePlanner planner(*m_rDevice, *m_rDevFile, metrics,
                                     CApplicationSettings::GetStringLiteral(QStringLiteral("CONF_DATA_FORMAT_WZD")));
  const std::vector<TreeItem> items = ConfigurePagePlanner::DetermineTreeInfo(*m_rDevFile);
  m_NumberOfTreeItems = int(items.size());
  for (const TreeItem& item : items) {
    // Recorded for skipped nodes too, so with five nodes and one skipped this list has five
    // entries but there are four pages, 0 to 3.
    m_NumberInTreeList.push_back(item.rowCount);
    m_currentFormBeingBuilt = m_nCountOfFormsBuilt;
    std::optional<ConfigurePagePlan> plan = planner.PlanPage(item);
    if (!plan) continue;  // a node without a shown row gives no page; the next one takes its place
    // The page has no parent widget, so DeleteAllForms has to delete it.
    auto* page = new FormConfigure;
    page->Build(*plan, *m_rDevice);
    m_rConfigureForms.emplace_back(page);
    m_strarrayTreeItemName.append(plan->node);
    ++m_nCountOfFormsBuilt;
  }
  m_currentFormBeingBuilt = -1;
  return m_nCountOfFormsBuilt;
}

FormConfigure* ConfigureManager::get_Form(int index) const {
  if (index < 0 || index >= int(m_rConfigureForms.size())) return nullptr;
  // May be nullptr even for a valid index if the page was destroyed elsewhere.
  return m_rConfigureForms[index];
}

void ConfigureManager::DeleteAllForms() {
  for (const QPointer<FormConfigure>& page : m_rConfigureForms) {
    // QPointer turns null when its page is destroyed elsewhere, which prevents a second delete.
    if (!page) continue;
    page->hide();
    page->close();
    delete page.data();
  }
  m_rConfigureForms.clear();
  m_strarrayTreeItemName.clear();
  m_NumberInTreeList.clear();
  m_NumberOfTreeItems = 0;
  m_nCountOfFormsBuilt = 0;
}

void ConfigureManager::CollectValues(Device& device) const {
  for (const QPointer<FormConfigure>& page : m_rConfigureForms) {
    if (page) page->CollectValues(device);
  }
}

void ConfigureManager::ShowValues(const Device& device) const {
  for (const QPointer<FormConfigure>& page : m_rConfigureForms) {
    if (page) page->ShowValues(device);
  }
}

std::vector<ControlInfo> RecordsOf(const ConfigureManager& pages) {
  std::vector<ControlInfo> records;
  for (int i = 0; i < pages.m_nCountOfFormsBuilt; ++i) {
    const FormConfigure* page = pages.get_Form(i);
    if (page == nullptr) continue;
    // The records are copied, so the result stays usable after the pages are deleted.
    for (const FormConfigure::GeneratedControl& control : page->Controls()) records.push_back(control.info);
  }
  return records;
}
