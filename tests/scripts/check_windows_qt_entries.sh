#!/usr/bin/env bash
# scripts/windows-qt.sh's cache entries and archives, on small stand-ins
# (no Qt is built): an entry is taken from an archive only when its stamp
# names the Debian source and version the host has and the recipe the
# script has now; the stampless qtbase of 6393fe4 only while qtbase's recipe
# is still that one; what --archive writes is taken again; a module stands
# on its qtbase's recipe, and the port of Qt SVG 5.15.8 on its patch, taken
# only where qtsvg itself is not. Usage: check_windows_qt_entries.sh CHECKOUT
set -euo pipefail
checkout=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A copy of the scripts, so a recipe can be changed in it.
mkdir -p "$work/repo/scripts" "$work/repo/cmake"
cp "$checkout"/scripts/windows-qt.sh "$checkout"/scripts/deb_src_entries.py "$checkout"/scripts/install-missing.sh \
  "$work/repo/scripts/"
cp -r "$checkout"/scripts/windows-qt "$work/repo/scripts/"
script=$work/repo/scripts/windows-qt.sh

version() { dpkg-query -W -f='${Version}' "$1" | sed 's/+b[0-9]*$//'; }
qtbase_version=$(version qt6-base-dev)
lcms_version=$(version liblcms2-dev)
qtbase=qt6-base-$qtbase_version-mingw64
lcms=lcms2-$lcms_version-mingw64

# An entry's stand-in folder with the given stamp, packed as an archive.
entry_archive() {
  local archive=$1 folder=$2 stamp=$3
  local staging
  staging=$(mktemp -d "$work/staging-XXXX")
  mkdir -p "$staging/$folder/lib"
  echo "stand-in" >"$staging/$folder/lib/marker"
  [ -z "$stamp" ] || printf '%s\n' "$stamp" >"$staging/$folder/.complete"
  tar -cJf "$archive" -C "$staging" "$folder"
}
stamp_of() { printf 'source %s %s\nrecipe %s\nbuilt in 1 s' "$1" "$2" "$(bash "$script" --recipe "$3" | sha256sum | cut -d' ' -f1)"; }

# Runs the script on a fresh cache with the archives given; prints its
# messages into $work/said and what is there into $work/ready.
take() {
  local cache
  cache=$(mktemp -d "$work/cache-XXXX")
  VEXILO_QT_WINDOWS_CACHE=$cache VEXILO_QT_WINDOWS_ARCHIVE=$1 bash "$script" --from-archives >"$work/said" 2>&1 ||
    fail "--from-archives failed: $(cat "$work/said")"
  VEXILO_QT_WINDOWS_CACHE=$cache bash "$script" --ready | awk '{ print $1 }' >"$work/ready"
  last_cache=$cache
}
expect_ready() { [ "$(paste -sd' ' "$work/ready")" = "$1" ] || fail "$2: ready '$(paste -sd' ' "$work/ready")', wanted '$1'"; }
expect_said() { grep -qF "$1" "$work/said" || fail "$2: no '$1' in: $(cat "$work/said")"; }

# The archive of 6393fe4: qtbase with the stamp of that time.
entry_archive "$work/old.tar.xz" "$qtbase" "$qtbase_version built in 5231 s"
take "$work/old.tar.xz"
expect_ready qtbase "stampless qtbase of 6393fe4"
[ -f "$last_cache/$qtbase/lib/marker" ] || fail "qtbase was not unpacked"

# Another Debian version of it.
entry_archive "$work/older.tar.xz" "$qtbase" "6.4.1+dfsg-1 built in 5000 s"
take "$work/older.tar.xz"
expect_ready "" "qtbase of another version"
expect_said "it is qt6-base 6.4.1+dfsg-1, not $qtbase_version" "qtbase of another version"

# A build that did not end (no stamp), then a good archive after it.
entry_archive "$work/cut.tar.xz" "$qtbase" ""
take "$work/cut.tar.xz:$work/missing.tar.xz:$work/old.tar.xz"
expect_ready qtbase "the first archive that holds it as its recipe says"
expect_said "its build did not end" "an entry without a stamp"
expect_said "archive $work/missing.tar.xz is not there" "a missing archive"

# Entries of today's form: taken when the stamp names the recipe, not when
# it names another.
entry_archive "$work/lcms.tar.xz" "$lcms" "$(stamp_of lcms2 "$lcms_version" lcms2)"
entry_archive "$work/lcms-other.tar.xz" "$lcms" "$(printf 'source lcms2 %s\nrecipe %064d' "$lcms_version" 0)"
take "$work/lcms-other.tar.xz:$work/lcms.tar.xz"
expect_ready lcms2 "lcms2 by its recipe"
expect_said "it was built by another recipe" "lcms2 by another recipe"

# What --archive writes is taken again, whole.
VEXILO_QT_WINDOWS_CACHE=$last_cache bash "$script" --archive "$work/again.tar.xz" >/dev/null 2>&1 ||
  fail "--archive failed"
take "$work/again.tar.xz"
expect_ready lcms2 "an archive written by --archive"
[ -f "$last_cache/$lcms/lib/marker" ] || fail "--archive left out the entry's files"

# A changed qtbase recipe: the stampless qtbase is refused, and a module
# built on the old qtbase recipe no longer stands.
imageformats_version=$(apt-cache policy qt6-image-formats-plugins | sed -n 's/^ *Candidate: //p' | sed 's/+b[0-9]*$//')
imageformats=qt6-imageformats-$imageformats_version-mingw64
entry_archive "$work/module.tar.xz" "$imageformats" "$(stamp_of qt6-imageformats "$imageformats_version" qtimageformats)"
take "$work/old.tar.xz:$work/module.tar.xz"
expect_ready "qtbase qtimageformats" "a module on today's qtbase"
sed -i 's/^-DQT_FEATURE_sql=OFF$/-DQT_FEATURE_sql=ON/' "$script"
take "$work/old.tar.xz:$work/module.tar.xz"
expect_ready "" "both after qtbase's recipe changed"
expect_said "its stamp names no recipe, and the recipe is no longer 6393fe4's" "stampless qtbase, recipe changed"
expect_said "$imageformats in $work/module.tar.xz is not taken: it was built by another recipe" "module on the old qtbase"

# The port of Qt SVG 5.15.8 stands on its patch: a changed patch is another
# recipe. The port is not taken where qtsvg itself is there.
svg5_version=$(apt-cache policy libqt5svg5-dev | sed -n 's/^ *Candidate: //p' | sed 's/+b[0-9]*$//')
svg5=qtsvg-opensource-src-$svg5_version-ported-to-qt6.4-mingw64
svg6_version=$(apt-cache policy qt6-svg-dev | sed -n 's/^ *Candidate: //p' | sed 's/+b[0-9]*$//')
svg6=qt6-svg-$svg6_version-mingw64
sed -i 's/^-DQT_FEATURE_sql=ON$/-DQT_FEATURE_sql=OFF/' "$script"
entry_archive "$work/svg5.tar.xz" "$svg5" "$(stamp_of qtsvg-opensource-src "$svg5_version" qtsvg-5.15.8-ported)"
take "$work/old.tar.xz:$work/svg5.tar.xz"
expect_ready "qtbase qtsvg-5.15.8-ported" "the port by its patch"
entry_archive "$work/svg6.tar.xz" "$svg6" "$(stamp_of qt6-svg "$svg6_version" qtsvg)"
take "$work/old.tar.xz:$work/svg6.tar.xz:$work/svg5.tar.xz"
expect_ready "qtbase qtsvg" "qtsvg's own source before the port"
echo "another line" >>"$work/repo/scripts/windows-qt/qtsvg-5.15.8-on-qt-6.4.patch"
take "$work/old.tar.xz:$work/svg5.tar.xz"
expect_ready "qtbase" "the port after its patch changed"
expect_said "$svg5 in $work/svg5.tar.xz is not taken: it was built by another recipe" "the port, patch changed"

if [ "$failures" -eq 0 ]; then
  echo "windows-qt.sh entries: all cases passed"
else
  exit 1
fi
