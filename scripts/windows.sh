#!/usr/bin/env bash
# The Windows build, cross-built with mingw-w64 and statically linked (no
# DLL to ship): vexilo-swap.exe and the file core always; vexilo.exe and its
# installer when Qt for Windows is there (scripts/windows-qt.sh builds it
# once, into a cache outside the checkout, or takes it from an archive that
# VEXILO_QT_WINDOWS_ARCHIVE names), with whatever of Qt's picture modules,
# Little CMS and libjpeg is built beside it. Tests run under Wine in a fresh
# Wine prefix made in a temporary folder.
#
#   bash scripts/windows.sh             build into build-windows/bin
#   bash scripts/windows.sh test        build, then run the tests under Wine
#                                       (the window's and the installer's
#                                       only when Qt for Windows is there:
#                                       qtbase is never built here, the
#                                       entries beside it are)
#   bash scripts/windows.sh installer   build Qt for Windows first if it is
#                                       not there, then vexilo.exe and the
#                                       installer, build-windows/vexilo-*-win64.exe
#
# Installs the Debian packages it needs; needs root or sudo for that.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}

packages=(g++-mingw-w64-x86-64-posix wine64 wine googletest cmake ninja-build qt6-translations-l10n)
[ -z "$mode" ] || packages+=(nsis xvfb python3)
bash scripts/install-missing.sh "${packages[@]}"

case $mode in
  installer) bash scripts/windows-qt.sh ;;
  test) bash scripts/windows-qt.sh --without-qtbase-build ;;
esac

build=${VEXILO_WINDOWS_BUILD:-build-windows}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# What is there of Qt for Windows and the entries beside it, as their
# recipes say.
declare -A ready=()
while read -r entry folder; do
  ready[$entry]=$folder
done < <(bash scripts/windows-qt.sh --ready)
window=no
if [ -n "${ready[qtbase]:-}" ]; then
  window=yes
  beside=()
  # Qt SVG from qt6-svg's source, else the port of 5.15.8.
  [ -n "${ready[qtsvg]:-}" ] || ready[qtsvg]=${ready[qtsvg-5.15.8-ported]:-}
  for entry in qtimageformats qtsvg lcms2 libjpeg-turbo; do
    [ -z "${ready[$entry]:-}" ] || beside+=("${ready[$entry]}")
  done
  qt=(-DVEXILO_QT_WINDOWS_PREFIX="${ready[qtbase]}" "-DVEXILO_WINDOWS_PREFIXES=$(IFS=';'; echo "${beside[*]}")"
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
  [ -n "${ready[qtimageformats]:-}" ] || echo "SKIPPED: WebP and TIFF in vexilo.exe and their check: qtimageformats is not built"
  [ -n "${ready[qtsvg]:-}" ] || echo "SKIPPED: SVG in vexilo.exe and its check: neither qtsvg nor qtsvg-5.15.8-ported is built"
  [ -n "${ready[lcms2]:-}" ] && [ -n "${ready[libjpeg-turbo]:-}" ] ||
    echo "SKIPPED: CMYK JPEGs through their profiles in vexilo.exe and their test: Little CMS or libjpeg is not built"
else
  echo "SKIPPED: vexilo.exe, its installer and their tests: Qt for Windows is neither built on this machine" \
    "nor in an archive that VEXILO_QT_WINDOWS_ARCHIVE names" \
    "(bash scripts/windows.sh installer builds it, about an hour and a half on two cores the first time)"
  qt=(-UVEXILO_QT_WINDOWS_PREFIX -UVEXILO_WINDOWS_PREFIXES)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "${qt[@]}" -Wno-dev
cmake --build "$build"

installer=
if [ "$window" = yes ] && [ -n "$mode" ]; then
  version=$(sed -n 's/^project(Vexilo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  installer=$build/vexilo-$version-win64.exe
  makensis -V2 -DVERSION="$version" -DBIN_DIR="$(realpath "$build/bin")" \
    -DQM_DIR=/usr/share/qt6/translations -DOUT_FILE="$(realpath -m "$installer")" \
    packaging/windows/vexilo.nsi
  echo "Installer: $installer ($(du -k "$installer" | cut -f1) KiB)"
fi

[ "$mode" = test ] || exit 0

source scripts/fresh-wine-prefix.sh

# Wine 8 makes no junctions or links to folders; a loop through a Unix link,
# which Wine shows as a plain folder, stands in for one in the walk's test.
mkdir -p "$scratch/loop/top"
ln -s "$scratch/loop/top" "$scratch/loop/top/up"
VEXILO_TEST_LOOP_FOLDER="$(windowsName "$scratch/loop/top")"
export VEXILO_TEST_LOOP_FOLDER

# Every test program: the Windows-only ones (tests/windows) and the core's
# tests that hold on both systems (tests/core), each under a time limit, so
# that a hung Wine cannot hold CI. The window's test draws on an X server
# of its own.
status=0
for program in "$build"/bin/test_*.exe; do
  echo "== $(basename "$program") (under Wine)"
  case $(basename "$program") in
    test_window_*)
      # Qt Test's report reaches no pipe from under Wine: it goes to a file.
      # Wine's own complaints about icons are left out of it. The wineserver
      # of the tests before, started without a display, is ended first: a
      # window program it served could make no window ("CreateWindowEx
      # failed").
      wineserver -k 2>/dev/null || true
      timeout 600 xvfb-run -a -s "-screen 0 1280x1024x24" \
        wine "$program" -o "$(windowsName "$scratch/window-test.txt"),txt" >/dev/null 2>&1 || status=1
      grep -v "^QCRITICAL: .*\(fromWinHICON\|EnableNonClientDpiScaling\)" "$scratch/window-test.txt" || status=1 ;;
    *) timeout 600 wine "$program" || status=1 ;;
  esac
done
if [ -n "$installer" ]; then
  echo "== the installer (under Wine)"
  timeout 900 bash tests/windows/check_installer.sh "$installer" || status=1
fi
exit $status
