// The small pictures of the main window's menu items and toolbar buttons, drawn in code so they scale cleanly.
#pragma once

#include <QIcon>

// Indexes of the toolbar's image list.
enum class Glyph : int {
  Open = 0,
  Save = 1,
  Print = 2,
  ZoomIn = 3,
  ZoomOut = 4,
  Connect = 6,
  Disconnect = 7,
  PortSettings = 8,
  About = 10,
  WriteNew = 11,
  WriteAll = 12,
  DataFormatter = 13,
  Help = 14,
};

[[nodiscard]] QIcon GlyphIcon(Glyph glyph);
// The window's icon.
[[nodiscard]] QIcon ApplicationIcon();
