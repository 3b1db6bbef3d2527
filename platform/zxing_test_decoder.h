// Test helper: reads bar codes in pictures with zxing-cpp, the independent reader the tests hold our symbols to.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace zxing_test {

struct Decoded {
  QByteArray bytes;  // the symbol's content, byte for byte
  QString format;    // "Aztec", "Code128", ...
  bool readerInit = false;
};

// The first symbol found in the picture; nothing when none is found.
[[nodiscard]] std::optional<Decoded> Decode(const QImage& image);
[[nodiscard]] std::optional<Decoded> DecodeFile(const QString& path);

}  // namespace zxing_test
