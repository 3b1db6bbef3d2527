// Writes the RS-232 configuration bar code that ships with the program: a Code 128 reader-programming symbol
// (FNC3 first) carrying the plug-and-play command that puts a scanner on its RS-232 port with the serial defaults.
// Run scripts/make_rs232_barcode.sh after changing it and commit the bitmap.
#include <zint.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_rs232_barcode OUTPUT.bmp\n");
    return 2;
  }
  zint_symbol* symbol = ZBarcode_Create();
  if (symbol == nullptr) return 1;
  symbol->symbology = BARCODE_CODE128;
  symbol->input_mode = DATA_MODE;
  symbol->output_options = READER_INIT;  // a programming symbol, not data to transmit
  symbol->show_hrt = 0;                  // the dialog and the print-out write their own caption
  symbol->scale = 0.5f;                  // one pixel per module
  symbol->height = 60.0f;                // modules high
  symbol->whitespace_width = 10;         // the quiet zone on both sides
  std::snprintf(symbol->outfile, sizeof symbol->outfile, "%s", argv[1]);
  const char* command = "PAP232.";
  const int error = ZBarcode_Encode_and_Print(symbol, reinterpret_cast<const unsigned char*>(command),
                                              static_cast<int>(std::strlen(command)), 0);
  if (error >= ZINT_ERROR) std::fprintf(stderr, "%s\n", symbol->errtxt);
  ZBarcode_Delete(symbol);
  return error >= ZINT_ERROR ? 1 : 0;
}
