// The plan of the configuration pages: which rows of the settings-table file become which controls on which page,
// in which groups and where. Built from the device model, the table file and measured text sizes, without any window;
// FormConfigure (forms/config/) creates its widgets from a plan.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "model/config/configure_page_layout.h"
#include "model/config/control_info.h"

class Device;
class DeviceSetting;
class VantorDeviceDataFile;

// One node of the tree: a run of consecutive rows with the same Node.
struct TreeItem {
  QString node;
  int firstRow = 0;
  int rowCount = 0;
};

// One shown row of a page.
struct PlannedControl {
  int row = 0;            // row of the table file
  int settingIndex = -1;  // index into the device's settings
  int ctrlType = 0;       // m_ctrlType of the control (a radio group's box: CTRL_GROUP_BOX)
  QString command;        // the setting's mnemonic
  QString type;           // the Type column
  QString groupName;      // the Group column
  QString helpId;
  QString treeNodeName;               // the child part of the node (after the first ".")
  QString buttonType;                 // command buttons: the Type
  bool readOnly = false;              // check box disabled, text box read-only
  bool disabled = false;              // text row drawn disabled: nothing can be typed into it
  LayoutRow layout;                   // kind and texts
  std::vector<int> radioOptionIndex;  // per radio button: the position of its label among the option labels
  std::vector<int> comboLabelIndex;   // per list entry (sorted): the position of its label among the option labels
  PlannedControlGeometry geometry;
  // The name the control is known by to the user: "Group Control" (radio buttons: their box's title).
  [[nodiscard]] QString DisplayText() const;
};

struct ConfigurePagePlan {
  QString node;  // the page's tree name and title
  int firstRow = 0;
  int rowCount = 0;
  std::vector<PlannedGroup> groups;
  std::vector<PlannedControl> controls;  // shown rows, in row order
  bool dataFormatterBox = false;
  QRect dataFormatterFrame;
  QRect dataFormatterButton;
  QSize extent;  // what the page's content takes, with its margin
};

class ConfigurePagePlanner {
 public:
  static constexpr int kMaxTreeItems = 30;
  static const QString kDataFormatNode;  // "Configure.Data Format"

  // The planner reads the model and the file; both must outlive it. `buttonText` is the data-formatter button's text.
  ConfigurePagePlanner(const Device& device, const VantorDeviceDataFile& file, const PageMetrics& metrics,
                       QString dataFormatterButtonText);

  // The tree items in file order; at most kMaxTreeItems (the rows after them are not shown).
  [[nodiscard]] static std::vector<TreeItem> DetermineTreeInfo(const VantorDeviceDataFile& file);

  // The plan of one item's page; nullopt when none of its rows gets a control.
  [[nodiscard]] std::optional<ConfigurePagePlan> PlanPage(const TreeItem& item) const;
  // Every page that gets a control, in tree order.
  [[nodiscard]] std::vector<ConfigurePagePlan> PlanAll() const;

 private:
  std::optional<PlannedControl> PlanRow(int row) const;

  const Device& m_device;
  const VantorDeviceDataFile& m_file;
  ConfigurePageLayout m_layout;
  QString m_strButtonText;
};

// The records a page attaches to the widgets of one planned control, in the order it adds them: a radio group's box,
// then one per button; a text row's label, then its box; one for every other kind.
[[nodiscard]] std::vector<ControlInfo> ControlRecordsOf(const PlannedControl& control);
// The heading record of a titled group's box.
[[nodiscard]] ControlInfo GroupHeadingRecord(const PlannedGroup& group);
// Every record of a planned page in the page's order: each shown group's controls, then its heading when titled.
[[nodiscard]] std::vector<ControlInfo> ControlRecordsOf(const ConfigurePagePlan& plan);

// --- the model side of the pages ------------------------------------------------------------------------------------

// Option labels of a list setting from the table file's group list. Offline the labels stand as written; online the
// device's options decide, one label per option, parallel to the option values.
void MapGroupOptions(const QString& mnemonic, const QString& groupList, Device& device, QStringList& labels);

// Takes "Same All Tables" and the option labels of list settings from the table file into the model. Returns false
// (it has nothing to report).
bool SyncDeviceToFile(Device& device, const VantorDeviceDataFile& file);

// Whether a radio button of option `option` shows the current value `current`: equal text, or equal numbers when
// both are whole decimal numbers ("000" is the option "0").
[[nodiscard]] bool RadioOptionMatches(const QString& current, const QString& option);
// The label position a list shows for the setting's current value: the first option equal to it as text, else the
// first equal to it as a number; -1 when none.
[[nodiscard]] int CurrentOptionPosition(const DeviceSetting& setting, const QString& current);
