#!/bin/sh
# The man page formats without warnings and documents exactly the long options
# that vexilo-swap --help lists.
set -eu
binary=$1 page=$2

if command -v man >/dev/null 2>&1; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
  if [ -n "$warnings" ]; then
    echo "man page warnings:"
    echo "$warnings"
    exit 1
  fi
else
  echo "man is not installed (package man-db): formatting not checked"
fi

help_options=$("$binary" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
# In the page a dash is written \-.
page_options=$(sed 's/\\-/-/g' "$page" | grep -o -- '--[a-z][a-z-]*' | sort -u)
if [ "$help_options" != "$page_options" ]; then
  echo "options differ between --help and the man page:"
  echo "--help:   " $help_options
  echo "man page: " $page_options
  exit 1
fi
echo "man page ok: " $page_options
