#!/usr/bin/env bash
# Draws the window and every interface text under a virtual X server and saves
# them enlarged, to judge how the Chinese text reads at 12 pixels.
#   bash scripts/screenshot.sh [BUILD_DIR] [OUT_DIR]
# Writes OUT_DIR/fonts/*.png (one sheet per candidate face and rendering),
# OUT_DIR/window/*.png (the window as the program draws it), the same at the
# screen scales of 150 % and 200 % in OUT_DIR/window-1.5 and OUT_DIR/window-2,
# and OUT_DIR/readme/readme.png (a picture shown, for docs/screenshot.png). Faces that are
# not installed are skipped; to compare them all, install fonts-noto-cjk and
# fonts-arphic-uming as well.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$build/screenshots}

cmake --build "$build" --target vexilo_screenshot
tool=$build/tools/vexilo_screenshot
mkdir -p "$out/fonts" "$out/window" "$out/readme"
export QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu LC_ALL=C.UTF-8
xvfb-run -a -s "-screen 0 1024x768x24" "$tool" fonts "$out/fonts"
xvfb-run -a -s "-screen 0 1024x768x24" "$tool" window "$out/window"
for scale in 1.5 2; do
  mkdir -p "$out/window-$scale"
  QT_SCALE_FACTOR=$scale xvfb-run -a -s "-screen 0 2560x1600x24" "$tool" window "$out/window-$scale"
done
xvfb-run -a -s "-screen 0 1024x768x24" "$tool" readme "$out/readme"
echo "Screenshots in $out"
