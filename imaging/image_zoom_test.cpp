// Zoom steps of the Imaging view and of the image windows, and their limits.
#include "imaging/image_zoom.h"

#include <gtest/gtest.h>

#include <QPoint>

namespace {

TEST(ChildFormZoom, FiftyPixelStepsWithTheirPercentages) {
  CChildFormZoom zoom;
  zoom.Reset({640, 480});
  EXPECT_TRUE(zoom.Update(CChildFormZoom::ZOOMIN));
  EXPECT_EQ(zoom.Displayed(), QSize(690, 530));
  EXPECT_EQ(zoom.Percent(), 107);

  zoom.Reset({640, 480});
  EXPECT_TRUE(zoom.Update(CChildFormZoom::ZOOMOUT));
  EXPECT_EQ(zoom.Displayed(), QSize(590, 430));
  EXPECT_EQ(zoom.Percent(), 92);

  // Small pictures double and halve; one that would become smaller than 5 pixels stays.
  zoom.Reset({60, 40});
  zoom.Update(CChildFormZoom::ZOOMIN);
  EXPECT_EQ(zoom.Displayed(), QSize(120, 80));
  zoom.Reset({60, 40});
  zoom.Update(CChildFormZoom::ZOOMOUT);
  EXPECT_EQ(zoom.Displayed(), QSize(30, 20));
  zoom.Reset({8, 8});
  EXPECT_FALSE(zoom.Update(CChildFormZoom::ZOOMOUT));
  EXPECT_EQ(zoom.Displayed(), QSize(8, 8));
}

TEST(ChildFormZoom, StopsAtTheLargestPictureAndMapsPointsToImagePixels) {
  CChildFormZoom zoom;
  zoom.Reset({640, 480});
  int steps = 0;
  while (zoom.Update(CChildFormZoom::ZOOMIN)) ++steps;
  EXPECT_GT(steps, 10);
  EXPECT_TRUE(ZoomSizeAllowed(zoom.Displayed()));
  EXPECT_FALSE(ZoomSizeAllowed(zoom.Displayed() + QSize(50, 50)));

  zoom.Reset({640, 480});
  for (int i = 0; i < 8; ++i) zoom.Update(CChildFormZoom::ZOOMIN);  // 1040 x 880: x and y scale differently
  EXPECT_EQ(zoom.ToImagePixel({520, 440}), QPoint(320, 240));
  EXPECT_EQ(zoom.ToImagePixel({-5, 5000}), QPoint(0, 479));
}

TEST(ImagingViewZoom, TwiceOrHalfThePictureNearTheFullSizeAndStepsBeyondIt) {
  CImagingViewZoom zoom;
  zoom.Reset({640, 480}, {640, 480});
  EXPECT_TRUE(zoom.ZoomIn());
  EXPECT_EQ(zoom.Displayed(), QSize(1280, 960));
  EXPECT_TRUE(zoom.ZoomIn());
  EXPECT_EQ(zoom.Displayed(), QSize(1380, 1035));
  EXPECT_DOUBLE_EQ(zoom.ScaleX(), 1380.0 / 640);
  EXPECT_TRUE(zoom.ZoomOut());
  EXPECT_EQ(zoom.Displayed(), QSize(1280, 960));
  while (zoom.Displayed().width() > 640) ASSERT_TRUE(zoom.ZoomOut());
  EXPECT_EQ(zoom.Displayed(), QSize(640, 480));  // back at the full size, not below it

  // Below the full size the picture is shown at half its own size, however often the user zooms out.
  EXPECT_TRUE(zoom.ZoomOut());
  EXPECT_EQ(zoom.Displayed(), QSize(320, 240));
  EXPECT_FALSE(zoom.ZoomOut());
  EXPECT_FALSE(zoom.ZoomOut());
  EXPECT_EQ(zoom.Displayed(), QSize(320, 240));
  // and zooming in from there shows it at twice its size.
  EXPECT_TRUE(zoom.ZoomIn());
  EXPECT_EQ(zoom.Displayed(), QSize(1280, 960));

  // A picture smaller than the imager: half of it, once; one whose half is narrower than 10 pixels stays.
  zoom.Reset({100, 60}, {640, 480});
  EXPECT_TRUE(zoom.ZoomOut());
  EXPECT_FALSE(zoom.ZoomOut());
  EXPECT_EQ(zoom.Displayed(), QSize(50, 30));
  zoom.Reset({18, 12}, {640, 480});
  EXPECT_FALSE(zoom.ZoomOut());
  EXPECT_EQ(zoom.Displayed(), QSize(18, 12));

  zoom.Reset({640, 480}, {640, 480});
  while (zoom.ZoomIn()) {
  }
  EXPECT_LE(zoom.Displayed().width(), kMaxZoomSide);
  EXPECT_TRUE(ZoomSizeAllowed(zoom.Displayed()));
}

}  // namespace
