#!/bin/sh
# The built icon is a PNG of the size its theme folder promises.
set -eu
icon=$1 size=$2
[ -s "$icon" ] || { echo "missing icon: $icon"; exit 1; }
# PNG signature, then the IHDR width and height as big-endian 32-bit numbers.
signature=$(od -An -tx1 -N8 "$icon" | tr -d ' \n')
[ "$signature" = "89504e470d0a1a0a" ] || { echo "not a PNG: $icon"; exit 1; }
width=$(od -An -tu4 --endian=big -j16 -N4 "$icon" | tr -d ' ')
height=$(od -An -tu4 --endian=big -j20 -N4 "$icon" | tr -d ' ')
if [ "$width" != "$size" ] || [ "$height" != "$size" ]; then
  echo "icon is ${width}x${height}, expected ${size}x${size}"
  exit 1
fi
echo "icon ok: ${width}x${height} PNG"
