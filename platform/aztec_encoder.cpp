/*
 * Turns a message into an Aztec symbol with zint and writes it as a black and white BMP. The input
 * is checked first, then zint draws one pixel per module, the pixels are reduced to a grid of dark
 * flags, and that grid is enlarged and framed while the BMP bytes are built in memory. The file is
 * written only once the whole image exists, so a failed encoding leaves the output path untouched.
 */
#include "platform/aztec_encoder.h"

#include <zint.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/atomic_file.h"

namespace aztec {
namespace {

struct SymbolDeleter {
  void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// A grid of modules, true for dark.
struct Modules {
  int width = 0;
  int height = 0;
  std::vector<bool> dark;
};

struct Encoded {
  int error = 0;
  std::string text;
  Modules modules;
};

// The size is passed apart from the record so that the same message can be tried at another one.
// The symbol is freed on return, so the error text and the modules are copied out of it.
Encoded Encode(const AztecInput_t& input, int symbolSize) {
  Encoded out;
  Symbol symbol(ZBarcode_Create());
  if (!symbol) {
    out.error = ZINT_ERROR_MEMORY;
    out.text = "out of memory";
    return out;
  }
  symbol->symbology = BARCODE_AZTEC;
  symbol->input_mode = DATA_MODE;  // the bytes as they are, no character-set conversion
  symbol->scale = 0.5f;            // one pixel per module; the modules are scaled here
  if (input.nErrorCorrection > 0) symbol->option_1 = input.nErrorCorrection;
  if (symbolSize > 0) symbol->option_2 = symbolSize;
  const int error = ZBarcode_Encode_and_Buffer(symbol.get(), reinterpret_cast<const unsigned char*>(input.pMessage),
                                               input.nMessageLength, 0);
  // Codes below ZINT_ERROR are warnings: a symbol was still made and is used.
  if (error >= ZINT_ERROR) {
    out.error = error;
    out.text = symbol->errtxt;
    return out;
  }
  const int w = symbol->bitmap_width;
  const int h = symbol->bitmap_height;
  // The bound of 1000 also keeps the later size arithmetic in range: at most (1000 + 2 * 16) * 32
  // = 33024 pixels a side.
  if (symbol->bitmap == nullptr || w <= 0 || h <= 0 || w > 1000 || h > 1000) {
    out.error = ZINT_ERROR_ENCODING_PROBLEM;
    out.text = "unexpected symbol size";
    return out;
  }
  out.modules.width = w;
  out.modules.height = h;
  out.modules.dark.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
      out.modules.dark[at] = symbol->bitmap[at * 3] < 128;  // red of the RGB triple
    }
  }
  return out;
}

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

// A 1-bit BMP, bottom-up rows, palette entry 0 black and 1 white.
std::string ToBmp(const Modules& modules, int moduleSize, int quietZone) {
  const int width = (modules.width + 2 * quietZone) * moduleSize;
  const int height = (modules.height + 2 * quietZone) * moduleSize;
  // Rows are padded to whole 4-byte units: 15 modules with a quiet zone of 1 at 2 pixels each make
  // 34 pixels, and (34 + 31) / 32 * 4 = 8 bytes.
  const uint32_t rowBytes = static_cast<uint32_t>((width + 31) / 32 * 4);
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
  // File header, info header and two 4-byte palette entries: the pixels start at byte 62.
  const uint32_t offset = 14 + 40 + 8;
  std::string out;
  out.reserve(offset + imageBytes);
  out += "BM";
  PutLe(out, offset + imageBytes, 4);
  PutLe(out, 0, 4);
  PutLe(out, offset, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<uint32_t>(width), 4);
  PutLe(out, static_cast<uint32_t>(height), 4);
  PutLe(out, 1, 2);  // planes
  PutLe(out, 1, 2);  // bits per pixel
  PutLe(out, 0, 4);  // no compression
  PutLe(out, imageBytes, 4);
  PutLe(out, 3780, 4);  // 96 dots per inch
  PutLe(out, 3780, 4);
  PutLe(out, 2, 4);
  PutLe(out, 2, 4);
  PutLe(out, 0x00000000, 4);  // black
  PutLe(out, 0x00FFFFFF, 4);  // white
  std::vector<unsigned char> row(rowBytes);
  for (int y = height - 1; y >= 0; --y) {
    std::fill(row.begin(), row.end(), 0xFF);
    // Negative inside the quiet zone: with 2-pixel modules and a zone of 1, y = 0 gives -1 and y =
    // 2 gives 0.
    const int my = y / moduleSize - quietZone;
    for (int x = 0; x < width; ++x) {
      const int mx = x / moduleSize - quietZone;
      const bool dark = my >= 0 && my < modules.height && mx >= 0 && mx < modules.width &&
                        modules.dark[static_cast<std::size_t>(my) * static_cast<std::size_t>(modules.width) +
                                     static_cast<std::size_t>(mx)];
      // The leftmost pixel is the highest bit: x = 10 clears 0x20 in byte 1, which selects palette
      // entry 0.
      if (dark) row[static_cast<std::size_t>(x / 8)] &= static_cast<unsigned char>(~(0x80u >> (x % 8)));
    }
    out.append(reinterpret_cast<const char*>(row.data()), row.size());
  }
  return out;
}

bool TooLong(int error) {
  return error == ZINT_ERROR_TOO_LONG;
}

}  // namespace

Result EncodeFile(const AztecInput_t& input, const char* outputPath) {
  Result result;
  if (input.pMessage == nullptr || outputPath == nullptr || input.nMessageLength <= 0 ||
      input.nMessageLength > kMaxMessageLength || input.nModuleSize < 1 || input.nModuleSize > kMaxModuleSize ||
      input.nErrorCorrection < 0 || input.nErrorCorrection > 4 || input.nSymbolSize < 0 ||
      input.nSymbolSize > kLargestSymbol || input.nQuietZone < 0 || input.nQuietZone > 16) {
    result.status = Status::InvalidInput;
    return result;
  }
  Encoded encoded = Encode(input, input.nSymbolSize);
  if (encoded.error != 0) {
    result.detail = encoded.text;
    // A message that is too long is encoded again at the largest size, just to learn whether it
    // would fit; that symbol is thrown away. When the largest size was asked for already, the
    // second try is skipped.
    if (!TooLong(encoded.error)) {
      result.status = Status::EncoderFailed;
    } else if (input.nSymbolSize != kLargestSymbol && Encode(input, kLargestSymbol).error == 0) {
      result.status = Status::TooLongForCorrection;
    } else {
      result.status = Status::TooLong;
    }
    return result;
  }
  if (!platform::WriteFileAtomically(outputPath, ToBmp(encoded.modules, input.nModuleSize, input.nQuietZone),
                                     &result.detail)) {
    result.status = Status::WriteFailed;
    return result;
  }
  result.status = Status::Written;
  return result;
}

}  // namespace aztec

int kdAztecEncodeFile(const AztecInput_t* input, const char* outputPath) {
  if (input == nullptr) return 0;
  return aztec::EncodeFile(*input, outputPath).status == aztec::Status::Written ? 1 : 0;
}
