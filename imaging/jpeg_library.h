// The JPEG functions image processing calls: compress an 8-bit grey image in place in a buffer, and decode JPEG data
// in place back into grey pixels, through the device link's JPEG codec (libjpeg).
#pragma once

#include <QSize>

#include <cstddef>
#include <cstdint>

enum ImageStatus : int {
  JPEG_SUCCESS = 0,
  JPEG_ERR_PARAMETER = 1,
  JPEG_ERR_MEMORY = 2,
  JPEG_ERR_COMPRESS_FAILED = 3,
  JPEG_ERR_DECOMPRESS_FAILED = 4,
  JPEG_ERR_BUFFER_TOO_SMALL = 5,
};

enum JPEG_METHOD : int { JPEG_INT_SLOW = 0, JPEG_INT_FAST = 1, JPEG_FLOAT = 2 };

// Compresses the size.width() x size.height() grey pixels at the start of buffer into JPEG data written over the
// same buffer, which holds capacity bytes; *length receives the compressed length. Quality 0..100 (clamped); the
// float method is done as the accurate integer one.
ImageStatus JpegCompressData(std::uint8_t* buffer, std::size_t capacity, std::size_t* length, const QSize* size,
                             int quality, JPEG_METHOD method);
// Decodes compressedLength bytes of grey JPEG data at the start of buffer into pixels written over the same buffer
// (capacity bytes); *length receives the number of pixel bytes and *size the picture's size.
ImageStatus JpegDecompressData(std::uint8_t* buffer, std::size_t compressedLength, std::size_t capacity,
                               std::size_t* length, QSize* size);
