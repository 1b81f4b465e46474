# fish completion for vexilo-swap: options, then file names; right after -r or
# --recursive (alone or grouped, as in -rn) only folders, since that is what it
# walks.

function __vexilo_swap_after_recursive
    set -l words (commandline -opc)
    contains -- -- $words[2..-1]; and return 1
    string match -qr -- '^(--recursive|-[[:alpha:]]*r[[:alpha:]]*)$' $words[-1]
end

# A word starting with - is taken as an option until --; a file named so is
# written ./-name.
function __vexilo_swap_option_word
    set -l words (commandline -opc)
    contains -- -- $words[2..-1]; and return 1
    string match -q -- '-*' (commandline -ct)
end

complete -c vexilo-swap -l hide -d 'Swap only plain pictures'
complete -c vexilo-swap -l unhide -d 'Swap only scrambled pictures'
complete -c vexilo-swap -l status -d 'Print the state of each file, change nothing'
complete -c vexilo-swap -l cat -d 'Write the file to standard output, header swapped back'
complete -c vexilo-swap -l force -d 'Take a file whose state is unknown'
complete -c vexilo-swap -s r -l recursive -d 'Go through folders and everything below them'
complete -c vexilo-swap -s a -l all -d 'With -r, also take dot files and dot folders'
complete -c vexilo-swap -s n -l dry-run -d 'Print what would change, change nothing'
complete -c vexilo-swap -s v -l verbose -d 'Name each file as it is changed'
complete -c vexilo-swap -l notify-errors -d 'Also show the files not handled in a box'
complete -c vexilo-swap -l add-thunar-actions -d "Add the hide, show-again and view actions to Thunar's menu"
complete -c vexilo-swap -l remove-thunar-actions -d "Take the Vexilo actions out of Thunar's menu"
complete -c vexilo-swap -s h -l help -d 'Print a summary of the options'
complete -c vexilo-swap -s V -l version -d 'Print the version'
complete -c vexilo-swap -n __vexilo_swap_option_word -f
complete -c vexilo-swap -n __vexilo_swap_after_recursive -f -a '(__fish_complete_directories (commandline -ct))'
