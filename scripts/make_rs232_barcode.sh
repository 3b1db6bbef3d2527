#!/usr/bin/env bash
# Regenerates data/config/bitmaps/RS232BarCode.bmp from scripts/make_rs232_barcode.cpp.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/tools
mkdir -p "$out" data/config/bitmaps
c++ -std=c++20 -O2 -Wall -Wextra -o "$out/make_rs232_barcode" scripts/make_rs232_barcode.cpp -lzint
"$out/make_rs232_barcode" data/config/bitmaps/RS232BarCode.bmp
