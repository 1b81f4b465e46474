#!/bin/sh
# Starts the program on an X server of its own and checks that the desktop
# can match its window to the desktop entry: the entry's StartupWMClass is
# the window's X11 class. (The Wayland app id, the desktop file name the
# program gives Qt, is checked by test_main_window.)
# Usage: check_window_match.sh DESKTOP_ENTRY PROGRAM
# Run it under run_under_x.sh, which provides DISPLAY.
set -u
entry=$1
program=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
failed=0
fail() { echo "FAIL: $*"; failed=1; }

for tool in xprop xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIPPED: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
done

wanted_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wanted_class" ] || fail "$entry has no StartupWMClass"

work=$(mktemp -d "${TMPDIR:-/tmp}/vexilo-window.XXXXXX")
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# An empty folder, so the window starts no browser engine.
(cd "$work" && QT_QPA_PLATFORM=xcb exec "$program" >"$work/out.log" 2>&1) &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
if [ -z "$window" ]; then
  cat "$work/out.log"
  fail "no window of $program showed"
  exit 1
fi

# WM_CLASS(STRING) = "instance", "class"
class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
[ "$class" = "$wanted_class" ] ||
  fail "the window's X11 class is '$class', the entry's StartupWMClass '$wanted_class'"

[ "$failed" -eq 0 ] && echo "the window's class $class matches $(basename "$entry")"
exit "$failed"
