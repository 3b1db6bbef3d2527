#!/usr/bin/env bash
# Fails, naming file and line, on any include that reaches from a room into a room above it. The rooms, bottom to
# top: devicelink/ (no Qt either), platform/, services/, model/ and imaging/ (one layer), terminal/, shell/. The test
# support, benchmarks, fuzz targets and data (tests/ bench/ fuzz/ data/) stand aside: they are not checked, and
# including their helpers is not a layer question.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A layer=([devicelink]=0 [platform]=1 [services]=2 [model]=3 [imaging]=3 [terminal]=4 [shell]=5)

status=0
for room in devicelink platform services model imaging terminal shell; do
  [[ -d $room ]] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    lineno=${rest%%:*}
    line=${rest#*:}
    [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]*) ]] || continue
    target=${BASH_REMATCH[2]}
    if [[ ${BASH_REMATCH[1]} == '"' && $target == */* ]]; then
      top=${target%%/*}
      if [[ -n ${layer[$top]+set} ]] && ((layer[$top] > layer[$room])); then
        echo "$file:$lineno: $room/ includes \"$target\" from $top/, a room above it" >&2
        status=1
      fi
    fi
    # The device link builds without Qt.
    if [[ $room == devicelink && ${BASH_REMATCH[1]} == '<' && $target =~ ^(Q|qt/?) ]]; then
      echo "$file:$lineno: devicelink/ includes <$target>; the device link does not use Qt" >&2
      status=1
    fi
  done < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.c' \
                --include='*.inc' '^[[:space:]]*#[[:space:]]*include' "$room" | sort -t: -k1,1 -k2,2n)
done

if ((status != 0)); then
  echo "check_layers: includes reach up (layers, bottom to top: devicelink platform services model|imaging terminal shell)" >&2
fi
exit "$status"
