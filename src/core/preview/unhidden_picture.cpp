#include "core/preview/unhidden_picture.h"

#include "core/fs/pseudo_file_systems.h"
#include "core/scramble/header_file.h"
#include "core/scramble/header_swap.h"

#include <algorithm>
#include <cerrno>

namespace vexilo {

// Read straight into one buffer of the file's size, with no copy after: a
// folder of hidden pictures is looked through one after another, and each
// costs no more than reading it.
FileResult<QByteArray> readUnhidden(const std::filesystem::path& path, std::uint64_t largest)
{
    PseudoFileSystems pseudoFileSystems;
    FileResult<HeaderFile> file = HeaderFile::open(path, NativeFile::Mode::Read, pseudoFileSystems);
    if (!file)
        return file.error();
    const auto size = static_cast<std::uint64_t>(file->file().status().st_size);
    if (size > largest)
        return systemError(EFBIG, path, FileStep::Read);
    const HeaderState state = file->state();
    // Under two bytes swapping changes nothing, so there is nothing to judge.
    if (state == HeaderState::Unknown && file->header().size() >= 2)
        return FileError{make_error_code(FileRefusal::UnknownFormat), path, FileStep::Read};

    QByteArray bytes(static_cast<qsizetype>(std::max<std::uint64_t>(size, file->header().size())), Qt::Uninitialized);
    const std::span<unsigned char> buffer(reinterpret_cast<unsigned char*>(bytes.data()),
                                          static_cast<std::size_t>(bytes.size()));
    // The header as judged, then the rest; a file that shrank meanwhile ends
    // where its end is now.
    const std::span<const unsigned char> header = file->header();
    std::copy(header.begin(), header.end(), buffer.begin());
    const FileResult<std::size_t> rest = file->file().readAt(header.size(), buffer.subspan(header.size()));
    if (!rest)
        return rest.error();
    bytes.truncate(static_cast<qsizetype>(header.size() + *rest));
    if (state != HeaderState::Plain)
        swapPairs(buffer.first(header.size()));
    return bytes;
}

} // namespace vexilo
