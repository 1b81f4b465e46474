#!/bin/sh
# The man page formats without warnings and has a NAME line that man-db can
# index; given the program, it documents exactly the long options that
# PROGRAM --help lists.
# Usage: check_man_page.sh PAGE [PROGRAM]
set -eu
page=$1
binary=${2:-}

if command -v man >/dev/null 2>&1; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
  if [ -n "$warnings" ]; then
    echo "man page warnings:"
    echo "$warnings"
    exit 1
  fi
  # What apropos and whatis show: "name - summary" from the NAME section.
  name=$(basename "$page" .1)
  if ! lexgrog "$page" | grep -q ": \"$name - ."; then
    echo "NAME section not understood by man-db:"
    lexgrog "$page" || true
    exit 1
  fi
else
  echo "man is not installed (package man-db): formatting not checked"
fi

if [ -n "$binary" ]; then
  help_options=$("$binary" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
  # In the page a dash is written \-.
  page_options=$(sed 's/\\-/-/g' "$page" | grep -o -- '--[a-z][a-z-]*' | sort -u)
  if [ "$help_options" != "$page_options" ]; then
    echo "options differ between --help and the man page:"
    echo "--help:   " $help_options
    echo "man page: " $page_options
    exit 1
  fi
  echo "options documented: " $page_options
fi
echo "man page ok: $page"
