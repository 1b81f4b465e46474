#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with Debian's clang, libFuzzer,
# AddressSanitizer and UBSan in build-fuzz, and runs each from its committed
# seeds for SECONDS (60 unless said), as many at once as there are cores.
# Any finding fails the run: the input that found it is kept in
# build-fuzz/fuzz/runs/TARGET/findings/, and goes into fuzz/corpus/ with its
# fix. Inputs the runs found interesting stay in build-fuzz/fuzz/runs/TARGET/
# corpus/; the committed seeds are never written to.
#
# Usage: fuzz.sh [SECONDS [TARGET...]]   e.g. fuzz.sh 600 fuzz_bitmap
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -eq 0 ] || shift
case $seconds in
  '' | *[!0-9]*)
    echo "usage: $0 [SECONDS [TARGET...]]" >&2
    exit 2
    ;;
esac

# The port of Qt SVG that vexilo.exe links, from its source as the Windows
# build patches it; where that source cannot be fetched, its target is left
# out.
if svg_port=$(bash scripts/windows-qt.sh --svg-port-source build-fuzz/svg-port-source); then
  svg_port_option=(-DVEXILO_SVG_PORT_SOURCE="$svg_port") # absolute, as the script prints it
else
  echo "SKIPPED: fuzz_svg_port: Qt SVG 5.15.8's source cannot be had"
  svg_port_option=(-UVEXILO_SVG_PORT_SOURCE)
fi
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXILO_FUZZ=ON \
  -DVEXILO_BUILD_TESTS=OFF -DVEXILO_BUILD_BENCH=OFF "${svg_port_option[@]}" >/dev/null
cmake --build build-fuzz --target vexilo_fuzzers

export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# fontconfig's configuration, which fuzz_svg_port's text reads, is kept to
# the end (tests/sanitizers/lsan.supp says why).
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
runs=build-fuzz/fuzz/runs

# One target for the time given. A finding, an input slower than ten
# seconds and one that takes more than 2 GiB all fail it.
run_one() { # TARGET CORPUS
  local target=$1 corpus=$2 dict=()
  local here=$runs/$target
  rm -rf "$here/findings" "$here/tmp"
  mkdir -p "$here/corpus" "$here/findings" "$here/tmp"
  [ ! -f "fuzz/$corpus.dict" ] || dict=("-dict=fuzz/$corpus.dict")
  # Scratch files there too: a target that stops on a finding cannot clean up.
  if TMPDIR="$PWD/$here/tmp" "build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "${dict[@]}" -artifact_prefix="$here/findings/" "$here/corpus" "fuzz/corpus/$corpus" >"$here/log" 2>&1; then
    echo "$target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$here/log" | grep -o '[0-9]*$') runs in ${seconds} s, no finding"
  else
    echo "$target: FINDING (the log: $here/log)"
    ls "$here/findings"/* 2>/dev/null | sed 's/^/  the input: /'
    grep -E -m1 -A30 'ERROR|does not hold|runtime error|deadly signal|timeout|out-of-memory' "$here/log" | sed 's/^/  /'
    return 1
  fi
}

selected=("$@")
listed=()
while read -r target corpus; do
  if [ ${#selected[@]} -eq 0 ] || [[ " ${selected[*]} " == *" $target "* ]]; then
    listed+=("$target $corpus")
  fi
done <build-fuzz/fuzz/fuzzers.txt
if [ ${#listed[@]} -eq 0 ]; then
  echo "no fuzz target named ${selected[*]}; there are: $(cut -d' ' -f1 build-fuzz/fuzz/fuzzers.txt | tr '\n' ' ')" >&2
  exit 2
fi

echo "== Fuzzing: ${#listed[@]} targets, ${seconds} s each, $(nproc) at a time"
failed=0
running=0
for entry in "${listed[@]}"; do
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  # shellcheck disable=SC2086 # the entry is two words
  run_one $entry &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
