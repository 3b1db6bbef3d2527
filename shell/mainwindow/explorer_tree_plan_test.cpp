/*
 * Checks the tree plan from page names alone, with no window or device: the bare module tree, the
 * grouping of pages into nodes and the fallback for remembered paths. Each test builds its own
 * plan and compares labels and keys, which are produced separately and so are checked separately.
 */
#include "shell/mainwindow/explorer_tree_plan.h"

#include <gtest/gtest.h>

namespace {

// Reduces one level of nodes to its labels, so that a whole level is compared at once, order
// included.
QStringList Labels(const std::vector<ExplorerNode>& nodes) {
  QStringList labels;
  for (const ExplorerNode& node : nodes) labels.append(node.label);
  return labels;
}

TEST(ExplorerTreePlanTest, WithoutPagesTheTreeIsTheFourModules) {
  const ExplorerTreePlan plan = ExplorerTreePlan::Build({});
  EXPECT_EQ(Labels(plan.TopNodes()), QStringList({"Scan Data", "Configure", "Imaging", "Download"}));
  for (const ExplorerNode& top : plan.TopNodes()) EXPECT_TRUE(top.children.empty()) << qPrintable(top.label);
  EXPECT_EQ(plan.KeyOf(QStringLiteral("Scan Data")), SCAN);
  EXPECT_EQ(plan.KeyOf(QStringLiteral(" Download ")), DOWNLOAD);
  // This key exists even though "Configure" has no children here.
  EXPECT_EQ(plan.KeyOf(QStringLiteral("Configure.Symbologies.Linear")), LINEAR);
}

TEST(ExplorerTreePlanTest, PageNamesGroupIntoConfigurationSymbologyAndLinearNodes) {
  const QStringList pages = {
      "Configure.Communication",
      "Configure.Beeper and LED",
      "Configure.Beeper and LED.Tones",  // same second part as the page before: one node
      "Configure.Symbologies.Linear.Codabar",
      "Configure.Symbologies.Linear.Code 39",
      "Configure.Symbologies.2D.QR Code",  // no node of its own
      "Configure.Symbologies.Postal",
      " Configure.Utilities ",
  };
  const ExplorerTreePlan plan = ExplorerTreePlan::Build(pages);
  // Eight pages give four items: the two beeper pages share one, and so do the four under
  // "Symbologies".
  EXPECT_EQ(plan.ConfigureItems(), QStringList({"Communication", "Beeper and LED", "Symbologies", "Utilities"}));
  EXPECT_EQ(plan.SymbologyItems(), QStringList({"Linear", "Postal"}));
  EXPECT_EQ(plan.LinearItems(), QStringList({"Codabar", "Code 39"}));

  const ExplorerNode& configure = plan.TopNodes()[1];
  // Stops the test on a mismatch, because the fixed child positions below rely on this order.
  ASSERT_EQ(Labels(configure.children), plan.ConfigureItems());
  const ExplorerNode& symbologies = configure.children[2];
  ASSERT_EQ(Labels(symbologies.children), QStringList({"Linear", "Postal"}));
  EXPECT_EQ(Labels(symbologies.children[0].children), QStringList({"Codabar", "Code 39"}));

  // The key counts all pages from 0, so "Code 39" is 4 although it is only the second linear item.
  EXPECT_EQ(plan.KeyOf(QStringLiteral("Configure.Symbologies.Linear.Code 39")), 4);
  // The page was given with spaces around its name; it is found because Build trims names too.
  EXPECT_EQ(plan.KeyOf(QStringLiteral("Configure.Utilities")), 7);
  // A node that names no page resolves to no page, never to page 0 of another node.
  EXPECT_EQ(plan.KeyOf(QStringLiteral("Configure.Symbologies.Postal.Planet")), KEY_NONE);
}

TEST(ExplorerTreePlanTest, ARememberedNodeSelectsTheDeepestNodeThatStillExists) {
  // Two pages are enough to give a path four levels deep and a sibling without children.
  const ExplorerTreePlan plan =
      ExplorerTreePlan::Build({"Configure.Communication", "Configure.Symbologies.Linear.Codabar"});
  struct Case {
    const char* remembered;
    QStringList selected;
  } const cases[] = {
      {"Configure.Symbologies.Linear.Codabar", {"Configure", "Symbologies", "Linear", "Codabar"}},
      {"Configure.Interfaces", {"Configure"}},  // its second part is gone
      {"Configure.Symbologies.Linear.Code 128", {"Configure", "Symbologies", "Linear"}},
      {"Nowhere.Else", {"Download"}},  // no top node of that name: the last one
      {"Imaging", {"Imaging"}},
  };
  // The remembered path is printed on failure, as all cases share this one line.
  for (const Case& c : cases) EXPECT_EQ(plan.Resolve(QString::fromLatin1(c.remembered)), c.selected) << c.remembered;
}

}  // namespace
