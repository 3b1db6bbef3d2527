/*
 * Turns the dotted names of the configuration pages into a tree of labels and a lookup from path
 * to key. Build makes one pass for the keys and second-level items and another for the
 * symbologies, then assembles the nodes from those lists. KeyOf answers from the hash alone and
 * Resolve walks the nodes alone, so a path can have a key without having a node.
 */
#include "shell/mainwindow/explorer_tree_plan.h"

namespace {

ExplorerNode Leaf(const QString& label) {
  return ExplorerNode{label, {}};
}

}  // namespace

ExplorerTreePlan ExplorerTreePlan::Build(const QStringList& pageNames) {
  ExplorerTreePlan plan;
  // The module keys go in before the pages: a page with the same full name replaces the entry with
  // its own index.
  plan.m_keys.insert(QStringLiteral("Scan Data"), SCAN);
  plan.m_keys.insert(QStringLiteral("Configure"), CONFIGURE);
  plan.m_keys.insert(QStringLiteral("Imaging"), IMAGING);
  plan.m_keys.insert(QStringLiteral("Download"), DOWNLOAD);
  plan.m_keys.insert(QStringLiteral("Configure.Symbologies"), SYMBOLOGIES);
  plan.m_keys.insert(QStringLiteral("Configure.Symbologies.Linear"), LINEAR);

  for (int i = 0; i < pageNames.size(); ++i) {
    const QString name = pageNames[i].trimmed();
    // The key is the position in pageNames, so every page counts, including those that get no
    // node.
    plan.m_keys.insert(name, i);
    const qsizetype dots = name.count(kSeparator);
    QString item;
    if (dots == 1) {
      item = name.mid(name.indexOf(kSeparator) + 1);
    } else if (dots > 1) {
      // For "Configure.Symbologies.Linear.Codabar" the dots are at 9 and 21, so the 11 characters
      // from 10 on give "Symbologies".
      const qsizetype first = name.indexOf(kSeparator);
      const qsizetype second = name.indexOf(kSeparator, first + 1);
      item = name.mid(first + 1, second - first - 1);
    }
    // Only the previous item is compared, so pages of one group must stand next to each other or
    // the group appears twice.
    if (dots >= 1 && (plan.m_configureItems.isEmpty() || plan.m_configureItems.last() != item)) {
      plan.m_configureItems.append(item);
    }
  }
  for (const QString& page : pageNames) {
    const QString name = page.trimmed();
    const qsizetype firstDot = name.indexOf(kSeparator);
    if (firstDot < 0) continue;
    const QString rest = name.mid(firstDot + 1);
    if (!rest.contains(QStringLiteral("Symbologies."))) continue;
    const qsizetype dots = rest.count(kSeparator);
    if (dots == 1) {
      plan.m_symbologyItems.append(rest.mid(rest.indexOf(kSeparator) + 1));
    } else if (dots > 1 && rest.contains(QStringLiteral("Symbologies.Linear."))) {
      // The first linear page adds the "Linear" node, which fixes its place among the symbologies.
      if (plan.m_linearItems.isEmpty()) plan.m_symbologyItems.append(QStringLiteral("Linear"));
      plan.m_linearItems.append(rest.mid(rest.lastIndexOf(kSeparator) + 1));
    }
    // Pages under Stacked Linears, 2D and OCR have no node of their own.
  }

  ExplorerNode configure = Leaf(QStringLiteral("Configure"));
  for (const QString& item : plan.m_configureItems) {
    ExplorerNode child = Leaf(item);
    if (item == QLatin1String("Symbologies")) {
      for (const QString& symbology : plan.m_symbologyItems) {
        ExplorerNode grandChild = Leaf(symbology);
        if (symbology == QLatin1String("Linear")) {
          for (const QString& linear : plan.m_linearItems) grandChild.children.push_back(Leaf(linear));
        }
        child.children.push_back(std::move(grandChild));
      }
    }
    configure.children.push_back(std::move(child));
  }
  // The order matters: Resolve falls back on the last top node, here "Download".
  plan.m_top.push_back(Leaf(QStringLiteral("Scan Data")));
  plan.m_top.push_back(std::move(configure));
  plan.m_top.push_back(Leaf(QStringLiteral("Imaging")));
  plan.m_top.push_back(Leaf(QStringLiteral("Download")));
  return plan;
}

int ExplorerTreePlan::KeyOf(const QString& path) const {
  return m_keys.value(path.trimmed(), KEY_NONE);
}

// Needs a plan made by Build, since an empty m_top has no last node. Unlike KeyOf, it doesn't trim
// the path.
QStringList ExplorerTreePlan::Resolve(const QString& rememberedPath) const {
  const QStringList parts = rememberedPath.split(kSeparator);
  const ExplorerNode* node = &m_top.back();
  for (const ExplorerNode& top : m_top) {
    if (top.label == parts.value(0)) {
      node = &top;
      break;
    }
  }
  QStringList labels{node->label};
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const ExplorerNode* next = nullptr;
    for (const ExplorerNode& child : node->children) {
      if (child.label == parts[i]) {
        next = &child;
        break;
      }
    }
    // A missing level ends the walk and keeps the labels found so far.
    if (next == nullptr) break;
    node = next;
    labels.append(node->label);
  }
  return labels;
}
