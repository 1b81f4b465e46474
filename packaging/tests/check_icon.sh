#!/bin/sh
# The installed icons: the SVG, and a PNG for every size, each of the size its
# theme folder promises and showing a picture on a transparent background.
# Usage: check_icon.sh ICON_CHECK SHARE_DIR
set -eu
icon_check=$1 share=$2
id=org.example.vexilo
failed=0

svg="$share/icons/hicolor/scalable/apps/$id.svg"
if [ -s "$svg" ] && grep -q '<svg' "$svg"; then
  echo "icon ok: $svg"
else
  echo "missing or not an SVG: $svg"
  failed=1
fi

for size in 16 24 32 48 64 128 256; do
  icon="$share/icons/hicolor/${size}x${size}/apps/$id.png"
  if [ ! -s "$icon" ]; then
    echo "missing icon: $icon"
    failed=1
    continue
  fi
  # PNG signature, then the IHDR width and height as big-endian 32-bit numbers.
  signature=$(od -An -tx1 -N8 "$icon" | tr -d ' \n')
  if [ "$signature" != "89504e470d0a1a0a" ]; then
    echo "not a PNG: $icon"
    failed=1
    continue
  fi
  width=$(od -An -tu4 --endian=big -j16 -N4 "$icon" | tr -d ' ')
  height=$(od -An -tu4 --endian=big -j20 -N4 "$icon" | tr -d ' ')
  if [ "$width" != "$size" ] || [ "$height" != "$size" ]; then
    echo "$icon is ${width}x${height}, expected ${size}x${size}"
    failed=1
    continue
  fi
  "$icon_check" "$icon" "$size" || failed=1
done

# Nothing else in the theme: a stray size would be an icon nobody checks.
unexpected=$(find "$share/icons" -type f ! -path "*/scalable/apps/$id.svg" \
  ! -regex ".*/hicolor/\(16\|24\|32\|48\|64\|128\|256\)x[0-9]*/apps/$id\.png")
if [ -n "$unexpected" ]; then
  echo "unexpected icons: $unexpected"
  failed=1
fi
exit "$failed"
