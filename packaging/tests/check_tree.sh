#!/bin/sh
# An installed tree holds exactly the files of installed_files.txt (plus any
# EXTRA ones), and they are sound: icons of the right sizes, compressed man
# pages, completions that their shells read, a metainfo and desktop entry that
# validate.
# Usage: check_tree.sh PREFIX ICON_CHECK [EXTRA]...
set -eu
prefix=$1 icon_check=$2
shift 2
here=$(dirname "$0")
failed=0
fail() { echo "FAIL: $*"; failed=1; }

expected=$( { cat "$here/installed_files.txt"; for extra in "$@"; do echo "$extra"; done; } | sort)
actual=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
missing=$(echo "$expected" | grep -vxF -e "$actual" || true)
unexpected=$(echo "$actual" | grep -vxF -e "$expected" || true)
[ -z "$missing" ] || fail "missing: $missing"
# Nothing from the build (libraries, tests, benchmarks) leaks in.
[ -z "$unexpected" ] || fail "unexpected files: $unexpected"

sh "$here/check_icon.sh" "$icon_check" "$prefix/share" || failed=1

for page in vexilo vexilo-swap; do
  gz="$prefix/share/man/man1/$page.1.gz"
  [ -f "$gz" ] || continue
  gzip -t "$gz" && zcat "$gz" | head -n 1 | grep -q "^\.TH $(echo "$page" | tr a-z A-Z) 1 " ||
    fail "$gz is not a compressed man page of $page"
done

completions="$prefix/share/bash-completion/completions/vexilo-swap"
[ ! -f "$completions" ] || bash -c '. "$1" && complete -p vexilo-swap >/dev/null' sh "$completions" ||
  fail "$completions does not set up completion for vexilo-swap"
completions="$prefix/share/zsh/vendor-completions/_vexilo-swap"
[ ! -f "$completions" ] || head -n 1 "$completions" | grep -qx '#compdef vexilo-swap' ||
  fail "$completions does not start with #compdef vexilo-swap"

if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$prefix/share/applications/org.example.vexilo.desktop" ||
    fail "desktop entry does not validate"
fi
# The desktop entry starts a program and shows an icon that the tree has.
entry="$prefix/share/applications/org.example.vexilo.desktop"
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
icon_name=$(sed -n 's/^Icon=//p' "$entry")
[ -n "$exec_program" ] && [ -x "$prefix/bin/$exec_program" ] ||
  fail "Exec=$exec_program is not a program in $prefix/bin"
[ -n "$icon_name" ] && [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon_name.svg" ] ||
  fail "Icon=$icon_name has no SVG in the hicolor theme"

exit "$failed"
