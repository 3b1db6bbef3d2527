// The crop rectangle's lines, the lines under the cursor and where a drag stops.
#include "imaging/crop_rectangle.h"

#include <gtest/gtest.h>

namespace {

CCropRectangle FullFrame() {
  CCropRectangle crop;
  crop.SetCropRectangle(640, 480);
  return crop;
}

void Drag(CCropRectangle& crop, double fromX, double fromY, int toX, int toY) {
  crop.BeginDrag(crop.HitTest(fromX, fromY));
  crop.MoveSelectedLines(toX, toY);
  crop.EndDrag();
}

TEST(CropRectangle, FullFrameAndItsTexts) {
  CCropRectangle crop = FullFrame();
  EXPECT_EQ(crop.Left(), 1);
  EXPECT_EQ(crop.Right(), 640);
  EXPECT_EQ(crop.Bottom(), 480);
  EXPECT_EQ(crop.DisplayText(), "(0,0),(639,479)");
  EXPECT_EQ(crop.CompressSize(), QSize(639, 479));
  EXPECT_EQ(crop.UncompressedBytes(), 640LL * 480);

  // Lines from a record beyond the full size fall back to the whole frame; lines starting at 0 are made the full
  // frame when painted.
  crop.SetLines(10, 10, 700, 400);
  EXPECT_EQ(crop.Right(), 640);
  EXPECT_EQ(crop.Left(), 0);
  crop.NormalizeForPaint();
  EXPECT_EQ(crop.Left(), 1);
  EXPECT_EQ(crop.Right(), 640);
}

TEST(CropRectangle, LinesAndCornersUnderTheCursor) {
  const CCropRectangle crop = FullFrame();
  struct Row {
    double x, y;
    CCropRectangle::MovingLine line, corner;
    CCropRectangle::MouseCursor cursor;
  } rows[] = {
      {3, 200, CCropRectangle::LeftLine, CCropRectangle::None, CCropRectangle::WE},
      {5, 5, CCropRectangle::LeftLine, CCropRectangle::TopLine, CCropRectangle::NWSE},
      {0, 484, CCropRectangle::LeftLine, CCropRectangle::BottomLine, CCropRectangle::NESW},
      {644, 2, CCropRectangle::RightLine, CCropRectangle::TopLine, CCropRectangle::NESW},
      {636, 476, CCropRectangle::RightLine, CCropRectangle::BottomLine, CCropRectangle::NWSE},
      {300, 1, CCropRectangle::TopLine, CCropRectangle::None, CCropRectangle::NS},
      {300, 480, CCropRectangle::BottomLine, CCropRectangle::None, CCropRectangle::NS},
      {300, 200, CCropRectangle::None, CCropRectangle::None, CCropRectangle::Normal},
      {645.5, 200, CCropRectangle::None, CCropRectangle::None, CCropRectangle::Normal},
  };
  for (const Row& r : rows) {
    const CCropRectangle::Hit hit = crop.HitTest(r.x, r.y);
    EXPECT_EQ(hit.canMove, r.line) << r.x << "," << r.y;
    EXPECT_EQ(hit.canMove2, r.corner) << r.x << "," << r.y;
    EXPECT_EQ(hit.cursor, r.cursor) << r.x << "," << r.y;
  }
}

TEST(CropRectangle, DragsStopAtTheEdgesAndNeverCrossTheOppositeLine) {
  CCropRectangle crop = FullFrame();
  Drag(crop, 640, 200, 900, 200);  // right line beyond the picture
  EXPECT_EQ(crop.Right(), 640);
  Drag(crop, 1, 200, -30, 200);  // left line beyond the left edge
  EXPECT_EQ(crop.Left(), 1);

  crop.SetLines(100, 100, 300, 200);
  Drag(crop, 100, 150, 500, 150);  // left past right: one short of it
  EXPECT_EQ(crop.Left(), 299);
  EXPECT_EQ(crop.Right(), 300);
  crop.SetLines(100, 100, 300, 200);
  Drag(crop, 300, 150, 10, 150);  // right past left: one beyond it
  EXPECT_EQ(crop.Left(), 100);
  EXPECT_EQ(crop.Right(), 101);

  // A corner moves both its lines.
  crop.SetLines(100, 100, 300, 200);
  Drag(crop, 300, 200, 350, 260);
  EXPECT_EQ(crop.Right(), 350);
  EXPECT_EQ(crop.Bottom(), 260);
  EXPECT_EQ(crop.Left(), 100);
  EXPECT_EQ(crop.Top(), 100);

  // Lines lying on each other at the left edge: the left line's drag pulls the right one out.
  crop.SetLines(2, 2, 2, 2);
  Drag(crop, 2, 100, 50, 100);
  EXPECT_EQ(crop.Left(), 2);
  EXPECT_EQ(crop.Right(), 50);

  EXPECT_FALSE(crop.MoveSelectedLines(10, 10));  // nothing dragged
}

TEST(CropRectangle, FlipMirrorsTheLinesOverTheSamePixels) {
  CCropRectangle crop = FullFrame();
  crop.SetLines(100, 50, 300, 200);  // columns 99..299, rows 49..199
  crop.Mirror();
  EXPECT_EQ(crop.DisplayText(), "(340,280),(540,430)");  // columns 340..540 = 639 - 299 .. 639 - 99
  crop.SetLines(120, 1, 640, 400);                       // reaching the right edge
  crop.Mirror();
  EXPECT_EQ(crop.Left(), 1);
  EXPECT_EQ(crop.Right(), 521);
  crop.Mirror();
  EXPECT_EQ(crop.Left(), 120);
  EXPECT_EQ(crop.Right(), 640);
}

}  // namespace
