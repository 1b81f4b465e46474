#!/bin/sh
# lintian finds no error in the Debian package, and no binary that was built
# without hardening; its other findings are shown.
# Usage: check_lintian.sh BUILD_DIR VERSION
set -eu
build=$1 version=$2
here=$(dirname "$0")

if ! command -v lintian >/dev/null 2>&1; then
  echo "SKIPPED: lintian is not installed (scripts/setup.sh installs it)"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/vexilo-lintian.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
deb=$(sh "$here/make_deb.sh" "$build" "$work" "$version") || status=$?
[ "$status" -eq 0 ] || exit "$status"

# Overrides are shown too, so that none hides a finding unseen.
lintian_status=0
lintian --fail-on error --info --display-info --show-overrides "$deb" >"$work/lintian.log" 2>&1 ||
  lintian_status=$?
grep -v '^N:' "$work/lintian.log" || true
if grep -q '^E: ' "$work/lintian.log" || [ "$lintian_status" -ne 0 ]; then
  echo "lintian reports errors, or could not check the package (exit status $lintian_status)"
  exit 1
fi
# Its hardening notes (no -z now, no checked functions...) are findings too:
# the package is built with the flags Debian builds its own with.
if grep -E '^[EWIPX]: .* hardening-' "$work/lintian.log"; then
  echo "lintian finds binaries built without hardening"
  exit 1
fi
echo "lintian: no errors in $(basename "$deb")"
