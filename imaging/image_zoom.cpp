/*
 * Computes the painted size for two kinds of image window and holds no pixels itself. Each class
 * is given a picture by Reset, moves its size one step per call and returns false when the size
 * stays, which callers can use to skip a repaint or end a loop. ZoomSizeAllowed is the common
 * limit for growing. The scale factors and ToImagePixel relate the painted size back to the
 * picture.
 */
#include "imaging/image_zoom.h"

#include <QPoint>

#include <algorithm>
#include <cmath>

// Both limits count: 10000 x 10000 passes the side check but is 100,000,000 pixels, above the
// 67,108,864 allowed in all. 8192 x 8192 just fits.
bool ZoomSizeAllowed(QSize size) {
  return size.width() >= 1 && size.height() >= 1 && size.width() <= kMaxZoomSide && size.height() <= kMaxZoomSide &&
         std::int64_t{size.width()} * size.height() <= kMaxZoomPixels;
}

void CImagingViewZoom::Reset(QSize image, QSize full) {
  m_image = image;
  m_full = full;
  m_displayed = image;
}

// The 10 pixels are a tolerance: with a full width of 640, widths up to 650 count as near.
bool CImagingViewZoom::NearFullSize() const {
  return m_displayed.width() <= m_full.width() + 10;
}

bool CImagingViewZoom::Set(QSize size) {
  if (!ZoomSizeAllowed(size) || size == m_displayed) return false;
  m_displayed = size;
  return true;
}

QSize CImagingViewZoom::Step(int across) const {
  // Height follows the picture's own proportions (75 for 100 on a 4:3 imager).
  const int w = m_displayed.width() + across;
  // Worked out from the picture, not from the last height, so rounding does not add up over many
  // steps: 1380 across on a 640 x 480 picture gives 1035.
  const int h = m_image.width() > 0
                    ? static_cast<int>(std::lround(static_cast<double>(w) * m_image.height() / m_image.width()))
                    : m_displayed.height();
  return {w, h};
}

bool CImagingViewZoom::ChangeImageSize(double factor) {
  // A multiple of the picture's own size, not of the size shown: zooming out at or below the full size stays at half.
  const QSize size(static_cast<int>(std::lround(m_image.width() * factor)),
                   static_cast<int>(std::lround(m_image.height() * factor)));
  // A picture 18 pixels wide would be halved to 9, so it stays as it is.
  if (size.width() < 10) return false;
  return Set(size);
}

bool CImagingViewZoom::ZoomIn() {
  if (m_image.isEmpty()) return false;
  if (NearFullSize()) return ChangeImageSize(2.0);
  return Set(Step(100));
}

bool CImagingViewZoom::ZoomOut() {
  if (m_image.isEmpty()) return false;
  if (NearFullSize()) return ChangeImageSize(0.5);
  QSize smaller = Step(-100);
  // From 680 with a full width of 640 the step gives 580, below 650, so the picture lands on 640.
  // Only the next call, now near the full size, halves it.
  if (smaller.width() < m_full.width() + 10) {
    // Back at the full width, in the picture's proportions.
    smaller = QSize(m_full.width(), static_cast<int>(std::lround(static_cast<double>(m_full.width()) *
                                                                 m_image.height() / std::max(m_image.width(), 1))));
  }
  return Set(smaller);
}

double CImagingViewZoom::ScaleX() const {
  return m_image.width() > 0 ? static_cast<double>(m_displayed.width()) / m_image.width() : 1.0;
}

double CImagingViewZoom::ScaleY() const {
  return m_image.height() > 0 ? static_cast<double>(m_displayed.height()) / m_image.height() : 1.0;
}

void CChildFormZoom::Reset(QSize image) {
  m_image = image;
  m_nZoomWd = image.width();
  m_nZoomHt = image.height();
  m_zoomPer = 100;
}

bool CChildFormZoom::Update(ZOOMTYPE type) {
  if (m_image.isEmpty()) return false;
  const int oldWd = m_nZoomWd, oldHt = m_nZoomHt;
  int wd = oldWd, ht = oldHt;
  if (type == ZOOMIN) {
    if (wd >= 50 && ht >= 50) {
      wd += 50;
      ht += 50;
    } else {
      wd *= 2;
      ht *= 2;
    }
    if (!ZoomSizeAllowed({wd, ht})) return false;
  } else {
    wd -= 50;
    ht -= 50;
    // Adding 50 takes the subtraction back before halving. 60 x 40 becomes 10 x -10, then 30 x 20.
    // Both sides are halved even when only one fell below 50.
    if (wd < 50 || ht < 50) {
      wd = (wd + 50) / 2;
      ht = (ht + 50) / 2;
      // 8 x 8 would become 4 x 4, so the old size is put back and the method returns false.
      if (wd < 5 || ht < 5) {
        wd = oldWd;
        ht = oldHt;
      }
    }
  }
  m_nZoomWd = wd;
  m_nZoomHt = ht;
  // The percentage in single precision, as the status bar has always shown it.
  const float factor = static_cast<float>(m_nZoomWd) / static_cast<float>(m_image.width()) * 100.0f;
  // The cast cuts the fraction off: 690 of 640 pixels is 107.8, shown as 107.
  m_zoomPer = static_cast<int>(factor);
  return wd != oldWd || ht != oldHt;
}

bool CChildFormZoom::Magnify(int times) {
  if (m_image.isEmpty() || times < 1 || times > kMaxZoomSide) return false;
  const QSize size = m_image * times;
  if (!ZoomSizeAllowed(size)) return false;
  m_nZoomWd = size.width();
  m_nZoomHt = size.height();
  m_zoomPer = times * 100;
  return true;
}

QPoint CChildFormZoom::ToImagePixel(QPoint painted) const {
  if (m_image.isEmpty() || m_nZoomWd <= 0 || m_nZoomHt <= 0) return {0, 0};
  const auto map = [](int p, int extent, int image) {
    // Multiplying before dividing keeps the precision, and the 64-bit type gives the product room:
    // 520 * 640 / 1040 is 320. Points outside the painted picture are clamped to its edge pixels.
    const long long v = static_cast<long long>(p) * image / extent;
    return static_cast<int>(std::clamp<long long>(v, 0, image - 1));
  };
  return {map(painted.x(), m_nZoomWd, m_image.width()), map(painted.y(), m_nZoomHt, m_image.height())};
}
