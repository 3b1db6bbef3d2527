// What the device handler hands the application for each kind of received data: the data type and the bytes, or the
// image parameter block, of XEventHandler::ProcessReceivedData (types in devicelink/handler/transfer_codes.h).
//
// Each function returns the post-transfer processor's result: kReceivedDataTaken when the receiver returned non-zero,
// kReceivedDataRefused when it returned 0, and 0 when there is no receiver for that type (the result is then left as
// the tag processor set it) - except the flash-image store text, which counts as refused without a receiver.
#pragma once

#include <functional>

class TSTRING;
class TTAG;
class TTAG_DECODE_RESULT;
class TTAG_IMAGE;

using ReceivedDataReceiver = std::function<int(int dataType, void* data, int size)>;

inline constexpr int kReceivedDataTaken = 1;
inline constexpr int kReceivedDataRefused = 12;

// Type 0: a text block of the parser, or the text of VRFRES, VRFRFM and VRFUNC.
int DeliverReceivedText(const ReceivedDataReceiver& receiver, const TSTRING* text);

// Type 1: the image as a complete tagged message with its frame; with parameterBlocks type 3, an
// IMAGE_PARAMETER_BLOCK that also holds the message and, with bitmaps, a bitmap file of the image.
int DeliverReceivedImage(const ReceivedDataReceiver& receiver, TTAG_IMAGE* image, bool parameterBlocks, bool bitmaps);

// Type 0: "\r\nDecoded data result:\r\nAIM ID: <aid>\r\nTessaro ID: <cid>\r\nData:   <data>\r\n", its size
// counting the terminating zero; 16-bit data (WCHAR 1) is narrowed first.
int DeliverDecodedData(const ReceivedDataReceiver& receiver, TTAG_DECODE_RESULT* tag);

// Type 2, to the plain received-data callback only: the FLSSTO message as a complete tagged message.
int DeliverFlashStoreText(const ReceivedDataReceiver& plainCallback, TTAG* tag);
