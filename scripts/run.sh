#!/usr/bin/env bash
# Builds Vexilo (installing what is missing) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build --target vexilo
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "vexilo: no display found (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "Start it on a desktop, or inside a virtual display with:" >&2
  echo "  QTWEBENGINE_DISABLE_SANDBOX=1 xvfb-run -a -s '-screen 0 1280x800x24' build/src/ui/vexilo" >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi # Chromium refuses its sandbox as root
exec build/src/ui/vexilo
