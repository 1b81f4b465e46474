#!/usr/bin/env bash
# Start-up and picture times of Vexilo against qimgv (a Qt image viewer), side
# by side under one Xvfb of our own, the two programs taking turns:
#   - start to a visible window: from just before the fork to the MapNotify of
#     the first top-level window (seen by bench/startup/xwatch, not polled);
#   - idle memory 3 s after start, of the process and everything it started
#     (its descendants and its session), from /proc/PID/smaps_rollup: RSS and
#     PSS (shared pages split between the processes that map them, so counted
#     once) summed over the processes. Measured in a folder holding only a
#     bitmap (Vexilo started there, qimgv on that bitmap), and for Vexilo also
#     in the folder of pictures below;
#   - the first picture's pixels on screen. Vexilo starts in a folder of
#     200 x 150 PNGs, pure magenta and pure cyan in turn, and its first file
#     row is clicked the moment its window maps (PAUSE_MS later, default 0);
#     qimgv is started on the first, magenta PNG. Both are timed from start
#     to the first screen read showing at least half the picture's pixels;
#   - memory of the process tree 1 s after the first picture showed;
#   - the next picture: Down in Vexilo's file list, Right in qimgv, from the
#     key to the cyan pixels, pressed 1 s after the first showed (a person looks
#     at a picture before going on);
#   - memory of the process tree 1 s after the tenth picture, gone through
#     by that key, each pressed 0.3 s after the one before showed;
#   - the slowest key in the first 3 s, in runs of their own: from the first
#     picture on, the key is pressed again 50 ms after each picture shows,
#     until 3 s after start; the longest from a key to its picture.
#   The folder holds 64 pictures, magenta and cyan in turn, each a file of
#   its own.
# The idle runs never click, so no page has been asked of Vexilo. Each run gets
# a fresh HOME and XDG_RUNTIME_DIR: no settings, caches or browser profile
# carry over from one run to the next, so every run is a first start for both
# programs. One unmeasured run of each comes first, to bring the binaries into
# the page cache.
#
# Usage: bench/startup/run.sh BUILD_DIR   (build `vexilo` and
#        `vexilo_bench_xwatch` there first; this script builds nothing)
# Installs xvfb, xdotool and qimgv with apt-get when they are missing (root or
# sudo). Environment: ROUNDS (default 5), TIMEOUT (seconds a step may take,
# default 30), SCREEN (Xvfb's screen, default 1280x1024x24), PAUSE_MS (from
# Vexilo's window to the click, default 0), POLL_MS (how often the screen is
# read, default 2).
# SIZE (the two pictures' size, default 200x150), FORMAT (png, jpeg or bmp,
# default png) and ZOOM (100, the default, or page: Vexilo's "页面宽度" is
# clicked instead of the first row, which shows the first picture fitted to
# the page). Bitmaps are listed by Vexilo's second filter only, so Vexilo is
# started on the first bitmap (it shows it, and the row click changes
# nothing).
# NEXT_AFTER_MS (default unset): the next picture is timed over the nine keys
# of the show run, each pressed this long after the picture before showed (0:
# at once, as when skimming), the median of the nine; unset, it is the first
# key alone, 1 s after the first picture, and the others 0.3 s apart.
# MODES (default "idle show keys"): which runs each round makes; the goals of
# runs not made are left out.
# HELD_KEYS (default 0, none): in runs of their own, that many keys pressed
# 30 ms apart after the first picture, as when a key is held down, and the
# most memory of the process tree meanwhile and 2 s after.
# Pictures other than the 200 x 150 PNGs are made here, magenta and cyan with
# a little noise (each channel within 6, so still found as that colour), as a
# photo is not one flat colour; JPEGs by cjpeg (libjpeg-turbo-progs).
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
idle_after_us=3000000                     # idle memory is read this long after start
click_after_us=$((${PAUSE_MS:-0} * 1000)) # the file is clicked this long after the window maps
settle_us=1000000                         # memory is read, and the next key pressed, this long after a picture
export POLL_MS=${POLL_MS:-2}
# Where the file list's first row is in Vexilo's window (src/ui/window/main_window_design.cpp and file_browser.cpp):
# title bar 34, Panel1's border 1, Panel2 96, the group box's top margin 14 and
# the folder list 145 put the list at y 290; its rows are a few pixels high.
click_x=110
click_y=$((34 + 1 + 96 + 14 + 145 + 6))
size=${SIZE:-200x150}
format=${FORMAT:-png}
zoom=${ZOOM:-100}
held_keys=${HELD_KEYS:-0}
[[ $size =~ ^[0-9]+x[0-9]+$ ]] || die "SIZE must be WIDTHxHEIGHT"
[ "$format" = png ] || [ "$format" = jpeg ] || [ "$format" = bmp ] || die "FORMAT must be png, jpeg or bmp"
next_after_ms=${NEXT_AFTER_MS:-}
[ -z "$next_after_ms" ] || [[ $next_after_ms =~ ^[0-9]+$ ]] || die "NEXT_AFTER_MS must be a number of milliseconds"
modes=" ${MODES:-idle show keys} "
[ "$zoom" = 100 ] || [ "$zoom" = page ] || die "ZOOM must be 100 or page"
if [ "$zoom" = page ]; then
  # "页面宽度": Panel1 at 34, Panel2 1 into it, the box 97, 52 into that.
  click_x=$((1 + 97 + 6))
  click_y=$((34 + 1 + 52 + 8))
fi
ext=png
[ "$format" != jpeg ] || ext=jpg
[ "$format" != bmp ] || ext=bmp

vexilo=$build/src/ui/vexilo
[ -x "$vexilo" ] || die "$vexilo not found; build it first"
xwatch=$(find "$build" -type f -name xwatch -perm -u+x -print -quit)
[ -n "$xwatch" ] || die "xwatch not found under $build; build vexilo_bench_xwatch first"

# --- Tools -----------------------------------------------------------------
tools=(xvfb xdotool qimgv)
[ "$format" = png ] || tools+=(libjpeg-turbo-progs)
bash "$(dirname "$0")/../../scripts/install-missing.sh" "${tools[@]}" >/dev/null || die "could not install ${tools[*]}"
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
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# --- X server --------------------------------------------------------------
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec {display_fd}<>"$work/display"
read -r -t "$timeout" -u "$display_fd" display || die "Xvfb did not start within $timeout s: $(cat "$work/xvfb.log")"
export DISPLAY=:$display
echo "Xvfb on $DISPLAY ($screen); pictures $size $format, zoom $zoom"

# --- Fixtures --------------------------------------------------------------
# 200 x 150, 8-bit RGB, no colour profile: first.png every pixel #FF00FF,
# second.png every pixel #00FFFF; first.bmp the magenta one as a bitmap.
# The two pictures are copied to p00 (magenta), p01 (cyan) ... p63 below.
pictures=$work/pictures
bitmaps=$work/bitmaps
mkdir "$pictures" "$bitmaps"
if [ "$size" = 200x150 ] && [ "$format" = png ]; then
base64 -d >"$pictures/first.png" <<'EOF'
iVBORw0KGgoAAAANSUhEUgAAAMgAAACWCAIAAAAUvlBOAAABHklEQVR42u3SMQ0AAAzDsPIn3RHoudOSEURJU3gXCTAWxsJYYCyMhbHAWBgLY4GxMBbGAmNhLIwFxsJYGAuMhbEwFhgLY2EsMBbGwlhgLIyFscBYGAtjgbEwFsYCY2EsjAXGwlgYC4yFsTAWGAtjYSwwFsbCWGAsjIWxwFgYC2OBsTAWxgJjYSyMBcbCWBgLjIWxMBYYC2NhLDAWxsJYYCyMhbHAWBgLY4GxMBbGAmNhLIyFsVTAWBgLY4GxMBbGAmNhLIwFxsJYGAuMhbEwFhgLY2EsMBbGwlhgLIyFscBYGAtjgbEwFsYCY2EsjAXGwlgYC4yFsTAWGAtjYSwwFsbCWGAsjIWxwFgYC2OBsTAWxgJjYSyMBcbCWBgLtgM5KoNIOcSKCgAAAABJRU5ErkJggg==
EOF
base64 -d >"$pictures/second.png" <<'EOF'
iVBORw0KGgoAAAANSUhEUgAAAMgAAACWCAIAAAAUvlBOAAABHUlEQVR42u3SMQ0AAAzDsPIn3RHoudOSEURJWvgnAcbCWBgLjIWxMBYYC2NhLDAWxsJYYCyMhbHAWBgLY4GxMBbGAmNhLIwFxsJYGAuMhbEwFhgLY2EsMBbGwlhgLIyFscBYGAtjgbEwFsYCY2EsjAXGwlgYC4yFsTAWGAtjYSwwFsbCWGAsjIWxwFgYC2OBsTAWxgJjYSyMBcbCWBgLjIWxMBYYC2NhLDAWxsJYYCyMhbEwlgoYC2NhLDAWxsJYYCyMhbHAWBgLY4GxMBbGAmNhLIwFxsJYGAuMhbEwFhgLY2EsMBbGwlhgLIyFscBYGAtjgbEwFsYCY2EsjAXGwlgYC4yFsTAWGAtjYSwwFsbCWGAsjIWxwFgYC2PBdnd/g0hMy7pxAAAAAElFTkSuQmCC
EOF
else
  # A picture of the size asked for, RRGGBB with noise, as PNG or (through a
  # PPM) JPEG.
  make_picture() {
    python3 - "$1" "$2" "$3" "$size" <<'PY'
import random, struct, sys, zlib
out, colour, kind, size = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
width, height = (int(v) for v in size.split("x"))
base = bytes.fromhex(colour)
rng = random.Random(colour)
noise = bytes(rng.randrange(256) for _ in range(4096))
def channel(c, n):
    return max(0, min(255, c + n % 13 - 6))
row_pixels = bytes(channel(base[i % 3], noise[(i * 7) % 4096]) for i in range(width * 3))
rows = [row_pixels[(y * 3) % 30:] + row_pixels[:(y * 3) % 30] for y in range(min(height, 64))]
with open(out, "wb") as f:
    if kind == "bmp":
        # 24 bits, rows bottom up, blue green red, each padded to 4 bytes.
        pad = b"\x00" * (-width * 3 % 4)
        body = (width * 3 + len(pad)) * height
        f.write(b"BM" + struct.pack("<IHHI", 54 + body, 0, 0, 54)
                + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, body, 2835, 2835, 0, 0))
        flipped = [bytes(r[i + 2 - 2 * (i % 3)] for i in range(len(r))) + pad for r in rows]
        for y in range(height):
            f.write(flipped[(height - 1 - y) % len(flipped)])
    elif kind == "ppm":
        f.write(b"P6 %d %d 255\n" % (width, height))
        for y in range(height):
            f.write(rows[y % len(rows)])
    else:
        raw = b"".join(b"\x00" + rows[y % len(rows)] for y in range(height))
        chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
PY
  }
  for pair in first:ff00ff second:00ffff; do
    name=${pair%%:*}
    if [ "$format" != jpeg ]; then
      make_picture "$pictures/$name.$ext" "${pair#*:}" "$format"
    else
      make_picture "$work/$name.ppm" "${pair#*:}" ppm
      cjpeg -quality 90 "$work/$name.ppm" >"$pictures/$name.jpg" || die "cjpeg failed"
      rm "$work/$name.ppm"
    fi
  done
fi
# A 54-byte header, then 150 rows of 200 blue, green, red triples (600 bytes
# a row, so no padding).
{
  printf 'BM\x76\x5f\x01\x00\x00\x00\x00\x00\x36\x00\x00\x00'
  printf '\x28\x00\x00\x00\xc8\x00\x00\x00\x96\x00\x00\x00\x01\x00\x18\x00'
  printf '\x00\x00\x00\x00\x40\x5f\x01\x00\x13\x0b\x00\x00\x13\x0b\x00\x00'
  printf '\x00\x00\x00\x00\x00\x00\x00\x00'
  printf '\xff\x00\xff%.0s' {1..30000}
} >"$bitmaps/first.bmp"
[ "$(stat -c %s "$bitmaps/first.bmp")" -eq 90054 ] || die "the bitmap fixture came out wrong"
picture_count=64
colours=()
for ((i = 0; i < picture_count; i++)); do
  if ((i % 2)); then from=second colours+=(00ffff); else from=first colours+=(ff00ff); fi
  # Linked, not copied: a folder of large bitmaps would fill the disk. Each
  # name is still a file of its own to both programs.
  ln "$pictures/$from.$ext" "$pictures/$(printf 'p%02d' "$i").$ext"
done
rm "$pictures/first.$ext" "$pictures/second.$ext"
# Half a 200 x 150 picture: what a larger one shows of itself at 100 % is
# more than that.
min_pixels=$((200 * 150 / 2))

# --- Memory ----------------------------------------------------------------
# Sets MEM_PSS and MEM_RSS (KiB) to the sums over the process tree of PID.
read_memory() {
  local pid pss=0 rss=0 key value _unit
  while read -r pid; do
    while read -r key value _unit; do
      case $key in
        Pss:) pss=$((pss + value)) ;;
        Rss:) rss=$((rss + value)) ;;
      esac
    done 2>/dev/null <"/proc/$pid/smaps_rollup" || true
  done < <(process_tree "$1")
  MEM_PSS=$pss
  MEM_RSS=$rss
}

# --- One run ---------------------------------------------------------------
# run PROGRAM MODE: starts PROGRAM (vexilo or qimgv) and sets WIN_US (start to
# window). MODE idle-bitmaps and idle-pictures: started in (or, qimgv, on the
# bitmap of) that folder; sets MEM_PSS and MEM_RSS 3 s after start. MODE show:
# sets PIX_US (start to the first PNG's pixels), SHOWN_PSS and SHOWN_RSS
# (memory after it), NEXT_US (key to the next PNG's pixels) and TEN_PSS
# (memory after the tenth picture). MODE keys: sets PIX_US, SLOWEST_US (the
# slowest key until 3 s after start) and KEYS (how many were pressed). MODE
# held: sets PIX_US and HELD_PSS (the most memory while keys are held).
run() {
  local program=$1 mode=$2 run_dir line start map_ns wid colour_ns folder
  run_dir=$(mktemp -d "$work/run.XXXXXX")
  mkdir -m 700 "$run_dir/home" "$run_dir/runtime"
  folder=$pictures
  [ "$mode" != idle-bitmaps ] || folder=$bitmaps
  local -a command
  if [ "$program" = vexilo ] && [ "$format" = bmp ] && [ "$mode" != idle-bitmaps ]; then
    command=("$vexilo" "$pictures/p00.$ext")
  elif [ "$program" = vexilo ]; then
    command=("$vexilo")
  elif [ "$mode" = idle-bitmaps ]; then
    command=("$qimgv" "$bitmaps/first.bmp")
  else
    command=("$qimgv" "$pictures/p00.$ext")
  fi

  # The pointer out of the way, as at the first run.
  xdotool mousemove 0 0 || die "xdotool could not move the pointer"
  mkfifo "$run_dir/watch"
  exec {watch_fd}<>"$run_dir/watch"
  if [ "$mode" = held ]; then
    "$xwatch" "$timeout" "${colours[0]}" "$min_pixels" >"$run_dir/watch" &
  elif [ "$mode" = show ] || [ "$mode" = keys ]; then
    local -a watched=()
    local c
    for c in "${colours[@]}"; do watched+=("$c" "$min_pixels"); done
    "$xwatch" "$timeout" "${watched[@]}" >"$run_dir/watch" &
  else
    "$xwatch" "$timeout" >"$run_dir/watch" &
  fi
  watch_pid=$!
  read -r -t "$timeout" -u "$watch_fd" line && [ "$line" = ready ] || die "xwatch did not start"

  now_us
  start=$NOW
  # setsid: its own session, so whatever it leaves behind is still found.
  (
    cd "$folder"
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

  if [ "${mode#idle-}" != "$mode" ]; then
    sleep_until $((start + idle_after_us))
    kill -0 "$app_pid" 2>/dev/null || die "$program exited while idle: $(tail -5 "$run_dir/out.log")"
    read_memory "$app_pid"
  else
    if [ "$program" = vexilo ]; then
      sleep_until $((map_ns / 1000 + click_after_us))
      # Where the window is now, in case it moved after mapping.
      eval "$(xdotool getwindowgeometry --shell "$((wid))")"
      xdotool mousemove --sync $((X + click_x)) $((Y + click_y)) click 1 ||
        die "xdotool could not click"
    fi
    await_colour "first picture"
    PIX_US=$((COLOUR_US - start))

    if [ "$mode" = show ]; then
      sleep_until $((COLOUR_US + settle_us))
      read_memory "$app_pid"
      SHOWN_PSS=$MEM_PSS
      SHOWN_RSS=$MEM_RSS
    fi
    # No window manager: keys go to the window under the pointer. Vexilo's
    # file list kept the focus after the click.
    KEY=Down
    if [ "$program" = qimgv ]; then
      KEY=Right
      eval "$(xdotool getwindowgeometry --shell "$((wid))")"
      xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) || die "xdotool could not move the pointer"
    fi
    if [ "$mode" = show ] && [ -n "$next_after_ms" ]; then
      local shown keys=""
      for ((shown = 1; shown < 10; shown++)); do
        sleep_until $((COLOUR_US + next_after_ms * 1000))
        press_for_next
        keys+="$KEY_US "
      done
      NEXT_US=$(median <<<"$keys")
      sleep_until $((COLOUR_US + settle_us))
      read_memory "$app_pid"
      TEN_PSS=$MEM_PSS
    elif [ "$mode" = show ]; then
      press_for_next
      NEXT_US=$KEY_US
      local shown
      for ((shown = 2; shown < 10; shown++)); do
        sleep_until $((COLOUR_US + 300000))
        press_for_next
      done
      sleep_until $((COLOUR_US + settle_us))
      read_memory "$app_pid"
      TEN_PSS=$MEM_PSS
    elif [ "$mode" = held ]; then
      hold_key
    else
      SLOWEST_US=0
      KEYS=0
      now_us
      while ((NOW < start + 3000000)); do
        sleep_until $((COLOUR_US + 50000))
        press_for_next
        ((KEY_US <= SLOWEST_US)) || SLOWEST_US=$KEY_US
        KEYS=$((KEYS + 1))
        now_us
      done
    fi
  fi

  # The watcher first: it may still be looking at the window.
  stop_watch
  stop_app
  exec {watch_fd}>&-
  rm -rf "$run_dir"
}

# Presses KEY held_keys times, 30 ms apart (a key held down repeats about
# that fast), without waiting for the pictures; HELD_PSS is the highest
# memory of the process tree read meanwhile and for 2 s after.
hold_key() {
  local -a keys=()
  local i
  for ((i = 0; i < held_keys; i++)); do keys+=("$KEY"); done
  xdotool key --delay 30 "${keys[@]}" &
  local keys_pid=$! stop_at
  HELD_PSS=0
  while kill -0 "$keys_pid" 2>/dev/null; do
    read_memory "$app_pid"
    ((MEM_PSS <= HELD_PSS)) || HELD_PSS=$MEM_PSS
  done
  wait "$keys_pid" || die "xdotool could not press $KEY"
  now_us
  stop_at=$((NOW + 2000000))
  while ((NOW < stop_at)); do
    read_memory "$app_pid"
    ((MEM_PSS <= HELD_PSS)) || HELD_PSS=$MEM_PSS
    now_us
  done
}

# Presses KEY and waits for the next picture: KEY_US from the key to it.
press_for_next() {
  now_us
  local pressed=$NOW
  xdotool key "$KEY" || die "xdotool could not press $KEY"
  await_colour "next picture"
  KEY_US=$((COLOUR_US - pressed))
}

# Reads xwatch's next colour line into COLOUR_US (microseconds since the epoch).
await_colour() {
  if ! read -r -t "$timeout" -u "$watch_fd" line || [ "${line%% *}" != colour ]; then
    kill -0 "$app_pid" 2>/dev/null || die "$program exited before showing the $1: $(tail -5 "$run_dir/out.log")"
    die "$program did not show the $1 within $timeout s"
  fi
  read -r _ colour_ns _ <<<"$line"
  COLOUR_US=$((colour_ns / 1000))
}

# --- Rounds ----------------------------------------------------------------
declare -A samples=() # "program metric" -> space-separated values
add() { samples["$1 $2"]+="$3 "; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1e3 }'; }

echo "Warming up (one unmeasured run of each) ..."
run vexilo show
run qimgv show

for ((r = 1; r <= rounds; r++)); do
  if ((r % 2)); then order=(vexilo qimgv); else order=(qimgv vexilo); fi
  for program in "${order[@]}"; do
    idle_win=0 line="" show_line="" KEYS=0 SLOWEST_US=0
    if [[ $modes == *" idle "* ]]; then
    run "$program" idle-bitmaps
    add "$program" win "$WIN_US"
    add "$program" pss "$MEM_PSS"
    add "$program" rss "$MEM_RSS"
    idle_win=$WIN_US
    line="idle $(mib "$MEM_PSS") MiB PSS"
    fi
    if [[ $modes == *" idle "* ]] && [ "$program" = vexilo ]; then
      run "$program" idle-pictures
      add "$program" win "$WIN_US"
      add "$program" ppss "$MEM_PSS"
      add "$program" prss "$MEM_RSS"
      line+=" (pictures $(mib "$MEM_PSS"))"
    fi
    if [[ $modes == *" show "* ]]; then
    run "$program" show
    add "$program" win "$WIN_US"
    add "$program" pix "$PIX_US"
    add "$program" spss "$SHOWN_PSS"
    add "$program" srss "$SHOWN_RSS"
    add "$program" next "$NEXT_US"
    add "$program" tpss "$TEN_PSS"
    show_line="first picture $(seconds "$PIX_US") s  then $(mib "$SHOWN_PSS") MiB PSS ($(mib "$SHOWN_RSS") RSS)"
    show_line+="  next $(ms "$NEXT_US") ms  after 10 $(mib "$TEN_PSS") MiB PSS"
    fi
    if [[ $modes == *" keys "* ]]; then
    run "$program" keys
    add "$program" win "$WIN_US"
    add "$program" slow "$SLOWEST_US"
    fi
    if ((held_keys)); then
      run "$program" held
      add "$program" win "$WIN_US"
      add "$program" held "$HELD_PSS"
      show_line+="  $held_keys keys held: at most $(mib "$HELD_PSS") MiB PSS"
    fi
    printf 'round %d  %-6s window %s / %s s  %s  %s  slowest of %d keys in 3 s %s ms\n' \
      "$r" "$program" "$(seconds "$idle_win")" "$(seconds "$WIN_US")" "$line" "$show_line" "$KEYS" \
      "$(ms "$SLOWEST_US")"
  done
done

m() { median <<<"${samples["$1 $2"]:-}"; }

echo
echo "Medians of $rounds rounds (window: every run of each round), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg):"
awk -v vw="$(m vexilo win)" -v qw="$(m qimgv win)" \
  -v vr="$(m vexilo rss)" -v qr="$(m qimgv rss)" -v vp="$(m vexilo pss)" -v qp="$(m qimgv pss)" \
  -v vpp="$(m vexilo ppss)" -v vpr="$(m vexilo prss)" \
  -v vx="$(m vexilo pix)" -v qx="$(m qimgv pix)" \
  -v vsp="$(m vexilo spss)" -v qsp="$(m qimgv spss)" -v vsr="$(m vexilo srss)" -v qsr="$(m qimgv srss)" \
  -v vn="$(m vexilo next)" -v qn="$(m qimgv next)" -v pause="$click_after_us" \
  -v vt="$(m vexilo tpss)" -v qt="$(m qimgv tpss)" -v vk="$(m vexilo slow)" -v qk="$(m qimgv slow)" \
  -v held="$held_keys" -v vh="$( ((held_keys)) && m vexilo held || echo 0)" \
  -v qh="$( ((held_keys)) && m qimgv held || echo 0)" \
  -v shown_limit="${SHOWN_PSS_LIMIT_MIB:-0}" \
  -v idle="$([[ $modes == *" idle "* ]] && echo 1 || echo 0)" \
  -v show="$([[ $modes == *" show "* ]] && echo 1 || echo 0)" \
  -v keys="$([[ $modes == *" keys "* ]] && echo 1 || echo 0)" \
  -v cadence="${next_after_ms:-}" 'BEGIN {
  f = "%-48s %8s %8s %6s  %-15s %s\n"
  printf f, "metric", "Vexilo", "qimgv", "ratio", "goal", "met"
  all = 1
  row("start to visible window (s)", vw / 1e6, qw / 1e6, "%.3f", "<= 1 x qimgv", vw <= qw)
  if (idle) {
  row("idle memory, only a bitmap listed, PSS (MiB)", vp / 1024, qp / 1024, "%.1f", "<= 2 x qimgv", vp <= 2 * qp)
  row("  the same as RSS (MiB)", vr / 1024, qr / 1024, "%.1f", "", -1)
  row("idle memory, pictures listed, PSS (MiB)", vpp / 1024, "", "%.1f", "", -1)
  row("  the same as RSS (MiB)", vpr / 1024, "", "%.1f", "", -1)
  }
  if (show)
  row(sprintf("start to first picture, clicked %.1f s after map (s)", pause / 1e6), vx / 1e6, qx / 1e6, "%.3f", \
      "<= 1 x qimgv", vx <= qx)
  if (!show) {
  } else if (shown_limit > 0)
    row("memory after the first picture, PSS (MiB)", vsp / 1024, qsp / 1024, "%.1f", \
        sprintf("<= %.1f MiB", shown_limit), vsp / 1024 <= shown_limit)
  else
    row("memory after the first picture, PSS (MiB)", vsp / 1024, qsp / 1024, "%.1f", "reported", -1)
  if (show) {
  row("  the same as RSS (MiB)", vsr / 1024, qsr / 1024, "%.1f", "", -1)
  row(cadence == "" ? "next picture, from the key (ms)" \
                    : sprintf("next picture, keys %d ms after each shows (ms)", cadence), \
      vn / 1e3, qn / 1e3, "%.1f", "<= 1.2 x qimgv", vn <= 1.2 * qn)
  row("memory after 10 pictures, PSS (MiB)", vt / 1024, qt / 1024, "%.1f", "<= 1.25 x qimgv", vt <= 1.25 * qt)
  }
  if (keys)
  row("slowest key in the first 3 s (ms)", vk / 1e3, qk / 1e3, "%.1f", "<= 2 x qimgv", vk <= 2 * qk)
  if (held > 0)
    row(sprintf("most memory, %d keys held, PSS (MiB)", held), vh / 1024, qh / 1024, "%.1f", "<= 1.25 x qimgv", \
        vh <= 1.25 * qh)
  exit !all
}
function row(name, v, q, fmt, goal, met) {
  printf f, name, sprintf(fmt, v), q == "" ? "-" : sprintf(fmt, q), q == "" ? "" : sprintf("%.2f", v / q), goal, \
    met < 0 ? "" : (met ? "yes" : "NO")
  if (met == 0) all = 0
}' && status=0 || status=1
if ((status)); then echo "FAIL: a goal was not met"; else echo "PASS"; fi
exit "$status"
