#!/usr/bin/zsh -f
# Usage: zsh_offers.zsh COMPLETION_DIR LINE...
# Prints what zsh's completion offers at the end of each LINE, one a line and
# sorted, each set followed by a line "--".
zmodload zsh/zpty || exit 1
dir=$1; shift

# Reads from the shell until a line holding $1; the lines before it are in $got.
read_until() {
  local chunk
  got=()
  while zpty -r vexilo chunk; do
    chunk=${chunk//$'\r'/}
    [[ $chunk == *$1* ]] && return 0
    got+=(${(f)chunk})
  done
  return 1
}

zpty vexilo zsh -f -i
# The words we wait for are split in what we type, so the echo of the typing
# never matches them.
zpty -w vexilo "PS1=''; PS2=''; fpath=(${(q)dir} \$fpath); autoload -Uz compinit && compinit -u -D"
zpty -w vexilo 'compadd() { if [[ ${@[1,(i)--]} == *-[OAD]* ]]; then builtin compadd "$@"; return; fi; local -a __got; builtin compadd -O __got "$@"; (( $#__got )) && print -rl -- "" "off""er:"${^__got}; builtin compadd "$@" }'
zpty -w vexilo "__vexilo_tab() { zle complete-word; print -r -- '' 'offers-''done' }; zle -N __vexilo_tab"
zpty -w vexilo "zstyle ':completion:*' list-prompt ''; zstyle ':completion:*' menu no; bindkey '^I' __vexilo_tab"
zpty -w vexilo "print -r -- 'rea''dy'"
read_until ready || exit 1
for line in "$@"; do
  zpty -w -n vexilo "$line"$'\t'
  read_until offers-done || exit 1
  print -rl -- ${(Q)${(M)got:#offer:*}#offer:} | LC_ALL=C sort -u
  print -r -- --
  # Clear the line for the next one.
  zpty -w -n vexilo $'\C-e\C-u'
done
zpty -d vexilo
