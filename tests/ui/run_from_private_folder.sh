#!/usr/bin/env bash
# Runs test functions that switch to another user from a copy of their test
# binary inside a folder of mode 0700, as a checkout made with mktemp -d or
# a private home would be. Arguments: pairs of BINARY FUNCTION.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "needs root to switch to another user"
  exit 77
fi
private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
chmod 700 "$private"
while [ $# -ge 2 ]; do
  binary=$1 function=$2
  shift 2
  copy="$private/$(basename "$binary")"
  # Each binary is copied once: writing over a copy that has just ended can
  # fail with "Text file busy", as the kernel lets go of a program's file a
  # moment after its process is reaped.
  [ -e "$copy" ] || cp "$binary" "$copy"
  if ! output=$("$copy" "$function" 2>&1); then
    printf '%s\n' "$output"
    echo "FAILED: $function of $(basename "$binary") from a private folder"
    exit 1
  fi
  if ! grep -q "PASS   : .*::$function()" <<<"$output"; then
    printf '%s\n' "$output"
    echo "FAILED: $function of $(basename "$binary") did not pass from a private folder"
    exit 1
  fi
  echo "passed: $function of $(basename "$binary")"
done
