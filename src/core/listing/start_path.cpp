#include "core/listing/start_path.h"

#include "core/fs/file_rules.h"
#include "core/listing/directory_reader.h"
#include "core/listing/filter_table.h"
#include "core/listing/mask.h"
#include "core/listing/native_path.h"
#include "core/text/path_text.h"

#include <cerrno>
#include <sys/stat.h>

namespace vexilo {

FileResult<StartPlace> startPlaceFor(const QByteArray& path)
{
    // stat follows links and opens nothing.
    struct stat st {};
    if (path.isEmpty())
        return systemError(ENOENT, toFsPath(path), FileStep::Open);
    if (::stat(path.constData(), &st) != 0)
        return systemError(errno, toFsPath(path), FileStep::Open);
    const QByteArray absolute = absoluteCleanPath(path);
    if (S_ISDIR(st.st_mode)) {
        if (FileResult<void> entered = checkFolderCanBeEntered(absolute); !entered)
            return entered.error();
        return StartPlace{absolute, {}};
    }
    if (!S_ISREG(st.st_mode))
        return FileError{make_error_code(refusalForType(st.st_mode)), toFsPath(path)};
    const qsizetype slash = absolute.lastIndexOf('/');
    StartPlace place{slash == 0 ? QByteArray("/") : absolute.left(slash), absolute.mid(slash + 1)};
    if (FileResult<void> entered = checkFolderCanBeEntered(place.folder); !entered)
        return entered.error();
    return place;
}

int firstFilterListing(const QByteArray& name)
{
    if (isHiddenName(std::string_view(name.constData(), static_cast<std::size_t>(name.size()))))
        return -1;
    // Masks match the text shown for a name, as the list does.
    const QString shown = displayText(name);
    for (std::size_t row = 0; row < kFileFilters.size(); ++row) {
        for (const QString& pattern : splitMask(QString::fromUtf16(kFileFilters[row].mask))) {
            if (matchesPattern(pattern, shown))
                return static_cast<int>(row);
        }
    }
    return -1;
}

} // namespace vexilo
