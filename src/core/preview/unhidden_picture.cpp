#include "core/preview/unhidden_picture.h"

#include "core/fs/pseudo_file_systems.h"
#include "core/hiding/header_file.h"

#include <algorithm>

namespace vexilo {

// Read straight into one buffer of the file's size, with no copy after: a
// folder of hidden pictures is looked through one after another, and each
// costs no more than reading it.
FileResult<QByteArray> readUnhidden(const std::filesystem::path& path, std::uint64_t largest)
{
    PseudoFileSystems pseudoFileSystems;
    FileResult<HeaderFile> file = HeaderFile::openToUnhide(path, false, largest, pseudoFileSystems);
    if (!file)
        return file.error();
    const std::uint64_t size = file->file().size();
    const std::size_t headerSize = file->header().size();
    QByteArray bytes(static_cast<qsizetype>(std::max<std::uint64_t>(size, headerSize)), Qt::Uninitialized);
    const std::span<unsigned char> buffer(reinterpret_cast<unsigned char*>(bytes.data()),
                                          static_cast<std::size_t>(bytes.size()));
    // The header as judged, swapped back, then the rest; a file that shrank
    // meanwhile ends where its end is now.
    const std::array<unsigned char, kHeaderSize> header = file->unhiddenHeader();
    std::copy_n(header.begin(), headerSize, buffer.begin());
    const FileResult<std::size_t> rest = file->file().readAt(headerSize, buffer.subspan(headerSize));
    if (!rest)
        return rest.error();
    bytes.truncate(static_cast<qsizetype>(headerSize + *rest));
    return bytes;
}

} // namespace vexilo
