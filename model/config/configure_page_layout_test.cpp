#include "model/config/configure_page_layout.h"

#include <gtest/gtest.h>

namespace {

// Every character 10 units wide, every text 16 high: the arithmetic of the layout can be followed by hand.
class FixedMetrics : public PageMetrics {
 public:
  QSize TextExtent(const QString& text) const override { return {10 * int(text.size()), 16}; }
  QSize MinimumControlSize(Control kind, const QString& text) const override {
    if (kind == Control::CheckBox && text == QLatin1String("Tight")) return {200, 30};
    return {};
  }
};

LayoutRow Check(const QString& text) {
  LayoutRow row;
  row.kind = LayoutRow::Kind::Check;
  row.text = text;
  return row;
}

LayoutRow Button(const QString& text) {
  LayoutRow row = Check(text);
  row.kind = LayoutRow::Kind::Button;
  return row;
}

LayoutRow Text(const QString& text, const QString& value) {
  LayoutRow row = Check(text);
  row.kind = LayoutRow::Kind::TextRow;
  row.valueText = value;
  return row;
}

struct Page {
  std::vector<LayoutRow> rows;
  std::vector<PlannedGroup> groups;
  std::vector<PlannedControlGeometry> controls;

  void Place(const QStringList& groupTexts) {
    const FixedMetrics metrics;
    const ConfigurePageLayout layout(metrics);
    groups = ConfigurePageLayout::SplitGroups(groupTexts);
    std::vector<const LayoutRow*> pointers;
    for (const LayoutRow& row : rows) pointers.push_back(&row);
    layout.Place(groups, pointers, controls);
  }
};

TEST(ConfigurePageLayout, SplitsRowsIntoGroups) {
  int placed = 0;
  const auto groups = ConfigurePageLayout::SplitGroups({"A", "A", "None", "None", "B", "A"}, &placed);
  ASSERT_EQ(groups.size(), 5u);
  const int starts[] = {0, 2, 3, 4, 5};
  const int counts[] = {2, 1, 1, 1, 1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(groups[i].m_nStartIndex, starts[i]) << i;
    EXPECT_EQ(groups[i].m_nNumberControls, counts[i]) << i;
  }
  EXPECT_TRUE(groups[0].titled);
  EXPECT_FALSE(groups[1].titled);
  EXPECT_EQ(placed, 6);

  QStringList many;
  for (int i = 0; i < 35; ++i) many.append(QStringLiteral("None"));
  EXPECT_EQ(ConfigurePageLayout::SplitGroups(many, &placed).size(), 30u);
  EXPECT_EQ(placed, 30);
}

TEST(ConfigurePageLayout, TitledGroupHoldsItsControls) {
  Page page;
  page.rows = {Check("Abc"), Text("Len", "255")};
  page.Place({"G", "G"});
  const PlannedGroup& g = page.groups[0];
  // Widest row: label "LenW" 40 + box "255WW" 50 = 90, + 24; two rows of 19 + 15, + 20 for the title.
  EXPECT_EQ(g.m_oBox, QRect(8, 8, 114, 88));
  EXPECT_EQ(g.frame, QRect(8, 8, 134, 93));
  EXPECT_EQ(page.controls[0].rect, QRect(20, 28, 47, 19));
  EXPECT_EQ(page.controls[1].labelRect, QRect(20, 62, 40, 19));
  // The text box is right-aligned in the group and stands 4 lower than its label.
  EXPECT_EQ(page.controls[1].boxRect, QRect(122 - 50 - 7, 66, 50, 19));
}

TEST(ConfigurePageLayout, GroupsFlowDownThenIntoANewColumn) {
  Page page;
  for (int i = 0; i < 14; ++i) page.rows.push_back(Check(i == 1 ? QStringLiteral("Abcdefghij") : QStringLiteral("A")));
  page.Place(QStringList(14, QStringLiteral("None")));
  // Each untitled group is 34 high and follows 20 below the one before; the thirteenth would end past 660.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(page.groups[i].m_oBox.y(), 8 + 54 * i) << i;
  // A narrower group below a wider one reaches the same right edge.
  EXPECT_EQ(page.groups[0].m_oBox.width(), 51);
  EXPECT_EQ(page.groups[2].m_oBox.width(), 141);
  EXPECT_EQ(page.groups[12].m_oBox.topLeft(), QPoint(8 + 141 + 40, 8));
  EXPECT_EQ(page.groups[13].m_oBox.y(), 62);
}

TEST(ConfigurePageLayout, RadioGroupInTwoColumns) {
  LayoutRow radio;
  radio.kind = LayoutRow::Kind::Radio;
  radio.text = QStringLiteral("Mode");
  radio.twoColumns = true;
  radio.buttons = {"a", "bb", "ccc", "dddd", "eeeee"};
  Page page;
  page.rows = {radio};
  page.Place({"None"});
  const PlannedControlGeometry& g = page.controls[0];
  // Three buttons in the first column (5 / 2 + 1): 3 x 19 + 3 x 15 + 20 high, 30 + 50 + 74 wide.
  EXPECT_EQ(g.rect, QRect(8, 8, 154, 122));
  ASSERT_EQ(g.radios.size(), 5u);
  EXPECT_EQ(g.radios[0].rect, QRect(18, 28, 27, 19));
  EXPECT_EQ(g.radios[2].rect.topLeft(), QPoint(18, 28 + 2 * 34));
  EXPECT_EQ(g.radios[3].rect.topLeft(), QPoint(18 + 30 + 37, 28));
  EXPECT_EQ(g.radios[4].rect, QRect(85, 62, 67, 19));
  EXPECT_TRUE(g.rect.contains(g.radios[4].rect));
}

TEST(ConfigurePageLayout, ButtonsCentreInTitledGroupsAndControlsGrowToTheirNeed) {
  Page page;
  page.rows = {Check("Abcdefghij"), Button("Go"), Check("Tight")};
  page.Place({"G", "G", "None"});
  EXPECT_EQ(page.controls[1].rect.x(), 20 + 141 / 2 - 37 / 2 - 12);
  // A check box that needs more room than its measured text gets it, and its group grows with it.
  EXPECT_EQ(page.controls[2].rect.size(), QSize(200, 30));
  EXPECT_EQ(page.groups[1].m_oBox.width(), 224);
}

TEST(ConfigurePageLayout, GroupWithoutShownRowsTakesNoRoom) {
  Page page;
  page.rows = {Check("A"), Check("B")};
  const FixedMetrics metrics;
  const ConfigurePageLayout layout(metrics);
  page.groups = ConfigurePageLayout::SplitGroups({"None", "None"});
  layout.Place(page.groups, {nullptr, &page.rows[1]}, page.controls);
  EXPECT_FALSE(page.groups[0].m_bExists);
  EXPECT_TRUE(page.groups[0].m_oBox.isNull());
  EXPECT_EQ(page.groups[1].m_oBox.topLeft(), QPoint(8, 8));
}

TEST(ConfigurePageLayout, DataFormatterBoxAndButton) {
  const FixedMetrics metrics;
  const ConfigurePageLayout layout(metrics);
  QRect box, button;
  layout.PlaceDataFormatterBox(QPoint(300, 100), QStringLiteral("Data Formatter Wizard"), box, button);
  EXPECT_EQ(box, QRect(300, 115, 246, 83));
  EXPECT_EQ(button, QRect(348, 145, 150, 23));
}

}  // namespace
