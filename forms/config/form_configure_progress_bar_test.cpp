/*
 * Checks the progress dialog through its public members: layout in exact pixels, window flags,
 * highlighting, bar arithmetic, cancelling and growth with long texts. A test builds its dialogs
 * on the stack, calls them and reads labels, fonts, palettes and positions back; one runs the same
 * calls on a recording reporter and expects equal positions. Two things changed here outlive a
 * dialog, the device link's abort flag and the reporter factory, so the tests that touch them
 * reset them. The expected sizes follow from a margin of 8, a row pitch of 24 and a bar height of
 * 24.
 */
#include "forms/config/form_configure_progress_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <vector>

#include "devicelink/winutil/win_util.h"

#include "tests/qtsupport/widget_test_support.h"

namespace {

// Judges by the text colour alone, because a line can be bold without being highlighted and
// highlighted without being bold. The index has to name a step line: the label is used unchecked.
bool IsHighlighted(const FormConfigureProgressBar& form, int index) {
  const QLabel* label = form.Item(index);
  return label->palette().color(QPalette::WindowText) == form.palette().color(QPalette::Highlight);
}

TEST(FormConfigureProgressBar, LaysOutStepLinesAndBar) {
  FormConfigureProgressBar form(4);
  EXPECT_EQ(form.windowTitle(), "Progress Bar");
  // Four rows of 24, then 40 for the top margin, the bar and the bottom margin (8 + 24 + 8): 136
  // in all.
  EXPECT_EQ(form.size(), QSize(288, 4 * 24 + 40));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_FALSE(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                     Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint));
  // Holds only while no owner has been set with SetOwner, which would become the parent and make
  // this a dialog too.
  EXPECT_EQ(form.windowFlags() & Qt::WindowType_Mask, Qt::Window);  // a window of its own, in the task bar
  // With an owner it is the owner's dialog, so that it stays above the owner.
  QWidget owner;
  FormConfigureProgressBar owned(4, &owner);
  EXPECT_EQ(owned.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
  EXPECT_EQ(owned.parentWidget(), &owner);
  EXPECT_FALSE(owned.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint));
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(form.Item(i), nullptr);
    EXPECT_EQ(form.Item(i)->geometry(), QRect(8, 8 + i * 24, 272, 16)) << i;
    EXPECT_EQ(form.Item(i)->font().family(), "Arial");
    EXPECT_EQ(form.Item(i)->font().pointSize(), 9);
  }
  EXPECT_EQ(form.Item(4), nullptr);  // the bar's index
  EXPECT_EQ(form.Item(-1), nullptr);
  StepProgressBar* bar = form.PrgBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->geometry(), QRect(8, 104, 272, 24));
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 200);
  EXPECT_EQ(bar->Step(), 5);
}

TEST(FormConfigureProgressBar, MessageStyleHasNoBarNoBorderAndStaysOutOfTheTaskBar) {
  FormConfigureProgressBar message(1, true);
  EXPECT_EQ(message.PrgBar(), nullptr);
  EXPECT_TRUE(message.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(message.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_EQ(message.Item(1), nullptr);

  FormConfigureProgressBar quiet(2, false);
  EXPECT_NE(quiet.PrgBar(), nullptr);
  EXPECT_FALSE(quiet.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(quiet.windowFlags() & Qt::WindowType_Mask, Qt::Tool);

  FormConfigureProgressBar barOnly(0);  // the ship-image dialog: no step lines
  // With no rows the bar moves up to the top margin.
  EXPECT_EQ(barOnly.PrgBar()->geometry(), QRect(8, 8, 272, 24));
  EXPECT_EQ(barOnly.Item(0), nullptr);
}

TEST(FormConfigureProgressBar, HighlightResetsOnlyTheStepBefore) {
  FormConfigureProgressBar form(4);
  form.HighlightItem(0);
  EXPECT_TRUE(IsHighlighted(form, 0));
  EXPECT_TRUE(form.Item(0)->font().bold());
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(IsHighlighted(form, i) || form.Item(i)->font().bold()) << i;

  // Skips step 1: the dialog resets the line before the new one, not the one highlighted last, so
  // steps 0 and 2 are both highlighted now.
  form.HighlightItem(2);
  EXPECT_TRUE(IsHighlighted(form, 0));  // only step 1 was reset
  EXPECT_FALSE(IsHighlighted(form, 1));
  EXPECT_TRUE(IsHighlighted(form, 2));

  // Going back resets step 0 and leaves the later step 2 highlighted until it is cleared by its
  // own index.
  form.HighlightItem(1);
  EXPECT_TRUE(IsHighlighted(form, 1));
  EXPECT_FALSE(IsHighlighted(form, 0));
  EXPECT_TRUE(IsHighlighted(form, 2));
  form.UnHighlightItem(2);
  EXPECT_FALSE(IsHighlighted(form, 2));
  EXPECT_FALSE(form.Item(2)->font().bold());

  form.HighlightItem(7);  // no such step: the step before it does not exist either
  form.UnHighlightItem(-3);
}

TEST(FormConfigureProgressBar, SecondStyleHighlightsInColourOnly) {
  // The bool picks the second constructor, whose highlight font is not bold; a lone count picks
  // the first.
  FormConfigureProgressBar form(2, false);
  form.HighlightItem(1);
  EXPECT_TRUE(IsHighlighted(form, 1));
  EXPECT_FALSE(form.Item(1)->font().bold());
}

TEST(FormConfigureProgressBar, BarPositionsAndSteps) {
  FormConfigureProgressBar form(1);
  StepProgressBar* bar = form.PrgBar();
  form.SetPos(200);
  form.SetPos(30);  // a bar at its maximum starts again
  EXPECT_EQ(bar->value(), 30);
  form.SetPos(120);
  EXPECT_EQ(bar->value(), 120);
  form.SetPos(500);  // kept within the range rather than ignored
  EXPECT_EQ(bar->value(), 200);

  form.SetRange(0, 40);
  // The value of 200 lies outside the new range and so has reset the bar below its minimum;
  // starting from 0 makes the sums 15, 30 and 45, the last held at 40.
  bar->setValue(0);
  bar->SetStep(15);
  bar->PerformStep();
  bar->PerformStep();
  EXPECT_EQ(bar->value(), 30);
  bar->PerformStep();
  EXPECT_EQ(bar->value(), 40);
}

// The recording reporter that tests and windowless work use moves its bar exactly as the dialog does: a step past
// the maximum stops there, a value outside the range is kept within it.
TEST(FormConfigureProgressBar, TheRecordingReporterMovesItsBarAsTheDialogDoes) {
  // One call on a reporter. Range uses a and b as its limits, Pos and Step use a alone, and StepIt
  // uses neither.
  struct Op {
    enum Kind { Range, Pos, Step, StepIt } kind;
    int a = 0, b = 0;
  };
  struct Case {
    int line;
    std::vector<Op> ops;
    int pos;  // where the bar stands at the end
  } cases[] = {
      {__LINE__, {{Op::Range, 0, 200}, {Op::Pos, 190}, {Op::Step, 10}, {Op::StepIt}, {Op::StepIt}, {Op::StepIt}}, 200},
      {__LINE__, {{Op::Range, 0, 40}, {Op::Pos, 0}, {Op::Step, 15}, {Op::StepIt}, {Op::StepIt}, {Op::StepIt}}, 40},
      {__LINE__, {{Op::Range, 10, 50}, {Op::Pos, 20}, {Op::Step, -25}, {Op::StepIt}}, 10},
      {__LINE__, {{Op::Range, 0, 200}, {Op::Pos, 500}}, 200},
      {__LINE__, {{Op::Range, 0, 200}, {Op::Pos, 200}, {Op::Pos, 30}}, 30},
      {__LINE__, {{Op::Range, 0, 200}, {Op::Pos, 200}, {Op::Range, 0, 10}, {Op::Step, 4}, {Op::StepIt}}, 3},
      {__LINE__, {{Op::Range, 0, 0x7fffffff}, {Op::Pos, 0x7ffffffe}, {Op::Step, 10}, {Op::StepIt}}, 0x7fffffff},
  };
  // In the rows, 190 stepped by 10 stays at 200; 20 with a step of -25 would be -5 and stops at
  // the minimum 10; shrinking 0..200 to 0..10 at 200 resets the bar to -1, so a step of 4 gives 3;
  // and 0x7ffffffe plus 10 must not overflow int.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A new pair for each row, since step, range and position would carry over.
    FormConfigureProgressBar dialog(1);
    RecordingProgressReporter recording(1);
    for (ProgressReporter* reporter :
         {static_cast<ProgressReporter*>(&dialog), static_cast<ProgressReporter*>(&recording)}) {
      for (const Op& op : c.ops) {
        switch (op.kind) {
          case Op::Range:
            reporter->SetRange(op.a, op.b);
            break;
          case Op::Pos:
            reporter->SetPos(op.a);
            break;
          case Op::Step:
            reporter->SetStep(op.a);
            break;
          case Op::StepIt:
            reporter->StepIt();
            break;
        }
      }
    }
    EXPECT_EQ(dialog.Pos(), c.pos);
    EXPECT_EQ(recording.Pos(), c.pos);
  }
}

// The device model's view of the dialog.
TEST(FormConfigureProgressBar, ReportsTheModelsProgress) {
  FormConfigureProgressBar form(3);
  ProgressReporter& progress = form;
  progress.SetTitle(QStringLiteral("Writing New Settings to Device"));
  progress.SetStepText(0, QStringLiteral("Determining device's current table"));
  progress.SetStepText(5, QStringLiteral("ignored"));
  EXPECT_EQ(form.windowTitle(), "Writing New Settings to Device");
  EXPECT_EQ(form.Item(0)->text(), "Determining device's current table");

  progress.SetStepBold(1, true);  // bold without the highlight, and bold it stays
  EXPECT_TRUE(form.Item(1)->font().bold());
  EXPECT_FALSE(IsHighlighted(form, 1));
  progress.HighlightItem(1);
  // Moving on to step 2 puts step 1 back into the normal font, yet its own bold flag is applied on
  // top.
  progress.HighlightItem(2);
  EXPECT_TRUE(form.Item(1)->font().bold());
  EXPECT_FALSE(IsHighlighted(form, 1));

  // isVisible() is false for each child of a hidden window, so the dialog must be shown before the
  // two visibility checks below can tell anything.
  progress.Show();
  progress.SetStepVisible(2, false);
  EXPECT_FALSE(form.Item(2)->isVisible());
  progress.SetBarVisible(false);
  EXPECT_FALSE(form.PrgBar()->isVisible());
  progress.SetBarVisible(true);

  progress.SetRange(10, 50);
  EXPECT_EQ(progress.Minimum(), 10);
  EXPECT_EQ(progress.Maximum(), 50);
  progress.SetPos(20);
  // 20 + 25 = 45; the next step would reach 70 and stops at 50.
  progress.SetStep(25);
  progress.StepIt();
  EXPECT_EQ(progress.Pos(), 45);
  progress.StepIt();  // stops at the maximum
  EXPECT_EQ(progress.Pos(), 50);
  progress.Close();
  EXPECT_FALSE(form.isVisible());

  FormConfigureProgressBar message(1, true);
  ProgressReporter& quiet = message;
  quiet.SetPos(10);  // no bar: nothing to move, nothing to fail
  quiet.StepIt();
  EXPECT_EQ(quiet.Pos(), 0);

  FormConfigureProgressBar::InstallAsProgressReporter();
  const std::unique_ptr<ProgressReporter> made = ProgressReporter::Create(2);
  // The factory is shared by the whole program: left in place, it would hand out dialogs in later
  // tests. The reporter already made is not affected.
  ProgressReporter::SetFactory({});
  auto* dialog = dynamic_cast<FormConfigureProgressBar*>(made.get());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->StepCount(), 2);
  EXPECT_NE(dialog->PrgBar(), nullptr);
}

TEST(FormConfigureProgressBar, EscapeAnywhereCancelsWhileItIsShown) {
  ClearAbortFlag();
  QLineEdit other;
  other.show();
  FormConfigureProgressBar form(2);
  // The key goes to an unrelated window, as the dialog listens on the application object.
  // sendEvent delivers at once and does not take the event over, so a local object will do.
  const auto pressEscape = [&] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&other, &press);
  };
  pressEscape();  // not shown yet: not its operation
  EXPECT_FALSE(form.IsCancelled());
  EXPECT_FALSE(IsAbortFlagSet());

  form.Show();
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(&other, &letter);
  EXPECT_FALSE(form.IsCancelled());
  pressEscape();
  EXPECT_TRUE(form.IsCancelled());
  EXPECT_TRUE(IsAbortFlagSet());
  ClearAbortFlag();

  form.Close();
  // Never shown, so its filter is not installed and the key passes it by.
  FormConfigureProgressBar next(2);
  pressEscape();
  EXPECT_FALSE(IsAbortFlagSet());  // closed dialogs listen no more
  EXPECT_FALSE(next.IsCancelled());
}

TEST(FormConfigureProgressBar, ACancelButtonBelowTheBarCancelsAsEscapeDoes) {
  ClearAbortFlag();
  FormConfigureProgressBar form(4);
  // A long text set first may widen the window, so the button has to be centred by the new width
  // and not by 288.
  form.SetStepText(3, QStringLiteral("Checking Port /tmp/imvara-scanner-link at 921600 Baud"));
  form.OfferCancel(QStringLiteral("Cancel"));
  QPushButton* cancel = form.CancelButton();
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
  // Below the bar, in the middle of the (widened) window, which grows by the button's row.
  EXPECT_GT(cancel->y(), form.PrgBar()->geometry().bottom());
  // The left gap is (width - 88) / 2 rounded down, so with an odd width the right one is a pixel
  // larger.
  EXPECT_NEAR(cancel->x(), form.width() - cancel->x() - cancel->width(), 1);
  EXPECT_EQ(form.height(), 4 * 24 + 40 + 24 + 8);
  form.Show();
  widgettest::GrabToPng(form, QStringLiteral("progress_steps_cancel"));
  EXPECT_FALSE(form.IsCancelled());
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_TRUE(form.IsCancelled());
  EXPECT_TRUE(IsAbortFlagSet());
  EXPECT_FALSE(cancel->isEnabled());
  ClearAbortFlag();

  FormConfigureProgressBar message(1, true);
  message.OfferCancel(QStringLiteral("Cancel"));
  EXPECT_EQ(message.CancelButton(), nullptr);  // a message asks only to wait
}

TEST(FormConfigureProgressBar, Pictures) {
  FormConfigureProgressBar form(4);
  form.setWindowTitle(QStringLiteral("Connecting To Device..."));
  const char* steps[] = {"Auto Baud Detection...", "Getting Ranges and Defaults...", "Building Tree View...",
                         "Device connected on /dev/ttyUSB0 at 115200 Baud"};
  for (int i = 0; i < 4; ++i) form.SetStepText(i, QString::fromLatin1(steps[i]));
  // Two calls in a row give the state in mid-operation: step 0 back to normal, step 1 in bold and
  // colour.
  form.HighlightItem(0);
  form.HighlightItem(1);
  form.SetPos(90);
  form.show();
  widgettest::GrabToPng(form, QStringLiteral("progress_steps"));

  // A long port name and the highlighted connection text: the line is shown whole, the bar and dialog follow it.
  form.SetStepText(3, QStringLiteral("Device connected on /tmp/imvara-scanner-link at 115200 Baud"));
  // Bold text usually runs wider than normal text; the width set with the text was already
  // measured in bold, so highlighting cuts nothing off.
  form.HighlightItem(3);
  QLabel* connected = form.Item(3);
  EXPECT_GE(connected->width(), connected->fontMetrics().horizontalAdvance(connected->text()));
  EXPECT_EQ(form.PrgBar()->width(), connected->width());
  EXPECT_EQ(form.width(), connected->width() + 16);
  EXPECT_EQ(form.height(), 4 * 24 + 40);
  widgettest::GrabToPng(form, QStringLiteral("progress_steps_long_port"));

  FormConfigureProgressBar message(1, true);
  // Sets the label directly, so the text is measured only when HighlightItem runs SetLook.
  message.Item(0)->setText(QStringLiteral("Loading default tree views"));
  message.HighlightItem(0);
  message.show();
  widgettest::GrabToPng(message, QStringLiteral("progress_message"));
}

}  // namespace
