#!/usr/bin/env bash
# vexilo.exe under Wine beside the Linux build, in one run, under one Xvfb of
# our own, taking turns: from just before the start to the window mapped, and
# to the first picture on the screen (an 800 x 600 PNG of one colour, named
# on the command line, shown at 100 %), both seen by xwatch as in run.sh.
# Wine is not Windows: these figures say what Wine costs on top of the
# program, not how fast it is on Windows, and no goal is set.
#
# Usage: bench/startup/wine.sh BUILD_DIR WINDOWS_BIN_DIR
#   (build `vexilo` and `vexilo_bench_xwatch` in BUILD_DIR, and vexilo.exe
#   with scripts/windows.sh; this script builds nothing)
# Environment: ROUNDS (default 5), TIMEOUT (seconds a step may take,
# default 60).
set -euo pipefail
export LC_ALL=C # EPOCHREALTIME with a full stop
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR WINDOWS_BIN_DIR" >&2; exit 2; }
build=$(realpath "$1")
windows_bin=$(realpath "$2")
rounds=${ROUNDS:-5}
timeout=${TIMEOUT:-60}
xwatch=$(find "$build" -type f -name xwatch -perm -u+x -print -quit)
[ -n "$xwatch" ] || { echo "build vexilo_bench_xwatch first" >&2; exit 2; }

scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
finish() {
  wineserver -k 2>/dev/null || true
  [ -z "${xvfb_pid:-}" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap finish EXIT

Xvfb :74 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=:74
sleep 1
timeout 300 wineboot -i >/dev/null 2>&1

mkdir -p "$scratch/pictures"
python3 - "$scratch/pictures/a.png" <<'EOF'
import struct, sys, zlib
width, height = 800, 600
raw = b"".join(b"\x00" + b"\xff\x00\xff" * width for _ in range(height))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
EOF
linux_picture=$scratch/pictures/a.png
wine_picture="Z:${linux_picture//\//\\}"

# One start: prints "MAP_MS PICTURE_MS" ("-" for what did not come).
measure() {
  local run
  run=$(mktemp -d "$scratch/run-XXXX")
  "$xwatch" "$timeout" FF00FF 40000 >"$run/watch" &
  local watch=$!
  for _ in $(seq 500); do grep -q '^ready' "$run/watch" 2>/dev/null && break; sleep 0.01; done
  local start=$EPOCHREALTIME
  "$@" >"$run/out" 2>&1 &
  local pid=$!
  wait "$watch" || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  local start_us=${start/./} map=- shown=-
  local at
  at=$(awk '$1 == "map" { print $2 }' "$run/watch")
  [ -z "$at" ] || map=$(( (at / 1000 - start_us) / 1000 ))
  at=$(awk '$1 == "colour" { print $2 }' "$run/watch")
  [ -z "$at" ] || shown=$(( (at / 1000 - start_us) / 1000 ))
  echo "$map $shown"
}

linux() { HOME=$scratch/home-linux QT_QPA_PLATFORM=xcb "$build/src/ui/vexilo" "$linux_picture"; }
windows() { wine "$windows_bin/vexilo.exe" "$wine_picture"; }

mkdir -p "$scratch/home-linux"
measure linux >/dev/null   # unmeasured: the binaries into the page cache
measure windows >/dev/null # and Wine's own start-up of a fresh prefix
echo "round  linux-map  linux-picture  wine-map  wine-picture  (ms from start)"
for round in $(seq "$rounds"); do
  read -r lm lp < <(measure linux)
  read -r wm wp < <(measure windows)
  printf '%5d  %9s  %13s  %8s  %12s\n' "$round" "$lm" "$lp" "$wm" "$wp"
done
