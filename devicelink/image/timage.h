// TIMAGE: the device link's image object. An IMGSHP image tag holding one image in one of ten formats (parameter F)
// and converting between the working form, raw 8-bit grey (F = 5, width x height bytes, top row first), and every
// other format.
//
// A conversion is built aside and committed with the new format only when it succeeded, so a failed FormatImage or
// UnformatImage leaves data, format and size as they were. Every format is checked against width and height: the
// working form must hold exactly width x height bytes, and a decoded file must have the object's dimensions.
#pragma once

#include "devicelink/image/ttag_image.h"
#include "devicelink/strings/tstring.h"

class TIMAGE : public TTAG_IMAGE {
 public:
  TIMAGE();
  // An 8-bit grey image of width x height bytes; copied in when the window it makes validates.
  TIMAGE(const unsigned char* pixels, int width, int height);
  // The window [left, right] x [top, bottom] (bounds included) of a larger 8-bit image whose rows are stride bytes
  // apart; pixels must hold (bottom + 1) x stride bytes. Copied in when the window validates and fits the stride.
  TIMAGE(const unsigned char* pixels, int stride, int left, int right, int top, int bottom);
  // Loads a received message (tagged, or one of the raw forms).
  explicit TIMAGE(TSTRING* message);
  ~TIMAGE() override;

  // Empty image in the working form with the default parameters and settings.
  void Reset();
  // Working form to format 0..9. False, nothing changed, for another format, an image not in the working form or
  // whose data is not width x height bytes, or a failed conversion.
  bool FormatImage(int format);
  // Current format to the working form. False, nothing changed, for an unknown format or a failed conversion
  // (including data whose size does not match the object's width and height).
  bool UnformatImage();

  // out = one byte per input byte: 0 below the threshold, 255 otherwise. in and out may be one string.
  virtual bool Binarize(const TSTRING* in, TSTRING* out, int width, int height, bool flag);
  virtual bool Outline(const TSTRING* in, TSTRING* out, int width, int height, bool flag);

  int m_nSmoothing = 0;           // passed to JPEG compression
  bool m_bFastDct = true;         // JPEG work with compression mode 4, else 3
  bool m_bBlockSmoothing = true;  // passed to JPEG decompression
  int m_nThreshold = 128;         // binarisation threshold

 private:
  void Initialise();
  [[nodiscard]] bool HoldsWorkingImage() const;
  bool Format(int format, BITSTRING* out);
  bool Unformat(BITSTRING* out, int* width, int* height, int* depth);
};
