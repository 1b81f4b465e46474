#include "core/scramble/remembered_header_states.h"

#include "core/scramble/header_file.h"

#include <exception>
#include <functional>
#include <sys/stat.h>

namespace vexilo {

std::size_t RememberedHeaderStates::ShapeHash::operator()(const Shape& shape) const noexcept
{
    const FileIdentity identity{shape.device, shape.inode};
    return FileIdentityHash()(identity) ^ std::hash<long long>()(static_cast<long long>(shape.nanoseconds));
}

RememberedHeaderStates::Shape RememberedHeaderStates::shapeOf(const struct stat& status) noexcept
{
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

HeaderState RememberedHeaderStates::stateOf(const std::filesystem::path& path) noexcept
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return HeaderState::Unknown;
    const Shape shape = shapeOf(status);
    if (const auto known = known_.find(shape); known != known_.end())
        return known->second;
    try {
        return read(path, shape);
    } catch (const std::exception&) { // no memory to remember it
        return HeaderState::Unknown;
    }
}

HeaderState RememberedHeaderStates::read(const std::filesystem::path& path, const Shape& shape)
{
    FileResult<HeaderFile> file = HeaderFile::open(path, NativeFile::Mode::Read, pseudoFileSystems_);
    if (!file) {
        // What the file is does not change while its shape stays; a system
        // error (not permitted, out of descriptors) may pass, so it is asked
        // again next time.
        if (file.error().code.category() == fileRefusalCategory())
            known_.emplace(shape, HeaderState::Unknown);
        return HeaderState::Unknown;
    }
    const HeaderState state = file->state();
    // Only an answer about the file the stat saw is kept: the name may have
    // been pointed elsewhere in between.
    if (shapeOf(file->file().status()) == shape)
        known_.emplace(shape, state);
    return state;
}

void RememberedHeaderStates::forget() noexcept
{
    known_.clear();
    pseudoFileSystems_ = {};
}

} // namespace vexilo
