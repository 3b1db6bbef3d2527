/*
 * Checks that several configuration page tests share, at two levels: the computed plan and the
 * widgets built from it. The plan check flattens a page into rectangles tagged with the titled
 * group they belong to, then compares them with each other, with the group frames and with the
 * page's extent. The page check shows each built form in turn and measures its real widgets.
 * Failures are mostly collected with EXPECT, so one run reports as many as it can; a planned row
 * outside every group ends the check of its page.
 */
#include "forms/config/configure_page_checks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>

#include "forms/config/configure_manager.h"
#include "forms/config/form_configure.h"
#include "model/vantor_device_data_file.h"
#include "tests/qtsupport/widget_test_support.h"

QString DataSetHome() {
  // With the variable unset this yields "/data" at the root of the file system, so the test
  // environment has to set it.
  return qEnvironmentVariable("IMVARA_SOURCE_DIR") + QStringLiteral("/data");
}

QStringList DataSetProductIds() {
  VantorDeviceDataFile list;
  list.SetupDataFile(VantorDeviceDataFile::DeviceListPath(DataSetHome()), VantorDeviceDataFile::DeviceListTitles(),
                     QStringLiteral(","));
  // ASSERT cannot be used in a function that returns a value, so a failed load is reported here
  // and callers still have to check for an empty list.
  EXPECT_EQ(list.LoadData(), VantorDeviceDataFile::LOAD_OK);
  QStringList ids;
  for (int row = 0; row < list.GetNumTableEntries(); ++row) {
    QString id;
    list.GetItem(row, QStringLiteral("ProdID"), id);
    ids.append(id);
  }
  return ids;
}

std::vector<int> PlannedRows(const ConfigurePagePlan& page) {
  std::vector<int> rows;
  for (const PlannedControl& c : page.controls) rows.push_back(c.row);
  return rows;
}

// What a page's plan must hold whatever the product: every shown row once, nothing overlapping another control or a
// group frame it does not belong to, radio buttons inside their box, and everything inside the page's extent.
void ExpectPlanSound(const ConfigurePagePlan& page, const std::string& where) {
  const std::string at = where + " / " + page.node.toStdString();
  struct Solid {
    QRect rect;
    int group;  // index of the titled group it belongs to; -1 for none
    QString what;
  };
  std::vector<Solid> solids;
  std::vector<std::pair<QRect, int>> frames;
  for (int g = 0; g < int(page.groups.size()); ++g) {
    if (page.groups[g].m_bExists && page.groups[g].titled) frames.push_back({page.groups[g].frame, g});
  }
  // Start indexes count from the page's first row and are shifted to file rows first. With
  // firstRow 2, start index 3 and 2 controls, a group holds rows 5 and 6.
  const auto groupOf = [&](int row) {
    for (int g = 0; g < int(page.groups.size()); ++g) {
      const int begin = page.firstRow + page.groups[g].m_nStartIndex;
      if (row >= begin && row < begin + page.groups[g].m_nNumberControls) return g;
    }
    return -1;
  };
  for (const PlannedControl& c : page.controls) {
    const int g = groupOf(c.row);
    // Leaves the function on failure, because g is used as an index right after.
    ASSERT_GE(g, 0) << at;
    const int titled = page.groups[g].titled ? g : -1;
    const PlannedControlGeometry& geo = c.geometry;
    for (const QRect& r : {geo.rect, geo.labelRect, geo.boxRect}) {
      if (!r.isNull()) solids.push_back({r, titled, c.command});
    }
    // Radio buttons lie inside their box, so they are compared here and kept out of the solids,
    // where they would count as overlaps.
    for (size_t i = 0; i < geo.radios.size(); ++i) {
      EXPECT_TRUE(geo.rect.contains(geo.radios[i].rect)) << at << " " << c.command.toStdString();
      for (size_t j = i + 1; j < geo.radios.size(); ++j) {
        EXPECT_FALSE(geo.radios[i].rect.intersects(geo.radios[j].rect)) << at << " " << c.command.toStdString();
      }
    }
  }
  // The tag -2 matches no frame index, so the box must stay clear of every group frame.
  if (page.dataFormatterBox) solids.push_back({page.dataFormatterFrame, -2, QStringLiteral("data formatter box")});
  const QRect extent(QPoint(0, 0), page.extent);
  for (size_t i = 0; i < solids.size(); ++i) {
    EXPECT_TRUE(extent.contains(solids[i].rect)) << at << " " << solids[i].what.toStdString();
    for (size_t j = i + 1; j < solids.size(); ++j) {
      // QRect::intersects needs a shared pixel: controls at x 0 to 9 and x 10 to 19 only touch,
      // and pass.
      EXPECT_FALSE(solids[i].rect.intersects(solids[j].rect))
          << at << ": " << solids[i].what.toStdString() << " overlaps " << solids[j].what.toStdString();
    }
    for (const auto& [frame, g] : frames) {
      if (solids[i].group == g) {
        // Shrinking the frame by one pixel on each side keeps controls off its border line.
        EXPECT_TRUE(frame.adjusted(1, 1, -1, -1).contains(solids[i].rect)) << at << " " << solids[i].what.toStdString();
      } else {
        EXPECT_FALSE(frame.intersects(solids[i].rect))
            << at << ": " << solids[i].what.toStdString() << " overlaps the frame of "
            << page.groups[g].m_strName.toStdString();
      }
    }
  }
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_TRUE(extent.contains(frames[i].first)) << at;
    for (size_t j = i + 1; j < frames.size(); ++j) EXPECT_FALSE(frames[i].first.intersects(frames[j].first)) << at;
  }
}

void ExpectPagesWhole(const ConfigureManager& manager, const QString& prefix) {
  for (int i = 0; i < manager.m_nCountOfFormsBuilt; ++i) {
    FormConfigure* page = manager.get_Form(i);
    const std::string at = prefix.toStdString() + " / " + page->TreeName().toStdString();
    page->show();
    // Layout and scroll bar ranges are settled only once the events queued by show() have run.
    QApplication::processEvents();
    const QString name = QStringLiteral("%1_%2").arg(prefix).arg(i, 2, 10, QChar(u'0'));
    widgettest::GrabToPng(*page->Content(), name);
    // A page longer or wider than the window scrolls instead of cutting its controls off.
    const QSize content = page->Content()->size();
    const QSize viewport = page->ScrollArea()->viewport()->size();
    EXPECT_EQ(page->ScrollArea()->verticalScrollBar()->maximum() > 0, content.height() > viewport.height()) << at;
    EXPECT_EQ(page->ScrollArea()->horizontalScrollBar()->maximum() > 0, content.width() > viewport.width()) << at;
    if (content.height() > viewport.height() || content.width() > viewport.width()) {
      widgettest::GrabToPng(*page, name + QStringLiteral("_window"));
    }
    for (QWidget* w : page->Content()->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(page)) continue;
      const std::string what = at + " " + w->objectName().toStdString();
      if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) || qobject_cast<QLabel*>(w)) {
        EXPECT_GE(w->width(), w->sizeHint().width()) << what;
        EXPECT_GE(w->height(), w->minimumSizeHint().height()) << what;
      }
      if (auto* button = qobject_cast<QPushButton*>(w)) {
        // Measured from the text and not from the size hint, which some styles make wider than the
        // text needs. A text 50 wide asks for 58.
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + 8) << what;
      }
      if (auto* box = qobject_cast<QGroupBox*>(w)) {
        EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->title()) + 16) << what;
      }
      if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // Makes the size hint follow the widest entry. This changes the widget, so it comes after
        // the pictures are taken.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        EXPECT_GE(combo->width(), combo->sizeHint().width()) << what;
      }
    }
    page->hide();
  }
}
