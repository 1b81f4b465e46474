#pragma once

#include "core/fs/file_version.h"
#include "core/fs/pseudo_file_systems.h"
#include "core/hiding/header_state.h"

#include <filesystem>
#include <unordered_map>

namespace vexilo {

// The header states of the files a list shows, each remembered by what the
// system says of the file's version (FileVersion). Asking again costs a stat
// of the name (on Windows an open with no access and two questions to its
// handle) and nothing more while the file stays as it was, so a repaint reads
// nothing; a header is read only for a regular file that is new here or has
// changed, and never for a FIFO, device or socket. A change that keeps the
// size within one tick of the file system's clock goes unseen: whoever
// changes files itself calls forget().
class RememberedHeaderStates {
public:
    // The state of the file the name leads to now (links followed); Unknown
    // for what is missing, no regular file, unreadable or on a kernel file
    // system.
    HeaderState stateOf(const std::filesystem::path& path) noexcept;
    // Reads every header again when next asked.
    void forget() noexcept;

private:
    HeaderState read(const std::filesystem::path& path, const FileVersion& version);

    std::unordered_map<FileVersion, HeaderState, FileVersionHash> known_;
    // Device numbers of unmounted file systems may be reused: forgotten too.
    PseudoFileSystems pseudoFileSystems_;
};

} // namespace vexilo
