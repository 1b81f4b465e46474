#include "core/hiding/remembered_header_states.h"

#include "core/hiding/header_file.h"

#include <exception>
#include <optional>

namespace vexilo {

HeaderState RememberedHeaderStates::stateOf(const std::filesystem::path& path) noexcept
{
    const std::optional<FileVersion> version = regularFileVersion(path);
    if (!version)
        return HeaderState::Unknown;
    if (const auto known = known_.find(*version); known != known_.end())
        return known->second;
    try {
        return read(path, *version);
    } catch (const std::exception&) { // no memory to remember it
        return HeaderState::Unknown;
    }
}

HeaderState RememberedHeaderStates::read(const std::filesystem::path& path, const FileVersion& version)
{
    FileResult<HeaderFile> file = HeaderFile::open(path, NativeFile::Mode::Read, pseudoFileSystems_);
    if (!file) {
        // What the file is does not change while its version stays; a system
        // error (not permitted, out of descriptors) may pass, so it is asked
        // again next time.
        if (file.error().code.category() == fileRefusalCategory())
            known_.emplace(version, HeaderState::Unknown);
        return HeaderState::Unknown;
    }
    const HeaderState state = file->state();
    // Only an answer about the file the first look saw is kept: the name may have
    // been pointed elsewhere in between.
    if (fileVersionOf(file->file()) == version)
        known_.emplace(version, state);
    return state;
}

void RememberedHeaderStates::forget() noexcept
{
    known_.clear();
    pseudoFileSystems_ = {};
}

} // namespace vexilo
