#!/bin/sh
# Builds the Debian package from a built tree into WORK_DIR and prints its path.
# Exits 77 when the Debian tools are missing.
# Usage: make_deb.sh BUILD_DIR WORK_DIR VERSION
set -eu
build=$1 work=$2 version=$3

for tool in cpack dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (scripts/setup.sh installs dpkg-dev)" >&2
    exit 77
  fi
done
if [ ! -f "$build/CPackConfig.cmake" ]; then
  echo "no CPackConfig.cmake in $build" >&2
  exit 1
fi
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "cpack failed: are all targets built? (cmake --build $build)" >&2
  exit 1
fi
deb="$work/vexilo_${version}_$(dpkg --print-architecture).deb"
if [ ! -f "$deb" ]; then
  echo "expected $deb; cpack made:" >&2
  ls "$work" >&2
  exit 1
fi
echo "$deb"
