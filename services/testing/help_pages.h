// Reading the help pages in tests: the anchors a page names and whether a topic leads to a page and a place on it.
#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include "services/help_viewer.h"

namespace helptest {

inline QSet<QString> AnchorsOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  static const QRegularExpression anchor(QStringLiteral(R"re(\s(?:name|id)\s*=\s*"([^"]*)")re"),
                                         QRegularExpression::CaseInsensitiveOption);
  QSet<QString> anchors;
  for (const QRegularExpressionMatch& m : anchor.globalMatch(QString::fromUtf8(file.readAll()))) {
    anchors.insert(m.captured(1));
  }
  return anchors;
}

// "" when the topic's page is installed and holds its anchor; otherwise what is missing.
inline QString TopicProblem(const QString& topic) {
  const QString page = help::PageFile(topic);
  if (page.isEmpty()) return QStringLiteral("no page for ") + topic;
  const QString anchor = topic.section(u'#', 1);
  if (!anchor.isEmpty() && !AnchorsOf(page).contains(anchor)) return QStringLiteral("no anchor for ") + topic;
  return {};
}

}  // namespace helptest
