// The transfer compression modes on a TSTRING, in place: the string's bytes are replaced by their compressed or
// expanded form and the result is a success flag. See compression_codec.h for the modes.
#pragma once

#include "devicelink/strings/tstring.h"

// Block-transfer form: mode 2 with stride 640; modes 3 to 5 take a 480 x 640 grey image at quality 80, smoothing 0.
bool CompressData(TSTRING* data, int mode);
// As above with the given stride for mode 2.
bool CompressData(TSTRING* data, int mode, int stride);
// Image form: mode 2 with the stride, modes 3 to 5 with the image geometry, JPEG quality and smoothing factor.
bool CompressData(TSTRING* data, int mode, int stride, int width, int height, int quality, int smoothing);

// width and height receive the image size for the JPEG modes (0 first). expectedLength > 0 is the length the data
// must expand to at most; 0 or less means unknown, and a fixed cap applies.
bool DecompressData(TSTRING* data, int mode, int* width, int* height, bool blockSmoothing, int expectedLength);
bool DecompressData(TSTRING* data, int mode, bool blockSmoothing, int expectedLength);
