#!/bin/sh
# Runs a validator given as TOOL ARGS...; skips (exit 77) when it is missing.
tool=$1
if ! command -v "$tool" >/dev/null 2>&1; then
  echo "SKIPPED: $tool is not installed (scripts/setup.sh installs it)"
  exit 77
fi
exec "$@"
