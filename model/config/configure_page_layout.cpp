/*
 * Turns measured text sizes into rectangles for the groups and controls of one page. SplitGroups
 * first cuts the rows into runs; Place then adds up each run's control sizes, asks
 * DeterminePosition for a slot and puts the controls into it. Sizing and placing go through the
 * same helpers, RadioBox and TextRowSizes, so the room reserved for a control matches what is
 * later drawn; change them together. The flow state lives inside one Place call, so nothing
 * carries over from page to page.
 */
#include "model/config/configure_page_layout.h"

#include <algorithm>

namespace {

const QString kNone = QStringLiteral("None");

// Room a check box, radio button or push button needs beyond its text.
constexpr QSize kButtonPadding(17, 3);

}  // namespace

// Only neighbouring rows with equal text join: "A", "A", "None", "None", "B", "A" gives five
// groups, the last "A" standing apart. The groups cover the rows from 0 up to the placed count
// without holes.
std::vector<PlannedGroup> ConfigurePageLayout::SplitGroups(const QStringList& groupTexts, int* placedRows) {
  std::vector<PlannedGroup> groups;
  int row = 0;
  const int count = int(groupTexts.size());
  while (row < count && int(groups.size()) < kMaxGroups) {
    PlannedGroup group;
    group.m_strName = groupTexts[row];
    group.m_nStartIndex = row;
    group.titled = group.m_strName != kNone;
    // Starting one past the row gives every group at least one row, so the outer loop always
    // advances; an untitled row keeps exactly this end.
    int end = row + 1;
    if (group.titled) {
      while (end < count && groupTexts[end] == group.m_strName) ++end;
    }
    group.m_nNumberControls = end - row;
    groups.push_back(group);
    row = end;
  }
  if (placedRows) *placedRows = row;
  return groups;
}

// Takes the larger value in each dimension. A default QSize is -1 by -1, so a control without a
// minimum leaves the measured size as it is.
QSize ConfigurePageLayout::Grow(QSize size, PageMetrics::Control kind, const QString& text) const {
  const QSize least = m_metrics.MinimumControlSize(kind, text);
  return size.expandedTo(least);
}

QSize ConfigurePageLayout::RadioBox(const LayoutRow& row, int& firstColumn, int& widest1, int& rowHeight) const {
  const int n = std::min<int>(int(row.buttons.size()), kMaxRadioButtons);
  // The first column takes the extra button: 5 buttons split 3 and 2, and 4 split 3 and 1. The min
  // keeps the count at 0 when there are no buttons.
  firstColumn = row.twoColumns ? std::min(n, n / 2 + 1) : n;
  rowHeight = m_metrics.TextExtent(QStringLiteral("W")).height() + 3;
  // A label's width is what its button takes beyond the indicator, never less than the button needs.
  auto labelWidth = [&](const QString& text) {
    const QSize button = Grow(m_metrics.TextExtent(text) + kButtonPadding, PageMetrics::Control::RadioButton, text);
    rowHeight = std::max(rowHeight, button.height());
    return button.width() - kButtonPadding.width();
  };
  widest1 = 0;
  int widest2 = 0;
  for (int i = 0; i < n; ++i) {
    const int w = labelWidth(row.buttons[i]);
    if (i < firstColumn) {
      widest1 = std::max(widest1, w);
    } else {
      widest2 = std::max(widest2, w);
    }
  }
  // Each column needs 37 beyond its widest label: 10 before the button, 17 for the indicator and
  // 10 after it. Labels of 30 and 50 give 30 + 50 + 74 = 154.
  int width = row.twoColumns ? widest1 + widest2 + 74 : widest1 + 37;
  const QSize title = Grow(m_metrics.TextExtent(row.text), PageMetrics::Control::Label, row.text);
  width = std::max(width, title.width() + 20);
  // The 20 is the room for the title above the first button. Each button brings a gap of 15, and
  // the last gap serves as the bottom margin: 3 x 19 + 3 x 15 + 20 = 122.
  const int height = rowHeight * firstColumn + 15 * firstColumn + 20;
  return {width, height};
}

void ConfigurePageLayout::TextRowSizes(const LayoutRow& row, QSize& label, QSize& box) const {
  label = m_metrics.TextExtent(row.text + QStringLiteral("W")) + QSize(0, 3);
  if (row.text == QStringLiteral("Minimum Length")) label.rwidth() += 2;
  label = Grow(label, PageMetrics::Control::Label, row.text);
  // The extra letters widen the measured size, while the control's minimum is asked for the bare
  // text.
  box = Grow(m_metrics.TextExtent(row.valueText + QStringLiteral("WW")) + QSize(0, 3), PageMetrics::Control::LineEdit,
             row.valueText);
}

// The height returned here must equal the layoutHeight PlaceControl sets for the same row, or
// controls would run past the group box sized from it.
QSize ConfigurePageLayout::ControlSize(const LayoutRow& row) const {
  switch (row.kind) {
    case LayoutRow::Kind::Check:
      return Grow(m_metrics.TextExtent(row.text) + kButtonPadding, PageMetrics::Control::CheckBox, row.text);
    case LayoutRow::Kind::Button:
      return Grow(m_metrics.TextExtent(row.text) + kButtonPadding, PageMetrics::Control::PushButton, row.text);
    case LayoutRow::Kind::Radio: {
      int firstColumn = 0, widest1 = 0, rowHeight = 0;
      return RadioBox(row, firstColumn, widest1, rowHeight);
    }
    case LayoutRow::Kind::ComboBox: {
      QSize widest;
      QString widestLabel;
      for (const QString& label : row.labels) {
        const QSize e = m_metrics.TextExtent(label);
        if (e.width() > widest.width()) {
          widest = e;
          widestLabel = label;
        }
      }
      if (widest.height() == 0) widest.setHeight(m_metrics.TextExtent(QStringLiteral("W")).height());
      const int width = m_metrics.TextExtent(QStringLiteral("WWW")).width() + widest.width();
      const QSize least = m_metrics.MinimumControlSize(PageMetrics::Control::ComboBox, widestLabel);
      return {std::max(width, least.width()), std::max(2 * widest.height(), least.height())};
    }
    case LayoutRow::Kind::TextRow: {
      QSize label, box;
      TextRowSizes(row, label, box);
      return {label.width() + box.width(), std::max(label.height(), box.height())};
    }
  }
  return {};
}

// The group's m_oBox must already be set, because buttons in titled groups and text boxes are
// positioned from it.
PlannedControlGeometry ConfigurePageLayout::PlaceControl(const LayoutRow& row, QPoint at,
                                                         const PlannedGroup& group) const {
  PlannedControlGeometry g;
  switch (row.kind) {
    case LayoutRow::Kind::Check:
    case LayoutRow::Kind::Button: {
      const QSize size = ControlSize(row);
      if (row.kind == LayoutRow::Kind::Button && group.titled) {
        // The position already stands 12 inside the box, so that inset is taken off again. In a
        // box at x 8 and 141 wide, a button 37 wide goes to 20 + 70 - 18 - 12 = 60.
        at.rx() += group.m_oBox.width() / 2 - size.width() / 2 - 12;
      }
      g.rect = QRect(at, size);
      g.layoutHeight = size.height();
      break;
    }
    case LayoutRow::Kind::Radio: {
      int firstColumn = 0, widest1 = 0, rowHeight = 0;
      const QSize box = RadioBox(row, firstColumn, widest1, rowHeight);
      g.rect = QRect(at, box);
      g.layoutHeight = box.height();
      // The same cap as in RadioBox, so firstColumn and the measured widths belong to the same
      // buttons.
      const int n = std::min<int>(int(row.buttons.size()), kMaxRadioButtons);
      const QPoint first(at.x() + 10, at.y() + 20);
      for (int i = 0; i < n; ++i) {
        const bool second = i >= firstColumn;
        const int inColumn = second ? i - firstColumn : i;
        // The second column starts past the first one's widest label and its 37. With the first
        // button at (18, 28), a widest label of 30 and 3 buttons in the first column, the fourth
        // lands at (85, 28).
        const QPoint p(second ? first.x() + widest1 + 37 : first.x(), first.y() + inColumn * (rowHeight + 15));
        const QString& text = row.buttons[i];
        QSize size = Grow(m_metrics.TextExtent(text) + kButtonPadding, PageMetrics::Control::RadioButton, text);
        size.setHeight(std::max(size.height(), rowHeight));
        g.radios.push_back({text, QRect(p, size)});
      }
      break;
    }
    case LayoutRow::Kind::ComboBox: {
      const QSize size = ControlSize(row);
      // The list shows one line; the layout keeps the room the row takes.
      const int lineHeight = std::max(m_metrics.TextExtent(QStringLiteral("W")).height() + 3,
                                      m_metrics.MinimumControlSize(PageMetrics::Control::ComboBox, QString()).height());
      g.rect = QRect(at, QSize(size.width(), std::min(lineHeight, size.height())));
      g.layoutHeight = size.height();
      break;
    }
    case LayoutRow::Kind::TextRow: {
      QSize label, box;
      TextRowSizes(row, label, box);
      g.labelRect = QRect(at, label);
      // Computed from x and width because QRect::right() gives one less than that sum.
      const int groupRight = group.m_oBox.x() + group.m_oBox.width();
      // Ends 7 short of the group's right edge and stands 4 below the label: a right edge of 122
      // and a box 50 wide give x 65.
      g.boxRect = QRect(QPoint(groupRight - box.width() - 12 + 5, at.y() - 1 + 5), box);
      g.layoutHeight = std::max(label.height(), box.height());
      break;
    }
  }
  return g;
}

// The first group goes to (8, 8), later ones stack below the previous, and one that would end past
// 660 opens a new column. With groups 34 high the twelfth ends at 636, so the next would reach 690
// and moves over. The limit does not apply to the first group.
QRect ConfigurePageLayout::DeterminePosition(Flow& flow, int width, int height) const {
  int left, top, right, bottom;
  if (flow.first) {
    left = 8;
    top = 8;
    right = width + 8;
    bottom = height + 8;
    flow.widestRight = right;
    flow.first = false;
  } else if (height + (flow.previous.y() + flow.previous.height()) + 20 > kMaxFormHeight - 40) {
    top = 8;
    // widestRight covers everything placed so far, so the new column clears even the widest group
    // of the earlier ones.
    left = flow.widestRight + 40;
    right = left + width;
    bottom = top + height;
  } else {
    left = flow.previous.x();
    top = flow.previous.y() + flow.previous.height() + 20;
    bottom = top + height;
    // A narrower group is stretched to the right edge reached so far; groups already placed are
    // not widened afterwards.
    right = left + width < flow.widestRight ? flow.widestRight : left + width;
  }
  flow.widestRight = std::max(flow.widestRight, right);
  const QRect placed(left, top, right - left, bottom - top);
  flow.previous = placed;
  return placed;
}

void ConfigurePageLayout::Place(std::vector<PlannedGroup>& groups, const std::vector<const LayoutRow*>& rows,
                                std::vector<PlannedControlGeometry>& controls) const {
  controls.assign(rows.size(), {});
  Flow flow;
  for (PlannedGroup& group : groups) {
    const int begin = group.m_nStartIndex;
    // The clamp keeps a group that reaches beyond the given rows from reading past their end.
    const int end = std::min<int>(begin + group.m_nNumberControls, int(rows.size()));
    int width = 0;
    int height = 0;
    group.m_bExists = false;
    for (int i = begin; i < end; ++i) {
      if (!rows[i]) continue;
      group.m_bExists = true;
      const QSize size = ControlSize(*rows[i]);
      width = std::max(width, size.width());
      height += size.height() + kControlGap;
    }
    // A group without shown rows skips DeterminePosition, so it leaves neither a gap nor a trace
    // in the flow.
    if (!group.m_bExists) {
      group.m_oBox = QRect();
      group.frame = QRect();
      continue;
    }
    width += kGroupMargin;
    if (group.titled) {
      const QSize title = Grow(m_metrics.TextExtent(group.m_strName), PageMetrics::Control::Label, group.m_strName);
      width = std::max(width, title.width() + kGroupMargin);
      height += kTitleHeight;
    }
    group.m_oBox = DeterminePosition(flow, width, height);
    // The frame reaches 20 right of and 5 below the slot, which fits within the 40 between columns
    // and the 20 between groups.
    group.frame = group.titled ? QRect(group.m_oBox.topLeft(), group.m_oBox.size() + QSize(20, 5)) : QRect();

    QPoint at = group.titled ? group.m_oBox.topLeft() + QPoint(12, 20) : group.m_oBox.topLeft();
    const int left = at.x();
    for (int i = begin; i < end; ++i) {
      if (!rows[i]) continue;
      controls[i] = PlaceControl(*rows[i], at, group);
      // The next row starts from the saved left edge, one gap below the height just used.
      // PlaceControl gets its position by value, so centring a button does not shift the rows
      // after it.
      at = QPoint(left, at.y() + controls[i].layoutHeight + kControlGap);
    }
  }
}

void ConfigurePageLayout::PlaceDataFormatterBox(QPoint current, const QString& text, QRect& box, QRect& button) const {
  box = QRect(current.x(), current.y() + 15, 246, 83);
  // The button is at least 150 by 23 and grows when its text needs more. At 150 wide in a box at
  // (300, 115) it stands at 300 + (246 - 150) / 2 = 348 and 115 + 30 = 145.
  const QSize size = QSize(150, 23).expandedTo(m_metrics.MinimumControlSize(PageMetrics::Control::PushButton, text));
  // Centred in its box wherever the box stands on the page.
  button = QRect(QPoint(box.x() + (box.width() - size.width()) / 2, box.y() + 30), size);
  box.setWidth(std::max(box.width(), size.width() + 20));
}
