#!/usr/bin/env bash
# The Windows build: vexilo-swap.exe and the file core, cross-built with
# mingw-w64 and statically linked (no DLL to ship); with "test", their tests
# run under Wine in a fresh Wine prefix made in a temporary folder.
#
#   bash scripts/windows.sh          build into build-windows/bin
#   bash scripts/windows.sh test     build, then run the tests under Wine
#
# Installs the Debian packages it needs; needs root or sudo for that.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++-mingw-w64-x86-64-posix wine64 wine googletest cmake ninja-build)
bash scripts/install-missing.sh "${packages[@]}"

build=${VEXILO_WINDOWS_BUILD:-build-windows}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" -Wno-dev
cmake --build "$build"

[ "${1:-}" = test ] || exit 0

source scripts/fresh-wine-prefix.sh

# Wine 8 makes no junctions or links to folders; a loop through a Unix link,
# which Wine shows as a plain folder, stands in for one in the walk's test.
mkdir -p "$scratch/loop/top"
ln -s "$scratch/loop/top" "$scratch/loop/top/up"
VEXILO_TEST_LOOP_FOLDER="$(windowsName "$scratch/loop/top")"
export VEXILO_TEST_LOOP_FOLDER

# Every test program: the Windows-only ones (tests/windows) and the core's
# tests that hold on both systems (tests/core), each under a time limit, so
# that a hung Wine cannot hold CI.
status=0
for program in "$build"/bin/test_*.exe; do
  echo "== $(basename "$program") (under Wine)"
  timeout 600 wine "$program" || status=1
done
exit $status
