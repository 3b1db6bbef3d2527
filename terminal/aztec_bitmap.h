// The bar-code windows' use of the Aztec encoder: the record filled for a message, and what to tell the user when no
// symbol was written.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/aztec_encoder.h"

namespace aztec_bitmap {

// Zeroes and fills the encoder's record (the message, its length, the module size, the symbol size) and writes the
// symbol as a bitmap file at path.
[[nodiscard]] aztec::Result Write(const QByteArray& message, int moduleSize, const QString& path, int symbolSize = 0);

// The message for a result other than Written; for TooLongForCorrection it is the question whether to build the
// largest symbol instead.
[[nodiscard]] QString FailureText(const aztec::Result& result, qsizetype messageLength);

}  // namespace aztec_bitmap
