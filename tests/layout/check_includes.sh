#!/bin/sh
# Fails, naming the lines, when an #include crosses the layout's walls:
#  - src/core includes nothing from src/picture or src/ui, and no Qt GUI or
#    widget header (QtCore at most; core/fs, core/formats and core/hiding no Qt at all);
#  - src/picture, between the two, includes nothing from src/ui and no
#    widget header (QtGui at most);
#  - in src/ui only the window itself and main.cpp, the top of the house,
#    include src/ui/window;
#  - no two folders of src/core include each other: each pair stands one
#    above the other;
#  - no files of src/picture and src/ui include each other in a circle,
#    however long (a header and its source count as one file);
#  - folders are read only through the one folder reader
#    (src/core/fs/folder_reader.h).
# Usage: check_includes.sh SRC_DIR QT_HEADERS_DIR
set -u
src=$1
qt_headers=$2
status=0

complain() {
  echo "$1:"
  echo "$2" | sed 's/^/  /'
  status=1
}

found=$(grep -rn -E '#include *["<](ui/|picture/|Qt(Gui|Widgets|WebEngine|Quick|OpenGL)|Q(Widget|Application|GuiApplication|Image|Pixmap|Icon|Font|Painter|Color|Palette)\b)' \
  "$src/core" 2>/dev/null)
[ -z "$found" ] || complain "src/core includes widget, GUI, picture/ or ui/ headers" "$found"

# Every widget header of Qt: those of its widget modules (QtWidgets,
# QtWebEngineWidgets...), by module and by class, as installed.
widget_headers=$(for module in "$qt_headers"/Qt*Widgets; do
    [ -d "$module" ] || continue
    echo "${module##*/}"; ls "$module" | grep -v '\.h$'
  done | sort -u | paste -sd '|' -)
[ -n "$widget_headers" ] || complain "no widget headers of Qt under $qt_headers" "(the second argument)"
found=$(grep -rn -E "#include *[\"<](ui/|(${widget_headers:-QtWidgets})\\b)" "$src/picture" 2>/dev/null)
[ -z "$found" ] || complain "src/picture includes widget or ui/ headers" "$found"

found=$(grep -rn -E '#include *<Q' "$src/core/fs" "$src/core/formats" "$src/core/hiding" 2>/dev/null)
[ -z "$found" ] || complain "src/core/fs, formats and hiding must stay free of Qt (vexilo-swap links them alone)" "$found"

found=$(grep -rn -E '#include *"ui/window/' "$src/ui" --exclude-dir=window 2>/dev/null | grep -v "^$src/ui/main.cpp:")
[ -z "$found" ] || complain "only src/ui/main.cpp may include the window" "$found"

# "folder included-folder" for every include from one core folder into another.
edges=$(cd "$src/core" 2>/dev/null && grep -rnoE '#include *"core/[^/"]+/' . 2>/dev/null \
  | sed -E 's|^\./([^/]+)/[^:]*:[0-9]+:#include *"core/([^/"]+)/$|\1 \2|' | sort -u)
mutual=$(echo "$edges" | awk 'NF == 2 && $1 != $2 { seen[$1 " " $2] = 1 }
  END { for (edge in seen) { split(edge, f, " "); if (f[1] < f[2] && (f[2] " " f[1]) in seen) print f[1], f[2] } }')
echo "$mutual" | while read -r one other; do
  [ -n "$one" ] || continue
  complain "src/core/$one and src/core/$other include each other" \
    "$(grep -rn -E "#include *\"core/$other/" "$src/core/$one"; grep -rn -E "#include *\"core/$one/" "$src/core/$other")"
done
[ -z "$mutual" ] || status=1

found=$(grep -rn -E '\b(opendir|fdopendir|readdir|readdir_r|scandir|directory_iterator|recursive_directory_iterator|QDirIterator|entryList|entryInfoList|FindFirstFileW?|FindFirstFileExW?|FindNextFileW?)\b' \
  "$src" 2>/dev/null | grep -v -E "^$src/core/fs/folder_reader(_win32)?\.")
[ -z "$found" ] || complain "folders are read only through src/core/fs/folder_reader.h" "$found"

# In src/picture and src/ui a header and its source are one file; no file
# includes, through any number of others, one that includes it back.
circle=$(cd "$src" 2>/dev/null && grep -rnoE '#include *"(ui|picture)/[^"]+\.h"' ui picture 2>/dev/null \
  | sed -E 's|^((ui\|picture)/[^:]+)\.[a-z]+:[0-9]+:#include *"((ui\|picture)/[^"]+)\.h"$|\1 \3|' | sort -u \
  | awk 'NF == 2 && $1 != $2 { next_[$1] = next_[$1] " " $2; add($1); add($2) }
    function add(unit) { if (!(unit in seen)) { seen[unit] = 1; units[++count] = unit } }
    function walk(unit,    list, n, i, to, k, path) {
      state[unit] = 1; stack[++depth] = unit
      n = split(next_[unit], list, " ")
      for (i = 1; i <= n && !found; ++i) {
        to = list[i]
        if (state[to] == 1) {
          for (k = 1; k <= depth; ++k) if (stack[k] == to) break
          path = stack[k]
          for (++k; k <= depth; ++k) path = path " -> " stack[k]
          print path " -> " to; found = 1
        } else if (!state[to]) walk(to)
      }
      state[unit] = 2; --depth
    }
    END { for (i = 1; i <= count && !found; ++i) if (!state[units[i]]) walk(units[i]) }')
[ -z "$circle" ] || complain "files in src/picture and src/ui include each other in a circle" "$circle"

found=$(grep -rn -E '#include *"(files|scrambler|core/scramble|preview|commands|app|swap)/' "$src" 2>/dev/null)
[ -z "$found" ] || complain "includes name folders that no longer exist" "$found"

[ $status -eq 0 ] && echo "the includes keep to the layout"
exit $status
