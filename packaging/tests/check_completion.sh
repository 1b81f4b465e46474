#!/bin/bash
# Checks what a shell completion for vexilo-swap offers for a few command lines,
# run in a fixture folder holding files and a folder, and that it offers every
# long option that vexilo-swap --help lists.
# Usage: check_completion.sh bash|zsh|fish COMPLETION_FILE VEXILO_SWAP
set -uo pipefail
shell=$1
completion=$(realpath "$2") binary=$(realpath "$3")
here=$(dirname "$(realpath "$0")")

if ! command -v "$shell" >/dev/null 2>&1; then
  echo "SKIPPED: $shell is not installed (scripts/setup.sh installs it)"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vexilo-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/album" "$work/album/also folder"
touch "$work/album/alpha.jpg" "$work/album/two words.png" "$work/album/--hidden.jpg"
cd "$work/album" || exit 1

# Each case: a command line whose last word is being completed (an empty one
# when the line ends with a space), then the offers, sorted, separated by "|".
cases='vexilo-swap --h;--help|--hide
vexilo-swap --a;--add-thunar-actions|--all
vexilo-swap --rem;--remove-thunar-actions
vexilo-swap --un;--unhide
vexilo-swap --st;--status
vexilo-swap --c;--cat
vexilo-swap -;--add-thunar-actions|--all|--cat|--dry-run|--force|--help|--hide|--notify-errors|--recursive|--remove-thunar-actions|--status|--unhide|--verbose|--version|-V|-a|-h|-n|-r|-v
vexilo-swap --x;
vexilo-swap ;--hidden.jpg|alpha.jpg|also folder|two words.png
vexilo-swap a;alpha.jpg|also folder
vexilo-swap t;two words.png
vexilo-swap --hide a;alpha.jpg|also folder
vexilo-swap -n a;alpha.jpg|also folder
vexilo-swap -r ;also folder
vexilo-swap -r a;also folder
vexilo-swap --recursive a;also folder
vexilo-swap -rn a;also folder
vexilo-swap -nr ;also folder
vexilo-swap -r also --h;--help|--hide
vexilo-swap -r also a;alpha.jpg|also folder
vexilo-swap -- --h;--hidden.jpg
vexilo-swap -- -r a;alpha.jpg|also folder
vexilo-swap --;--add-thunar-actions|--all|--cat|--dry-run|--force|--help|--hide|--notify-errors|--recursive|--remove-thunar-actions|--status|--unhide|--verbose|--version'
mapfile -t lines < <(cut -d';' -f1 <<<"$cases")

# What the shell offers for each of "${lines[@]}": one offer a line, each set
# followed by a line "--".
bash_offers() {
  # shellcheck source=/dev/null
  . "$completion" || return 1
  local registration function line
  registration=$(complete -p vexilo-swap) || return 1
  function=$(sed -n 's/.* -F \([^ ]*\) .*/\1/p' <<<"$registration")
  # -o filenames: readline then quotes the names and marks folders.
  [[ -n $function && $registration == *"-o filenames"* ]] || { echo "unexpected: $registration" >&2; return 1; }
  for line in "${lines[@]}"; do
    COMP_LINE=$line
    COMP_POINT=${#line}
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    "$function" vexilo-swap "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" --
  done
}
zsh_offers() {
  [ "$(basename "$completion")" = _vexilo-swap ] || { echo "zsh finds it only as _vexilo-swap" >&2; return 1; }
  timeout 60 zsh -f "$here/zsh_offers.zsh" "$(dirname "$completion")" "${lines[@]}"
}
fish_offers() {
  # shellcheck disable=SC2016
  timeout 60 fish --no-config -c 'source $argv[1]; or exit 1
    for line in $argv[2..-1]; complete -C "$line"; printf "%s\n" --; end' "$completion" "${lines[@]}"
}

# Descriptions (after a tab) and the slash that marks folders are dropped.
offers=$("${shell}_offers" | sed -e 's/\t.*//' -e 's|/$||') || { echo "FAIL: $shell could not complete"; exit 1; }

failed=0
set_number=0
while IFS=';' read -r line expected; do
  set_number=$((set_number + 1))
  got=$(awk -v n="$set_number" '$0 == "--" { set++; next } set == n - 1 && $0 != ""' <<<"$offers" |
        LC_ALL=C sort -u | paste -sd'|')
  if [ "$got" = "$expected" ]; then
    echo "ok:   '$line' -> $got"
  else
    echo "FAIL: '$line' offers '$got', expected '$expected'"
    failed=1
  fi
done <<<"$cases"

# Every long option of the program is offered.
options=$(awk -v n="$(grep -n -x 'vexilo-swap --;.*' <<<"$cases" | cut -d: -f1)" \
          '$0 == "--" { set++; next } set == n - 1' <<<"$offers")
for option in $("$binary" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -qx -- "$option" <<<"$options" || { echo "FAIL: $option from --help is not offered"; failed=1; }
done

[ "$failed" -eq 0 ] && echo "$shell completion ok"
exit "$failed"
