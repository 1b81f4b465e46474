#!/bin/sh
# Builds the Debian package from a built tree and checks what is in it: both
# programs, the desktop entry, icon, metainfo and man page, Qt in Depends, and
# that the packaged files work together.
# Usage: check_deb.sh BUILD_DIR VERSION
set -eu
build=$1 version=$2

for tool in cpack dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (scripts/setup.sh installs dpkg-dev)"
    exit 77
  fi
done
if [ ! -f "$build/CPackConfig.cmake" ]; then
  echo "no CPackConfig.cmake in $build"
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vexilo-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "cpack failed: are all targets built? (cmake --build $build)"
  exit 1
fi
deb="$work/vexilo_${version}_$(dpkg --print-architecture).deb"
if [ ! -f "$deb" ]; then
  echo "expected $deb; cpack made:"
  ls "$work"
  exit 1
fi

failed=0
fail() { echo "FAIL: $*"; failed=1; }

contents=$(dpkg-deb -c "$deb")
for path in \
  ./usr/bin/vexilo \
  ./usr/bin/vexilo-swap \
  ./usr/share/applications/org.example.vexilo.desktop \
  ./usr/share/icons/hicolor/32x32/apps/org.example.vexilo.png \
  ./usr/share/metainfo/org.example.vexilo.metainfo.xml \
  ./usr/share/man/man1/vexilo-swap.1.gz
do
  echo "$contents" | awk '{ print $NF }' | grep -qx -- "$path" || fail "$path is not in the package"
done
# Nothing from the build (libraries, tests, benchmarks) leaks in.
stray=$(echo "$contents" | awk '{ print $NF }' | grep -E '\.a$|/include/|test|bench|bare_swap' || true)
[ -z "$stray" ] || fail "unexpected files: $stray"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vexilo ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', expected $version"
field Depends | grep -q 'libqt6' || fail "Depends does not name the Qt libraries: $(field Depends)"
field Depends | grep -q 'libc6' || fail "Depends does not name libc6: $(field Depends)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
field Description | grep -q 'picture' || fail "no Description"

# The packaged files themselves.
root="$work/root"
dpkg-deb -x "$deb" "$root"
"$root/usr/bin/vexilo-swap" --version | grep -qx "vexilo-swap $version" ||
  fail "the packaged vexilo-swap does not report $version"
# The desktop entry starts a program and shows an icon that the package has.
entry="$root/usr/share/applications/org.example.vexilo.desktop"
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
icon_name=$(sed -n 's/^Icon=//p' "$entry")
[ -n "$exec_program" ] && [ -x "$root/usr/bin/$exec_program" ] ||
  fail "Exec=$exec_program is not a program in /usr/bin of the package"
ls "$root"/usr/share/icons/hicolor/*/apps/"$icon_name".png >/dev/null 2>&1 ||
  fail "Icon=$icon_name has no PNG in the package's hicolor theme"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$root/usr/share/applications/org.example.vexilo.desktop" ||
    fail "desktop entry does not validate"
fi
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate-tree --no-net --strict "$root" || fail "installed tree does not validate"
fi

echo
dpkg-deb -I "$deb" | sed -n '/Package:/,$p'
[ "$failed" -eq 0 ] && echo "package ok: $deb"
exit "$failed"
