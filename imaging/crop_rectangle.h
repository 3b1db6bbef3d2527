// CCropRectangle: the red crop rectangle of the Imaging view. Four lines in the picture's own pixels (the view
// scales them with the zoom), normally from 1 to the full width or height, with left < right and top < bottom.
// The mouse rules: which line lies under the cursor, which lines a drag moves and where each one stops.
#pragma once

#include <QSize>
#include <QString>

class CCropRectangle {
 public:
  enum MovingLine { None = 0, LeftLine = 1, RightLine = 2, TopLine = 3, BottomLine = 4 };
  enum MouseCursor { Normal = 0, WE = 1, NS = 2, NWSE = 3, NESW = 4 };

  // What lies under the cursor: the line, the horizontal line of a corner, and the cursor to show.
  struct Hit {
    MovingLine canMove = None;
    MovingLine canMove2 = None;
    MouseCursor cursor = Normal;
  };

  // Distance within which a line counts as under the cursor.
  static constexpr int kGrip = 4;

  // The full image size and a full-frame crop: lines 1, 1, width and height.
  void SetCropRectangle(int width, int height);
  // The record's lines; a right or bottom beyond the full size gives 0, 0, full width and full height.
  void SetLines(int left, int top, int right, int bottom);
  // Lines that start at 0 become the full frame (1, width, 1, height), as painting does.
  void NormalizeForPaint();
  // The lines mirrored for a picture turned by 180 degrees: the same pixels stay inside.
  void Mirror();

  // x and y in picture pixels; grip in picture pixels (the view scales kGrip by its zoom).
  [[nodiscard]] Hit HitTest(double x, double y, double grip = kGrip) const;
  // Mouse down: the line under the cursor (and the corner's second line) become the ones dragged.
  void BeginDrag(const Hit& hit);
  // Moves the dragged lines to the cursor at x, y (picture pixels). False when no line is dragged.
  bool MoveSelectedLines(int x, int y);
  void EndDrag();
  [[nodiscard]] bool IsDragging() const { return m_MovingLine != None; }
  [[nodiscard]] MovingLine Dragged() const { return m_MovingLine; }

  // "(left-1,top-1),(right-1,bottom-1)".
  [[nodiscard]] QString DisplayText() const;
  // Pixels of the crop, at least 4.
  [[nodiscard]] long long UncompressedBytes() const;
  // The size the compressed-size estimate uses: (right - left, bottom - top), each within 1 and the full size.
  [[nodiscard]] QSize CompressSize() const;

  [[nodiscard]] int Left() const { return m_nLeftLineX; }
  [[nodiscard]] int Top() const { return m_nTopLineY; }
  [[nodiscard]] int Right() const { return m_nRightLineX; }
  [[nodiscard]] int Bottom() const { return m_nBottomLineY; }
  void SetLeft(int x) { m_nLeftLineX = x; }
  void SetTop(int y) { m_nTopLineY = y; }
  void SetRight(int x) { m_nRightLineX = x; }
  void SetBottom(int y) { m_nBottomLineY = y; }
  [[nodiscard]] int FullWidth() const { return m_nMaxImgWidth; }
  [[nodiscard]] int FullHeight() const { return m_nMaxImgHeight; }
  // The picture area: one pixel beyond the full size on each axis.
  [[nodiscard]] int PictureWidth() const { return m_nMaxImgWidth + 1; }
  [[nodiscard]] int PictureHeight() const { return m_nMaxImgHeight + 1; }

 private:
  int m_nLeftLineX = 0;
  int m_nTopLineY = 0;
  int m_nRightLineX = 0;
  int m_nBottomLineY = 0;
  int m_nMaxImgWidth = 640;
  int m_nMaxImgHeight = 480;
  MovingLine m_MovingLine = None;
  MovingLine m_canMove2 = None;
};
