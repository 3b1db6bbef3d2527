// Where the rows of one configuration page go: the group boxes, their flow down the page in columns, and every
// control's rectangle. Pure arithmetic over measured sizes, so it is checked as data without any window.
//
// Sizes are in layout units: text is measured in the page font at 80 points and scaled to the page's client area
// (PageMetrics). A measured size never shrinks below what the control needs to show its text whole.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

#include "model/config/control_info.h"

// Measures texts for the layout. The program's implementation measures with the page font; tests may use fixed
// sizes.
class PageMetrics {
 public:
  // The kinds of control whose smallest whole size the widget layer knows.
  enum class Control { CheckBox, RadioButton, PushButton, Label, LineEdit, ComboBox };

  virtual ~PageMetrics() = default;
  // Extent of the text in layout units, rounded up.
  [[nodiscard]] virtual QSize TextExtent(const QString& text) const = 0;
  // The smallest size at which such a control shows `text` whole; an empty size when it has no such need.
  [[nodiscard]] virtual QSize MinimumControlSize(Control kind, const QString& text) const {
    (void)kind;
    (void)text;
    return {};
  }
};

// What a shown row contributes to the layout.
struct LayoutRow {
  enum class Kind { Check, Radio, ComboBox, TextRow, Button };
  Kind kind = Kind::Check;
  QString text;             // the Control text (trimmed for buttons)
  bool twoColumns = false;  // RADIO2
  QStringList buttons;      // radio: the labels that get a button, in order
  QStringList labels;       // combo box: the labels it lists
  QString valueText;        // text row: the text the box is sized for
};

struct PlannedRadioButton {
  QString text;
  QRect rect;  // on the page
};

struct PlannedControlGeometry {
  QRect rect;       // check box, button, combo box, radio group box
  QRect labelRect;  // text row: the label
  QRect boxRect;    // text row: the text box
  std::vector<PlannedRadioButton> radios;
  int layoutHeight = 0;  // the height the control takes in its group before the next one
};

// One group of rows (a titled box, or a single untitled row).
struct PlannedGroup {
  QString m_strName;          // the Group text
  int m_nStartIndex = 0;      // first row, as an index into the page's rows
  int m_nNumberControls = 0;  // number of rows
  bool m_bExists = false;     // at least one row is shown
  bool titled = false;        // Group is not "None"
  QRect m_oBox;               // the slot the flow gave the group (empty when it does not exist)
  QRect frame;                // the titled box drawn around it
};

class ConfigurePageLayout {
 public:
  static constexpr int kMaxGroups = 30;
  static constexpr int kMaxRadioButtons = 30;
  static constexpr int kMaxFormHeight = 700;
  static constexpr int kMaxFormWidth = 800;
  static constexpr int kControlGap = 15;   // below every control
  static constexpr int kGroupMargin = 24;  // added to a group's widest control
  static constexpr int kTitleHeight = 20;  // a titled group's caption
  static constexpr int kPageMargin = 10;   // the page scrolls with this margin beyond its last control

  explicit ConfigurePageLayout(const PageMetrics& metrics) : m_metrics(metrics) {}

  // Groups the page's rows: rows with the same Group text in a row form one group, every "None" row is a group of
  // its own. At most kMaxGroups; the rows after the last group are returned as not placed (`placedRows`).
  [[nodiscard]] static std::vector<PlannedGroup> SplitGroups(const QStringList& groupTexts, int* placedRows = nullptr);

  // Layout size of one control (width, and the height it takes before the gap).
  [[nodiscard]] QSize ControlSize(const LayoutRow& row) const;

  // Sizes and places the groups (`shown[i]` null for a row that gets no control), then places every control.
  // `controls` gets one entry per row; rows without a control keep an empty geometry.
  void Place(std::vector<PlannedGroup>& groups, const std::vector<const LayoutRow*>& rows,
             std::vector<PlannedControlGeometry>& controls) const;

  // The data-formatter box below the last control and its button (showing `text`) inside it.
  void PlaceDataFormatterBox(QPoint current, const QString& text, QRect& box, QRect& button) const;

  [[nodiscard]] const PageMetrics& Metrics() const { return m_metrics; }

 private:
  struct Flow {
    QRect previous;
    int widestRight = 0;
    bool first = true;
  };
  QRect DeterminePosition(Flow& flow, int width, int height) const;
  QSize RadioBox(const LayoutRow& row, int& firstColumn, int& widest1, int& rowHeight) const;
  PlannedControlGeometry PlaceControl(const LayoutRow& row, QPoint at, const PlannedGroup& group) const;
  // A text row's label (the Control text and a "W") and its box (the value text and "WW").
  void TextRowSizes(const LayoutRow& row, QSize& label, QSize& box) const;
  QSize Grow(QSize size, PageMetrics::Control kind, const QString& text) const;

  const PageMetrics& m_metrics;
};
