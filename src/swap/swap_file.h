#pragma once

#include "scrambler/header_state.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vexilo::swap {

// What to do with one regular file.
enum class Selection {
    Any,           // toggle whatever it holds, as the padlock button does
    PlainOnly,     // hide: only pictures that are readable now
    ScrambledOnly, // unhide: only pictures that were hidden
};

struct FileOutcome {
    enum class Kind {
        Changed,    // swapped (or, in a dry run, would be)
        NotWanted,  // left alone: a picture already in the other state
        Unknown,    // left alone: not a recognised picture, with a filter set
        Failed,     // could not be read or written; `reason` says why
    };
    Kind kind = Kind::Failed;
    // The state before any change; empty when it was not needed or not read.
    std::optional<HeaderState> before;
    std::string reason;
};

// The state of a regular file's header, or the reason it cannot be read.
struct StateReading {
    std::optional<HeaderState> state;
    std::string reason;
};
StateReading readState(const std::filesystem::path& path);

// Swaps the file's header when it matches `selection`. Selection::Any uses the
// padlock's toggleHeader(); with a filter the check and the swap share one open
// descriptor, so what is swapped is what was checked. With `dryRun` the file is
// only read, and one that could not be written is reported as Failed.
FileOutcome swapFile(const std::filesystem::path& path, Selection selection, bool dryRun);

} // namespace vexilo::swap
