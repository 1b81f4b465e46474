#!/usr/bin/env bash
# What clearing the shared thumbnail cache costs a vexilo-swap batch: one
# process toggling FILES files (names relative to their folder, as
# `vexilo-swap *.png` there), with
#  - empty:  a thumbnail cache with its folders but no thumbnail in it;
#  - full:   THUMBNAILS thumbnails of other files in it (none of these files,
#            so nothing is removed and every file is looked up);
# and, given a vexilo-swap built without the thumbnail clearing as BASELINE,
# that program over the same files. The settings take turns round by round;
# the median of ROUNDS rounds counts.
# Goal: with either cache, no slower than the baseline within noise: the
# median CPU time at most LIMIT times the baseline's (wall time is shown too).
#
# Usage: bench/cli/thumbnails.sh BUILD_DIR [BASELINE_VEXILO_SWAP]
#        (build vexilo-swap in BUILD_DIR first; this script builds nothing)
# Environment: FILES (default 10000), THUMBNAILS (default 10000), ROUNDS
#              (default 11), LIMIT (default 1.05).
# Exit status 0 when every ratio to the baseline kept within LIMIT (or no
# baseline was given), 1 when not, 2 on an error.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ] || [ ! -d "$1" ]; then
  echo "usage: $0 BUILD_DIR [BASELINE_VEXILO_SWAP]" >&2
  exit 2
fi
export LC_ALL=C
swap=$(find "$(cd "$1" && pwd)" -type f -name vexilo-swap -perm -u+x -print -quit)
[ -n "$swap" ] || { echo "$0: vexilo-swap not found under $1; build it first" >&2; exit 2; }
baseline=${2:-}
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "$0: $baseline is not a program" >&2; exit 2; }
files=${FILES:-10000}
thumbnails=${THUMBNAILS:-10000}
rounds=${ROUNDS:-11}
limit=${LIMIT:-1.05}

work=$(mktemp -d "${TMPDIR:-/tmp}/vexilo-thumbnail-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The pictures: FILES copies of one 2 KiB PNG stand-in, written by tee.
printf '\x89PNG\r\n\x1a\n' > "$work/sample"
head -c 2040 /dev/urandom >> "$work/sample"
mkdir "$work/files"
(cd "$work/files" && seq -f 'p%06g.png' 1 "$files" | xargs sh -c 'tee "$@" < "$0" > /dev/null' "$work/sample")

# Two caches: folders only, and the same with THUMBNAILS random names of
# the desktop's form (32 hex digits, ".png") in "normal".
for cache in empty full; do
  mkdir -p "$work/$cache/thumbnails/"{normal,large,x-large,xx-large,fail/x}
done
head -c $((16 * thumbnails)) /dev/urandom | od -An -v -tx1 | tr -d ' \n' | fold -w 32 | sed 's/$/.png/' |
  (cd "$work/full/thumbnails/normal" && xargs touch)
echo "$files files, $(ls "$work/full/thumbnails/normal" | wc -l) thumbnails in the full cache"
sync

settings=(empty full)
[ -z "$baseline" ] || settings+=(baseline)
declare -A wall=() cpu=()
cd "$work/files"
names=(*.png)
# Wall time and the CPU time (user + system) of the process, from bash's own
# `time`: no fork around the run. On a loaded machine the CPU time is the
# steadier of the two.
TIMEFORMAT='%3R %3U %3S'
exec 3>&2
for ((r = 1; r <= rounds; r++)); do
  for ((k = 0; k < ${#settings[@]}; k++)); do
    setting=${settings[$(((r + k) % ${#settings[@]}))]}
    program=$swap cache=$setting
    if [ "$setting" = baseline ]; then program=$baseline cache=empty; fi
    { time XDG_CACHE_HOME="$work/$cache" "$program" "${names[@]}" 2>&3; } 2>"$work/time" ||
      { echo "$0: $setting run failed" >&2; exit 2; }
    read -r real user sys <"$work/time"
    wall[$setting]+="$real "
    cpu[$setting]+="$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }') "
    printf 'round %2d  %-8s %7.3f s wall  %7.3f s CPU\n' "$r" "$setting" "$real" "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')"
  done
done
cd - >/dev/null
if [ "$(ls "$work/full/thumbnails/normal" | wc -l)" -ne "$thumbnails" ]; then
  echo "$0: thumbnails of other files were removed" >&2
  exit 2
fi

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
declare -A mw=() mc=()
echo
echo "Median of $rounds rounds, $files files in one vexilo-swap:"
for setting in "${settings[@]}"; do
  mw[$setting]=$(median <<<"${wall[$setting]}")
  mc[$setting]=$(median <<<"${cpu[$setting]}")
  awk -v n="$setting" -v w="${mw[$setting]}" -v c="${mc[$setting]}" -v f="$files" \
    'BEGIN { printf "  %-8s %7.3f s wall (%5.1f us/file)  %7.3f s CPU (%5.1f us/file)\n", n, w, w / f * 1e6, c, c / f * 1e6 }'
done
ratio() { awk -v a="$2" -v b="$3" -v n="$1" 'BEGIN { printf "  %-22s %.3f\n", n, a / b }'; }
echo "Ratios, wall and CPU:"
ratio "full / empty, wall" "${mw[full]}" "${mw[empty]}"
ratio "full / empty, CPU" "${mc[full]}" "${mc[empty]}"
status=0
if [ -n "$baseline" ]; then
  for setting in empty full; do
    ratio "$setting / baseline, wall" "${mw[$setting]}" "${mw[baseline]}"
    ratio "$setting / baseline, CPU" "${mc[$setting]}" "${mc[baseline]}"
    awk -v s="${mc[$setting]}" -v b="${mc[baseline]}" -v l="$limit" 'BEGIN { exit !(s / b <= l) }' || status=1
  done
  if [ "$status" -eq 0 ]; then
    echo "PASS: CPU time within $limit x the baseline's"
  else
    echo "FAIL: CPU time above $limit x the baseline's"
  fi
fi
exit "$status"
