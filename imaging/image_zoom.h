// Zoom steps of the two image windows, apart from the windows: the Imaging view's (twice or half the picture's own
// size near the full size, 100-pixel steps beyond it) and the image document window's (50-pixel steps, with its
// percentage). Both stop before the painted picture would grow past what a machine can hold.
#pragma once

#include <QPoint>
#include <QSize>

#include <cstdint>

// The largest picture a zoom paints: each side, and in all.
inline constexpr int kMaxZoomSide = 10000;
inline constexpr std::int64_t kMaxZoomPixels = std::int64_t{1} << 26;
[[nodiscard]] bool ZoomSizeAllowed(QSize size);

class CImagingViewZoom {
 public:
  // A new picture at its natural size; full is the imager's full image size.
  void Reset(QSize image, QSize full);
  void SetFull(QSize full) { m_full = full; }
  // One step; false when nothing changed (the limits, or a picture too small to halve).
  bool ZoomIn();
  bool ZoomOut();

  // The size the picture is painted at.
  [[nodiscard]] QSize Displayed() const { return m_displayed; }
  [[nodiscard]] QSize Image() const { return m_image; }
  // Painted pixels per picture pixel across and down (1 without a picture).
  [[nodiscard]] double ScaleX() const;
  [[nodiscard]] double ScaleY() const;

 private:
  bool Set(QSize size);
  // The picture at factor times its own size; false when that is narrower than 10 pixels or already shown.
  bool ChangeImageSize(double factor);
  // Near the full size the picture is shown at twice or half its size; beyond it, it moves in steps of 100 pixels.
  [[nodiscard]] bool NearFullSize() const;
  [[nodiscard]] QSize Step(int across) const;

  QSize m_image{0, 0};
  QSize m_full{640, 480};
  QSize m_displayed{0, 0};
};

class CChildFormZoom {
 public:
  enum ZOOMTYPE { ZOOMOUT = 0, ZOOMIN = 1 };

  // A new picture at 100 %.
  void Reset(QSize image);
  // One step (UpdateZoomWindow); false when the size stayed.
  bool Update(ZOOMTYPE type);
  // The picture painted `times` as large, every image pixel a whole block; false (nothing changed) beyond the limits.
  bool Magnify(int times);

  [[nodiscard]] int ZoomWidth() const { return m_nZoomWd; }
  [[nodiscard]] int ZoomHeight() const { return m_nZoomHt; }
  [[nodiscard]] QSize Displayed() const { return {m_nZoomWd, m_nZoomHt}; }
  // Zoom in percent of the image width, truncated.
  [[nodiscard]] int Percent() const { return m_zoomPer; }
  [[nodiscard]] QSize Image() const { return m_image; }
  // A point on the painted picture as a pixel of the image, within the image.
  [[nodiscard]] QPoint ToImagePixel(QPoint painted) const;

 private:
  QSize m_image{0, 0};
  int m_nZoomWd = 0;
  int m_nZoomHt = 0;
  int m_zoomPer = 100;
};
