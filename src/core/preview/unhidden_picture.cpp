#include "core/preview/unhidden_picture.h"

#include "core/fs/native_file.h"
#include "core/fs/pseudo_file_systems.h"
#include "core/scramble/scrambler.h"

#include <cerrno>
#include <sstream>

namespace vexilo {

FileResult<QByteArray> readUnhidden(const std::filesystem::path& path, std::uint64_t largest)
{
    PseudoFileSystems pseudoFileSystems;
    const FileResult<struct stat> judged = judgeRegularFile(path, pseudoFileSystems);
    if (!judged)
        return judged.error();
    if (static_cast<std::uint64_t>(judged->st_size) > largest)
        return systemError(EFBIG, path, FileStep::Read);

    std::ostringstream bytes;
    if (FileResult<void> copied = Scrambler().copyUnhidden(path, false, bytes); !copied)
        return copied.error();
    const std::string& read = bytes.str();
    return QByteArray(read.data(), static_cast<qsizetype>(read.size()));
}

} // namespace vexilo
