// TTAG_IMAGE: the tagged message of the imager's image-ship command (IMGSHP). Twenty-seven one-letter integer
// parameters describe the window on the sensor, depth, subsample, image format and processing; the payload is the
// image data. The hooks also let it take images that arrive without the tagged frame (the "]!!)" raw form, a JPEG, a
// BMP or a TIFF, each followed by the device's echo of the command) and write the "]!!)" request header.
//
// Lifetime: as every TTAG, neither copied nor moved; the image data buffer is owned here and is the TTAG payload.
#pragma once

#include <memory>

#include "devicelink/protocol/ttag.h"
#include "devicelink/strings/bitstring.h"

// Image format codes (parameter F). 5 is the working form; a code above 9 means the object holds no image.
enum TIMAGE_FORMAT : int {
  TIMAGE_FORMAT_KIM = 0,
  TIMAGE_FORMAT_TIFF_BINARY = 1,
  TIMAGE_FORMAT_TIFF_GROUP4 = 2,
  TIMAGE_FORMAT_TIFF_GREY = 3,
  TIMAGE_FORMAT_RAW_BINARY = 4,
  TIMAGE_FORMAT_RAW_GREY = 5,
  TIMAGE_FORMAT_JPEG = 6,
  TIMAGE_FORMAT_OUTLINED = 7,
  TIMAGE_FORMAT_BMP = 8,
  TIMAGE_FORMAT_HUFFMAN = 9,
  TIMAGE_FORMAT_EXAMINING = 10,  // set while a payload is examined; left there when the examination fails
};
inline constexpr int kTimageMaxFormat = 9;

// Status codes of the image hooks (beside the TTAG results).
enum TTAG_IMAGE_RESULT : int {
  TTAG_IMAGE_WINDOW = 10001,      // window inverted, or a raw header's size does not match its window
  TTAG_IMAGE_DEPTH = 10002,       // depth other than 1 or 8
  TTAG_IMAGE_MARGIN = 10003,      // margin negative or too large for the window
  TTAG_IMAGE_EMPTY_SIZE = 10005,  // width or height not positive after margin and subsample
};

// The window edges lie on a sensor of at most this many columns and rows, which bounds every image the tag holds.
inline constexpr int kImageWindowMaxEdge = 2047;
inline constexpr int kImageMaxSide = kImageWindowMaxEdge + 1;
inline constexpr int kImageMaxSubsample = 10;
// Length of the raw-form header "]!!)" depth "b" coding "(" and seven four-digit fields.
inline constexpr unsigned kImageRawHeaderLength = 36;

class TTAG_IMAGE : public TTAG {
 public:
  TTAG_IMAGE(const char* name, CCommunicationHandler* handler, TTRANSFER_STATUS* status,
             TCOMMAND_HANDLER* commandHandler);
  ~TTAG_IMAGE() override;

  // Parameter values, in the order they are registered and written.
  int m_nLeft = 0;                         // L
  int m_nRight = 0;                        // R, last column included
  int m_nBottom = 0;                       // B, last row included
  int m_nTop = 0;                          // T
  int m_nMargin = 0;                       // M
  int m_nDepth = 8;                        // D
  int m_nSubsample = 1;                    // S
  int m_nC = 0;                            // C
  int m_nEdge = 0;                         // E
  int m_nIR = 0;                           // IR
  int m_nHistogram = 0;                    // H
  int m_nI = 0;                            // I
  int m_nIX = 0;                           // IX
  int m_nIY = 0;                           // IY
  int m_nQ = 0;                            // Q
  int m_nV = 0;                            // V
  int m_nZ = 0;                            // Z
  int m_nDocumentFilter = 0;               // U
  int m_nA = 0;                            // A
  int m_nGamma = 0;                        // K, gamma x 10
  int m_nW = 0;                            // W
  int m_nFormat = TIMAGE_FORMAT_RAW_GREY;  // F
  int m_nJpegQuality = 80;                 // J
  int m_nG = 0;                            // G
  int m_nX = 0;                            // X
  int m_nO = 0;                            // O
  int m_nRotation = 0;                     // Y

  // Derived from the window, margin and subsample once a message has been parsed.
  int m_nWidth = 0;
  int m_nHeight = 0;

  // The image data; also the TTAG payload buffer.
  std::unique_ptr<BITSTRING> m_pImageData;

 protected:
  void OnValidate(int* result) override;
  void OnParseComplete(int* result) override;
  bool ParsePayload(TSTRING* data, int* result) override;
  bool BuildRawMessage(TSTRING* out) override;
  bool OnParameterLoaded(const char* name, int* result) override;

 private:
  // Parses the device's echo of the command (from the last occurrence of the command name at or after from) and,
  // on success, makes the bytes [start, echo) of data the image data.
  int ParseTrailer(TSTRING* data, unsigned from, unsigned start);
  int ParseRawImage(TSTRING* data);
  // Replaces the image data by data[start, end); data may be the image data itself.
  bool TakeImageBytes(TSTRING* data, unsigned start, unsigned end);
};
