#!/usr/bin/env bash
# Installs the Debian packages Imvara needs to build, test and run, and any packages named as arguments (tools that
# need more, such as the benchmarks' peers). Only what is missing is installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git mold
  clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libjpeg62-turbo-dev liblzo2-dev
  qt6-base-dev libzint-dev libudev-dev libtiff-dev
  python3 python3-pil python3-lzo python3-scipy libjpeg-turbo-progs libtiff-tools srecord
  poppler-utils fonts-liberation2
  libzxing-dev
  util-linux mount
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  # A package removed but not purged is still known to dpkg -s; only "installed" counts.
  if [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" != "installed" ]; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
