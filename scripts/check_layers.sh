#!/usr/bin/env bash
# Fails, naming file and line, on any include that reaches from a room into a room above it. The rooms, bottom to
# top: devicelink/ (no Qt either), platform/, services/, model/ and imaging/ (one layer; model/ neither includes nor
# links Qt's window modules), forms/, terminal/, shell/. The test support, benchmarks, fuzz targets and data (tests/ bench/ fuzz/ data/) stand
# aside: they are not checked, and including their helpers is not a layer question.
#
# An include is followed the way the compiler finds it: a quoted one first beside the including file (so
# "../shell/x.h" and "sub/x.h" are resolved against the file's folder), then from the tree's root, where the
# angle-bracket ones (<shell/x.h>) are looked for too.
#
# Usage: scripts/check_layers.sh [TREE]   (TREE: the source tree to check; this repository by default)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

declare -A layer=([devicelink]=0 [platform]=1 [services]=2 [model]=3 [imaging]=3 [forms]=4 [terminal]=5 [shell]=6)
rooms=(devicelink platform services model imaging forms terminal shell)

# model/ holds no windows: the headers of Qt's window modules are known by their folders in the Qt installation.
declare -A widgetHeader=()
qtIncludes=$(pkg-config --variable=includedir Qt6Widgets 2>/dev/null || true)
for dir in "$qtIncludes" /usr/include/*/qt6 /usr/include/qt6; do
  [[ -d $dir/QtWidgets ]] || continue
  for module in QtWidgets QtPrintSupport QtOpenGLWidgets; do
    [[ -d $dir/$module ]] || continue
    for header in "$dir/$module"/*; do
      # A few headers stay behind only to forward to Qt Gui, where their classes live now.
      [[ -e $dir/QtGui/${header##*/} || -e $dir/QtCore/${header##*/} ]] && continue
      widgetHeader[${header##*/}]=$module
    done
  done
  break
done
if ((${#widgetHeader[@]} == 0)); then
  echo "check_layers: Qt's Widgets headers are not installed, so model/ cannot be checked (scripts/install-deps.sh" \
    "installs them)" >&2
  exit 1
fi

# Lexically normalised path (no "." or ".." parts) in $normalized; a path that climbs out of the tree keeps its
# leading "..".
normalize() {
  local -a parts out=()
  local part
  IFS=/ read -ra parts <<<"$1"
  for part in "${parts[@]}"; do
    case $part in
      '' | .) ;;
      ..) if ((${#out[@]} > 0)) && [[ ${out[-1]} != .. ]]; then unset 'out[-1]'; else out+=(..); fi ;;
      *) out+=("$part") ;;
    esac
  done
  normalized=$(
    IFS=/
    echo "${out[*]}"
  )
}

status=0
for room in "${rooms[@]}"; do
  [[ -d $room ]] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    lineno=${rest%%:*}
    line=${rest#*:}
    [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]*) ]] || continue
    kind=${BASH_REMATCH[1]}
    target=${BASH_REMATCH[2]}
    if [[ $kind == '"' ]]; then shown="\"$target\""; else shown="<$target>"; fi

    # Where the include lands, relative to the tree's root.
    resolved=$target
    if [[ $kind == '"' && ($target == ./* || $target == ../* || -e ${file%/*}/$target) ]]; then
      resolved=${file%/*}/$target
    fi
    if [[ $resolved == *./* ]]; then
      normalize "$resolved"
      resolved=$normalized
    fi
    if [[ $resolved == */* ]]; then
      top=${resolved%%/*}
      if [[ -n ${layer[$top]+set} ]] && ((layer[$top] > layer[$room])); then
        echo "$file:$lineno: $room/ includes $shown from $top/, a room above it" >&2
        status=1
      fi
    fi

    if [[ $kind == '<' ]]; then
      # The device link builds without Qt.
      if [[ $room == devicelink && $target =~ ^(Q|qt/?) ]]; then
        echo "$file:$lineno: devicelink/ includes <$target>; the device link does not use Qt" >&2
        status=1
      fi
      # The model builds without Qt's window modules: its windows live in forms/.
      module=${target%%/*}
      header=${target##*/}
      if [[ $room == model && ($module == QtWidgets || $module == QtPrintSupport || $module == QtOpenGLWidgets ||
        ($target != */* && -n ${widgetHeader[$header]+set})) ]]; then
        echo "$file:$lineno: model/ includes <$target> from Qt's window modules; windows belong in forms/" >&2
        status=1
      fi
    fi
  done < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.c' \
    --include='*.inc' '^[[:space:]]*#[[:space:]]*include' "$room" | sort -t: -k1,1 -k2,2n)
done

# Nor does model/'s build link a window module (comments aside).
if [[ -d model ]]; then
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    lineno=${rest%%:*}
    line=${rest#*:}
    code=${line%%#*}
    if [[ $code =~ Qt6::(Widgets|PrintSupport|OpenGLWidgets) ]]; then
      echo "$file:$lineno: model/ links Qt6::${BASH_REMATCH[1]}; windows belong in forms/" >&2
      status=1
    fi
  done < <(find model \( -name CMakeLists.txt -o -name '*.cmake' \) -print0 | xargs -0 -r grep -nH 'Qt6::' | sort)
fi

if ((status != 0)); then
  echo "check_layers: includes reach up (layers, bottom to top: devicelink platform services model|imaging forms" \
    "terminal shell; model/ without Qt Widgets)" >&2
fi
exit "$status"
