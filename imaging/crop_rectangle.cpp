/*
 * Holds four crop lines and moves them with the mouse. Lines count from 1, and a left line at 0
 * stands for no crop until painting replaces it. A drag runs HitTest, BeginDrag, MoveSelectedLines
 * for each mouse position, then EndDrag; the chosen lines are remembered between these calls. The
 * full size limits the drags and is the base for mirroring, so it has to be set before either.
 */
#include "imaging/crop_rectangle.h"

#include <algorithm>

namespace {

bool Near(double position, int line, double grip) {
  return line - grip <= position && position <= line + grip;
}

}  // namespace

void CCropRectangle::SetCropRectangle(int width, int height) {
  // A size of 0 or less becomes 1, so both lines of that axis land on 1.
  m_nMaxImgWidth = std::max(width, 1);
  m_nMaxImgHeight = std::max(height, 1);
  m_nLeftLineX = 1;
  m_nTopLineY = 1;
  m_nRightLineX = PictureWidth() - 1;
  m_nBottomLineY = PictureHeight() - 1;
}

void CCropRectangle::SetLines(int left, int top, int right, int bottom) {
  // One line too far resets all four: 10, 10, 700, 400 on a 640 x 480 picture becomes 0, 0, 640,
  // 480.
  if (right > m_nMaxImgWidth || bottom > m_nMaxImgHeight) {
    left = 0;
    top = 0;
    right = m_nMaxImgWidth;
    bottom = m_nMaxImgHeight;
  }
  m_nLeftLineX = left;
  m_nTopLineY = top;
  m_nRightLineX = right;
  m_nBottomLineY = bottom;
}

void CCropRectangle::NormalizeForPaint() {
  // Only the left line is tested, and a 0 there replaces all four.
  if (m_nLeftLineX != 0) return;
  m_nLeftLineX = 1;
  m_nRightLineX = PictureWidth() - 1;
  m_nTopLineY = 1;
  m_nBottomLineY = PictureHeight() - 1;
}

void CCropRectangle::Mirror() {
  // Line x stands at pixel column x - 1; the turned picture has that column at full width - x, whose line is one
  // further. Mirroring about the full size itself would move a line at the edge to 0, which means "no crop".
  const int left = m_nLeftLineX, right = m_nRightLineX, top = m_nTopLineY, bottom = m_nBottomLineY;
  m_nRightLineX = PictureWidth() - left;
  m_nLeftLineX = PictureWidth() - right;
  m_nBottomLineY = PictureHeight() - top;
  m_nTopLineY = PictureHeight() - bottom;
}

CCropRectangle::Hit CCropRectangle::HitTest(double x, double y, double grip) const {
  Hit hit;
  const bool nearTop = Near(y, m_nTopLineY, grip);
  const bool nearBottom = Near(y, m_nBottomLineY, grip);
  // Vertical lines are tested first and left before right, so a corner reports its vertical line
  // in canMove and the horizontal one in canMove2.
  if (Near(x, m_nLeftLineX, grip)) {
    hit.canMove = LeftLine;
    hit.cursor = WE;
    if (nearTop) {
      hit.cursor = NWSE;
      hit.canMove2 = TopLine;
    } else if (nearBottom) {
      hit.cursor = NESW;
      hit.canMove2 = BottomLine;
    }
  } else if (Near(x, m_nRightLineX, grip)) {
    hit.canMove = RightLine;
    hit.cursor = WE;
    if (nearTop) {
      hit.cursor = NESW;
      hit.canMove2 = TopLine;
    } else if (nearBottom) {
      hit.cursor = NWSE;
      hit.canMove2 = BottomLine;
    }
  } else if (nearTop) {
    hit.canMove = TopLine;
    hit.cursor = NS;
  } else if (nearBottom) {
    hit.canMove = BottomLine;
    hit.cursor = NS;
  }
  return hit;
}

void CCropRectangle::BeginDrag(const Hit& hit) {
  m_MovingLine = hit.canMove;
  m_canMove2 = hit.canMove == LeftLine || hit.canMove == RightLine ? hit.canMove2 : None;
}

void CCropRectangle::EndDrag() {
  m_MovingLine = None;
  m_canMove2 = None;
}

bool CCropRectangle::MoveSelectedLines(int x, int y) {
  if (m_MovingLine == None) return false;
  // Lines that lie on each other at the start can only be pulled apart towards the inside.
  if (m_nRightLineX == m_nLeftLineX && m_nLeftLineX <= 2 && m_MovingLine == LeftLine) m_MovingLine = RightLine;
  if (m_nBottomLineY == m_nTopLineY && m_nTopLineY <= 2 && m_MovingLine == TopLine) m_MovingLine = BottomLine;

  // Read after the swaps above, which can turn TopLine into BottomLine.
  const bool topDragged = m_MovingLine == TopLine || m_canMove2 == TopLine;
  const bool bottomDragged = m_MovingLine == BottomLine || m_canMove2 == BottomLine;
  if (m_MovingLine == RightLine) m_nRightLineX = std::min(x, PictureWidth() - 1);
  if (m_MovingLine == LeftLine) m_nLeftLineX = std::max(x, 1);
  if (topDragged) m_nTopLineY = std::max(y, 1);
  if (bottomDragged) m_nBottomLineY = std::min(y, PictureHeight() - 1);

  // The dragged line gives way and stops one pixel short: left pulled to 500 with right at 300
  // ends at 299.
  if (m_nLeftLineX >= m_nRightLineX) {
    if (m_MovingLine == LeftLine) {
      m_nLeftLineX = m_nRightLineX - 1;
    } else {
      m_nRightLineX = m_nLeftLineX + 1;
    }
  }
  if (m_nTopLineY >= m_nBottomLineY) {
    if (topDragged) {
      m_nTopLineY = m_nBottomLineY - 1;
    } else {
      m_nBottomLineY = m_nTopLineY + 1;
    }
  }
  return true;
}

QString CCropRectangle::DisplayText() const {
  return QStringLiteral("(%1,%2),(%3,%4)")
      .arg(m_nLeftLineX - 1)
      .arg(m_nTopLineY - 1)
      .arg(m_nRightLineX - 1)
      .arg(m_nBottomLineY - 1);
}

long long CCropRectangle::UncompressedBytes() const {
  // Both border lines count, so 1 to 640 is 640 columns. The cast comes before the product to keep
  // it from overflowing int.
  const long long n = static_cast<long long>(m_nRightLineX - m_nLeftLineX + 1) * (m_nBottomLineY - m_nTopLineY + 1);
  return std::max(n, 4LL);
}

QSize CCropRectangle::CompressSize() const {
  return {std::clamp(m_nRightLineX - m_nLeftLineX, 1, std::max(m_nMaxImgWidth, 1)),
          std::clamp(m_nBottomLineY - m_nTopLineY, 1, std::max(m_nMaxImgHeight, 1))};
}
