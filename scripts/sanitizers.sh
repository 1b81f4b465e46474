#!/usr/bin/env bash
# The whole suite under AddressSanitizer and UBSan (build tree build-asan),
# and the threaded parts' tests under ThreadSanitizer (build-tsan: those
# labelled "threaded" in tests/CMakeLists.txt), each built with Debian's
# clang. Every report ends the program that made it, so it fails its test.
# Reports that are no fault of ours are suppressed in tests/sanitizers/, each
# with its reason.
#
# Usage: sanitizers.sh [address|thread] [CTEST_ARGUMENT...]
#   With no name, both; CTEST_ARGUMENTs (e.g. -R test_peek) go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

# The suppressions where every user can read them: some tests run programs
# as another user, who may not reach the checkout (a clone in a private
# home).
suppressions=$(mktemp -d "${TMPDIR:-/tmp}/vexilo-sanitizers.XXXXXX")
trap 'rm -rf "$suppressions"' EXIT
cp tests/sanitizers/*.supp "$suppressions"
chmod 755 "$suppressions"
chmod 644 "$suppressions"/*.supp

which=${1:-both}
[ $# -eq 0 ] || shift
case $which in
  address | thread | both) ;;
  *)
    echo "usage: $0 [address|thread] [CTEST_ARGUMENT...]" >&2
    exit 2
    ;;
esac

# The reports name the lines of the code they are in.
export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$suppressions/ubsan.supp"

configure() { # BUILD_DIR SANITIZERS
  CXX=clang++ cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXILO_SANITIZE="$2" \
    -DVEXILO_BUILD_BENCH=OFF >/dev/null
}

if [ "$which" != thread ]; then
  echo "== AddressSanitizer and UBSan: the whole suite (build-asan)"
  configure build-asan address,undefined
  cmake --build build-asan
  ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1" \
    LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0" \
    ctest --test-dir build-asan --output-on-failure "$@"
fi

if [ "$which" != address ]; then
  echo "== ThreadSanitizer: the threaded parts' tests (build-tsan)"
  configure build-tsan thread
  cmake --build build-tsan --target vexilo_threaded_tests
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp" \
    ctest --test-dir build-tsan --output-on-failure -L threaded "$@"
fi
