#pragma once

#include <cstdint>

// The image handed to the application as received-data type 3, and the block the image conversions of the
// device handler read and fill.
//
// The block was laid out for a 32-bit host as eighteen 32-bit fields (72 bytes) with the pointers stored
// inline. On a 64-bit host the pointers are real pointers, so the fields keep their order but the block is
// larger: m_nBlockSize holds sizeof(IMAGE_PARAMETER_BLOCK), and that same value is the size argument that
// accompanies the block. A receiver checks m_nBlockSize before it reads the block.
//
// The pointers belong to the sender and are valid only during the call that hands the block over.
struct IMAGE_PARAMETER_BLOCK {
  int32_t m_nBlockSize = static_cast<int32_t>(sizeof(IMAGE_PARAMETER_BLOCK));
  // Image tag parameters: window left, right, bottom, top; margin, depth, subsample.
  int32_t m_nLeft = 0;
  int32_t m_nRight = 0;
  int32_t m_nBottom = 0;
  int32_t m_nTop = 0;
  int32_t m_nMargin = 0;
  int32_t m_nDepth = 0;
  int32_t m_nSubsample = 0;
  int32_t m_nFormat = 0;       // image format code F
  int32_t m_nJpegQuality = 0;  // J
  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
  unsigned char* m_pImageData = nullptr;
  int32_t m_nImageDataSize = 0;
  unsigned char* m_pBitmap = nullptr;  // bitmap-file form; null and 0 unless bitmaps were requested
  int32_t m_nBitmapSize = 0;
  unsigned char* m_pTaggedMessage = nullptr;  // the image as a tagged message
  int32_t m_nTaggedMessageSize = 0;
};
