/*
 * Paints small pictures on a canvas of 16 by 16 units and packs several pixel sizes of one picture
 * into an icon. GlyphIcon has Render prepare a transparent pixmap and a scaled painter for each
 * size; Draw then picks the shapes, with helpers for those that glyphs share. The painter keeps
 * its pen and brush from step to step, so a shape sets what it needs before it is drawn, and later
 * shapes cover earlier ones. ApplicationIcon repeats the same preparation for its own fixed
 * picture.
 */
#include "shell/mainwindow/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor kInk(40, 48, 72);
const QColor kBlue(44, 92, 170);
const QColor kRed(200, 48, 48);
const QColor kGreen(40, 140, 70);
const QColor kPaper(250, 250, 246);
const QColor kYellow(236, 190, 70);

// The lens spans 2 to 11, so its centre is 6.5 on both axes. The minus bar runs through that
// point, and the plus adds an upright of the same length across it.
void DrawMagnifier(QPainter& p, bool plus) {
  p.setPen(QPen(kInk, 1.4));
  p.setBrush(kPaper);
  p.drawEllipse(QRectF(2, 2, 9, 9));
  p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(10, 10), QPointF(14, 14));
  p.setPen(QPen(kBlue, 1.4));
  p.drawLine(QPointF(4.5, 6.5), QPointF(8.5, 6.5));
  if (plus) p.drawLine(QPointF(6.5, 4.5), QPointF(6.5, 8.5));
}

// When connected, the prongs end at 9.5, just where the right half begins. Otherwise they stop at
// 8.5 and the right half starts at 10.5, which leaves a gap of two units for the red stroke to
// cross.
void DrawPlug(QPainter& p, bool connected) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(connected ? kGreen : QColor(150, 150, 150));
  p.drawRoundedRect(QRectF(1.5, 5.5, 6, 5), 1, 1);
  p.drawLine(QPointF(7.5, 7), QPointF(connected ? 9.5 : 8.5, 7));
  p.drawLine(QPointF(7.5, 9), QPointF(connected ? 9.5 : 8.5, 9));
  p.setBrush(connected ? kGreen : QColor(150, 150, 150));
  const double x = connected ? 9.5 : 10.5;
  p.drawRoundedRect(QRectF(x, 5.5, 5, 5), 1, 1);
  if (!connected) {
    p.setPen(QPen(kRed, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 2), QPointF(10, 14));
  }
}

// Takes the top left corner. With y = 4.5 the three text lines lie at 7.5, 9.5 and 11.5, inside a
// sheet that ends at 14.5.
void DrawSheet(QPainter& p, double x, double y) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(kPaper);
  p.drawRect(QRectF(x, y, 8, 10));
  p.setPen(QPen(kBlue, 1));
  for (int i = 0; i < 3; ++i) p.drawLine(QPointF(x + 2, y + 3 + 2 * i), QPointF(x + 6, y + 3 + 2 * i));
}

// x is the shaft, and the head reaches 2.5 units to each side. The tip at y = 7 stays above the
// body that DrawDevice starts at 8.5.
void DrawArrowDown(QPainter& p, double x) {
  p.setPen(QPen(kGreen, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(x, 1.5), QPointF(x, 7));
  p.drawLine(QPointF(x - 2.5, 4.5), QPointF(x, 7));
  p.drawLine(QPointF(x + 2.5, 4.5), QPointF(x, 7));
}

void DrawDevice(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(90, 100, 120));
  p.drawRoundedRect(QRectF(3, 8.5, 10, 6), 1.5, 1.5);
  p.setPen(QPen(kRed, 1.2));
  p.drawLine(QPointF(5, 11.5), QPointF(11, 11.5));
}

void DrawCircleLetter(QPainter& p, const QColor& fill, const QString& letter) {
  p.setPen(QPen(fill.darker(140), 1));
  p.setBrush(fill);
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  QFont font(QStringLiteral("DejaVu Sans"));
  // The size counts in canvas units because the painter is scaled: 10 here becomes 20 pixels in a
  // 32-pixel icon.
  font.setPixelSize(10);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, letter);
}

// There is no default case, so a value without a case of its own leaves the pixmap transparent.
void Draw(QPainter& p, Glyph glyph) {
  switch (glyph) {
    case Glyph::Open: {
      p.setPen(QPen(kInk, 1));
      p.setBrush(kYellow.darker(115));
      p.drawRect(QRectF(1.5, 4.5, 12, 9));
      QPainterPath flap;
      flap.moveTo(3.5, 7.5);
      flap.lineTo(15, 7.5);
      flap.lineTo(13, 13.5);
      flap.lineTo(1.5, 13.5);
      flap.closeSubpath();
      // The front is painted after the back so that it hides the back's lower part.
      p.setBrush(kYellow);
      p.drawPath(flap);
      break;
    }
    case Glyph::Save:
      p.setPen(QPen(kInk, 1));
      p.setBrush(kBlue);
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      p.setBrush(kPaper);
      p.drawRect(QRectF(4, 1.5, 8, 5));
      p.setBrush(QColor(210, 215, 225));
      p.drawRect(QRectF(4, 9, 8, 5.5));
      break;
    case Glyph::Print:
      p.setPen(QPen(kInk, 1));
      p.setBrush(kPaper);
      p.drawRect(QRectF(4.5, 1.5, 7, 5));
      p.setBrush(QColor(170, 175, 185));
      p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
      // Drawn last, so the printed sheet lies over the printer's body, which reaches down to 12.5.
      p.setBrush(kPaper);
      p.drawRect(QRectF(4.5, 10.5, 7, 4));
      break;
    case Glyph::ZoomIn:
      DrawMagnifier(p, true);
      break;
    case Glyph::ZoomOut:
      DrawMagnifier(p, false);
      break;
    case Glyph::Connect:
      DrawPlug(p, true);
      break;
    case Glyph::Disconnect:
      DrawPlug(p, false);
      break;
    case Glyph::PortSettings: {
      QPainterPath d;
      d.moveTo(1.5, 4.5);
      d.lineTo(14.5, 4.5);
      d.lineTo(12.5, 11.5);
      d.lineTo(3.5, 11.5);
      d.closeSubpath();
      p.setPen(QPen(kInk, 1));
      p.setBrush(QColor(190, 196, 206));
      p.drawPath(d);
      // Without a pen the dots keep their radius of 0.7. The upper row runs from 3.8 to 12.2, and
      // the lower row of four sits between those dots.
      p.setPen(Qt::NoPen);
      p.setBrush(kInk);
      for (int i = 0; i < 5; ++i) p.drawEllipse(QPointF(3.8 + 2.1 * i, 6.8), 0.7, 0.7);
      for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(4.9 + 2.1 * i, 9.2), 0.7, 0.7);
      break;
    }
    case Glyph::About:
      DrawCircleLetter(p, kBlue, QStringLiteral("i"));
      break;
    case Glyph::Help:
      DrawCircleLetter(p, kGreen, QStringLiteral("?"));
      break;
    case Glyph::WriteNew:
      DrawArrowDown(p, 8);
      DrawDevice(p);
      break;
    case Glyph::WriteAll:
      DrawArrowDown(p, 5);
      DrawArrowDown(p, 11);
      DrawDevice(p);
      break;
    case Glyph::DataFormatter:
      DrawSheet(p, 1.5, 4.5);
      p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(8.5, 14), QPointF(14, 3.5));
      p.setPen(QPen(kYellow, 2, Qt::SolidLine, Qt::RoundCap));
      // A point takes the pen's width and round cap, so this paints a dot two units across.
      p.drawPoint(QPointF(14, 3));
      break;
  }
}

QPixmap Render(Glyph glyph, int size) {
  QPixmap pixmap(size, size);
  // A new pixmap has undefined contents, so it must be cleared before anything is drawn on it.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Maps the 16-unit canvas to the wanted size; for 24 pixels one unit becomes 1.5 pixels.
  p.scale(size / 16.0, size / 16.0);
  Draw(p, glyph);
  return pixmap;
}

}  // namespace

QIcon GlyphIcon(Glyph glyph) {
  QIcon icon;
  for (int size : {16, 24, 32}) icon.addPixmap(Render(glyph, size));
  return icon;
}

QIcon ApplicationIcon() {
  QIcon icon;
  for (int size : {16, 32, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(24, 44, 110));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.setBrush(QColor(235, 240, 250));
    // Each pair is a left edge and a width: the last bar runs from 12.5 to 13.3.
    const double bars[][2] = {{3, 1}, {5, 2}, {8, 1}, {10, 1.5}, {12.5, 0.8}};
    for (const auto& bar : bars) p.drawRect(QRectF(bar[0], 3, bar[1], 10));
    p.setPen(QPen(QColor(230, 60, 60), 1));
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    icon.addPixmap(pixmap);
  }
  return icon;
}
