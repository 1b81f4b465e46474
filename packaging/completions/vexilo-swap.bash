# bash completion for vexilo-swap                           -*- shell-script -*-
# Options, then file names; right after -r or --recursive (alone or grouped,
# as in -rn) only folders, since that is what it walks. After -- everything is
# a file name.

_vexilo_swap()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local options='--hide --unhide --status --cat --force -r --recursive -a --all
        -n --dry-run -v --verbose --notify-errors --add-thunar-actions
        --remove-thunar-actions -h --help -V --version'

    local i options_ended=
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == -- ]]; then
            options_ended=1
            break
        fi
    done

    COMPREPLY=()
    if [[ -z $options_ended && $cur == -* ]]; then
        local option
        while IFS= read -r option; do
            COMPREPLY+=("$option")
        done < <(compgen -W "$options" -- "$cur")
        return 0
    fi

    local kind=-f
    if [[ -z $options_ended && ($prev == --recursive || $prev =~ ^-[[:alpha:]]*r[[:alpha:]]*$) ]]; then
        kind=-d
    fi
    # One name a line, so that names with spaces stay whole.
    local name
    while IFS= read -r name; do
        COMPREPLY+=("$name")
    done < <(compgen "$kind" -- "$cur")
    return 0
}
complete -o filenames -F _vexilo_swap vexilo-swap
