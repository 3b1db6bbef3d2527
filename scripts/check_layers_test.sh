#!/usr/bin/env bash
# Runs scripts/check_layers.sh over a small tree with one include (or link) per file and checks which files it
# names: every case is one row, "file|its first line|flagged or passes".
set -euo pipefail
checker="$(cd "$(dirname "$0")" && pwd)/check_layers.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

cases=(
  'shell/down.cpp|#include "model/device.h"|passes'
  'model/up_quoted.cpp|#include "shell/main_window.h"|flagged'
  'model/up_angle.cpp|#include <shell/main_window.h>|flagged'
  'model/up_relative.cpp|#include "../shell/main_window.h"|flagged'
  'model/config/up_relative_deeper.cpp|#include "../../terminal/port.h"|flagged'
  'model/config/up_through_dots.cpp|#include "model/../shell/main_window.h"|flagged'
  'shell/down_relative.cpp|#include "../model/device.h"|passes'
  'model/config/own_room_relative.cpp|#include "../device.h"|passes'
  'imaging/up_to_forms.cpp|#include "forms/form_choose_device.h"|flagged'
  'forms/down_to_model.cpp|#include "model/device.h"|passes'
  'forms/up_to_terminal.cpp|#include <terminal/port.h>|flagged'
  'terminal/down_to_forms.cpp|#include "forms/form_choose_device.h"|passes'
  'model/widget_class.cpp|#include <QDialog>|flagged'
  'model/widget_module.h|#include <QtWidgets/QWidget>|flagged'
  'model/print_dialog.cpp|#include <QPrintDialog>|flagged'
  'model/core_class.cpp|#include <QString>|passes'
  'model/gui_class.cpp|#include <QAction>|passes'
  'imaging/widget_class.cpp|#include <QWidget>|passes'
  'forms/widget_class.cpp|#include <QDialog>|passes'
  'devicelink/qt_class.cpp|#include <QString>|flagged'
  'model/CMakeLists.txt|imvara_add_library(x SOURCES x.cpp PUBLIC_LIBS Qt6::Core Qt6::Widgets)|flagged'
  'model/config/windows.cmake|  PUBLIC_LIBS Qt6::PrintSupport)|flagged'
  'model/text/CMakeLists.txt|# the windows (Qt6::Widgets) are in forms/|passes'
  'forms/CMakeLists.txt|imvara_add_library(y SOURCES y.cpp PUBLIC_LIBS Qt6::Widgets)|passes'
)

for row in "${cases[@]}"; do
  IFS='|' read -r file line _ <<<"$row"
  mkdir -p "$tree/${file%/*}"
  printf '%s\n' "$line" >"$tree/$file"
done
# What the relative includes above land on.
mkdir -p "$tree/shell" "$tree/terminal"
touch "$tree/model/device.h" "$tree/shell/main_window.h" "$tree/terminal/port.h"

set +e
report=$("$checker" "$tree" 2>&1)
result=$?
set -e

failures=0
for row in "${cases[@]}"; do
  IFS='|' read -r file line expected <<<"$row"
  if grep -q "^$file:1: " <<<"$report"; then got=flagged; else got=passes; fi
  if [[ $got != "$expected" ]]; then
    echo "FAIL: $file ($line) $got, expected $expected" >&2
    failures=$((failures + 1))
  fi
done
if ((result == 0)); then
  echo "FAIL: the checker passed a tree with includes that reach up" >&2
  failures=$((failures + 1))
fi
if ((failures > 0)); then
  echo "$report" >&2
  exit 1
fi
echo "check_layers: every case as expected"
