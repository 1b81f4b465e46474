/*
 * Turns a path into the folder to start in and the file to show there, and finds the filter row
 * that would list a given name. Names stay native bytes throughout; only the mask test uses the
 * displayed text.
 */
#include "core/listing/start_path.h"

#include "core/fs/file_rules.h"
#include "core/listing/directory_reader.h"
#include "core/listing/filter_table.h"
#include "core/listing/mask.h"
#include "core/listing/native_path.h"
#include "core/text/path_text.h"


namespace vexilo {

FileResult<StartPlace> startPlaceFor(const QByteArray& path)
{
    const FileResult<PathKind> kind = pathKindOf(toFsPath(path));
    if (!kind)
        return kind.error();
    const QByteArray absolute = absoluteCleanPath(path);
    if (*kind == PathKind::Folder) {
        if (FileResult<void> entered = checkFolderCanBeEntered(absolute); !entered)
            return entered.error();
        return StartPlace{absolute, {}};
    }
    // For "/home/a.jpg" the last "/" is at index 5, so the name is "a.jpg" and the folder "/home".
    StartPlace place{parentFolderOf(absolute), absolute.mid(absolute.lastIndexOf('/') + 1)};
    if (FileResult<void> entered = checkFolderCanBeEntered(place.folder); !entered)
        return entered.error();
    return place;
}

int firstFilterListing(const QByteArray& name)
{
    // Tested before the masks, as "*.*" would match a hidden name that the list leaves out.
    if (isHiddenName(std::string_view(name.constData(), static_cast<std::size_t>(name.size()))))
        return -1;
    // Masks match the text shown for a name, as the list does.
    const QString shown = displayText(name);
    // Rows are tried in order and the lowest match wins: "a.txt" falls through to row 2, "*.*".
    for (std::size_t row = 0; row < fileFilters().size(); ++row) {
        for (const QString& pattern : splitMask(fileFilters()[row].mask)) {
            if (matchesPattern(pattern, shown))
                return static_cast<int>(row);
        }
    }
    return -1;
}

} // namespace vexilo
