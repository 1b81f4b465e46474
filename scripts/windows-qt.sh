#!/usr/bin/env bash
# Qt for Windows and the libraries the window links, cross-built with
# mingw-w64 from Debian's own sources, statically, into a cache folder
# outside the checkout. Each is an entry of its own, with its own recipe:
#
#   qtbase          Core, Gui, Widgets, Test, the windows and offscreen
#                   platforms, GIF, JPEG and ICO (PNG is in Gui), every
#                   third-party library from Qt's own copies; with the host
#                   Qt of the same version (its moc, rcc and uic)
#   qtimageformats  WebP and TIFF, on qtbase, with Qt's own copies of
#                   libwebp and libtiff, which Debian's source keeps
#   qtsvg           Qt SVG and its picture plugin, on qtbase
#   qtsvg-5.15.8-ported
#                   the same from Qt SVG 5.15.8 (qtsvg-opensource-src),
#                   ported to Qt 6.4 by scripts/windows-qt/qtsvg-5.15.8-on-qt-6.4.patch:
#                   QSvgRenderer and the plugin only; built only where
#                   qtsvg's own source cannot be fetched
#   lcms2           Little CMS
#   libjpeg-turbo   libjpeg as Linux has it (the libjpeg 6.2 interface), its
#                   names prefixed, as Qt's own copy (another version, the
#                   8 interface) is linked beside it
#
#   bash scripts/windows-qt.sh            take or build every entry missing
#   bash scripts/windows-qt.sh --without-qtbase-build
#                                         the same, but qtbase only from the
#                                         cache or an archive (CI)
#   bash scripts/windows-qt.sh --from-archives
#                                         only take what the archives hold
#   bash scripts/windows-qt.sh --ready    print "ENTRY FOLDER" for each entry
#                                         there, as its recipe says
#   bash scripts/windows-qt.sh --recipe ENTRY
#                                         print the entry's recipe
#   bash scripts/windows-qt.sh --archive FILE
#                                         write the entries there into FILE
#                                         (tar.xz), for VEXILO_QT_WINDOWS_ARCHIVE
#   bash scripts/windows-qt.sh --svg-port-source FOLDER
#                                         Qt SVG 5.15.8 with the port applied,
#                                         unpacked in FOLDER; prints its folder
#                                         (the fuzz target of the port builds
#                                         it for Linux)
#
# An entry is its folder in the cache, named for its Debian source and
# version; its stamp (.complete) names that source and the hash of its
# recipe (.recipe: the configure options, and for a module the qtbase it
# stands on), so a changed recipe builds again and nothing else does.
# VEXILO_QT_WINDOWS_CACHE moves the cache (default ~/.cache/vexilo).
# VEXILO_QT_WINDOWS_ARCHIVE names archives written by --archive, separated
# by ":"; an entry missing from the cache is unpacked from the first one
# that holds it as its recipe says, and otherwise built (each one that does
# not is named, with the reason). Installs the Debian packages it needs;
# needs root or sudo for that.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

cache=${VEXILO_QT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vexilo}
entries=(qtbase qtimageformats qtsvg qtsvg-5.15.8-ported lcms2 libjpeg-turbo)
# Qt SVG 5.15.8 made a Qt 6.4 module: its hash is part of the recipe.
svg_port_patch=scripts/windows-qt/qtsvg-5.15.8-on-qt-6.4.patch
# The recipe of qtbase as scripts/windows-qt.sh built it at 6393fe4, whose
# stamp ("VERSION built in N s") names no recipe: such a qtbase (the archive
# in ../shared/cache) is taken while the recipe is still this one.
stampless_qtbase_recipe=497a1badb96c4d01a754176a316efa12063e795b5aa467da99494a55890d274a

usage() {
  echo "usage: $0 [--without-qtbase-build | --from-archives | --ready | --recipe ENTRY | --archive FILE | --svg-port-source FOLDER]" >&2
  exit 2
}
mode=build
case ${1:-} in
  "") ;;
  --without-qtbase-build) mode=no-qtbase-build ;;
  --from-archives) mode=from-archives ;;
  --ready) mode=ready ;;
  --recipe)
    [ $# -eq 2 ] && [[ " ${entries[*]} " == *" $2 "* ]] || usage
    mode=recipe
    recipe_entry=$2 ;;
  --archive)
    [ $# -eq 2 ] || usage
    mode=archive
    archive_out=$(realpath -m "$2") ;;
  --svg-port-source)
    [ $# -eq 2 ] || usage
    mode=svg-port-source
    port_folder=$(realpath -m "$2") ;;
  *) usage ;;
esac

say() { echo "windows-qt: $*" >&2; }

# Each entry's Debian source package and the binary package whose version
# gives it (the one installed on the host, else the one apt would install).
source_package() {
  case $1 in
    qtbase) echo qt6-base ;;
    qtimageformats) echo qt6-imageformats ;;
    qtsvg) echo qt6-svg ;;
    qtsvg-5.15.8-ported) echo qtsvg-opensource-src ;;
    lcms2) echo lcms2 ;;
    libjpeg-turbo) echo libjpeg-turbo ;;
  esac
}
version_package() {
  case $1 in
    qtbase) echo qt6-base-dev ;;
    qtimageformats) echo qt6-image-formats-plugins ;;
    qtsvg) echo qt6-svg-dev ;;
    qtsvg-5.15.8-ported) echo libqt5svg5-dev ;;
    lcms2) echo liblcms2-dev ;;
    libjpeg-turbo) echo libjpeg62-turbo-dev ;;
  esac
}

# The source version, without a binary rebuild's "+bN".
look_up_version() {
  local package version
  package=$(version_package "$1")
  version=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || true)
  [ -n "$version" ] || version=$(apt-cache policy "$package" 2>/dev/null | sed -n 's/^ *Candidate: //p')
  [ "$version" != "(none)" ] || version=
  echo "${version%+b[0-9]*}"
}
# Looked up once.
declare -A versions=()
for entry in "${entries[@]}"; do
  versions[$entry]=$(look_up_version "$entry")
done
source_version() { echo "${versions[$1]}"; }

# The entry's folder: its source and version (no epoch: a colon has no
# place in a search path), and for the port that it is one.
folder_of() {
  local version ported=
  version=$(source_version "$1")
  [ "$1" != qtsvg-5.15.8-ported ] || ported=-ported-to-qt6.4
  echo "$cache/$(source_package "$1")-${version#*:}$ported-mingw64"
}

# ---- Recipes: one option a line. @repo@ is the checkout and @qtbase@
# qtbase's folder where they are used; the hash is taken before that.

cmake_options() {
  cat <<'EOF'
-G Ninja
-Wno-dev
-DCMAKE_TOOLCHAIN_FILE=@repo@/cmake/mingw-w64-x86_64.cmake
-DCMAKE_BUILD_TYPE=Release
EOF
}

qt_common_options() {
  cmake_options
  cat <<'EOF'
-DBUILD_SHARED_LIBS=OFF
-DQT_HOST_PATH=/usr
-DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
EOF
}

recipe_qtbase() {
  # Debian's source leaves out the Wintab header, so no tablet events; the
  # 6.4 windows platform does not compile without OpenGL, so it stays on.
  qt_common_options
  cat <<'EOF'
-DQT_BUILD_EXAMPLES=OFF
-DQT_BUILD_TESTS=OFF
-DQT_BUILD_BENCHMARKS=OFF
-DQT_FEATURE_sql=OFF
-DQT_FEATURE_network=OFF
-DQT_FEATURE_dbus=OFF
-DQT_FEATURE_printsupport=OFF
-DQT_FEATURE_concurrent=OFF
-DQT_FEATURE_xml=OFF
-DQT_FEATURE_opengl=ON
-DQT_FEATURE_opengles2=OFF
-DQT_FEATURE_opengl_desktop=ON
-DQT_FEATURE_tabletevent=OFF
-DQT_FEATURE_system_zlib=OFF
-DQT_FEATURE_system_png=OFF
-DQT_FEATURE_system_jpeg=OFF
-DQT_FEATURE_system_freetype=OFF
-DQT_FEATURE_system_harfbuzz=OFF
-DQT_FEATURE_system_pcre2=OFF
-DQT_FEATURE_system_doubleconversion=OFF
-DQT_FEATURE_system_md4c=OFF
-DQT_FEATURE_sql_sqlite=OFF
-DQT_FEATURE_system_sqlite=OFF
EOF
}

# A module stands on qtbase: its recipe names qtbase's, so a new qtbase
# builds it again.
on_qtbase() {
  echo "on qtbase $(source_version qtbase) $(recipe_hash qtbase)"
  qt_common_options
  cat <<'EOF'
-DVEXILO_WINDOWS_PREFIXES=@qtbase@
-DQT_BUILD_EXAMPLES=OFF
-DQT_BUILD_TESTS=OFF
EOF
}

recipe_qtimageformats() {
  on_qtbase
  cat <<'EOF'
-DQT_FEATURE_webp=ON
-DQT_FEATURE_system_webp=OFF
-DQT_FEATURE_tiff=ON
-DQT_FEATURE_system_tiff=OFF
-DQT_FEATURE_jasper=OFF
-DQT_FEATURE_mng=OFF
EOF
}

recipe_qtsvg() {
  on_qtbase
}

recipe_qtsvg_5_15_8_ported() {
  on_qtbase
  echo "patched by $(sha256sum "$svg_port_patch" | cut -d' ' -f1)"
}

recipe_lcms2() {
  # Its own configure; the library alone, without the tools (which need
  # libjpeg and libtiff).
  cat <<'EOF'
--host=x86_64-w64-mingw32
CC=x86_64-w64-mingw32-gcc-posix
CFLAGS=-O2
--enable-static
--disable-shared
--without-jpeg
--without-tiff
--without-zlib
EOF
}

recipe_libjpeg_turbo() {
  # The 6.2 interface and SIMD as Debian builds it for Linux; the names
  # prefixed after the build (see prefix_jpeg_names).
  cmake_options
  cat <<'EOF'
-DENABLE_SHARED=OFF
-DENABLE_STATIC=ON
-DWITH_JPEG8=OFF
-DWITH_SIMD=ON
-DREQUIRE_SIMD=ON
-DWITH_TURBOJPEG=OFF
-DWITH_JAVA=OFF
names prefixed vexilo_
EOF
}

recipe_of() { "recipe_${1//[-.]/_}"; }
# Each taken once, qtbase's first, as the modules' recipes name it.
declare -A hashes=()
recipe_hash() { echo "${hashes[$1]}"; }
for entry in "${entries[@]}"; do
  hashes[$entry]=$(recipe_of "$entry" | sha256sum | cut -d' ' -f1)
done

# The options of a recipe as arguments, for where it is built.
options_of() {
  local qtbase
  qtbase=$(folder_of qtbase)
  recipe_of "$1" | grep -v '^on qtbase \|^names prefixed \|^patched by ' | sed -e "s|@repo@|$repo|g" -e "s|@qtbase@|$qtbase|g"
}

# ---- Stamps.

stamp_of() {
  printf 'source %s %s\nrecipe %s\n' "$(source_package "$1")" "$(source_version "$1")" "$(recipe_hash "$1")"
}

# Why a stamp (given as text) is not the entry's as its recipe says now;
# nothing when it is.
stamp_mismatch() {
  local entry=$1 stamp=$2 wanted_source wanted_recipe
  wanted_source="source $(source_package "$entry") $(source_version "$entry")"
  wanted_recipe="recipe $(recipe_hash "$entry")"
  if [ -z "$stamp" ]; then
    echo "it has no stamp (.complete), so its build did not end"
  elif [ "$entry" = qtbase ] && [[ $stamp =~ ^([^[:space:]]+)\ built\ in\ [0-9]+\ s$ ]]; then
    if [ "${BASH_REMATCH[1]}" != "$(source_version qtbase)" ]; then
      echo "it is qt6-base ${BASH_REMATCH[1]}, not $(source_version qtbase)"
    elif [ "$(recipe_hash qtbase)" != "$stampless_qtbase_recipe" ]; then
      echo "its stamp names no recipe, and the recipe is no longer 6393fe4's"
    fi
  elif ! grep -qxF "$wanted_source" <<<"$stamp"; then
    echo "it is $(sed -n 's/^source //p' <<<"$stamp" | head -n 1), not ${wanted_source#source }"
  elif ! grep -qxF "$wanted_recipe" <<<"$stamp"; then
    echo "it was built by another recipe"
  fi
}

is_ready() {
  local folder
  folder=$(folder_of "$1")
  [ -f "$folder/.complete" ] && [ -z "$(stamp_mismatch "$1" "$(cat "$folder/.complete")")" ]
}

if [ "$mode" = recipe ]; then
  recipe_of "$recipe_entry"
  exit 0
fi

if [ "$mode" = ready ]; then
  for entry in "${entries[@]}"; do
    ! is_ready "$entry" || echo "$entry $(folder_of "$entry")"
  done
  exit 0
fi

if [ "$mode" = archive ]; then
  folders=()
  for entry in "${entries[@]}"; do
    if is_ready "$entry"; then
      folders+=("$(basename "$(folder_of "$entry")")")
    else
      say "$entry is not built, so not in the archive"
    fi
  done
  ((${#folders[@]})) || { say "nothing is built in $cache"; exit 1; }
  tar -cJf "$archive_out.partial" -C "$cache" "${folders[@]}"
  mv "$archive_out.partial" "$archive_out"
  echo "Archive: $archive_out (${folders[*]}; $(du -k "$archive_out" | cut -f1) KiB)"
  exit 0
fi

# ---- Archives.

# What each archive holds, listed once: its top folders.
declare -A archive_folders=()
list_archive() {
  [ -n "${archive_folders[$1]+listed}" ] ||
    archive_folders[$1]=$(tar -tJf "$1" 2>/dev/null | cut -d/ -f1 | sort -u | paste -sd' ')
}

# Unpacks the entry from the first archive named in VEXILO_QT_WINDOWS_ARCHIVE
# that holds it as its recipe says; says why each other one that holds it
# is not taken.
take_from_archives() {
  local entry=$1 folder name archive stamp why held=no archives=()
  folder=$(folder_of "$entry")
  name=$(basename "$folder")
  IFS=: read -ra archives <<<"${VEXILO_QT_WINDOWS_ARCHIVE:-}"
  for archive in "${archives[@]}"; do
    [ -n "$archive" ] || continue
    list_archive "$archive"
    [[ " ${archive_folders[$archive]} " == *" $name "* ]] || continue
    held=yes
    stamp=$(tar -xJOf "$archive" "$name/.complete" 2>/dev/null || true)
    why=$(stamp_mismatch "$entry" "$stamp")
    if [ -n "$why" ]; then
      say "$entry: $name in $archive is not taken: $why"
      continue
    fi
    # Unpacked aside and then moved in, so a cut unpacking leaves no entry.
    local aside
    aside=$(mktemp -d "$cache/.unpack-XXXXXX")
    if ! tar -xJf "$archive" -C "$aside" "$name"; then
      say "$entry: $archive cannot be unpacked"
      rm -rf "$aside"
      continue
    fi
    rm -rf "$folder"
    mv "$aside/$name" "$folder" && rmdir "$aside" || return 1
    echo "Qt for Windows: $entry taken from $archive"
    return 0
  done
  [ -z "${VEXILO_QT_WINDOWS_ARCHIVE:-}" ] || [ "$held" = yes ] || say "$entry: no archive holds $name"
  return 1
}

# ---- Sources.

# apt-get source needs deb-src entries; Debian's images often have none.
# They are made from the machine's own apt sources.
ensure_deb_src() {
  apt-get source --print-uris "$1" >/dev/null 2>&1 && return 0
  local codename entries_text sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  entries_text=$(python3 scripts/deb_src_entries.py "$codename")
  if [ -z "$entries_text" ]; then
    say "no apt source of Debian $codename on this machine to take deb-src entries from"
    return 1
  fi
  $sudo tee /etc/apt/sources.list.d/vexilo-deb-src.sources >/dev/null <<<"$entries_text"
  $sudo apt-get update -qq
}

# Debian's source of the entry, unpacked with its patches, in `work`;
# prints its folder. Fails when the source cannot be had.
fetch_source() {
  local entry=$1 work=$2 package version
  package=$(source_package "$entry")
  version=$(source_version "$entry")
  [ -n "$version" ] || { say "$entry: apt knows no $(version_package "$entry")"; return 1; }
  ensure_deb_src "$package=$version" || return 1
  local found
  found=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name "$package-*" | head -n 1)
  if [ -z "$found" ]; then
    if ! (cd "$work" && apt-get source --download-only "$package=$version" >download.log 2>&1); then
      say "$entry: Debian's source $package $version cannot be fetched: $(grep '^E:' "$work/download.log" | head -n 1)"
      return 1
    fi
    (cd "$work" && dpkg-source --no-check -x ./*.dsc >/dev/null) || { say "$entry: $package $version does not unpack"; return 1; }
    found=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name "$package-*" | head -n 1)
  fi
  echo "$found"
}

# ---- Builds, each into its folder, from its unpacked source.

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

build_with_cmake() {
  local entry=$1 source=$2 work=$3 folder=$4
  local options=()
  mapfile -t options < <(options_of "$entry")
  cmake -S "$source" -B "$work/build" "${options[@]}" -DCMAKE_INSTALL_PREFIX="$folder" "${launcher[@]}" >"$work/configure.log"
  cmake --build "$work/build"
  cmake --install "$work/build" >/dev/null
}

build_qtbase() { build_with_cmake "$@"; }
build_qtimageformats() { build_with_cmake "$@"; }
build_qtsvg() { build_with_cmake "$@"; }
build_qtsvg_5_15_8_ported() { build_with_cmake "$@"; }

build_lcms2() {
  local source=$2 work=$3 folder=$4
  local options=()
  mapfile -t options < <(options_of lcms2)
  (cd "$source" && ./configure "${options[@]}" --prefix="$folder" >"$work/configure.log")
  make -C "$source" -j"$(nproc)" >/dev/null
  make -C "$source" install >/dev/null
}

build_libjpeg_turbo() {
  build_with_cmake "$@"
  prefix_jpeg_names "$4"
}

# Every name the library defines gets the prefix vexilo_, in the library
# and, through jconfig.h (which jpeglib.h reads first), in the code that
# includes it: Qt's own libjpeg, another version with the 8 interface,
# keeps the plain names in the same program.
prefix_jpeg_names() {
  local folder=$1 library
  library=$(find "$folder" -name libjpeg.a | head -n 1)
  x86_64-w64-mingw32-nm --defined-only --extern-only "$library" | awk 'NF == 3 { print $3 }' | sort -u >"$folder/.names"
  awk '{ print $1, "vexilo_" $1 }' "$folder/.names" >"$folder/.renames"
  x86_64-w64-mingw32-objcopy --redefine-syms="$folder/.renames" "$library"
  {
    echo ""
    echo "/* The library's names carry the prefix vexilo_ (scripts/windows-qt.sh). */"
    # Those a C name can be (not the compiler's own .refptr ones).
    awk '/^[A-Za-z_][A-Za-z0-9_]*$/ { print "#define", $1, "vexilo_" $1 }' "$folder/.names"
  } >>"$folder/include/jconfig.h"
  rm "$folder/.names" "$folder/.renames"
}

# Qt SVG 5.15.8's source with the port applied, unpacked in `work`; prints
# its folder. The patch is kept beside it, so a folder patched by another
# version of it (a cut build resumes in the same folder) is unpacked again.
ported_svg_source() {
  local work=$1 source
  source=$(fetch_source qtsvg-5.15.8-ported "$work") || return 1
  if [ -f "$source/.vexilo-ported" ] && ! cmp -s "$svg_port_patch" "$source/.vexilo-ported"; then
    rm -rf "$source"
    source=$(fetch_source qtsvg-5.15.8-ported "$work") || return 1
  fi
  if [ ! -f "$source/.vexilo-ported" ]; then
    patch -p1 -s -d "$source" <"$svg_port_patch" >&2 || { say "the port does not apply to $(basename "$source")"; return 1; }
    cp "$svg_port_patch" "$source/.vexilo-ported"
  fi
  echo "$source"
}

# The entry's source, unpacked (and for the port, patched) in `work`.
entry_source() {
  if [ "$1" = qtsvg-5.15.8-ported ]; then
    ported_svg_source "$2"
  else
    fetch_source "$1" "$2"
  fi
}

# Builds the entry from Debian's source, unpacked in `source`, into its
# folder. Called where a failing step stops the script.
build_entry() {
  local entry=$1 source=$2 work folder started
  folder=$(folder_of "$entry")
  work=$(dirname "$source")
  rm -rf "$folder"
  echo "Qt for Windows: building $entry from $(basename "$source")"
  started=$(date +%s)
  "build_${entry//[-.]/_}" "$entry" "$source" "$work" "$folder"
  recipe_of "$entry" >"$folder/.recipe"
  { stamp_of "$entry"; echo "built in $(( $(date +%s) - started )) s"; } >"$folder/.complete"
  # The source and the build tree (over 4 GB for qtbase) are not needed
  # once installed.
  rm -rf "$work"
  echo "Qt for Windows: $entry in $folder ($(tail -n 1 "$folder/.complete"))"
}

# Qt SVG 5.15.8 is the port's only when it is 5.15.8.
svg_port_fits() {
  [[ $(source_version qtsvg-5.15.8-ported) == 5.15.8-* ]]
}

if [ "$mode" = svg-port-source ]; then
  if ! svg_port_fits; then
    say "the port is of Qt SVG 5.15.8, and apt has qtsvg-opensource-src $(source_version qtsvg-5.15.8-ported)"
    exit 1
  fi
  bash scripts/install-missing.sh dpkg-dev patch >&2
  mkdir -p "$port_folder"
  ported_svg_source "$port_folder" || exit 1
  exit 0
fi

mkdir -p "$cache"
IFS=: read -ra named_archives <<<"${VEXILO_QT_WINDOWS_ARCHIVE:-}"
for archive in "${named_archives[@]}"; do
  [ -z "$archive" ] || [ -f "$archive" ] || say "archive $archive is not there"
done
for entry in "${entries[@]}"; do
  folder=$(folder_of "$entry")
  if is_ready "$entry"; then
    echo "Qt for Windows: $entry is there: $folder"
    continue
  fi
  # Qt SVG 6's own source is taken where it can be had; the port stands in
  # for it only where it cannot.
  if [ "$entry" = qtsvg-5.15.8-ported ]; then
    if is_ready qtsvg; then
      continue
    fi
    if ! svg_port_fits; then
      say "$entry is left out: the port is of Qt SVG 5.15.8, and apt has $(source_package "$entry") $(source_version "$entry")"
      continue
    fi
  fi
  [ ! -d "$folder" ] || say "$entry: $folder is not taken: $(stamp_mismatch "$entry" "$(cat "$folder/.complete" 2>/dev/null)")"
  ! take_from_archives "$entry" || continue
  [ "$mode" != from-archives ] || continue
  if [ "$entry" = qtbase ] && [ "$mode" = no-qtbase-build ]; then
    say "qtbase is neither in $cache nor in an archive that VEXILO_QT_WINDOWS_ARCHIVE names, and is not built here"
    exit 0
  fi
  bash scripts/install-missing.sh qt6-base-dev qt6-base-dev-tools dpkg-dev python3 \
    g++-mingw-w64-x86-64-posix cmake ninja-build nasm make patch
  work="$cache/work-$(basename "$folder")"
  mkdir -p "$work"
  if source=$(entry_source "$entry" "$work"); then
    build_entry "$entry" "$source"
  elif [ "$entry" = qtbase ]; then
    exit 1
  elif [ "$entry" = qtsvg ]; then
    say "qtsvg is left out: qtsvg-5.15.8-ported stands in for it"
    rm -rf "$work"
  else
    say "$entry is left out: vexilo.exe is built without it"
    rm -rf "$work"
  fi
done
