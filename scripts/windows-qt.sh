#!/usr/bin/env bash
# Qt for Windows, cross-built with mingw-w64 from Debian's own qtbase source
# and the host Qt of the same version (its moc, rcc and uic), into a cache
# folder outside the checkout. Only what the window uses: Core, Gui, Widgets,
# Test, the windows and offscreen platforms, GIF and JPEG (PNG is in Gui),
# every third-party library from Qt's own copies, linked statically.
#
#   bash scripts/windows-qt.sh            build, or nothing if it is there
#   bash scripts/windows-qt.sh --prefix   print where it is (or will be)
#
# The cache is keyed by the source's Debian version, so a second run costs
# nothing. VEXILO_QT_WINDOWS_CACHE moves it (default ~/.cache/vexilo).
# Installs the Debian packages it needs; needs root or sudo for that.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
cache=${VEXILO_QT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vexilo}

prefix_for() { echo "$cache/qt6-base-$1-mingw64"; }

if [ "${1:-}" = --prefix ]; then
  [ -n "$host_version" ] || { echo "qt6-base-dev is not installed" >&2; exit 1; }
  prefix_for "$host_version"
  exit 0
fi

bash scripts/install-missing.sh qt6-base-dev qt6-base-dev-tools dpkg-dev \
  g++-mingw-w64-x86-64-posix cmake ninja-build
host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
prefix=$(prefix_for "$host_version")
if [ -f "$prefix/.complete" ]; then
  echo "Qt for Windows $host_version is already built: $prefix"
  exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

# apt-get source needs a deb-src entry; Debian's images often have none.
if ! apt-get source --print-uris "qt6-base=$host_version" >/dev/null 2>&1; then
  $sudo tee /etc/apt/sources.list.d/vexilo-deb-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $sudo apt-get update -qq
fi

work="$cache/work-$host_version"
mkdir -p "$work"
source_dir=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
if [ -z "$source_dir" ]; then
  (cd "$work" && apt-get source --download-only "qt6-base=$host_version" >/dev/null &&
    dpkg-source --no-check -x ./*.dsc >/dev/null)
  source_dir=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# Debian's source leaves out the Wintab header, so no tablet events; the
# 6.4 windows platform does not compile without OpenGL, so it stays on.
cmake -S "$source_dir" -B "$work/build" -G Ninja -Wno-dev \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DBUILD_SHARED_LIBS=OFF \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DQT_FEATURE_sql=OFF -DQT_FEATURE_network=OFF -DQT_FEATURE_dbus=OFF \
  -DQT_FEATURE_printsupport=OFF -DQT_FEATURE_concurrent=OFF -DQT_FEATURE_xml=OFF \
  -DQT_FEATURE_opengl=ON -DQT_FEATURE_opengles2=OFF -DQT_FEATURE_opengl_desktop=ON \
  -DQT_FEATURE_tabletevent=OFF \
  -DQT_FEATURE_system_zlib=OFF -DQT_FEATURE_system_png=OFF -DQT_FEATURE_system_jpeg=OFF \
  -DQT_FEATURE_system_freetype=OFF -DQT_FEATURE_system_harfbuzz=OFF \
  -DQT_FEATURE_system_pcre2=OFF -DQT_FEATURE_system_doubleconversion=OFF \
  -DQT_FEATURE_system_md4c=OFF \
  -DQT_FEATURE_sql_sqlite=OFF -DQT_FEATURE_system_sqlite=OFF \
  "${launcher[@]}"

started=$(date +%s)
cmake --build "$work/build"
cmake --install "$work/build" >/dev/null
echo "$host_version built in $(( $(date +%s) - started )) s" > "$prefix/.complete"
# The source and the build tree (over 4 GB) are not needed once installed.
rm -rf "$work"
echo "Qt for Windows $host_version: $prefix ($(cat "$prefix/.complete"))"
