#pragma once

#include "core/fs/file_error.h"
#include "core/fs/native_file.h"
#include "core/fs/pseudo_file_systems.h"
#include "core/hiding/header_state.h"
#include "core/hiding/seen_files.h"

#include <filesystem>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <optional>

namespace vexilo {

// Which files hiding or showing again acts on.
enum class Selection {
    Any,           // whatever the file holds, as the padlock button does
    PlainOnly,     // hide: only pictures that are readable now
    HiddenOnly,    // unhide: only pictures that were hidden
};

struct HideOutcome {
    enum class Kind {
        Changed,     // swapped (in a prediction: would be)
        AlreadyDone, // the same file was reached through an earlier name
        NotWanted,   // left alone: a picture already in the other state
        Unknown,     // left alone: not a recognised picture, with a selection set
        Failed,      // `error` says why and at which step
    };
    Kind kind = Kind::Failed;
    // The header's state before any change; empty when it was not read or
    // not judged.
    std::optional<HeaderState> before;
    std::optional<FileError> error;
    // For AlreadyDone: the earlier name's call changed the file (in a
    // prediction: would have).
    bool changedEarlier = false;
};

// Hides or shows again (swaps the header of) a batch of files, one open
// descriptor per file: judge the name through an O_PATH descriptor (fstat),
// open that very file, read, decide, write, close. What is no regular file,
// or lies on a kernel pseudo file system, is refused before it is opened. A
// file reached twice in one batch, by the same name, another link or a hard
// link, is swapped once: its identity comes from the fstat the judging does
// anyway. One object per batch.
class Hider {
public:
    // With reportStates, every call says the state it found (`before`);
    // otherwise only calls with a selection, which need it, judge the header.
    explicit Hider(bool reportStates = false) : reportStates_(reportStates) {}

    HideOutcome hideOrShow(const std::filesystem::path& path, Selection selection = Selection::Any);
    // What hideOrShow() would do, changing nothing: the file is only read, and
    // one that could not be written is Failed at FileStep::Write.
    HideOutcome predict(const std::filesystem::path& path, Selection selection = Selection::Any);
    // The header's state, read on a read-only descriptor.
    FileResult<HeaderState> state(const std::filesystem::path& path);
    // Writes the file's bytes to `out` as they read once unhidden, changing
    // nothing on disk: a hidden header swapped back, a plain file as it
    // is. A file in no format we recognise is refused (FileRefusal::
    // UnknownFormat) unless `force`, which swaps its header back too, and so
    // is one longer than `largest` bytes (EFBIG), before anything is written.
    // A failure of `out` itself is left in its state for the caller.
    FileResult<void> copyUnhidden(const std::filesystem::path& path, bool force, std::ostream& out,
                                  std::uint64_t largest = std::numeric_limits<std::uint64_t>::max());

    PseudoFileSystems& pseudoFileSystems() noexcept { return pseudoFileSystems_; }
    // Room for a batch of this many files.
    void reserve(std::size_t files) { seen_.reserve(files); }

private:
    bool firstVisit(FileIdentity identity);
    HideOutcome alreadyDone(FileIdentity identity) const;
    HideOutcome changed(FileIdentity identity, std::optional<HeaderState> before);

    bool reportStates_;
    PseudoFileSystems pseudoFileSystems_;
    SeenFiles seen_;
    SeenFiles changed_; // the files of seen_ that were changed
};

} // namespace vexilo
