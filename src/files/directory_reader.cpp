#include "files/directory_reader.h"

#include "files/io_error.h"
#include "files/mask.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <numeric>
#include <sys/stat.h>
#include <vector>

namespace vexilo {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Directory entries usually carry their type; only links and file systems that
// do not report it need a stat.
bool isRegularEntry(int dirFd, const dirent& entry)
{
    if (entry.d_type == DT_REG)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat st {};
    return ::fstatat(dirFd, entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

} // namespace

void sortFileNames(QStringList& names)
{
    // Fold each name once instead of at every comparison.
    std::vector<QString> keys;
    keys.reserve(static_cast<std::size_t>(names.size()));
    for (const auto& name : names)
        keys.push_back(name.toCaseFolded());
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const qsizetype i : order)
        sorted.push_back(std::move(names[i]));
    names = std::move(sorted);
}

QStringList readFileNames(const QString& directory, const QString& mask)
{
    const QByteArray encoded = QFile::encodeName(directory);
    DirHandle dir(::opendir(encoded.constData()));
    if (!dir)
        throw IoError(errno, encoded.toStdString());

    QStringList foldedPatterns = splitMask(mask);
    for (auto& pattern : foldedPatterns)
        pattern = pattern.toCaseFolded();

    QStringList names;
    const int dirFd = ::dirfd(dir.get());
    for (;;) {
        // readdir reports a failed read only through errno, and the loop body
        // may leave errno set, so clear it before every call.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                throw IoError(errno, encoded.toStdString());
            break;
        }
        if (entry->d_name[0] == '.' || !isRegularEntry(dirFd, *entry))
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        const QString folded = name.toCaseFolded();
        for (const auto& pattern : foldedPatterns) {
            if (matchesFoldedPattern(pattern, folded))
                names.push_back(name);
        }
    }
    sortFileNames(names);
    return names;
}

} // namespace vexilo
