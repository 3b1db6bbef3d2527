// The small answers the device gives while a firmware download is prepared: its type, size limits and application
// mask. They arrive from the device, so any bytes must give an answer or a refusal, never a read outside them.
#pragma once

#include <cstdint>

#include "devicelink/strings/tstring.h"

namespace download_answers {

// The whole of text is a decimal number; values beyond INT_MAX read as INT_MAX (no image can be that large).
bool ParseDecimal(const char* text, unsigned length, int* value);

// The whole of text is a hexadecimal number that fits 32 bits.
bool ParseHex32(const char* text, unsigned length, uint32_t* value);

// The device type of an answer "APP,"/"BOOT,", a non-zero decimal number, an optional ",", then exactly one byte
// more (the CR); 0 for any other answer. *bootRunning says whether the boot loader answered.
int ParseDeviceTypeAnswer(const TSTRING& reply, bool* bootRunning);

}  // namespace download_answers
