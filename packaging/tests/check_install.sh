#!/bin/sh
# cmake --install puts every file where it belongs, and nothing else.
# Usage: check_install.sh CMAKE BUILD_DIR ICON_CHECK
set -eu
cmake=$1 build=$2 icon_check=$3
here=$(dirname "$0")

work=$(mktemp -d "${TMPDIR:-/tmp}/vexilo-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! "$cmake" --install "$build" --prefix "$work/usr" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "cmake --install failed: are all targets built? (cmake --build $build)"
  exit 1
fi
sh "$here/check_tree.sh" "$work/usr" "$icon_check"
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate-tree --no-net --strict "$work" || { echo "installed tree does not validate"; exit 1; }
fi
echo "install ok"
