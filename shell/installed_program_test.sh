#!/usr/bin/env bash
# The installed program stands on its own. The build is installed into a temporary prefix, the prefix's settings
# name a simulated scanner as the port, and the installed program is started offscreen, from another folder, in a
# mount namespace where the source tree (and the build inside it) is an empty folder (where such namespaces are
# allowed). It must connect with the
# settings and data set of the prefix, find its help there, and write nothing into the prefix.
#   installed_program_test.sh BUILD_DIR SOURCE_DIR DEVSIM
set -euo pipefail
build=$1
source=$(cd "$2" && pwd -P)
devsim=$3

work=$(mktemp -d)
sim=
cleanup() {
  if [ -n "$sim" ]; then kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Hiding the source tree needs a private user and mount namespace. Where none is allowed only that step is left
# out: the program still starts from the prefix, from another folder, and must load from there alone.
hide=1
if ! unshare -rm true 2>/dev/null; then
  echo "NOTE: no user and mount namespace (unshare -rm); the source tree stays visible to the program" >&2
  hide=0
fi

prefix="$work/prefix with space"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "install"; }
share="$prefix/share/imvara"
for f in bin/imvara share/imvara/settings.ini share/imvara/config/Splash.ini share/applications/imvara.desktop \
         share/icons/hicolor/scalable/apps/imvara.svg; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
[ -n "$(ls -A "$share/config/dat files" 2>/dev/null)" ] || fail "no data set is installed"
grep -qx "Exec=\"$prefix/bin/imvara\"" "$prefix/share/applications/imvara.desktop" ||
  fail "the desktop entry does not start the installed program: $(grep Exec "$prefix/share/applications/imvara.desktop")"
grep -qx "Icon=imvara" "$prefix/share/applications/imvara.desktop" || fail "the desktop entry names no icon"

# The scanner the prefix's own settings point at: the program finds it only through them.
link="$work/scanner"
"$devsim" --personality newer-imager --link "$link" --quiet >"$work/devsim.log" 2>&1 &
sim=$!
for _ in $(seq 300); do [ -e "$link" ] && break; sleep 0.1; done
[ -e "$link" ] || fail "the simulated scanner did not start"
sed -i "s|^CommPort=.*|CommPort=\"$link\"|" "$share/settings.ini"
grep -q "^AutoDetectDevice=1" "$share/settings.ini" || fail "the installed settings do not connect at start"

(cd "$prefix" && find . -print | sort) >"$work/before.txt"
mkdir -p "$work/empty" "$work/home" "$work/elsewhere"
cd "$work/elsewhere"
hider=()
if [ "$hide" -eq 1 ]; then
  hider=(unshare -rm sh -c 'mount --bind "$1" "$2" || exit 4; if ls -A "$2" | grep -q .; then exit 3; fi; shift 2; exec "$@"'
         hide "$work/empty" "$source")
fi
set +e
env -u IMVARA_SYSTEM_SETTINGS -u IMVARA_USER_SETTINGS \
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_STATE_HOME="$work/home/state" TMPDIR="$work/home" \
  QT_QPA_PLATFORM=offscreen IMVARA_SPLASH_MS=0 IMVARA_REPORT_READY=1 IMVARA_EXTRA_PORTS="$link" \
  timeout --kill-after=10 120 "${hider[@]}" "$prefix/bin/imvara" >"$work/out.txt" 2>"$work/err.txt"
code=$?
set -e
# 4: the source tree could not be hidden; 3: it was, but is not empty. Either way the run proved nothing.
[ "$code" -ne 4 ] || { cat "$work/err.txt" >&2; fail "the source tree could not be hidden (mount --bind failed)"; }
[ "$code" -ne 3 ] || fail "the hidden source tree is not empty"
# A program that misses its files stops at a message box that nobody answers offscreen: 124 is the deadline's.
[ "$code" -eq 0 ] || { cat "$work/out.txt" "$work/err.txt" >&2; fail "the installed program ended with $code"; }

grep -q 'ready after .*Synchronized' "$work/out.txt" ||
  { cat "$work/out.txt" "$work/err.txt" >&2; fail "the installed program did not connect with the prefix's settings"; }
grep -qx "imvara help: $share/help/.*" "$work/out.txt" ||
  { cat "$work/out.txt" >&2; fail "the installed program did not find its help in the prefix"; }
user="$work/home/config/Veltrix/Imvara/settings.ini"
grep -q "CommPort=\"$link\"" "$user" || fail "the prefix's port default did not reach the user's settings"
(cd "$prefix" && find . -print | sort) >"$work/after.txt"
diff "$work/before.txt" "$work/after.txt" >&2 || fail "the program wrote into its installation"
echo "installed program: $(grep 'ready after' "$work/out.txt")"
