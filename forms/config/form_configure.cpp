/*
 * Turns one planned page into live widgets and moves values between them and the device's
 * settings. Build walks the plan, and Add records each generated widget with its ControlInfo; the
 * widget carries its index as a property, by which InfoOf finds the record again. User actions
 * leave through Raise as a PageEvent for the owner, which m_bShowingValues holds back while
 * ShowValues fills the page. ShowValues reads from the device, CollectValues and StoreListChoice
 * write to it. Build comes first, because the others find no records before it.
 */
#include "forms/config/form_configure.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "model/device.h"
#include "services/application_settings.h"

namespace {

const char* const kInfoIndex = "imvaraControlIndex";

}  // namespace

FormConfigure::FormConfigure(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("FormConfigure"));
  resize(kClientWidth, kClientHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("pageScrollArea"));
  // The content keeps the size given by the plan, and scroll bars appear when the viewport is
  // smaller.
  m_scroll->setWidgetResizable(false);
  m_scroll->setFrameShape(QFrame::NoFrame);
  layout->addWidget(m_scroll);
  m_content = new QWidget;
  m_content->setObjectName(QStringLiteral("pageContent"));
  m_content->setFont(QFont(m_strFont, 8));
  // The scroll area takes ownership of the content, which is why it was created without a parent.
  m_scroll->setWidget(m_content);
}

const ControlInfo* FormConfigure::InfoOf(const QObject* control) const {
  if (!control) return nullptr;
  const QVariant index = control->property(kInfoIndex);
  if (!index.isValid()) return nullptr;
  const int i = index.toInt();
  // The last test rejects an index that belongs to another widget's record. The returned pointer
  // must not be kept across a later Add, which may move the records.
  if (i < 0 || i >= int(m_controls.size()) || m_controls[i].widget != control) return nullptr;
  return &m_controls[i].info;
}

void FormConfigure::Add(QWidget* widget, const ControlInfo& info, QGroupBox* radioBox) {
  // Set before the record is appended, while the size still equals the index the record will get.
  widget->setProperty(kInfoIndex, int(m_controls.size()));
  m_controls.push_back({widget, info, radioBox});
}

void FormConfigure::Raise(QWidget* sender, int code) {
  // Filling a widget from code fires the same signals as a user's action, so they are stopped here
  // at one place.
  if (!m_bShowingValues) emit PageEvent(sender, code);
}

void FormConfigure::Build(const ConfigurePagePlan& plan, const Device& device) {
  m_plan = plan;
  m_content->resize(plan.extent);
  // Runs on across the groups and never goes back: groups and controls must both be in row order,
  // or controls are left out.
  size_t next = 0;
  for (const PlannedGroup& group : m_plan.groups) {
    if (!group.m_bExists) continue;
    const int begin = m_plan.firstRow + group.m_nStartIndex;
    const int end = begin + group.m_nNumberControls;
    // A group with begin 5 and end 7 takes rows 5 and 6. Controls before begin are stepped over
    // without being built.
    for (; next < m_plan.controls.size() && m_plan.controls[next].row < end; ++next) {
      if (m_plan.controls[next].row >= begin) BuildControl(m_plan.controls[next]);
    }
    if (group.titled) {
      // Added after its controls and kept beneath them.
      auto* box = new QGroupBox(group.m_strName, m_content);
      box->setObjectName(QStringLiteral("group_%1").arg(group.m_nStartIndex));
      box->setGeometry(group.frame);
      // A widget created later lies on top of its siblings, so without this the frame would take
      // the clicks meant for the controls.
      box->lower();
      Add(box, GroupHeadingRecord(group));
    }
  }
  if (m_plan.dataFormatterBox) {
    // This button is not recorded with Add: it has no setting, InfoOf gives null for it, and the
    // value passes skip it.
    m_dataFormatterButton =
        new QPushButton(CApplicationSettings::GetStringLiteral(QStringLiteral("CONF_DATA_FORMAT_WZD")), m_content);
    m_dataFormatterButton->setObjectName(QStringLiteral("Data Format"));
    // F1 on the button opens the data formatter's help page.
    m_dataFormatterButton->setProperty("helpTopic", QStringLiteral("configure_data_formatter_wizard.htm"));
    m_dataFormatterButton->setGeometry(m_plan.dataFormatterButton);
    connect(m_dataFormatterButton, &QPushButton::clicked, this,
            [this] { Raise(m_dataFormatterButton, EV_DATA_WIZARD_CLICK); });
    auto* box = new QGroupBox(CApplicationSettings::GetStringLiteral(QStringLiteral("CONF_DATA_FORMAT")), m_content);
    box->setObjectName(QStringLiteral("dataFormatterBox"));
    box->setGeometry(m_plan.dataFormatterFrame);
    box->lower();
  }
  setWindowTitle(m_plan.node);
  // Comes last, when all the controls it fills exist.
  ShowValues(device);
}

void FormConfigure::BuildControl(const PlannedControl& control) {
  const PlannedControlGeometry& g = control.geometry;
  // The records come from the plan, so the texts built from a plan without windows see the same controls.
  const std::vector<ControlInfo> records = ControlRecordsOf(control);
  // Records are taken by position: the box and then its buttons for a radio row, the label and
  // then the field for a text row. A new order in ControlRecordsOf has to be followed here.
  switch (control.layout.kind) {
    case LayoutRow::Kind::Check: {
      auto* box = new QCheckBox(control.layout.text, m_content);
      box->setObjectName(control.command);
      box->setGeometry(g.rect);
      box->setEnabled(!control.readOnly);
      // toggled also fires when the state is set from code, so this relies on the guard in Raise.
      connect(box, &QCheckBox::toggled, this, [this, box] { Raise(box, EV_BUTTON_CLICK); });
      Add(box, records[0]);
      break;
    }
    case LayoutRow::Kind::Radio: {
      auto* box = new QGroupBox(control.layout.text, m_content);
      box->setObjectName(control.command);
      box->setGeometry(g.rect);
      Add(box, records[0]);
      for (size_t i = 0; i < g.radios.size(); ++i) {
        auto* button = new QRadioButton(g.radios[i].text, box);
        // Named after the option and not the button's position: for One|N/A|Two|Three the names
        // end in _0, _2 and _3.
        button->setObjectName(control.command + u'_' + QString::number(control.radioOptionIndex[i]));
        // The plan counts from the page's corner, but a child is placed relative to its box. With
        // the box at (20, 28), a button planned at (30, 48) goes to (10, 20).
        button->setGeometry(g.radios[i].rect.translated(-g.rect.topLeft()));
        // Radio buttons have no signal connected; the event filter reports their mouse presses.
        button->installEventFilter(this);
        Add(button, records[1 + i], box);
      }
      break;
    }
    case LayoutRow::Kind::ComboBox: {
      auto* list = new QComboBox(m_content);
      list->setObjectName(control.command);
      list->setGeometry(g.rect);
      list->setMaxVisibleItems(7);
      // activated fires for a user's choice and not for setCurrentIndex, and also when the same
      // entry is picked again.
      connect(list, &QComboBox::activated, this, [this, list] { Raise(list, EV_COMBOBOX_CHANGED); });
      Add(list, records[0]);
      break;
    }
    case LayoutRow::Kind::TextRow: {
      auto* label = new QLabel(control.layout.text, m_content);
      label->setObjectName(control.command + QStringLiteral("_label"));
      label->setGeometry(g.labelRect);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      Add(label, records[0]);
      auto* box = new QLineEdit(m_content);
      box->setObjectName(control.command);
      box->setGeometry(g.boxRect);
      box->setReadOnly(control.readOnly);
      box->setEnabled(!control.disabled);
      label->setEnabled(!control.disabled);
      box->installEventFilter(this);
      // Raised for each change of the text. Entering and leaving the field have codes of their
      // own, raised by the event filter.
      connect(box, &QLineEdit::textChanged, this, [this, box] { Raise(box, EV_BUTTON_CLICK); });
      Add(box, records[1]);
      break;
    }
    case LayoutRow::Kind::Button: {
      auto* button = new QPushButton(control.layout.text, m_content);
      button->setObjectName(control.command);
      button->setGeometry(g.rect);
      // Keeps Enter from clicking the button when the page stands in a dialog.
      button->setAutoDefault(false);
      connect(button, &QPushButton::clicked, this, [this, button] { Raise(button, EV_BUTTON_CLICK); });
      Add(button, records[0]);
      break;
    }
  }
}

bool FormConfigure::eventFilter(QObject* watched, QEvent* event) {
  const ControlInfo* info = InfoOf(watched);
  if (info) {
    if (info->m_nCtrlType == CTRL_RADIO_BUTTON && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      // Pressing the button checks it (its box clears the others) and tells the owner.
      auto* button = static_cast<QRadioButton*>(watched);
      // Checked before the event is raised, so the owner already sees the new choice when it
      // looks.
      button->setChecked(true);
      Raise(button, EV_BUTTON_CLICK);
    } else if (qobject_cast<QLineEdit*>(watched)) {
      if (event->type() == QEvent::FocusIn) Raise(static_cast<QWidget*>(watched), EV_TEXT_BOX_FOCUSED);
      if (event->type() == QEvent::FocusOut) Raise(static_cast<QWidget*>(watched), EV_TEXT_BOX_CHANGED);
    }
  }
  // The filter only listens: the event still goes on to the widget.
  return QWidget::eventFilter(watched, event);
}

void FormConfigure::InitComboBox(QComboBox* list, const DeviceSetting& setting, const Device& device) {
  // Clearing and filling move the current entry, which must not look like a choice by the user.
  const QSignalBlocker blocker(list);
  list->clear();
  // Holds positions in the setting's label list, not texts. Slow|Fast|Medium is sorted to 1, 2, 0;
  // blank labels and N/A are left out.
  std::vector<int> order;
  const QStringList& labels = setting.m_strarrayFileList;
  for (int i = 0; i < labels.size(); ++i) {
    const QString label = labels[i].trimmed();
    if (!label.isEmpty() && label != QLatin1String("N/A")) order.push_back(i);
  }
  // The stable sort keeps labels that differ only in case in the order of the setting's list.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return labels[a].trimmed().compare(labels[b].trimmed(), Qt::CaseInsensitive) < 0;
  });
  for (int i : order) list->addItem(labels[i].trimmed());
  const int position = CurrentOptionPosition(setting, setting.GetCurrentValue(device));
  // position counts in the setting's labels and entry in the sorted list, so the text links the
  // two: Slow at position 0 becomes entry 2. An unknown position or a label left out gives -1, and
  // the first entry is shown; an empty list shows none.
  const int entry = position >= 0 && position < labels.size() ? list->findText(labels[position].trimmed()) : -1;
  list->setCurrentIndex(entry >= 0 ? entry : (list->count() > 0 ? 0 : -1));
}

// Treats all boxes with the chosen button's title as one set and leaves a single button checked
// among them. An index that is out of range or not a radio button changes nothing.
void FormConfigure::DefaultAllRadioButtons(int controlIndex) {
  if (controlIndex < 0 || controlIndex >= int(m_controls.size())) return;
  const GeneratedControl& chosen = m_controls[controlIndex];
  if (chosen.info.m_nCtrlType != CTRL_RADIO_BUTTON || !chosen.radioBox) return;
  const QString title = chosen.radioBox->title();
  for (const GeneratedControl& c : m_controls) {
    if (c.info.m_nCtrlType != CTRL_RADIO_BUTTON || !c.radioBox) continue;
    if (c.radioBox->title() != title) continue;
    auto* button = static_cast<QRadioButton*>(c.widget);
    // Buttons of different boxes are not exclusive to each other: clear them one by one.
    button->setAutoExclusive(false);
    button->setChecked(&c == &chosen);
    button->setAutoExclusive(true);
  }
}

// Raises by hand what leaving a text field would raise, for moments when the field keeps the focus
// and no FocusOut comes. Nothing happens when the focus is outside this page or on another kind of
// control.
void FormConfigure::RaiseLeaveFocusEvent() {
  QWidget* focused = QApplication::focusWidget();
  if (!focused || !m_content->isAncestorOf(focused)) return;
  const ControlInfo* info = InfoOf(focused);
  if (info && qobject_cast<QLineEdit*>(focused)) Raise(focused, EV_TEXT_BOX_CHANGED);
}

void FormConfigure::ShowValues(const Device& device) {
  // Stays set for the whole loop. A return added before it is cleared would leave the page silent
  // for good.
  m_bShowingValues = true;
  for (const GeneratedControl& c : m_controls) {
    const int index = c.info.m_nSettingsTableIndex;
    // Records whose index does not fit the device's settings are passed over, and their widgets
    // stay as they are.
    if (index < 0 || index >= device.m_ObArraySettings.size()) continue;
    const DeviceSetting& setting = device.m_ObArraySettings[index];
    const QString current = setting.GetCurrentValue(device);
    switch (c.info.m_nCtrlType) {
      case CTRL_CHECK_BUTTON:
        // Only the exact text "1" checks the box.
        static_cast<QCheckBox*>(c.widget)->setChecked(current == QLatin1String("1"));
        break;
      case CTRL_RADIO_BUTTON: {
        const int position = c.info.m_nGroupIndex;
        // A value list too short for this option leaves the button off.
        const bool on =
            position < setting.m_strarrayList.size() && RadioOptionMatches(current, setting.m_strarrayList[position]);
        auto* button = static_cast<QRadioButton*>(c.widget);
        // Without exclusivity all buttons of a box can be cleared, which is needed when no option
        // matches the current value.
        button->setAutoExclusive(false);
        button->setChecked(on);
        button->setAutoExclusive(true);
        break;
      }
      case CTRL_COMBO_BOX:
        InitComboBox(static_cast<QComboBox*>(c.widget), setting, device);
        break;
      case CTRL_TEXT_BOX:
      case CTRL_BLOCK:
      case CTRL_BLOCK_STRING:
      case CTRL_TEXT_READONLY:
        static_cast<QLineEdit*>(c.widget)->setText(current);
        break;
      default:
        break;
    }
  }
  m_bShowingValues = false;
}

// Writes the page's values back to the device, except for combo boxes, whose choice is stored by
// StoreListChoice.
void FormConfigure::CollectValues(Device& device) const {
  for (const GeneratedControl& c : m_controls) {
    const int index = c.info.m_nSettingsTableIndex;
    if (index < 0 || index >= device.m_ObArraySettings.size()) continue;
    DeviceSetting& setting = device.m_ObArraySettings[index];
    QString value;
    switch (c.info.m_nCtrlType) {
      case CTRL_CHECK_BUTTON:
        value = static_cast<QCheckBox*>(c.widget)->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        break;
      case CTRL_RADIO_BUTTON:
        // An unchecked button says nothing about the setting; the checked one of its box supplies
        // the value.
        if (!static_cast<QRadioButton*>(c.widget)->isChecked()) continue;
        // value() gives an empty string for a position outside the list, and the setting is then
        // left alone.
        value = setting.m_strarrayList.value(c.info.m_nGroupIndex);
        if (value.isEmpty()) continue;
        break;
      case CTRL_TEXT_BOX:
      case CTRL_BLOCK:
      case CTRL_BLOCK_STRING:
      case CTRL_TEXT_READONLY:
        value = static_cast<QLineEdit*>(c.widget)->text();
        break;
      default:
        continue;
    }
    // Settings whose value is unchanged are not written again.
    if (value != setting.GetCurrentValue(device)) setting.SetCurrentValue(device, value);
  }
}

// Returns false and leaves the device as it was if the list is not a recorded combo box or its
// choice leads to no value.
bool FormConfigure::StoreListChoice(QComboBox* list, Device& device) const {
  const ControlInfo* info = InfoOf(list);
  if (!info || info->m_nCtrlType != CTRL_COMBO_BOX) return false;
  const int index = info->m_nSettingsTableIndex;
  if (index < 0 || index >= device.m_ObArraySettings.size()) return false;
  DeviceSetting& setting = device.m_ObArraySettings[index];
  const int position = int(setting.m_strarrayFileList.indexOf(list->currentText()));
  if (position < 0 || position >= setting.m_strarrayList.size()) return false;
  // Labels and values are parallel lists, so the position of a label picks its value: the label at
  // 1 stores the value at 1.
  setting.SetCurrentValue(device, setting.m_strarrayList[position]);
  return true;
}
