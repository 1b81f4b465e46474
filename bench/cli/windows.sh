#!/usr/bin/env bash
# vexilo-swap.exe under Wine over FILES (10,000) files of 2 KiB in one folder,
# against bare_swap_win32.exe, a loop making the Win32 calls vexilo-swap.exe
# must make for each file (open with no access, GetFileType, its information,
# ReOpenFile, read, write, close), both reading the folder themselves
# (`vexilo-swap.exe -r FOLDER`: 10,000 names do not fit on a Windows command
# line). The two take turns at going first, ROUNDS (5) rounds; the median of
# each counts. Target: at most LIMIT (1.2) times the bare loop.
#
# Usage: bench/cli/windows.sh [BUILD_DIR]   (default build-windows, made by
#        scripts/windows.sh; this script builds nothing)
# Exit status 0 within the limit, 1 not, 2 on an error.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build-windows}" && pwd)
files=${FILES:-10000}
rounds=${ROUNDS:-5}
limit=${LIMIT:-1.2}
export LC_ALL=C # EPOCHREALTIME with a full stop
for program in vexilo-swap bare_swap_win32; do
  [ -f "$build/bin/$program.exe" ] || { echo "no $build/bin/$program.exe" >&2; exit 2; }
done

source scripts/fresh-wine-prefix.sh
folder=$scratch/files
mkdir "$folder"
head -c 2040 /dev/zero | tr '\0' 'x' > "$scratch/filler"
for ((i = 0; i < files; ++i)); do
  printf '\x89PNG\r\n\x1a\n' | cat - "$scratch/filler" > "$folder/$(printf 'f%05d.png' "$i")"
done
target=$(windowsName "$folder")

# Seconds one run of the program takes over the folder; every run toggles
# every file once.
timed() {
  local start=$EPOCHREALTIME
  wine "$build/bin/$1.exe" "${@:2}" || { echo "$1 failed" >&2; exit 2; }
  echo "$EPOCHREALTIME - $start" | bc
}

# The first and last file's first four bytes.
heads() { head -c 4 "$folder/f00000.png"; head -c 4 "$folder/$(printf 'f%05d.png' $((files - 1)))"; }

# Wine's first start of a program is slower: one of each before counting,
# which also shows that each toggles every file.
wine "$build/bin/vexilo-swap.exe" -r "$target"
[ "$(heads)" = $'P\x89GNP\x89GN' ] || { echo "vexilo-swap.exe did not toggle the files" >&2; exit 2; }
wine "$build/bin/bare_swap_win32.exe" "$target"
[ "$(heads)" = $'\x89PNG\x89PNG' ] || { echo "bare_swap_win32.exe did not toggle the files" >&2; exit 2; }

ours=() bare=()
for ((round = 0; round < rounds; ++round)); do
  if ((round % 2 == 0)); then
    ours+=("$(timed vexilo-swap -r "$target")")
    bare+=("$(timed bare_swap_win32 "$target")")
  else
    bare+=("$(timed bare_swap_win32 "$target")")
    ours+=("$(timed vexilo-swap -r "$target")")
  fi
done
median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }
ours_median=$(median "${ours[@]}")
bare_median=$(median "${bare[@]}")
ratio=$(echo "scale=3; $ours_median / $bare_median" | bc)

# Both programs ran 1 + rounds times, so every file was toggled an even
# number of times: plain again.
[ "$(head -c 4 "$folder/f00000.png")" = $'\x89PNG' ] || { echo "the files are not plain again" >&2; exit 2; }

printf '%s files, median of %s rounds under Wine\n' "$files" "$rounds"
printf '  vexilo-swap.exe -r   %.3f s\n' "$ours_median"
printf '  bare_swap_win32.exe  %.3f s\n' "$bare_median"
printf '  ratio                %s (target at most %s)\n' "$ratio" "$limit"
[ "$(echo "$ratio <= $limit" | bc)" = 1 ]
