/*
 * Checks the percentage arithmetic on a bare gauge first, then the gauge inside its template
 * dialog, from layout and drawn pixels to cancelling and a real bitmap build. Redraw is switched
 * off where only numbers matter. Where event processing matters, an event is posted beforehand and
 * the test looks at whether moving the gauge delivered it. The abort flag belongs to the process
 * and not to a dialog, so the Escape test clears it at both ends.
 */
#include "imaging/gauge.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>

#include <climits>
#include <vector>

#include "devicelink/dtempl/dlg_templ.h"
#include "devicelink/winutil/win_util.h"
#include "services/template_dialog.h"
#include "services/window_utilities.h"
#include "tests/qtsupport/widget_test_support.h"

namespace {

// Counts the posted events it receives: whether the gauge let the event loop run.
class EventCounter : public QObject {
 public:
  int count = 0;

 protected:
  // QObject::event passes events of type User and above here, so other events sent to the object
  // do not count.
  void customEvent(QEvent*) override { ++count; }
};

// The event must come from the heap because the queue takes ownership. Nothing is delivered until
// something processes events, which here can only be the gauge.
void PostCountedEvent(EventCounter& counter) {
  QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
}

TEST(CGauge, PercentFromBothBoundsOfTheRange) {
  struct Case {
    int a, b, position;
    int lower, upper, percent;
  };
  // In the widest row the offset of 0 is 2147483648 of a span of 4294967295, neither of which fits
  // an int, and truncates to 50. In the last row the upper bound has no room to grow, so the lower
  // one is expected to drop by one.
  const Case cases[] = {
      {0, 100, 37, 0, 100, 37},
      {100, 200, 150, 100, 200, 50},  // the lower bound counts
      {200, 100, 175, 100, 200, 75},  // bounds in either order
      {100, 200, 50, 100, 200, 0},    // below the range
      {100, 200, 500, 100, 200, 100},
      {5, 5, 6, 5, 6, 100},  // equal bounds: 5..6
      {-50, 50, 0, -50, 50, 50},
      {0, 3, 2, 0, 3, 66},  // truncated
      {INT_MIN, INT_MAX, 0, INT_MIN, INT_MAX, 50},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX - 1, INT_MAX, 100},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // A new gauge for each row keeps the last position of one row out of the next. The range is
    // set before the position: 150 set while the range is still 0..100 would be cut to 100.
    CGauge gauge(0, 100);
    gauge.SetRange(c.a, c.b, false);
    gauge.SetPos(c.position, false);
    EXPECT_EQ(gauge.Lower(), c.lower) << "row " << i;
    EXPECT_EQ(gauge.Upper(), c.upper) << "row " << i;
    EXPECT_EQ(gauge.Percent(), c.percent) << "row " << i;
  }
}

TEST(CGauge, ANewRangeRecomputesTheShareOfTheLastPosition) {
  CGauge gauge(0, 100);
  gauge.SetPos(50, false);
  // The position stays 50 and only its share changes: 50 of 200 is 25 %.
  gauge.SetRange(0, 200, false);
  EXPECT_EQ(gauge.Percent(), 25);
  gauge.SetRange(100, 300, false);  // the position is raised to the new lower bound
  EXPECT_EQ(gauge.Position(), 100);
  EXPECT_EQ(gauge.Percent(), 0);
  EXPECT_EQ(gauge.Text(), "0%");
}

TEST(CGauge, EventsRunOnlyWhenTheShownPercentageChanges) {
  CGauge gauge(0, 1000);
  EventCounter counter;
  // Moved to 37 % before anything is posted, so the events run by this change cannot touch the
  // counter.
  gauge.SetPos(370, true);
  EXPECT_EQ(gauge.Text(), "37%");

  PostCountedEvent(counter);
  gauge.SetPos(375, true);  // still 37 %
  EXPECT_EQ(counter.count, 0);
  // The same range recomputes the same 37 %, so the posted event stays in the queue.
  gauge.SetRange(0, 1000, true);
  EXPECT_EQ(counter.count, 0);
  // 380 of 1000 is 38 %, a change, and the event posted before the two quiet calls arrives now.
  gauge.SetPos(380, true);
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(gauge.Text(), "38%");
}

TEST(CGaugeDlg, TheDialogFromItsTemplate) {
  CGaugeDlg dlg(QStringLiteral("Creating Bitmap Image"), true);
  ASSERT_NE(dlg.Dialog(), nullptr);
  QDialog& dialog = *dlg.Dialog();
  // Template measures are dialog units, which scale with the font, so the expected pixels are
  // computed from the application font and not written as constants.
  const QSize base = DialogBaseUnits(QApplication::font());
  EXPECT_EQ(dialog.windowTitle(), "Creating Bitmap Image");
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.size(), MapDialogRect(QRect(0, 0, 187, 31), base).size());
  EXPECT_EQ(dialog.frameGeometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
  auto* templateDialog = static_cast<CTemplateDialog*>(&dialog);
  // The control found under the gauge's id must be the same object the CGaugeDlg owns, not a
  // second widget made from the template.
  ASSERT_EQ(templateDialog->Control(CGaugeDlg::IDC_GAUGE), dlg.Gauge());
  EXPECT_EQ(dlg.Gauge()->geometry(), MapDialogRect(QRect(27, 8, 132, 16), base));
  ASSERT_NE(templateDialog->Control(CGaugeDlg::IDC_FRAME), nullptr);
  EXPECT_EQ(dlg.Gauge()->Lower(), 0);
  EXPECT_EQ(dlg.Gauge()->Upper(), 100);
  EXPECT_FALSE(dlg.Create(QStringLiteral("again"), true));

  CGaugeDlg hidden(QStringLiteral("Creating Bitmap Image"), false);
  ASSERT_NE(hidden.Dialog(), nullptr);
  EXPECT_FALSE(hidden.Dialog()->isVisible());
  CGaugeDlg uncreated;
  EXPECT_EQ(uncreated.Dialog(), nullptr);
  uncreated.SetRange(10, 20);  // the gauge works before its window exists
  uncreated.SetPos(15);
  EXPECT_EQ(uncreated.Gauge()->Percent(), 50);
}

TEST(CGaugeDlg, DrawsTheBarTheBackgroundAndThePercentage) {
  CGaugeDlg dlg(QStringLiteral("Creating Bitmap Image"), true);
  CGauge& gauge = *dlg.Gauge();
  // Fixed colours replace the palette's, which differ between desktops, so that single pixels can
  // be compared.
  gauge.SetBarColors(QColor(0, 0, 128), QColor(192, 192, 192), false);
  gauge.SetTextColors(QColor(255, 255, 255), QColor(0, 0, 0), false);
  dlg.SetRange(200, 300);
  dlg.SetPos(237);
  EXPECT_EQ(gauge.Text(), "37%");
  widgettest::GrabToPng(*dlg.Dialog(), QStringLiteral("gauge_dialog_37"));

  const QImage image = gauge.grab().toImage();
  // The bar ends before this column: at a width of 200 it is 74, so column 73 is still bar and
  // column 74 is already background.
  const int split = image.width() * 37 / 100;
  const int y = 1;  // above the text
  EXPECT_EQ(QColor(image.pixel(1, y)), QColor(0, 0, 128));
  EXPECT_EQ(QColor(image.pixel(split - 1, y)), QColor(0, 0, 128));
  EXPECT_EQ(QColor(image.pixel(split, y)), QColor(192, 192, 192));
  EXPECT_EQ(QColor(image.pixel(image.width() - 1, y)), QColor(192, 192, 192));
  // The text is drawn: some pixel of the middle row is neither fill colour.
  bool text = false;
  for (int x = 0; x < image.width(); ++x) {
    const QColor c(image.pixel(x, image.height() / 2));
    text = text || (c != QColor(0, 0, 128) && c != QColor(192, 192, 192));
  }
  EXPECT_TRUE(text);

  gauge.SetBorder(true);
  const QImage framed = gauge.grab().toImage();
  EXPECT_EQ(QColor(framed.pixel(0, 0)), QColor(Qt::black));
  // Two pixels in from the corner the bar shows again, so the frame must be thinner than that.
  EXPECT_EQ(QColor(framed.pixel(2, 2)), QColor(0, 0, 128));
  gauge.SetBorder(false);
  dlg.SetPos(249);  // the text half over the bar, in the bar's text colour there
  widgettest::GrabToPng(*dlg.Dialog(), QStringLiteral("gauge_dialog_49"));
}

TEST(CGaugeDlg, EscapeWhileTheGaugeMovesCancelsAndAborts) {
  ClearAbortFlag();
  CGaugeDlg dlg(QStringLiteral("Creating Bitmap Image"), true);
  dlg.SetRange(0, 10);
  // Posted and not sent, so that the key reaches the dialog only when the gauge processes events.
  QCoreApplication::postEvent(dlg.Dialog(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  dlg.SetPos(0);  // unchanged: the key waits
  EXPECT_FALSE(IsAbortFlagSet());
  EXPECT_FALSE(dlg.IsCancelled());
  // 5 of 0..10 is 50 %, the first change since the key was posted, so this call delivers it.
  dlg.SetPos(5);
  EXPECT_TRUE(IsAbortFlagSet());
  EXPECT_TRUE(dlg.IsCancelled());
  EXPECT_TRUE(dlg.Dialog()->isVisible());  // the dialog stays until its owner ends it

  // Closing counts as a cancel too and must leave the window up.
  dlg.Dialog()->close();
  EXPECT_TRUE(dlg.Dialog()->isVisible());
  ClearAbortFlag();
}

TEST(CGaugeDlg, ReportsTheBuildingOfABinaryBitmap) {
  CGaugeDlg dlg(QString::fromLatin1(CDib::kCreatingBitmapTitle), true);
  const std::vector<std::uint8_t> pixels(40 * 20, 1);
  CDib dib;
  // The dialog is passed as the progress sink, and the build itself sets the range from the 20
  // rows.
  ASSERT_TRUE(dib.CreateBWDibFromImageInMemory(pixels.data(), 40, 20, &dlg, true));
  EXPECT_EQ(dlg.Gauge()->Upper(), 20);
  EXPECT_EQ(dlg.Gauge()->Percent(), 95);  // the last row reported is 19 of 0..20
}

}  // namespace
