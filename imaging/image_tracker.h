// CImageTracker: copies what a window shows, for the colour readout of the image windows. It keeps no state.
#pragma once

#include <QImage>

class QWidget;

class CImageTracker {
 public:
  // The top-left width x height pixels of the window as it paints itself now (its whole area, children included);
  // what lies beyond the window is white. A null image for no window or an empty size.
  [[nodiscard]] static QImage CaptureScreen(QWidget* window, int width, int height);
};
