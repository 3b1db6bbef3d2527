// TransformImage: cuts a window (less a margin) out of an 8-bit grey image, subsamples it by a step, optionally
// reverses rows and columns or turns the whole image by 180 degrees, and optionally low-pass filters while
// subsampling (a fixed kernel per step from 2 to 10, or a 5 x 5 box mean).
//
// Window edges are included (right is the last column). Negative left, top and margin mean 0, negative right and
// bottom the last column and row, a step below 1 means 1; a step above 10 turns the kernel filter off (the box filter
// works with any step). Images are width x height bytes, top row first, and at most kTransformMaxDimension a side.
#pragma once

#include <cstdint>

#include "devicelink/strings/tstring.h"

inline constexpr int kTransformMaxDimension = 16384;
inline constexpr int kTransformMaxKernelStep = 10;

struct TransformOptions {
  bool rotate180 = false;
  bool reverseRows = false;
  bool reverseColumns = false;
  int step = 1;
  int left = 0;
  int right = -1;
  int top = 0;
  int bottom = -1;
  int margin = 0;
  bool filter = false;
  bool boxFilter = false;
};

// source holds *width x *height bytes; destination has room for as many (it may be the source itself, but no other
// overlap). *width and *height receive the output size. False, nothing written, for a window, margin or step that
// does not fit the image.
bool TransformImage(const unsigned char* source, unsigned char* destination, int* width, int* height, bool rotate180,
                    bool reverseRows, bool reverseColumns, int step, int left, int right, int top, int bottom,
                    int margin, bool filter, bool boxFilter);
bool TransformImage(const unsigned char* source, unsigned char* destination, int* width, int* height,
                    const TransformOptions& options);

// Byte-string form: source must hold exactly *width x *height bytes; destination (which may be source) is set to the
// output's length.
bool TransformImage(const TSTRING* source, TSTRING* destination, int* width, int* height,
                    const TransformOptions& options);
