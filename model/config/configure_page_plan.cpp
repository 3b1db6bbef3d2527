/*
 * Turns the rows of the settings-table file into page plans, and the plans into the records
 * attached to the widgets. DetermineTreeInfo cuts the rows into runs of one node, PlanPage sends
 * each row of a run through PlanRow and has the layout place the survivors, and ControlRecordsOf
 * then derives the records from the finished plan. PlanRow takes radio and combo labels from the
 * device model, where SyncDeviceToFile puts them, so those labels must be in place before
 * planning. The comparison helpers at the end match a device's current value to one of its
 * options.
 */
#include "model/config/configure_page_plan.h"

#include <algorithm>

#include "model/config/control_info.h"
#include "model/device.h"
#include "model/text/control_text.h"
#include "model/vantor_device_data_file.h"

const QString ConfigurePagePlanner::kDataFormatNode = QStringLiteral("Configure.Data Format");

namespace {

const QString kCommand = QStringLiteral("Command");
const QString kNode = QStringLiteral("Node");
const QString kControl = QStringLiteral("Control");
const QString kType = QStringLiteral("Type");
const QString kGroup = QStringLiteral("Group");
const QString kGroupList = QStringLiteral("Group List");
const QString kSecured = QStringLiteral("Secured");
const QString kSameAllTables = QStringLiteral("Same All Tables");
const QString kHelpId = QStringLiteral("Help ID");
const QString kNotApplicable = QStringLiteral("N/A");

// Hands back whatever GetItem leaves in the value: if it writes nothing, the caller gets an empty
// string.
QString Item(const VantorDeviceDataFile& file, int row, const QString& title) {
  QString value;
  file.GetItem(row, title, value);
  return value;
}

bool IsListType(const QString& type) {
  return type == QLatin1String("RADIO1") || type == QLatin1String("RADIO2") || type == QLatin1String("COMBOBOX");
}

// A whole decimal number: optional sign and digits only.
bool IsDecimalNumber(const QString& text) {
  const QString t = text.trimmed();
  int i = (t.startsWith(u'-') || t.startsWith(u'+')) ? 1 : 0;
  // A lone sign or blank text has no digits left and is no number: "-" and "" fail, while "-5" and
  // " 007 " pass. The length is not limited, so a caller that converts the text has to deal with
  // overflow itself.
  if (i >= t.size()) return false;
  for (; i < t.size(); ++i) {
    if (t[i] < u'0' || t[i] > u'9') return false;
  }
  return true;
}

// The labels between "|" of a group list, each trimmed; the text after the last "|" is one too.
QStringList SplitLabels(const QString& groupList) {
  // Empty parts are kept, because OnlineLabel finds a label by its position: "Off||On" gives three
  // labels with "On" at 2. An empty list still gives one empty label.
  QStringList labels = groupList.split(u'|');
  for (QString& label : labels) label = RemoveWhiteSpaces(label);
  return labels;
}

QString OnlineLabel(const QString& mnemonic, const QString& value, const QStringList& labels) {
  // Returned before the numeric lookup below, which could otherwise take the value for a label
  // position.
  if (mnemonic == QLatin1String("232BDR")) return value;
  if (mnemonic == QLatin1String("232PAR")) {
    static const QStringList from = {"N", "O", "E", "M", "S"};
    static const QStringList to = {"None", "Odd", "Even", "Mark", "Space"};
    // The two lists are parallel: "E" is at 2 and becomes "Even". A value that is not in the first
    // list is shown as it is.
    const int at = int(from.indexOf(value));
    return at >= 0 ? to[at] : value;
  }
  if (mnemonic == QLatin1String("SCNLED")) {
    static const QStringList from = {"HIGH", "LOW", "OFF"};
    static const QStringList to = {"High", "Medium", "Low"};
    const int at = int(from.indexOf(value));
    return at >= 0 ? to[at] : value;
  }
  // Numbered options name their label by position. An option without one (a letter, or a number past the labels)
  // shows its value, so that the labels stay parallel to the values the device is sent.
  if (IsDecimalNumber(value)) {
    // With the labels "Off", "On" and "Auto", the value "2" shows "Auto", while "7" and "-1" fall
    // outside the list and show themselves.
    const int position = ConvertAToI(value);
    if (position >= 0 && position < labels.size()) return labels[position];
  }
  return value;
}

}  // namespace

QString PlannedControl::DisplayText() const {
  if (layout.kind == LayoutRow::Kind::Radio) return layout.text;
  return groupName + u' ' + layout.text;
}

ConfigurePagePlanner::ConfigurePagePlanner(const Device& device, const VantorDeviceDataFile& file,
                                           const PageMetrics& metrics, QString dataFormatterButtonText)
    : m_device(device), m_file(file), m_layout(metrics), m_strButtonText(std::move(dataFormatterButtonText)) {}

std::vector<TreeItem> ConfigurePagePlanner::DetermineTreeInfo(const VantorDeviceDataFile& file) {
  std::vector<TreeItem> items;
  QString previous;
  for (int row = 0; row < file.GetNumTableEntries(); ++row) {
    const QString node = Item(file, row, kNode);
    // Only neighbouring rows are joined: the nodes A, A, B, A give three items, starting at rows
    // 0, 2 and 3. The test for row 0 matters because an empty first node equals the still empty
    // previous one, and there is no item yet to extend.
    if (row > 0 && node == previous) {
      ++items.back().rowCount;
    } else {
      // Checked only when a new node begins, so the last permitted item still counts all its rows.
      if (int(items.size()) == kMaxTreeItems) break;
      items.push_back({node, row, 1});
    }
    previous = node;
  }
  return items;
}

// Decides whether a table row gets a control and fills in everything but its geometry, which
// PlanPage adds. An empty result means the row is left off the page.
std::optional<PlannedControl> ConfigurePagePlanner::PlanRow(int row) const {
  PlannedControl c;
  c.row = row;
  c.command = RemoveWhiteSpaces(Item(m_file, row, kCommand));
  c.type = Item(m_file, row, kType);
  c.settingIndex = m_device.GetSettingsTableIndex(c.command);
  // Must come before the settings array is indexed below, as a command the device does not have
  // gives a negative index.
  if (c.settingIndex < 0 || c.type == QLatin1String("UNUSED")) return std::nullopt;
  const QString secured = RemoveWhiteSpaces(Item(m_file, row, kSecured));
  // The column has to hold exactly one of the two letters; an empty cell drops the row as well.
  if (secured != QLatin1String("Y") && secured != QLatin1String("N")) return std::nullopt;

  const DeviceSetting& setting = m_device.m_ObArraySettings[c.settingIndex];
  c.groupName = Item(m_file, row, kGroup);
  c.helpId = Item(m_file, row, kHelpId);
  const QString node = Item(m_file, row, kNode);
  const qsizetype dot = node.indexOf(u'.');
  // Cut at the first dot only: "Configure.Data Format" gives "Data Format", "A.B.C" gives "B.C",
  // and a node without a dot gives an empty name.
  c.treeNodeName = dot >= 0 ? node.mid(dot + 1) : QString();
  c.layout.text = Item(m_file, row, kControl);
  const QString& type = c.type;

  if (type == QLatin1String("CHECK")) {
    c.layout.kind = LayoutRow::Kind::Check;
    c.ctrlType = CTRL_CHECK_BUTTON;
    c.readOnly = setting.OffersOneValue();
  } else if (type == QLatin1String("RADIO1") || type == QLatin1String("RADIO2")) {
    c.layout.kind = LayoutRow::Kind::Radio;
    c.layout.twoColumns = type == QLatin1String("RADIO2");
    c.ctrlType = CTRL_GROUP_BOX;
    const QStringList& labels = setting.m_strarrayFileList;
    // The limit counts the buttons kept, not the labels looked at. The labels "Low", "N/A", "High"
    // give two buttons with the option indexes 0 and 2, so a button still leads back to its option
    // after the gap.
    for (int i = 0; i < labels.size() && int(c.radioOptionIndex.size()) < ConfigurePageLayout::kMaxRadioButtons; ++i) {
      if (labels[i] == kNotApplicable) continue;
      c.layout.buttons.append(labels[i]);
      c.radioOptionIndex.push_back(i);
    }
  } else if (type == QLatin1String("COMBOBOX")) {
    c.layout.kind = LayoutRow::Kind::ComboBox;
    c.ctrlType = CTRL_COMBO_BOX;
    const QStringList& labels = setting.m_strarrayFileList;
    for (int i = 0; i < labels.size(); ++i) {
      const QString label = labels[i].trimmed();
      if (label.isEmpty() || label == kNotApplicable) continue;
      c.comboLabelIndex.push_back(i);
    }
    // The list is sorted, as the user looks for a name.
    std::stable_sort(c.comboLabelIndex.begin(), c.comboLabelIndex.end(), [&](int a, int b) {
      return labels[a].trimmed().compare(labels[b].trimmed(), Qt::CaseInsensitive) < 0;
    });
    for (int i : c.comboLabelIndex) c.layout.labels.append(labels[i].trimmed());
  } else if (type == QLatin1String("EDIT") || type == QLatin1String("EDIT_READONLY") ||
             type == QLatin1String("BLOCK") || type == QLatin1String("BLOCK_STRING")) {
    c.layout.kind = LayoutRow::Kind::TextRow;
    const bool block = type.startsWith(QLatin1String("BLOCK"));
    c.ctrlType = type == QLatin1String("EDIT")            ? CTRL_TEXT_BOX
                 : type == QLatin1String("EDIT_READONLY") ? CTRL_TEXT_READONLY
                 : type == QLatin1String("BLOCK")         ? CTRL_BLOCK
                                                          : CTRL_BLOCK_STRING;
    c.readOnly = !block && (setting.IsReadOnly() || type == QLatin1String("EDIT_READONLY"));
    // A box that takes no typing must not look as if it did: an editable setting without a range (the device did not
    // answer it) and a read-only one without a value are drawn disabled. A read-only value stays selectable.
    c.disabled = c.readOnly && (c.ctrlType == CTRL_TEXT_BOX || setting.GetCurrentValue(m_device).isEmpty());
    // The layout gets a text for the value part of the row: twenty wide letters for a block, the
    // current value when read-only, otherwise the largest permitted number, such as "255" for a
    // maximum of 255.
    if (block) {
      c.layout.valueText = QString(20, u'W');
    } else if (c.readOnly) {
      c.layout.valueText = setting.GetCurrentValue(m_device);
    } else {
      c.layout.valueText = QString::number(setting.m_nMax);
    }
  } else if (type == QLatin1String("COMMAND") || type == QLatin1String("MSGCMD") || type == QLatin1String("DEFCMD")) {
    c.layout.kind = LayoutRow::Kind::Button;
    c.layout.text = c.layout.text.trimmed();
    c.ctrlType = CTRL_BUTTON;
    c.buttonType = type;
  } else {
    return std::nullopt;  // a kind of control this program does not know
  }
  return c;
}

std::optional<ConfigurePagePlan> ConfigurePagePlanner::PlanPage(const TreeItem& item) const {
  ConfigurePagePlan plan;
  plan.node = item.node;
  plan.firstRow = item.firstRow;
  plan.rowCount = item.rowCount;

  QStringList groupTexts;
  // One entry per row of the item, also for rows without a control, so that index i means the same
  // row in the group texts, the layout rows and the geometry.
  std::vector<std::optional<PlannedControl>> planned;
  for (int i = 0; i < item.rowCount; ++i) {
    groupTexts.append(Item(m_file, item.firstRow + i, kGroup));
    planned.push_back(PlanRow(item.firstRow + i));
  }
  int placedRows = 0;
  plan.groups = ConfigurePageLayout::SplitGroups(groupTexts, &placedRows);
  std::vector<const LayoutRow*> rows(planned.size(), nullptr);
  for (int i = 0; i < placedRows; ++i) {
    // These pointers lead into the planned vector, so it must not grow or give up its elements
    // before Place has run.
    if (planned[i]) rows[i] = &planned[i]->layout;
  }
  std::vector<PlannedControlGeometry> geometry;
  m_layout.Place(plan.groups, rows, geometry);

  QRect used;
  for (int i = 0; i < placedRows; ++i) {
    if (!rows[i]) continue;
    // Empties the planned entry that rows[i] points to; from here on the pointer serves only as a
    // mark that the row has a control.
    PlannedControl control = std::move(*planned[i]);
    control.geometry = std::move(geometry[i]);
    const PlannedControlGeometry& g = control.geometry;
    // Uniting with a null rectangle changes nothing, so parts that a control does not have do not
    // stretch the used area.
    used |= g.rect | g.labelRect | g.boxRect;
    for (const PlannedRadioButton& radio : g.radios) used |= radio.rect;
    plan.controls.push_back(std::move(control));
  }
  if (plan.controls.empty()) return std::nullopt;
  for (const PlannedGroup& group : plan.groups) {
    if (group.m_bExists) used |= group.titled ? group.frame : group.m_oBox;
  }

  if (RemoveWhiteSpaces(item.node) == kDataFormatNode) {
    // Searched from the back, so the extra box goes below the last group that exists. A group box
    // at y 100 with height 60 puts the starting point at y 160.
    const auto last =
        std::find_if(plan.groups.rbegin(), plan.groups.rend(), [](const PlannedGroup& g) { return g.m_bExists; });
    const QPoint current(last->m_oBox.x(), last->m_oBox.y() + last->m_oBox.height());
    plan.dataFormatterBox = true;
    m_layout.PlaceDataFormatterBox(current, m_strButtonText, plan.dataFormatterFrame, plan.dataFormatterButton);
    used |= plan.dataFormatterFrame;
  }
  // Measured from the page's origin, so the space left of and above the content is included.
  // Position plus size is used because right() and bottom() of a QRect are one pixel less: x 10
  // and width 300 give 310 before the margin.
  plan.extent = QSize(used.x() + used.width(), used.y() + used.height()) +
                QSize(ConfigurePageLayout::kPageMargin, ConfigurePageLayout::kPageMargin);
  return plan;
}

std::vector<ConfigurePagePlan> ConfigurePagePlanner::PlanAll() const {
  std::vector<ConfigurePagePlan> pages;
  for (const TreeItem& item : DetermineTreeInfo(m_file)) {
    if (auto page = PlanPage(item)) pages.push_back(std::move(*page));
  }
  return pages;
}

std::vector<ControlInfo> ControlRecordsOf(const PlannedControl& control) {
  ControlInfo info;
  info.m_nCtrlType = control.ctrlType;
  info.m_nSettingsTableIndex = control.settingIndex;
  info.m_strText = control.DisplayText();
  info.m_strHelpId = control.helpId;
  std::vector<ControlInfo> records;
  switch (control.layout.kind) {
    case LayoutRow::Kind::Check:
    case LayoutRow::Kind::ComboBox:
      records.push_back(info);
      break;
    case LayoutRow::Kind::Radio:
      records.push_back(info);
      for (const int option : control.radioOptionIndex) {
        ControlInfo button = info;
        // The option's position in the full label list, not the button's number: the option
        // indexes 0 and 2 give a box record followed by buttons with 0 and 2.
        button.m_nCtrlType = CTRL_RADIO_BUTTON;
        button.m_nGroupIndex = option;
        records.push_back(button);
      }
      break;
    case LayoutRow::Kind::TextRow: {
      // Copied before the tree node name is set, so only the box record carries that name.
      ControlInfo label = info;
      label.m_nCtrlType = CTRL_EDIT_LABEL;
      records.push_back(label);
      info.m_strTreeNodeName = control.treeNodeName;
      records.push_back(info);
      break;
    }
    case LayoutRow::Kind::Button:
      info.m_strButtonType = control.buttonType;
      records.push_back(info);
      break;
  }
  return records;
}

ControlInfo GroupHeadingRecord(const PlannedGroup& group) {
  ControlInfo info;
  info.m_nCtrlType = CTRL_STATIC_HEADER;
  info.m_strText = group.m_strName;
  return info;
}

std::vector<ControlInfo> ControlRecordsOf(const ConfigurePagePlan& plan) {
  std::vector<ControlInfo> records;
  // Runs on across the groups and never goes back, which relies on both controls and groups being
  // in row order.
  size_t next = 0;
  for (const PlannedGroup& group : plan.groups) {
    if (!group.m_bExists) continue;
    // Group indexes count from the page's first row: first row 40, start 3 and two controls cover
    // the rows 43 and 44, with end at 45.
    const int begin = plan.firstRow + group.m_nStartIndex;
    const int end = begin + group.m_nNumberControls;
    for (; next < plan.controls.size() && plan.controls[next].row < end; ++next) {
      // Passes over controls from rows before this group, such as those of a group that does not
      // exist.
      if (plan.controls[next].row < begin) continue;
      const std::vector<ControlInfo> own = ControlRecordsOf(plan.controls[next]);
      records.insert(records.end(), own.begin(), own.end());
    }
    if (group.titled) records.push_back(GroupHeadingRecord(group));
  }
  return records;
}

void MapGroupOptions(const QString& mnemonic, const QString& groupList, Device& device, QStringList& labels) {
  const QStringList written = SplitLabels(groupList);
  if (device.GetDeviceName().IsOffline()) {
    labels = written;
    return;
  }
  labels.clear();
  QStringList options;
  // Without options from the device the labels stay empty; the written ones are not used instead.
  if (!device.GetOptionsRange(mnemonic, options)) return;
  for (const QString& value : options) labels.append(OnlineLabel(mnemonic, value, written));
}

bool SyncDeviceToFile(Device& device, const VantorDeviceDataFile& file) {
  for (DeviceSetting& setting : device.m_ObArraySettings) {
    const QString mnemonic = setting.m_strCmd.trimmed();
    for (int row = 0; row < file.GetNumTableEntries(); ++row) {
      // The first row with the setting's command decides, and later ones are ignored because of
      // the break below. A setting without a row keeps what it had.
      if (RemoveWhiteSpaces(Item(file, row, kCommand)) != mnemonic) continue;
      setting.m_bSameForAllTables = Item(file, row, kSameAllTables) == QLatin1String("Y");
      if (IsListType(Item(file, row, kType))) {
        QStringList labels;
        MapGroupOptions(mnemonic, Item(file, row, kGroupList), device, labels);
        setting.m_strarrayFileList = labels;
      } else {
        setting.m_strarrayFileList.clear();
      }
      break;
    }
  }
  return false;
}

namespace {

// Equal text, or equal whole numbers: a device may answer "000" for the option "0".
bool SameValue(const QString& current, const QString& option) {
  const QString value = current.trimmed();
  const QString candidate = option.trimmed();
  if (value == candidate) return true;
  if (!IsDecimalNumber(value) || !IsDecimalNumber(candidate)) return false;
  bool valueOk = false;
  bool candidateOk = false;
  const qlonglong a = value.toLongLong(&valueOk);
  const qlonglong b = candidate.toLongLong(&candidateOk);
  // Numbers too long for 64 bits fail to convert and then match only as equal text. "+7" and "007"
  // are equal here.
  return valueOk && candidateOk && a == b;
}

}  // namespace

bool RadioOptionMatches(const QString& current, const QString& option) {
  return SameValue(current, option);
}

int CurrentOptionPosition(const DeviceSetting& setting, const QString& current) {
  const QStringList& options = setting.m_strarrayList;
  // Exact text goes first over the whole list: with the options "00" and "0", the current value
  // "0" gives position 1, where the numeric comparison alone would stop at 0.
  const qsizetype exact = options.indexOf(current);
  if (exact >= 0) return int(exact);
  for (qsizetype i = 0; i < options.size(); ++i)
    if (SameValue(current, options[i])) return int(i);
  return -1;
}
