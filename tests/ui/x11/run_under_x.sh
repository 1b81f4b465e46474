#!/bin/sh
# Runs a command on a virtual X server of its own, under the openbox window
# manager when --wm comes first. Server and manager end with the command; its
# exit status is returned. The screen is 1280x1024 unless VEXILO_X_SCREEN
# gives another size (WIDTHxHEIGHTxDEPTH), as a scaled window needs.
#   run_under_x.sh [--wm] COMMAND [ARG...]
set -u
wm=no
if [ "${1:-}" = --wm ]; then
  wm=yes
  shift
fi
work=$(mktemp -d)
xvfb_pid=
wm_pid=
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
  echo "run_under_x: $1" >&2
  for log in "$work"/*.log; do [ -s "$log" ] && cat "$log" >&2; done
  exit 1
}

# The server picks a free display number and writes it when it is ready.
Xvfb -displayfd 3 -screen 0 "${VEXILO_X_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
tries=0
until [ -s "$work/display" ]; do
  tries=$((tries + 1))
  if [ $tries -gt 200 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then fail "Xvfb did not start"; fi
  sleep 0.05
done
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

if [ $wm = yes ]; then
  command -v openbox >/dev/null || fail "openbox is not installed (scripts/setup.sh installs it)"
  HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  # Ready once it has named itself on the root window.
  tries=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    if [ $tries -gt 200 ] || ! kill -0 "$wm_pid" 2>/dev/null; then fail "openbox did not start"; fi
    sleep 0.05
  done
fi

"$@"
