// The explorer tree as data: which nodes the tree gets from the configuration pages' names, which key every node
// path resolves to, and which node a remembered path selects. The main window builds its tree widget from it.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// Keys of the module nodes; a configuration page's key is its page index 0..29.
enum ExplorerKey : int {
  KEY_NONE = -1,  // a node that shows no page of its own
  SCAN = 30,
  CONFIGURE = 31,
  SYMBOLOGIES = 32,
  LINEAR = 33,
  IMAGING = 34,
  DOWNLOAD = 35,
};

struct ExplorerNode {
  QString label;
  std::vector<ExplorerNode> children;
};

class ExplorerTreePlan {
 public:
  static constexpr QChar kSeparator = u'.';

  // The four top nodes "Scan Data", "Configure", "Imaging", "Download"; "Configure" gets children from the page
  // names (in page order, as the page builder names its pages) when there are any.
  static ExplorerTreePlan Build(const QStringList& pageNames);

  [[nodiscard]] const std::vector<ExplorerNode>& TopNodes() const { return m_top; }
  [[nodiscard]] const QStringList& ConfigureItems() const { return m_configureItems; }
  [[nodiscard]] const QStringList& SymbologyItems() const { return m_symbologyItems; }
  [[nodiscard]] const QStringList& LinearItems() const { return m_linearItems; }

  // The key of a node by its full path (white space at both ends ignored); KEY_NONE for a path that names neither
  // a module node nor a page. Nodes are keyed by the path itself, so two paths never share a key by accident.
  [[nodiscard]] int KeyOf(const QString& path) const;

  // The labels, from the top, of the node a remembered path selects: the top node whose label is the path's first
  // part (the last top node when none is), then one level down per further part while a child of that label exists.
  [[nodiscard]] QStringList Resolve(const QString& rememberedPath) const;

 private:
  std::vector<ExplorerNode> m_top;
  QStringList m_configureItems;
  QStringList m_symbologyItems;
  QStringList m_linearItems;
  QHash<QString, int> m_keys;
};
