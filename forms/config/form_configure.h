// One generated configuration page: the controls of one node of the settings-table file, created from its plan,
// in a scrolled area. Every user action is reported to the owner by one event with an integer code and the control
// as sender; the owner reads the controls back into the device model.
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

#include "model/config/configure_page_plan.h"
#include "model/config/control_info.h"

class Device;
class DeviceSetting;
class QComboBox;
class QGroupBox;
class QPushButton;
class QScrollArea;

class FormConfigure : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 792;
  static constexpr int kClientHeight = 673;

  // A generated control and the record that ties it to its setting.
  struct GeneratedControl {
    QWidget* widget = nullptr;
    ControlInfo info;
    QGroupBox* radioBox = nullptr;  // radio button: the box of its group
  };

  explicit FormConfigure(QWidget* parent = nullptr);

  // Creates the page's controls from its plan and shows the model's values in them. Call once.
  void Build(const ConfigurePagePlan& plan, const Device& device);

  [[nodiscard]] const ConfigurePagePlan& Plan() const { return m_plan; }
  [[nodiscard]] QString TreeName() const { return m_plan.node; }
  // The scrolled page that holds the controls.
  [[nodiscard]] QWidget* Content() const { return m_content; }
  [[nodiscard]] QScrollArea* ScrollArea() const { return m_scroll; }
  // Every control with a record, in page order (a radio group's box before its buttons).
  [[nodiscard]] const std::vector<GeneratedControl>& Controls() const { return m_controls; }
  // The record of a control of this page; nullptr for another widget.
  [[nodiscard]] const ControlInfo* InfoOf(const QObject* control) const;
  // The data-formatter button of the "Configure.Data Format" page; nullptr on other pages.
  [[nodiscard]] QPushButton* DataFormatterButton() const { return m_dataFormatterButton; }

  // Fills a list with the setting's labels (sorted, without "N/A" and empty ones) and selects the label of the
  // current value (the first entry when none).
  void InitComboBox(QComboBox* list, const DeviceSetting& setting, const Device& device);
  // Checks the radio button at `controlIndex` of Controls() and clears every other radio button whose box has the
  // same title.
  void DefaultAllRadioButtons(int controlIndex);
  // When the page's focused control is one of its text boxes, raises EV_TEXT_BOX_CHANGED for it.
  void RaiseLeaveFocusEvent();
  // The option labels of a list setting (the free function of the plan).
  static void MapGroupOptions(const QString& mnemonic, const QString& groupList, Device& device, QStringList& labels) {
    ::MapGroupOptions(mnemonic, groupList, device, labels);
  }

  // The model's current values into the controls; raises no event.
  void ShowValues(const Device& device);
  // The controls' values into the model: check boxes "1" or "0", the option of a checked radio button, the text of
  // text boxes. A value is stored only when it differs from the model's. Lists are stored when chosen
  // (StoreListChoice).
  void CollectValues(Device& device) const;
  // A list's chosen label as its option value into the model; false when the label is not among the options.
  bool StoreListChoice(QComboBox* list, Device& device) const;

 signals:
  // The page event (m_pEventHandler): sender is the control, code one of m_configureEvents.
  void PageEvent(QWidget* sender, int code);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Add(QWidget* widget, const ControlInfo& info, QGroupBox* radioBox = nullptr);
  void Raise(QWidget* sender, int code);
  void BuildControl(const PlannedControl& control);

  ConfigurePagePlan m_plan;
  QScrollArea* m_scroll = nullptr;
  QWidget* m_content = nullptr;
  QPushButton* m_dataFormatterButton = nullptr;
  std::vector<GeneratedControl> m_controls;
  QString m_strFont = QStringLiteral("Microsoft Sans Serif");
  bool m_bShowingValues = false;  // events of the page's own updates reach nobody
};
