#include "core/listing/directory_reader.h"

#include "core/fs/dir_handle.h"
#include "core/listing/mask.h"
#include "core/text/path_text.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

namespace vexilo {

namespace {

// Directory entries usually carry their type; only links and file systems that
// do not report it need a stat (which follows the link).
bool entryIs(int dirFd, const dirent& entry, unsigned char type, mode_t mode)
{
    if (entry.d_type == type)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat st {};
    return ::fstatat(dirFd, entry.d_name, &st, 0) == 0 && (st.st_mode & S_IFMT) == mode;
}

// Calls take(entry) for every entry that is not hidden ("." and ".." included).
template <typename Take>
FileResult<void> forEachVisibleEntry(const QByteArray& directory, Take take)
{
    DirHandle dir(::opendir(directory.constData()));
    if (!dir)
        return systemError(errno, toFsPath(directory), FileStep::Open);
    const int dirFd = ::dirfd(dir.get());
    for (;;) {
        // readdir reports a failed read only through errno, and the loop body
        // may leave errno set, so clear it before every call.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                return systemError(errno, toFsPath(directory), FileStep::Read);
            return {};
        }
        if (entry->d_name[0] != '.')
            take(dirFd, *entry);
    }
}

} // namespace

FileResult<void> checkFolderCanBeEntered(const QByteArray& directory)
{
    struct stat st {};
    if (::stat(directory.constData(), &st) != 0)
        return systemError(errno, toFsPath(directory), FileStep::Open);
    if (!S_ISDIR(st.st_mode))
        return systemError(ENOTDIR, toFsPath(directory), FileStep::Open);
    if (::access(directory.constData(), X_OK) != 0)
        return systemError(errno, toFsPath(directory), FileStep::Open);
    return {};
}

void sortListedNames(std::vector<ListedName>& names)
{
    // Fold each name once instead of at every comparison.
    std::vector<QString> keys;
    keys.reserve(names.size());
    for (const auto& name : names)
        keys.push_back(name.shown.toCaseFolded());
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<ListedName> sorted;
    sorted.reserve(names.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(names[i]));
    names = std::move(sorted);
}

FileResult<std::vector<ListedName>> readFileNames(const QByteArray& directory, const QString& mask)
{
    QStringList foldedPatterns = splitMask(mask);
    for (auto& pattern : foldedPatterns)
        pattern = pattern.toCaseFolded();

    std::vector<ListedName> names;
    FileResult<void> read = forEachVisibleEntry(directory, [&](int dirFd, const dirent& entry) {
        if (!entryIs(dirFd, entry, DT_REG, S_IFREG))
            return;
        ListedName name{QByteArray(entry.d_name), {}};
        name.shown = displayText(name.native);
        const QString folded = name.shown.toCaseFolded();
        for (const auto& pattern : foldedPatterns) {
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
    FileResult<void> read = forEachVisibleEntry(directory, [&](int dirFd, const dirent& entry) {
        if (entryIs(dirFd, entry, DT_DIR, S_IFDIR)) {
            QByteArray native(entry.d_name);
            names.push_back({native, displayText(native)});
        }
    });
    if (!read)
        return read.error();
    sortListedNames(names);
    return names;
}

} // namespace vexilo
