#!/usr/bin/env bash
# Toggles 10,000 files of 2 KiB, one process per file as a user's script would,
# with vexilo-swap, with a bare C program (open/read/pwrite/close) and with dd,
# over the same files in the same run. vexilo-swap should stay within 1.25x of
# the bare program.
#
# Usage: bench/swap/run.sh BUILD_DIR   (build vexilo-swap and
#        vexilo_bench_bare_swap there first; this script builds nothing)
# Environment: FILES (default 10000), ROUNDS (default 3; the best round counts),
#              SLICE (default 250 files per turn), LIMIT (default 1.25).
set -euo pipefail

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
files=${FILES:-10000}
rounds=${ROUNDS:-3}
limit=${LIMIT:-1.25}

find_program() {
  local found
  found=$(find "$build" -type f -name "$1" -perm -u+x -print -quit)
  if [ -z "$found" ]; then
    echo "$0: $1 not found under $build; build it first" >&2
    exit 2
  fi
  printf '%s\n' "$found"
}
swap=$(find_program vexilo-swap)
bare=$(find_program bare_swap)
command -v dd >/dev/null || { echo "$0: dd not found" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vexilo-swap-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# 2 KiB each: a PNG signature, then varied bytes. Cut from one long run of
# copies in a few processes: one process per file would take minutes here.
echo "Making $files files of 2 KiB in $work ..."
head -c 2040 /dev/urandom > "$work/tail"
printf '\x89PNG\r\n\x1a\n' | cat - "$work/tail" > "$work/sample"
cp "$work/sample" "$work/all"
for ((copies = 1; copies < files; copies *= 2)); do
  cat "$work/all" "$work/all" > "$work/twice"
  mv "$work/twice" "$work/all"
done
mkdir "$work/files"
head -c $((files * 2048)) "$work/all" |
  split -b 2048 -d -a 6 --additional-suffix=.png - "$work/files/p"
rm "$work/all"
sync
list=("$work"/files/*.png)

now() { date +%s%N; }

# Each tool toggles one slice of files after the other, in turns, so that a
# change in the machine's load over the minutes of a round falls on all three.
slice=${SLICE:-250}
run_swap() { local f; for f in "$@"; do "$swap" "$f"; done; }
run_bare() { local f; for f in "$@"; do "$bare" "$f"; done; }
run_dd() {
  local f
  for f in "$@"; do
    dd if="$f" of="$f" bs=64 count=1 conv=swab,notrunc status=none
  done
}

tools=(swap bare dd)
declare -A best
toggles=0
for ((r = 1; r <= rounds; r++)); do
  declare -A total=([swap]=0 [bare]=0 [dd]=0)
  for ((at = 0, turn = 0; at < files; at += slice, turn++)); do
    part=("${list[@]:at:slice}")
    for ((k = 0; k < 3; k++)); do
      tool=${tools[$(((turn + k) % 3))]}
      start=$(now)
      "run_$tool" "${part[@]}"
      total[$tool]=$((total[$tool] + $(now) - start))
    done
  done
  toggles=$((toggles + 3))
  for tool in "${tools[@]}"; do
    if [ -z "${best[$tool]:-}" ] || [ "${total[$tool]}" -lt "${best[$tool]}" ]; then
      best[$tool]=${total[$tool]}
    fi
    awk -v r="$r" -v t="$tool" -v ns="${total[$tool]}" 'BEGIN { printf "round %d  %-5s %8.3f s\n", r, t, ns / 1e9 }'
  done
done

# Every run toggled every file once: an odd count leaves them swapped.
first="${list[0]}"
if (( toggles % 2 )); then
  expected=scrambled
else
  expected=plain
fi
state=$("$swap" --status "$first" | cut -d' ' -f1)
if [ "$state" != "$expected" ] || ! cmp -s <(tail -c +65 "$first") <(tail -c +65 "$work/sample"); then
  echo "$0: files are not in the expected state ($state, wanted $expected): a run failed" >&2
  exit 1
fi

echo
echo "Best of $rounds rounds, $files files, one process per file:"
for tool in swap bare dd; do
  case $tool in
    swap) name="vexilo-swap" ;;
    bare) name="bare C" ;;
    dd) name="dd conv=swab" ;;
  esac
  awk -v n="$name" -v ns="${best[$tool]}" -v f="$files" \
    'BEGIN { printf "  %-13s %8.3f s  %7.1f us/file\n", n, ns / 1e9, ns / f / 1e3 }'
done
awk -v s="${best[swap]}" -v b="${best[bare]}" -v d="${best[dd]}" -v l="$limit" 'BEGIN {
  printf "vexilo-swap / bare C = %.3f (limit %s)\n", s / b, l
  printf "vexilo-swap / dd     = %.3f\n", s / d
}'
if awk -v s="${best[swap]}" -v b="${best[bare]}" -v l="$limit" 'BEGIN { exit !(s / b <= l) }'; then
  echo "PASS"
else
  echo "FAIL: vexilo-swap is slower than $limit x the bare program"
  exit 1
fi
