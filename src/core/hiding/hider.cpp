#include "core/hiding/hider.h"

#include "core/hiding/header_file.h"

#include <array>
#include <ostream>
#include <vector>

namespace vexilo {

namespace {

bool wanted(Selection selection, HeaderState state) noexcept
{
    switch (selection) {
    case Selection::Any:
        return true;
    case Selection::PlainOnly:
        return state == HeaderState::Plain;
    case Selection::HiddenOnly:
        return state == HeaderState::Hidden;
    }
    return false;
}

HideOutcome leftAlone(HeaderState state)
{
    return {state == HeaderState::Unknown ? HideOutcome::Kind::Unknown : HideOutcome::Kind::NotWanted, state, {}};
}

HideOutcome failed(FileError error, std::optional<HeaderState> before = std::nullopt)
{
    return {HideOutcome::Kind::Failed, before, std::move(error)};
}

bool isPermissionError(const std::error_code& code) noexcept
{
    return code == std::errc::permission_denied || code == std::errc::operation_not_permitted
        || code == std::errc::read_only_file_system || code == std::errc::text_file_busy;
}

} // namespace

bool Hider::firstVisit(FileIdentity identity)
{
    return seen_.insert(identity);
}

HideOutcome Hider::alreadyDone(FileIdentity identity) const
{
    HideOutcome outcome{HideOutcome::Kind::AlreadyDone, std::nullopt, {}};
    outcome.changedEarlier = changed_.contains(identity);
    return outcome;
}

HideOutcome Hider::changed(FileIdentity identity, std::optional<HeaderState> before)
{
    changed_.insert(identity);
    return {HideOutcome::Kind::Changed, before, {}};
}

HideOutcome Hider::hideOrShow(const std::filesystem::path& path, Selection selection)
{
    FileResult<HeaderFile> file = HeaderFile::open(path, NativeFile::Mode::ReadWrite, pseudoFileSystems_);
    if (!file) {
        // A file we may not write is no failure when it would have been left
        // alone anyway, such as a read-only text file under "hide".
        if (selection != Selection::Any && isPermissionError(file.error().code)) {
            const HideOutcome readOnly = predict(path, selection);
            if (readOnly.kind != HideOutcome::Kind::Changed && readOnly.kind != HideOutcome::Kind::Failed)
                return readOnly;
        }
        return failed(file.error());
    }
    if (!firstVisit(file->identity()))
        return alreadyDone(file->identity());

    std::optional<HeaderState> before;
    if (selection != Selection::Any || reportStates_) {
        before = file->state();
        if (!wanted(selection, *before))
            return leftAlone(*before);
    }
    if (FileResult<void> written = file->writeSwapped(); !written)
        return failed(written.error(), before);
    const FileIdentity identity = file->identity();
    if (FileResult<void> closed = file->close(); !closed)
        return failed(closed.error(), before);
    return changed(identity, before);
}

HideOutcome Hider::predict(const std::filesystem::path& path, Selection selection)
{
    FileResult<HeaderFile> file = HeaderFile::open(path, NativeFile::Mode::Read, pseudoFileSystems_);
    if (!file)
        return failed(file.error());
    if (!firstVisit(file->identity()))
        return alreadyDone(file->identity());
    const HeaderState before = file->state();
    if (!wanted(selection, before))
        return leftAlone(before);
    // Would the real run be allowed to write it?
    if (FileResult<void> writable = checkWritable(path); !writable) {
        FileError error = writable.error();
        error.step = FileStep::Write;
        return failed(std::move(error), before);
    }
    return changed(file->identity(), before);
}

FileResult<HeaderState> Hider::state(const std::filesystem::path& path)
{
    FileResult<HeaderFile> file = HeaderFile::open(path, NativeFile::Mode::Read, pseudoFileSystems_);
    if (!file)
        return file.error();
    return file->state();
}

FileResult<void> Hider::copyUnhidden(const std::filesystem::path& path, bool force, std::ostream& out,
                                         std::uint64_t largest)
{
    FileResult<HeaderFile> file = HeaderFile::openToUnhide(path, force, largest, pseudoFileSystems_);
    if (!file)
        return file.error();
    const std::array<unsigned char, kHeaderSize> header = file->unhiddenHeader();
    const auto shown = std::span(header).first(file->header().size());
    out.write(reinterpret_cast<const char*>(shown.data()), static_cast<std::streamsize>(shown.size()));

    std::vector<unsigned char> chunk(std::size_t{64} * 1024);
    for (std::uint64_t offset = shown.size(); out;) {
        const FileResult<std::size_t> n = file->file().readAt(offset, chunk);
        if (!n)
            return n.error();
        if (*n == 0)
            break;
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(*n));
        offset += *n;
    }
    return {};
}

} // namespace vexilo
