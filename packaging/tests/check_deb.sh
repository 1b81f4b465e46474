#!/bin/sh
# Builds the Debian package from a built tree and checks what is in it: the
# files of an install and the Debian ones, the control fields, and that the
# packaged files work together.
# Usage: check_deb.sh BUILD_DIR VERSION ICON_CHECK CJK_FONT_PACKAGE...
set -eu
build=$1 version=$2 icon_check=$3
shift 3 # the font packages remain
here=$(dirname "$0")

work=$(mktemp -d "${TMPDIR:-/tmp}/vexilo-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
deb=$(sh "$here/make_deb.sh" "$build" "$work" "$version") || status=$?
[ "$status" -eq 0 ] || exit "$status"

failed=0
fail() { echo "FAIL: $*"; failed=1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vexilo ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', expected $version"
field Depends | grep -q 'libqt6' || fail "Depends does not name the Qt libraries: $(field Depends)"
field Depends | grep -q 'libc6' || fail "Depends does not name libc6: $(field Depends)"
# QtSvg only makes the icons at build time.
! field Depends | grep -q 'libqt6svg' || fail "Depends names QtSvg: $(field Depends)"
recommends=$(field Recommends | tr -d ' ' | tr ',' '\n')
for package in xdg-utils qt6-translations-l10n qt6-wayland "$@"; do
  echo "$recommends" | grep -qx -- "$package" || fail "Recommends lacks $package: $(field Recommends)"
done
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
field Description | grep -q 'picture' || fail "no Description"

# The packaged files themselves: those of an install, the lintian overrides.
root="$work/root"
dpkg-deb -x "$deb" "$root"
# The desktop matches the window to its entry by the window's X11 class,
# which packaging_window_matches_entry reads from the running window.
grep -qx 'StartupWMClass=Vexilo' "$root/usr/share/applications/org.example.vexilo.desktop" ||
  fail "the packaged desktop entry has no StartupWMClass=Vexilo"
sh "$here/check_tree.sh" "$root/usr" "$icon_check" share/lintian/overrides/vexilo || failed=1
"$root/usr/bin/vexilo-swap" --version | grep -qx "vexilo-swap $version" ||
  fail "the packaged vexilo-swap does not report $version"
# The newest release in the metainfo and in the changelog is this version.
grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$root/usr/share/metainfo/org.example.vexilo.metainfo.xml" ||
  fail "the metainfo's release is not $version"
zcat "$root/usr/share/doc/vexilo/changelog.gz" | head -n 1 | grep -q "^vexilo ($version) " ||
  fail "the changelog does not start with $version"
# Built hardened, as Debian builds its packages.
sh "$here/check_hardening.sh" "$root" || failed=1
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate-tree --no-net --strict "$root" || fail "installed tree does not validate"
fi

echo
dpkg-deb -I "$deb" | sed -n '/Package:/,$p'
[ "$failed" -eq 0 ] && echo "package ok: $deb"
exit "$failed"
