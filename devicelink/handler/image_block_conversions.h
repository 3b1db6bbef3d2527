// Conversions between an image parameter block and the image forms of the device link, for a host that works with
// parameter blocks: the tagged IMGSHP message, the image data in its format F, and raw 8-bit grey.
//
// Every function refuses (false) a null block or one whose m_nBlockSize is not sizeof(IMAGE_PARAMETER_BLOCK).
//
// Buffers the host provides are never written past their room. An output buffer is given as its pointer and, in the
// size field beside it, its capacity in bytes; on success the size field receives the length written. When the room
// is too small nothing is written into that buffer, the size field receives the length needed and the result is
// false, so the host can retry with a larger buffer (a null pointer with size 0 asks for the length).
//
// FormatImageData and UnformatImageData change the data's length in ways the host cannot bound beforehand, so their
// result is held here: on success m_pImageData points at a buffer of this thread, valid until the next
// FormatImageData or UnformatImageData on the same thread, and the host's own buffer is left untouched.
#pragma once

#include "devicelink/handler/image_parameter_block.h"

class TSTRING;
class TTAG_IMAGE;

// Builds the framed IMGSHP message of the block's image (m_pImageData, m_nImageDataSize in format F) with the
// parameters L R B T M D S F J into m_pTaggedMessage (capacity in m_nTaggedMessageSize). The window, margin and
// subsample must give the block's width and height; data in format 4 or 5 must have the size they imply.
bool BuildTaggedImage(IMAGE_PARAMETER_BLOCK* block);

// Parses the image message at m_pTaggedMessage (m_nTaggedMessageSize bytes: a tagged IMGSHP message or one of the
// raw forms the device sends) into the block's parameters, width and height, and copies its image data into
// m_pImageData (capacity in m_nImageDataSize). With withBitmap a bitmap file of the image is also copied into
// m_pBitmap (capacity in m_nBitmapSize); without it m_nBitmapSize becomes 0. On failure the parameters are unchanged.
bool ParseTaggedImage(IMAGE_PARAMETER_BLOCK* block, bool withBitmap);

// Raw 8-bit grey data (width x height bytes) into format F, using D and J. F stays as it is.
bool FormatImageData(IMAGE_PARAMETER_BLOCK* block);

// Data in format F back to raw 8-bit grey (width x height bytes). F stays as it is, so FormatImageData brings the
// data back to the same format; a KIM stream with its own header sets width and height.
bool UnformatImageData(IMAGE_PARAMETER_BLOCK* block);

// Shared with the received-image delivery: the block's parameters, width and height from an image tag.
void CopyImageParameters(const TTAG_IMAGE& image, IMAGE_PARAMETER_BLOCK* block);

// A bitmap file of the image in a message of any format (brought to grey pixels first).
bool BuildBitmapFromMessage(TSTRING* message, TSTRING* bitmap);
