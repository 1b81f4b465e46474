#!/usr/bin/env bash
# Start-up of Vexilo against qimgv (a Qt image viewer opening one PNG), side by
# side under one Xvfb of our own, the two programs taking turns:
#   - start to a visible window: from just before the fork to the MapNotify of
#     the first top-level window (seen by bench/startup/xwatch, not polled);
#   - idle memory 3 s after start, of the process and everything it started
#     (its descendants and its session), from /proc/PID/smaps_rollup: RSS
#     summed over the processes, which the goal is set on, and PSS summed
#     (shared pages split between the processes that map them) alongside;
#   - the first PNG's pixels on screen. Vexilo starts in a folder holding one
#     200 x 150 pure magenta PNG, and its first file row is clicked 1 s after
#     the window appears; qimgv is started on that PNG. Both are timed to the
#     first screen read showing at least half the picture's pixels. For
#     Vexilo the time it kept the user waiting is the window's time plus the
#     click's: start to pixels less the pause before the click.
# Every round starts each program twice: once left idle (window, memory) and
# once to show the picture (window, pixels); the idle run never clicks, so no
# page has been asked of Vexilo when its memory is read. Each run gets a fresh
# HOME and XDG_RUNTIME_DIR: no settings, caches or browser profile carry over
# from one run to the next, so every run is a first start for both programs.
# One unmeasured run of each comes first, to bring the binaries into the page
# cache.
#
# Usage: bench/startup/run.sh BUILD_DIR   (build `vexilo` and
#        `vexilo_bench_xwatch` there first; this script builds nothing)
# Installs xvfb, xdotool and qimgv with apt-get when they are missing (root or
# sudo). Environment: ROUNDS (default 5), TIMEOUT (seconds a step may take,
# default 30), SCREEN (Xvfb's screen, default 1280x1024x24).
# Exit status 0 when every goal was met, 1 when one was not, 2 on an error.
set -euo pipefail
export LC_ALL=C # EPOCHREALTIME with a full stop

die() {
  echo "$0: $*" >&2
  exit 2
}

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
rounds=${ROUNDS:-5}
timeout=${TIMEOUT:-30}
screen=${SCREEN:-1280x1024x24}
idle_after_us=3000000  # memory is read this long after start
click_after_us=1000000 # the file is clicked this long after the window maps
# Where the file list's first row is in Vexilo's window (src/ui/window/form_design.cpp):
# title bar 34, Panel1's border 1, Panel2 96, the group box's top margin 14 and
# the folder list 145 put the list at y 290; its rows are a few pixels high.
click_x=110
click_y=$((34 + 1 + 96 + 14 + 145 + 6))

vexilo=$build/src/ui/vexilo
[ -x "$vexilo" ] || die "$vexilo not found; build it first"
xwatch=$(find "$build" -type f -name xwatch -perm -u+x -print -quit)
[ -n "$xwatch" ] || die "xwatch not found under $build; build vexilo_bench_xwatch first"

# --- Tools -----------------------------------------------------------------
missing=()
for p in xvfb xdotool qimgv; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq || die "apt-get update failed"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
    die "could not install ${missing[*]}"
fi
qimgv=$(command -v qimgv) || die "qimgv not found after installing it"

# --- Clean-up --------------------------------------------------------------
work=$(mktemp -d "${TMPDIR:-/tmp}/vexilo-startup-bench.XXXXXX")
xvfb_pid=""
app_pid=""
watch_pid=""

# The process ID, its descendants and the members of its session (a program
# may leave children behind that were re-parented), one a line.
process_tree() {
  local root=$1 f stat pid ppid sid
  local -A parent=() session=()
  for f in /proc/[0-9]*/stat; do
    read -r stat 2>/dev/null <"$f" || continue
    pid=${f#/proc/}
    pid=${pid%/stat}
    stat=${stat##*) } # the name may hold spaces and parentheses
    read -r _ ppid _ sid _ <<<"$stat"
    parent[$pid]=$ppid
    session[$pid]=$sid
  done
  local -A inside=()
  [ -z "${parent[$root]:-}" ] || inside[$root]=1
  local grew=1
  while ((grew)); do
    grew=0
    for pid in "${!parent[@]}"; do
      if [ -z "${inside[$pid]:-}" ] &&
        { [ -n "${inside[${parent[$pid]}]:-}" ] || [ "${session[$pid]}" = "$root" ]; }; then
        inside[$pid]=1
        grew=1
      fi
    done
  done
  printf '%s\n' "${!inside[@]}"
}

# Ends the program under test and all it started: TERM, then KILL after 3 s.
stop_app() {
  [ -n "$app_pid" ] || return 0
  local pids tries
  mapfile -t pids < <(process_tree "$app_pid")
  ((${#pids[@]})) && kill -TERM "${pids[@]}" 2>/dev/null || true
  for ((tries = 0; tries < 30; tries++)); do
    mapfile -t pids < <(process_tree "$app_pid")
    ((${#pids[@]})) || break
    sleep 0.1
  done
  mapfile -t pids < <(process_tree "$app_pid")
  ((${#pids[@]})) && kill -KILL "${pids[@]}" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

stop_watch() {
  [ -n "$watch_pid" ] || return 0
  kill "$watch_pid" 2>/dev/null || true
  wait "$watch_pid" 2>/dev/null || true
  watch_pid=""
}

cleanup() {
  stop_app
  stop_watch
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# --- Times -----------------------------------------------------------------
# Microseconds since the epoch, without a fork: bash's EPOCHREALTIME.
now_us() {
  local t=$EPOCHREALTIME
  NOW=${t/./}
}
# Sleeps until the given microsecond time.
sleep_until() {
  now_us
  local left=$(($1 - NOW))
  ((left <= 0)) || sleep "$((left / 1000000)).$(printf '%06d' $((left % 1000000)))"
}
seconds() { awk -v us="$1" 'BEGIN { printf "%.3f", us / 1e6 }'; }

# --- X server --------------------------------------------------------------
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec {display_fd}<>"$work/display"
read -r -t "$timeout" -u "$display_fd" display || die "Xvfb did not start within $timeout s: $(cat "$work/xvfb.log")"
export DISPLAY=:$display
echo "Xvfb on $DISPLAY ($screen)"

# --- Fixture ---------------------------------------------------------------
# 200 x 150, 8-bit RGB, every pixel #FF00FF, no colour profile.
fixture=$work/fixture
mkdir "$fixture"
base64 -d >"$fixture/first.png" <<'EOF'
iVBORw0KGgoAAAANSUhEUgAAAMgAAACWCAIAAAAUvlBOAAABHklEQVR42u3SMQ0AAAzDsPIn3RHoudOSEURJU3gXCTAWxsJYYCyMhbHAWBgLY4GxMBbGAmNhLIwFxsJYGAuMhbEwFhgLY2EsMBbGwlhgLIyFscBYGAtjgbEwFsYCY2EsjAXGwlgYC4yFsTAWGAtjYSwwFsbCWGAsjIWxwFgYC2OBsTAWxgJjYSyMBcbCWBgLjIWxMBYYC2NhLDAWxsJYYCyMhbHAWBgLY4GxMBbGAmNhLIyFsVTAWBgLY4GxMBbGAmNhLIwFxsJYGAuMhbEwFhgLY2EsMBbGwlhgLIyFscBYGAtjgbEwFsYCY2EsjAXGwlgYC4yFsTAWGAtjYSwwFsbCWGAsjIWxwFgYC2OBsTAWxgJjYSyMBcbCWBgLtgM5KoNIOcSKCgAAAABJRU5ErkJggg==
EOF
colour=ff00ff
min_pixels=$((200 * 150 / 2))

# --- One run ---------------------------------------------------------------
# run PROGRAM MODE: starts PROGRAM (vexilo or qimgv) in the fixture folder and
# sets WIN_US (start to window), and for MODE idle MEM_PSS and MEM_RSS (KiB),
# for MODE show PIX_US (start to pixels) and CLICK_US (click to pixels,
# Vexilo only).
run() {
  local program=$1 mode=$2 run_dir line start map_ns wid colour_ns
  run_dir=$(mktemp -d "$work/run.XXXXXX")
  mkdir -m 700 "$run_dir/home" "$run_dir/runtime"
  local -a command
  if [ "$program" = vexilo ]; then
    command=("$vexilo")
  else
    command=("$qimgv" "$fixture/first.png")
  fi

  # The pointer out of the way, as at the first run.
  xdotool mousemove 0 0 || die "xdotool could not move the pointer"
  mkfifo "$run_dir/watch"
  exec {watch_fd}<>"$run_dir/watch"
  if [ "$mode" = show ]; then
    "$xwatch" "$timeout" "$colour" "$min_pixels" >"$run_dir/watch" &
  else
    "$xwatch" "$timeout" >"$run_dir/watch" &
  fi
  watch_pid=$!
  read -r -t "$timeout" -u "$watch_fd" line && [ "$line" = ready ] || die "xwatch did not start"

  now_us
  start=$NOW
  # setsid: its own session, so whatever it leaves behind is still found.
  (
    cd "$fixture"
    exec {watch_fd}>&- {display_fd}>&-
    exec setsid env -i PATH="$PATH" DISPLAY="$DISPLAY" LANG=C.UTF-8 \
      HOME="$run_dir/home" XDG_RUNTIME_DIR="$run_dir/runtime" \
      DBUS_SESSION_BUS_ADDRESS="unix:path=$run_dir/runtime/bus" \
      QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu \
      "${command[@]}"
  ) >"$run_dir/out.log" 2>&1 &
  app_pid=$!

  if ! read -r -t "$timeout" -u "$watch_fd" line || [ "${line%% *}" != map ]; then
    kill -0 "$app_pid" 2>/dev/null || die "$program exited before showing a window: $(tail -5 "$run_dir/out.log")"
    die "$program showed no window within $timeout s"
  fi
  read -r _ map_ns wid _ <<<"$line"
  WIN_US=$((map_ns / 1000 - start))

  if [ "$mode" = idle ]; then
    sleep_until $((start + idle_after_us))
    kill -0 "$app_pid" 2>/dev/null || die "$program exited while idle: $(tail -5 "$run_dir/out.log")"
    local pid pss=0 rss=0 key value _unit
    while read -r pid; do
      while read -r key value _unit; do
        case $key in
          Pss:) pss=$((pss + value)) ;;
          Rss:) rss=$((rss + value)) ;;
        esac
      done 2>/dev/null <"/proc/$pid/smaps_rollup" || true
    done < <(process_tree "$app_pid")
    MEM_PSS=$pss
    MEM_RSS=$rss
  else
    CLICK_US=""
    if [ "$program" = vexilo ]; then
      sleep_until $((map_ns / 1000 + click_after_us))
      # Where the window is now, in case it moved after mapping.
      eval "$(xdotool getwindowgeometry --shell "$((wid))")"
      now_us
      local click=$NOW
      xdotool mousemove --sync $((X + click_x)) $((Y + click_y)) click 1 ||
        die "xdotool could not click"
    fi
    if ! read -r -t "$timeout" -u "$watch_fd" line || [ "${line%% *}" != colour ]; then
      kill -0 "$app_pid" 2>/dev/null || die "$program exited before showing the picture: $(tail -5 "$run_dir/out.log")"
      die "$program did not show the picture within $timeout s"
    fi
    read -r _ colour_ns _ <<<"$line"
    PIX_US=$((colour_ns / 1000 - start))
    [ "$program" = vexilo ] && CLICK_US=$((colour_ns / 1000 - click))
  fi

  stop_app
  stop_watch
  exec {watch_fd}>&-
  rm -rf "$run_dir"
}

# --- Rounds ----------------------------------------------------------------
declare -A samples=() # "program metric" -> space-separated values
add() { samples["$1 $2"]+="$3 "; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

echo "Warming up (one unmeasured run of each) ..."
run vexilo idle
run qimgv idle

for ((r = 1; r <= rounds; r++)); do
  if ((r % 2)); then order=(vexilo qimgv); else order=(qimgv vexilo); fi
  for program in "${order[@]}"; do
    run "$program" idle
    add "$program" win "$WIN_US"
    add "$program" pss "$MEM_PSS"
    add "$program" rss "$MEM_RSS"
    idle_win=$WIN_US
    run "$program" show
    add "$program" win "$WIN_US"
    add "$program" pix "$PIX_US"
    extra=""
    if [ -n "$CLICK_US" ]; then
      add "$program" click "$CLICK_US"
      add "$program" waited $((WIN_US + CLICK_US))
      extra="  click to pixels $(seconds "$CLICK_US") s"
    fi
    printf 'round %d  %-6s window %s / %s s  RSS %6s MiB  PSS %6s MiB  pixels %s s%s\n' \
      "$r" "$program" "$(seconds "$idle_win")" "$(seconds "$WIN_US")" "$(mib "$MEM_RSS")" "$(mib "$MEM_PSS")" \
      "$(seconds "$PIX_US")" "$extra"
  done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
m() { median <<<"${samples["$1 $2"]}"; }

echo
echo "Medians of $rounds rounds (window: both runs of each round), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg):"
awk -v vw="$(m vexilo win)" -v qw="$(m qimgv win)" \
  -v vr="$(m vexilo rss)" -v qr="$(m qimgv rss)" -v vp="$(m vexilo pss)" -v qp="$(m qimgv pss)" \
  -v vx="$(m vexilo pix)" -v qx="$(m qimgv pix)" -v vc="$(m vexilo click)" -v vt="$(m vexilo waited)" \
  -v pause="$click_after_us" 'BEGIN {
  f = "%-44s %8s %8s %6s  %-13s %s\n"
  printf f, "metric", "Vexilo", "qimgv", "ratio", "goal", "met"
  met = vw <= qw; all = met
  printf f, "start to visible window (s)", sprintf("%.3f", vw / 1e6), sprintf("%.3f", qw / 1e6), \
    sprintf("%.2f", vw / qw), "<= 1 x qimgv", met ? "yes" : "NO"
  met = vr <= 2 * qr; all = all && met
  printf f, "idle memory 3 s after start, RSS sum (MiB)", sprintf("%.1f", vr / 1024), sprintf("%.1f", qr / 1024), \
    sprintf("%.2f", vr / qr), "<= 2 x qimgv", met ? "yes" : "NO"
  printf f, "  the same as PSS sum (MiB)", sprintf("%.1f", vp / 1024), sprintf("%.1f", qp / 1024), \
    sprintf("%.2f", vp / qp), "", ""
  printf f, "start to first PNG pixels (s)", sprintf("%.3f", vx / 1e6), sprintf("%.3f", qx / 1e6), \
    sprintf("%.2f", vx / qx), "", ""
  printf f, sprintf("  less the %.1f s pause before the click (s)", pause / 1e6), sprintf("%.3f", vt / 1e6), \
    sprintf("%.3f", qx / 1e6), sprintf("%.2f", vt / qx), "<= 1.05 s", (met = vt <= 1050000) ? "yes" : "NO"
  all = all && met
  printf f, "  click to PNG pixels (s)", sprintf("%.3f", vc / 1e6), "-", "", "", ""
  exit !all
}' && status=0 || status=1
if ((status)); then echo "FAIL: a goal was not met"; else echo "PASS"; fi
exit "$status"
