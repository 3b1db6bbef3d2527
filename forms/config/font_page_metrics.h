// Text sizes for the configuration pages, measured in the page font: extents at 80 points scaled to the page's
// client area (the layout's units), and the smallest size at which each kind of control shows a text whole in the
// page font as the style draws it.
#pragma once

#include <QFont>
#include <QHash>
#include <QSize>
#include <QString>

#include <memory>

#include "model/config/configure_page_layout.h"

class QWidget;

class FontPageMetrics : public PageMetrics {
 public:
  // The page's client area when it is built.
  static constexpr int kClientWidth = 792;
  static constexpr int kClientHeight = 673;
  static constexpr qreal kMeasurePointSize = 80;  // 4 x 20

  explicit FontPageMetrics(const QFont& pageFont);
  ~FontPageMetrics() override;

  QSize TextExtent(const QString& text) const override;
  QSize MinimumControlSize(Control kind, const QString& text) const override;

 private:
  QFont m_pageFont;
  QFont m_measureFont;
  std::unique_ptr<QWidget> m_prototypes;  // one control of each kind in the page font
  mutable QHash<QString, QSize> m_extents;
  mutable QHash<QString, QSize> m_minimums;
};
