#include "core/fs/native_file.h"
#include "core/fs/pseudo_file_systems.h"

namespace vexilo {

FileResult<NativeFile> openRegularForReading(const std::filesystem::path& path)
{
    // One file alone: no other file shares what is learnt of its device.
    PseudoFileSystems pseudoFileSystems;
    return NativeFile::openExistingRegular(path, NativeFile::Mode::Read, pseudoFileSystems);
}

} // namespace vexilo
