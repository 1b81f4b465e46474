#!/bin/sh
# The ELF files of an unpacked package are hardened as Debian's own are: read-
# only relocations resolved at start (relro, now), programs position-
# independent, and the dynamically linked ones using the stack protector and
# the checked (fortified) string and memory functions. A statically linked
# program's symbols are stripped, so for it only the first two can be seen.
# Usage: check_hardening.sh ROOT
set -eu
root=$1

if ! command -v readelf >/dev/null 2>&1; then
  echo "SKIPPED: readelf is not installed (binutils; scripts/setup.sh installs it with build-essential)"
  exit 77
fi

failed=0
fail() { echo "FAIL: $*"; failed=1; }

files=$(mktemp "${TMPDIR:-/tmp}/vexilo-elf.XXXXXX")
trap 'rm -f "$files"' EXIT
find "$root" -type f | sort >"$files"
checked=0
while IFS= read -r file; do
  readelf -h "$file" >/dev/null 2>&1 || continue # not ELF
  checked=$((checked + 1))
  name=${file#"$root"/}
  dynamic=$(readelf -dW "$file")
  readelf -lW "$file" | grep -q 'GNU_RELRO' || fail "$name: no relro segment (-z relro)"
  echo "$dynamic" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*[: ]NOW' ||
    fail "$name: relocations not bound at start (-z now)"
  case $name in
    */bin/*)
      echo "$dynamic" | grep -Eq '\(FLAGS_1\).*[: ]PIE' || fail "$name: not a position-independent program"
      ;;
  esac
  # Statically linked: nothing imported, and its symbols are stripped.
  echo "$dynamic" | grep -q '(NEEDED)' || continue
  imports=$(readelf -W --dyn-syms "$file" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }')
  echo "$imports" | grep -qx '__stack_chk_fail' || fail "$name: built without the stack protector"
  case $name in
    */bin/*)
      echo "$imports" | grep -v '^__stack_chk_fail$' | grep -Eqx '__[a-z0-9_]+_chk' ||
        fail "$name: uses no checked function (_FORTIFY_SOURCE)"
      ;;
  esac
done <"$files"
[ "$checked" -gt 0 ] || fail "no ELF file under $root"
if [ "$failed" -eq 0 ]; then
  echo "hardening ok: $checked ELF files"
else
  echo "(only Release, RelWithDebInfo and MinSizeRel builds are hardened: cmake/hardening.cmake)"
fi
exit "$failed"
