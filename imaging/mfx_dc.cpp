/*
 * Keeps the selected palette and the stretch mode as plain state and hands drawing to the painter;
 * StretchBlt does not consult the palette.
 */
#include "imaging/mfx_dc.h"

#include <QPainter>

#include "imaging/mfx_palette.h"

const CMfxPalette* CMfxDC::SelectPalette(const CMfxPalette* palette, bool background) {
  const CMfxPalette* previous = m_pPalette;
  m_pPalette = palette;
  m_bBackground = background;
  return previous;
}

int CMfxDC::SetStretchBltMode(int mode) {
  const int previous = m_nStretchMode;
  m_nStretchMode = mode;
  // The hint stays on the painter after this call; a mode other than kHalftone turns smoothing
  // off.
  if (m_pTarget != nullptr) m_pTarget->setRenderHint(QPainter::SmoothPixmapTransform, mode == kHalftone);
  return previous;
}

int CMfxDC::RealizePalette() {
  return m_pPalette != nullptr ? m_pPalette->GetEntryCount() : 0;
}

bool CMfxDC::StretchBlt(const QRect& destination, const QImage& image, const QRect& source) {
  if (m_pTarget == nullptr || image.isNull()) return false;
  m_pTarget->drawImage(destination, image, source);
  return true;
}
