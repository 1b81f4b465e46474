#!/usr/bin/env bash
# vexilo-swap over 10,000 files of 2 KiB, two ways, over the same files:
#  - per file: one process per file as a user's script would, with
#    vexilo-swap, with a bare C program (open/read/pwrite/close) and with dd,
#    taking turns slice by slice; the best of ROUNDS rounds counts;
#  - batch: one vexilo-swap process given every file on its command line (the
#    names relative to the folder, like `vexilo-swap *.png` there) against
#    `bare_swap_batch --judged`, a C loop making exactly vexilo-swap's system
#    calls (judging each file through an O_PATH descriptor, then opening it
#    through /proc/self/fd), and against bare_swap_batch, the bare loop of
#    open/read/pwrite/close, taking turns round by round; the median of
#    BATCH_ROUNDS rounds counts.
# vexilo-swap should stay within 1.25x of the bare program per file, and
# within 1.1x of the loop making the same calls in a batch.
#
# Usage: bench/cli/run.sh BUILD_DIR [all|per-file|batch]   (default all;
#        build vexilo-swap, vexilo_bench_bare_swap and
#        vexilo_bench_bare_swap_batch there first; this script builds nothing)
# Environment: FILES (default 10000), ROUNDS (per file, default 3),
#              SLICE (per file, default 250 files per turn), BATCH_ROUNDS
#              (default 5), LIMIT (per file, default 1.25), BATCH_LIMIT
#              (batch, default 1.1).
# Exit status 0 when vexilo-swap kept within the limits, 1 when not, 2 on an
# error.
set -euo pipefail

mode=${2:-all}
if [ $# -lt 1 ] || [ $# -gt 2 ] || [ ! -d "$1" ] || [[ ! $mode =~ ^(all|per-file|batch)$ ]]; then
  echo "usage: $0 BUILD_DIR [all|per-file|batch]" >&2
  exit 2
fi
export LC_ALL=C # EPOCHREALTIME with a full stop
build=$(cd "$1" && pwd)
files=${FILES:-10000}
rounds=${ROUNDS:-3}
batch_rounds=${BATCH_ROUNDS:-5}
limit=${LIMIT:-1.25}
batch_limit=${BATCH_LIMIT:-1.1}
status=0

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
bare_batch=$(find_program bare_swap_batch)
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

toggles=0 # how many times every file was toggled, for the check at the end

per_file() {
  local tools=(swap bare dd) r at turn k tool start name
  local -A best=()
  for ((r = 1; r <= rounds; r++)); do
    local -A total=([swap]=0 [bare]=0 [dd]=0)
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
    echo "PASS (per file)"
  else
    echo "FAIL (per file): vexilo-swap is slower than $limit x the bare program"
    status=1
  fi
}

# One process each over all the files, the rounds rotating which goes first.
# Timed with bash's EPOCHREALTIME: no fork around the run.
batch() {
  local names=("${list[@]##*/}") tools=(swap judged bare) r k i tool t0 t1 name
  local -A times=([swap]="" [judged]="" [bare]="")
  cd "$work/files"
  for ((r = 1; r <= batch_rounds; r++)); do
    for ((i = 0; i < 3; i++)); do
      tool=${tools[$(((r + i) % 3))]}
      t0=$EPOCHREALTIME
      case $tool in
        swap) "$swap" "${names[@]}" || { echo "$0: vexilo-swap failed on the batch" >&2; exit 2; } ;;
        judged) "$bare_batch" --judged "${names[@]}" || { echo "$0: bare_swap_batch --judged failed" >&2; exit 2; } ;;
        bare) "$bare_batch" "${names[@]}" || { echo "$0: bare_swap_batch failed on the batch" >&2; exit 2; } ;;
      esac
      t1=$EPOCHREALTIME
      k=$((${t1/./} - ${t0/./}))
      times[$tool]+="$k "
      awk -v r="$r" -v t="$tool" -v us="$k" 'BEGIN { printf "batch round %d  %-6s %8.4f s\n", r, t, us / 1e6 }'
    done
    toggles=$((toggles + 3))
  done
  cd - >/dev/null

  median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
  local m_swap m_judged m_bare
  m_swap=$(median <<<"${times[swap]}")
  m_judged=$(median <<<"${times[judged]}")
  m_bare=$(median <<<"${times[bare]}")
  echo
  echo "Median of $batch_rounds rounds, $files files, one process for all of them:"
  for tool in swap judged bare; do
    case $tool in
      swap) name="vexilo-swap" k=$m_swap ;;
      judged) name="same calls" k=$m_judged ;;
      bare) name="bare C loop" k=$m_bare ;;
    esac
    awk -v n="$name" -v us="$k" -v f="$files" \
      'BEGIN { printf "  %-13s %8.4f s  %7.2f us/file\n", n, us / 1e6, us / f }'
  done
  awk -v s="$m_swap" -v j="$m_judged" -v b="$m_bare" -v l="$batch_limit" 'BEGIN {
    printf "vexilo-swap / same calls  = %.3f (limit %s)\n", s / j, l
    printf "vexilo-swap / bare C loop = %.3f\n", s / b
  }'
  if awk -v s="$m_swap" -v j="$m_judged" -v l="$batch_limit" 'BEGIN { exit !(s / j <= l) }'; then
    echo "PASS (batch)"
  else
    echo "FAIL (batch): vexilo-swap is slower than $batch_limit x the loop making the same calls"
    status=1
  fi
}

if [ "$mode" != batch ]; then per_file; fi
if [ "$mode" = all ]; then echo; fi
if [ "$mode" != per-file ]; then batch; fi

# Every run toggled every file once: an odd count leaves them swapped.
first="${list[0]}"
if (( toggles % 2 )); then
  expected=hidden
else
  expected=plain
fi
state=$("$swap" --status "$first" | cut -d' ' -f1)
if [ "$state" != "$expected" ] || ! cmp -s <(tail -c +65 "$first") <(tail -c +65 "$work/sample"); then
  echo "$0: files are not in the expected state ($state, wanted $expected): a run failed" >&2
  exit 2
fi
exit "$status"
