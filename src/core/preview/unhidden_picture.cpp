#include "core/preview/unhidden_picture.h"

#include "core/scramble/scrambler.h"

#include <sstream>
#include <string>

namespace vexilo {

FileResult<QByteArray> readUnhidden(const std::filesystem::path& path, std::uint64_t largest)
{
    std::ostringstream bytes;
    if (FileResult<void> copied = Scrambler().copyUnhidden(path, false, bytes, largest); !copied)
        return copied.error();
    const std::string read = std::move(bytes).str();
    return QByteArray(read.data(), static_cast<qsizetype>(read.size()));
}

} // namespace vexilo
