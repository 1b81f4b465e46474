#include "swap/swap_file.h"

#include "files/io_error.h"
#include "files/native_file.h"
#include "scrambler/header_swap.h"

#include <array>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace vexilo::swap {

namespace fs = std::filesystem;

namespace {

using Header = std::array<unsigned char, kHeaderSize>;

struct Opened {
    std::optional<NativeFile> file;
    int error = 0; // errno of the refusal, 0 when it was not the OS's
};

// NativeFile only says no; errno right after it still holds the OS's reason
// when open() was what failed. A file that opened but was not regular leaves
// errno as we set it.
Opened openFile(const fs::path& path, NativeFile::Mode mode)
{
    errno = 0;
    Opened opened{NativeFile::openExistingRegular(path, mode), 0};
    if (!opened.file)
        opened.error = errno;
    return opened;
}

std::string openReason(int error)
{
    if (error == 0)
        return "cannot be opened as a regular file";
    return std::error_code(error, std::generic_category()).message();
}

bool isPermissionError(int error)
{
    return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY;
}

bool wanted(Selection selection, HeaderState state)
{
    switch (selection) {
    case Selection::Any:
        return true;
    case Selection::PlainOnly:
        return state == HeaderState::Plain;
    case Selection::ScrambledOnly:
        return state == HeaderState::Scrambled;
    }
    return false;
}

FileOutcome leftAlone(HeaderState state)
{
    const auto kind = state == HeaderState::Unknown ? FileOutcome::Kind::Unknown
                                                    : FileOutcome::Kind::NotWanted;
    return {kind, state, {}};
}

FileOutcome failed(std::string reason, std::optional<HeaderState> before = std::nullopt)
{
    return {FileOutcome::Kind::Failed, before, std::move(reason)};
}

FileOutcome dryRun(const fs::path& path, Selection selection)
{
    Opened opened = openFile(path, NativeFile::Mode::Read);
    if (!opened.file)
        return failed(openReason(opened.error));
    Header header{};
    const std::size_t n = opened.file->readAt(0, header);
    const HeaderState state = headerState(std::span(header).first(n));
    if (!wanted(selection, state))
        return leftAlone(state);
    // Would the real run be allowed to write it? Ask with our effective ids,
    // as open() would.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return failed("cannot be written: " + openReason(errno), state);
    return {FileOutcome::Kind::Changed, state, {}};
}

// The padlock button's own toggle, so both always swap the same way. The state
// is read beforehand only to tell the user what the file was.
FileOutcome toggleAny(const fs::path& path)
{
    const std::optional<HeaderState> before = readState(path).state;
    errno = 0;
    if (toggleHeader(path) != ToggleOutcome::Done)
        return failed(openReason(errno), before);
    return {FileOutcome::Kind::Changed, before, {}};
}

FileOutcome swapWhenWanted(const fs::path& path, Selection selection)
{
    Opened opened = openFile(path, NativeFile::Mode::ReadWrite);
    if (!opened.file) {
        // A file we may not write is no failure when it would have been left
        // alone anyway, e.g. a read-only text file under --hide.
        if (isPermissionError(opened.error)) {
            const StateReading reading = readState(path);
            if (reading.state && !wanted(selection, *reading.state))
                return leftAlone(*reading.state);
        }
        return failed(openReason(opened.error));
    }

    Header header{};
    const std::size_t n = opened.file->readAt(0, header);
    const auto used = std::span(header).first(n);
    const HeaderState state = headerState(used);
    if (!wanted(selection, state))
        return leftAlone(state);
    if (n > 0) {
        swapPairs(used);
        opened.file->writeAllAt(0, used);
    }
    opened.file->close();
    return {FileOutcome::Kind::Changed, state, {}};
}

} // namespace

StateReading readState(const fs::path& path)
{
    try {
        Opened opened = openFile(path, NativeFile::Mode::Read);
        if (!opened.file)
            return {std::nullopt, openReason(opened.error)};
        Header header{};
        const std::size_t n = opened.file->readAt(0, header);
        return {headerState(std::span(header).first(n)), {}};
    } catch (const IoError& e) {
        return {std::nullopt, e.code().message()};
    }
}

FileOutcome swapFile(const fs::path& path, Selection selection, bool dryRunOnly)
{
    try {
        if (dryRunOnly)
            return dryRun(path, selection);
        if (selection == Selection::Any)
            return toggleAny(path);
        return swapWhenWanted(path, selection);
    } catch (const IoError& e) {
        return failed(e.code().message());
    } catch (const std::exception& e) {
        return failed(e.what());
    }
}

} // namespace vexilo::swap
