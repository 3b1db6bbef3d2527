// CMfxDC: the drawing context the bitmaps draw through, a thin layer over a QPainter. It keeps the palette selected
// into it and turns the stretch mode into the painter's smoothing.
#pragma once

#include <QImage>
#include <QRect>

class CMfxPalette;
class QPainter;

class CMfxDC {
 public:
  // Stretch modes: colour-on-colour drops rows and columns (no smoothing), half-tone averages them.
  static constexpr int kColorOnColor = 3;
  static constexpr int kHalftone = 4;

  explicit CMfxDC(QPainter* target) : m_pTarget(target) {}
  CMfxDC(const CMfxDC&) = delete;
  CMfxDC& operator=(const CMfxDC&) = delete;

  // The previously selected palette (null for none).
  const CMfxPalette* SelectPalette(const CMfxPalette* palette, bool background);
  // The previous mode.
  int SetStretchBltMode(int mode);
  // Entries of the selected palette made available (all of them; Qt draws in true colour).
  int RealizePalette();
  // Draws the source rectangle of the image stretched into the destination; false without a painter.
  bool StretchBlt(const QRect& destination, const QImage& image, const QRect& source);

  [[nodiscard]] QPainter* Target() const { return m_pTarget; }
  [[nodiscard]] bool PaletteInBackground() const { return m_bBackground; }

 private:
  QPainter* m_pTarget;
  const CMfxPalette* m_pPalette = nullptr;
  bool m_bBackground = false;
  int m_nStretchMode = kColorOnColor;
};
