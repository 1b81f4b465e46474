#!/bin/sh
# Fails, naming the lines, when an #include crosses the layout's walls:
#  - src/core includes nothing from src/ui, and no Qt GUI or widget header
#    (QtCore at most; core/fs and core/scramble no Qt at all);
#  - in src/ui only the window itself and main.cpp, the top of the house,
#    include src/ui/window.
# Usage: check_includes.sh SRC_DIR
set -u
src=$1
status=0

complain() {
  echo "$1:"
  echo "$2" | sed 's/^/  /'
  status=1
}

found=$(grep -rn -E '#include *["<](ui/|Qt(Gui|Widgets|WebEngine|Quick|OpenGL)|Q(Widget|Application|GuiApplication|Image|Pixmap|Icon|Font|Painter|Color|Palette)\b)' \
  "$src/core" 2>/dev/null)
[ -z "$found" ] || complain "src/core includes widget, GUI or ui/ headers" "$found"

found=$(grep -rn -E '#include *<Q' "$src/core/fs" "$src/core/scramble" 2>/dev/null)
[ -z "$found" ] || complain "src/core/fs and scramble must stay free of Qt (vexilo-swap links them alone)" "$found"

found=$(grep -rn -E '#include *"ui/window/' "$src/ui" --exclude-dir=window 2>/dev/null | grep -v "^$src/ui/main.cpp:")
[ -z "$found" ] || complain "only src/ui/main.cpp may include the window" "$found"

found=$(grep -rn -E '#include *"(files|scrambler|preview|commands|app|swap)/' "$src" 2>/dev/null)
[ -z "$found" ] || complain "includes name folders that no longer exist" "$found"

[ $status -eq 0 ] && echo "the includes keep to the layout"
exit $status
