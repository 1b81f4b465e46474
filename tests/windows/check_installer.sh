#!/usr/bin/env bash
# The installer under Wine: installs silently with every file, shortcut and
# key in place, offers Vexilo for pictures without taking over a default,
# starts vexilo.exe on the file a path names (its bitmap seen on the
# screen), and uninstalls leaving nothing behind.
#
#   bash tests/windows/check_installer.sh INSTALLER
#
# Runs in the Wine prefix of the caller (WINEPREFIX, scripts/windows.sh) and
# starts an X server of its own (Xvfb) for it.
set -euo pipefail
installer=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
xvfb_pid=
finish() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap finish EXIT

# Every Wine process of the check runs on this display: a wineserver started
# without one (by reg, say) would keep later windows off the screen.
# Xvfb picks a free display and names it.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -fbdir "$scratch" -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && [ -f "$scratch/Xvfb_screen0" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$scratch/display")
export DISPLAY
wineserver -k 2>/dev/null || true
wineserver -w

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

classes='HKLM\Software\Classes'
types=(.bmp .gif .jpg .jpeg .jpe .png)
program_dir="$WINEPREFIX/drive_c/Program Files/Vexilo"

# Value of a registry key's value (the default one for an empty name), or
# nothing when the key or value is not there. Wine's reg prints in the ANSI
# code page: for ASCII values only (key_text reads any text).
reg_value() {
  local key=$1 name=$2 args=(/v "$2")
  [ -n "$name" ] || args=(/ve)
  wine reg query "$key" "${args[@]}" 2>/dev/null | tr -d '\r' |
    sed -n 's/^.*    REG_[A-Z_]*    //p' | grep -v '^(value not set)$' | head -n 1
}
# A key and everything under it as reg export writes it, in UTF-8.
key_text() {
  wine reg export "$1" "$scratch/key.reg" /y >/dev/null 2>&1 || return 0
  iconv -f UTF-16LE -t UTF-8 "$scratch/key.reg" | tr -d '\r'
}
key_exists() { wine reg query "$1" >/dev/null 2>&1; }
export_classes() {
  # Our picture types and their context menus, as they stand.
  local out=$1
  : >"$out"
  for type in "${types[@]}"; do
    for key in "$classes\\$type" "$classes\\SystemFileAssociations\\$type"; do
      key_text "$key" >>"$out"
    done
  done
}

# A type another program already opens keeps its default: .png's is set
# here first, as Windows sets it.
wine reg add "$classes\\.png" /ve /d pngfile /f >/dev/null
export_classes "$scratch/before.reg"

timeout 120 wine "$installer" /S || fail "the silent install ended with an error"
wineserver -w

for file in vexilo.exe vexilo-swap.exe uninstall.exe translations/qtbase_zh_CN.qm; do
  [ -f "$program_dir/$file" ] || fail "not installed: $file"
done
[ -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vexilo.lnk" ] ||
  fail "no Start-menu entry"

install='C:\Program Files\Vexilo'
for type in "${types[@]}"; do
  key_exists "$classes\\$type\\OpenWithProgids" &&
    [ "$(wine reg query "$classes\\$type\\OpenWithProgids" /v Vexilo.Picture 2>/dev/null | grep -c Vexilo.Picture)" = 1 ] ||
    fail "$type does not offer Vexilo in Open With"
  shell="$classes\\SystemFileAssociations\\$type\\shell"
  [ "$(reg_value "$shell\\Vexilo.Hide\\command" "")" = "\"$install\\vexilo-swap.exe\" --notify-errors --hide -- \"%1\"" ] ||
    fail "$type: no hide verb"
  [ "$(reg_value "$shell\\Vexilo.Unhide\\command" "")" = "\"$install\\vexilo-swap.exe\" --notify-errors --unhide -- \"%1\"" ] ||
    fail "$type: no show-again verb"
  [ "$(reg_value "$shell\\Vexilo.Peek\\command" "")" = "\"$install\\vexilo.exe\" --peek -- \"%1\"" ] ||
    fail "$type: no view-hidden verb"
  for verb in Hide:隐藏图片 Unhide:恢复显示 Peek:查看隐藏的图片; do
    key_text "$shell\\Vexilo.${verb%%:*}" | grep -qxF "\"MUIVerb\"=\"${verb#*:}\"" ||
      fail "$type: the caption of Vexilo.${verb%%:*}"
  done
done
[ "$(reg_value "$classes\\.png" "")" = pngfile ] || fail ".png's default was taken over"
[ -z "$(reg_value "$classes\\.jpg" "")" ] || fail ".jpg was given a default"
[ "$(reg_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vexilo' UninstallString)" = "\"$install\\uninstall.exe\"" ] ||
  fail "no uninstall entry"
[ "$failures" = 0 ] && pass "installed: files, Start menu, Open With, context verbs, uninstall entry"

# vexilo.exe PATH opens on the file: a bitmap of one colour found nowhere
# else on the screen shows at its full size (less the few pixels Xvfb's
# pointer may cover). The name is Chinese, to go
# through the UTF-16 command line.
mkdir -p "$scratch/pictures"
python3 - "$scratch/pictures/照片 一.bmp" <<'EOF'
import struct, sys
width, height = 200, 150
row = bytes([0x3C, 0x28, 0xC8]) * width  # blue, green, red: #C8283C
data = row * height
header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
open(sys.argv[1], "wb").write(header + info + data)
EOF
picture="Z:${scratch//\//\\}\\pictures\\照片 一.bmp"
wine "$program_dir/vexilo.exe" "$picture" >"$scratch/vexilo.log" 2>&1 &
vexilo_pid=$!
shown=0
for _ in $(seq 120); do
  shown=$(python3 "$here/count_colour.py" "$scratch/Xvfb_screen0" C8283C)
  [ "$shown" -ge $((200 * 150 * 98 / 100)) ] && break
  sleep 0.5
done
if [ "$shown" -ge $((200 * 150 * 98 / 100)) ]; then
  pass "vexilo.exe PATH shows the file's bitmap ($shown pixels of its colour)"
else
  fail "vexilo.exe PATH did not show the bitmap ($shown pixels of its colour); its output:"
  cat "$scratch/vexilo.log"
fi
kill "$vexilo_pid" 2>/dev/null || true
wineserver -k 2>/dev/null || true
wineserver -w

# The uninstaller copies itself away and returns at once: wait for it.
timeout 120 wine "$program_dir/uninstall.exe" /S || fail "the silent uninstall ended with an error"
for _ in $(seq 120); do [ -d "$program_dir" ] || break; sleep 0.5; done
wineserver -w
[ ! -e "$program_dir" ] || fail "left behind: $(find "$program_dir" | tr '\n' ' ')"
[ ! -e "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vexilo.lnk" ] ||
  fail "the Start-menu entry was left"
for key in "$classes\\Vexilo.Picture" "$classes\\Applications\\vexilo.exe" \
  'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vexilo'; do
  ! key_exists "$key" || fail "key left: $key"
done
export_classes "$scratch/after.reg"
if diff -u "$scratch/before.reg" "$scratch/after.reg"; then
  pass "uninstalled: no file, no key, the picture types as they were"
else
  fail "the picture types' keys differ from before the install"
fi

[ "$failures" = 0 ] || { echo "$failures installer check(s) failed"; exit 1; }
echo "installer checks passed"
