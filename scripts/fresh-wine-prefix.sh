# Sourced by scripts/windows.sh and bench/cli/windows.sh: a Wine prefix of
# its own in a fresh temporary folder ($scratch), with nothing a desktop
# would show (no display, no Mono or Gecko installer), removed on exit with
# its wineserver. Needs `set -e` in the caller.
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
finish() {
  wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap finish EXIT
timeout 300 wineboot -i >/dev/null 2>&1

# The Windows name Wine gives a Unix path (its drive Z: is /).
windowsName() {
  local path=$1
  echo "Z:${path//\//\\}"
}
