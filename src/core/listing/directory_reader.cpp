/*
 * Reads the names of a folder's visible files or subfolders, and checks whether a folder can be
 * entered. Both listings walk the folder through forEachVisibleEntry, collect each name as native
 * bytes with its shown text, and finish in sortListedNames. Masks and sorting use the shown text;
 * the native bytes are carried along untouched. If opening or reading fails, the error is returned
 * and the names collected so far are dropped.
 */
#include "core/listing/directory_reader.h"

#include "core/fs/file_rules.h"
#include "core/fs/folder_reader.h"
#include "core/listing/mask.h"
#include "core/listing/native_path.h"
#include "core/text/path_text.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <numeric>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vexilo {

namespace {

// Calls take(type, entry) for every entry that is not hidden.
template <typename Take>
FileResult<void> forEachVisibleEntry(const QByteArray& directory, Take take)
{
    FileResult<FolderReader> folder = FolderReader::open(toFsPath(directory));
    if (!folder)
        return folder.error();
    return folder->forEachEntry([&](const FolderEntry& entry) {
        // Hidden entries are dropped first, so their type is not looked up.
        if (!FolderReader::isHidden(entry))
            take(folder->typeOf(entry), entry);
    });
}

QByteArray nameOf(const FolderEntry& entry)
{
    return nativeNameOf(FolderReader::nameOf(entry));
}

} // namespace

FileResult<void> checkFolderCanBeEntered(const QByteArray& directory)
{
#ifdef _WIN32
    // Windows asks no right to pass through a folder: entering it is
    // reading its entries, which says why when it cannot be.
    FileResult<FolderReader> folder = FolderReader::open(toFsPath(directory));
    if (!folder)
        return folder.error();
    return {};
#else
    // stat follows links, so a link to a folder is judged by its target, and a broken link fails
    // here.
    struct stat st {};
    if (::stat(directory.constData(), &st) != 0)
        return systemError(errno, toFsPath(directory), FileStep::Open);
    // stat succeeded, so errno holds no reason; the error is named outright.
    if (!S_ISDIR(st.st_mode))
        return systemError(ENOTDIR, toFsPath(directory), FileStep::Open);
    // On a folder the execute right means passing through, not listing. A folder may pass this
    // check and still refuse to have its names read.
    if (::access(directory.constData(), X_OK) != 0)
        return systemError(errno, toFsPath(directory), FileStep::Open);
    return {};
#endif
}

void sortListedNames(std::vector<ListedName>& names)
{
    // Fold each name once instead of at every comparison.
    std::vector<QString> keys;
    keys.reserve(names.size());
    for (const auto& name : names)
        keys.push_back(name.shown.toCaseFolded());
    // Sorts positions rather than names, so keys and names keep matching indexes. For "b", "A",
    // "a" the keys are "b", "a", "a" and the order becomes 1, 2, 0, which gives "A", "a", "b".
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<ListedName> sorted;
    sorted.reserve(names.size());
    // Each position occurs once in the order, so no name is moved from twice.
    for (const std::size_t i : order)
        sorted.push_back(std::move(names[i]));
    names = std::move(sorted);
}

FileResult<std::vector<ListedName>> readFileNames(const QByteArray& directory, const QString& mask)
{
    // A mask with no patterns, such as an empty one, gives an empty list.
    QStringList foldedPatterns = splitMask(mask);
    for (auto& pattern : foldedPatterns)
        pattern = pattern.toCaseFolded();

    std::vector<ListedName> names;
    FileResult<void> read = forEachVisibleEntry(directory, [&](EntryType type, const FolderEntry& entry) {
        if (!type.isRegular())
            return;
        ListedName name{nameOf(entry), {}};
        name.shown = displayText(name.native);
        const QString folded = name.shown.toCaseFolded();
        for (const auto& pattern : foldedPatterns) {
            // Copied, not moved, and the loop goes on after a match, since a later pattern may
            // need the name again: "*.jpg;a*" lists "a.jpg" twice.
            if (matchesFoldedPattern(pattern, folded))
                names.push_back(name);
        }
    });
    if (!read)
        return read.error();
    sortListedNames(names);
    return names;
}

FileResult<std::vector<ListedName>> readSubfolderNames(const QByteArray& directory)
{
    std::vector<ListedName> names;
    FileResult<void> read = forEachVisibleEntry(directory, [&](EntryType type, const FolderEntry& entry) {
        if (type.isFolder()) {
            QByteArray native = nameOf(entry);
            // Must be made before the native bytes are moved away below.
            QString shown = displayText(native);
            names.push_back({std::move(native), std::move(shown)});
        }
    });
    if (!read)
        return read.error();
    sortListedNames(names);
    return names;
}

} // namespace vexilo
