// The Windows side of folder_reader.h.

#include "core/fs/folder_reader.h"

#include "core/fs/long_path.h"

#include <windows.h>

namespace vexilo {

// Defined here so that the header needs no windows.h.
struct FolderReader::Found {
    WIN32_FIND_DATAW data;
};

void FolderReader::FindCloser::operator()(void* find) const noexcept
{
    ::FindClose(find);
}

// A null find stands for a folder with no entries; unique_ptr then never calls FindCloser.
FolderReader::FolderReader(void* find, std::unique_ptr<Found> found, std::filesystem::path path) noexcept
    : find_(find), found_(std::move(found)), path_(std::move(path)) {}

// These three are defaulted here because destroying found_ needs the complete Found.
FolderReader::FolderReader(FolderReader&&) noexcept = default;
FolderReader& FolderReader::operator=(FolderReader&&) noexcept = default;
FolderReader::~FolderReader() = default;

FileResult<FolderReader> FolderReader::open(const std::filesystem::path& folder)
{
    FileResult<std::wstring> longPath = longPathOf(folder);
    if (!longPath)
        return longPath.error();
    // The search takes a pattern, not a folder: "\\?\C:\Pics" becomes "\\?\C:\Pics\*", and
    // "\\?\C:\", which already ends in a backslash, becomes "\\?\C:\*".
    std::wstring pattern = *longPath;
    if (!pattern.ends_with(L'\\'))
        pattern += L'\\';
    pattern += L'*';
    auto found = std::make_unique<Found>();
    // FindExInfoBasic leaves out the short 8.3 names, which nothing here reads. The call also
    // fills in the first entry, so next() must hand that one over before it searches on.
    HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found->data, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // An empty folder with not even "." in it: a drive's root.
        if (error == ERROR_FILE_NOT_FOUND)
            return FolderReader(nullptr, nullptr, folder);
        return windowsError(error, folder, FileStep::Open);
    }
    return FolderReader(find, std::move(found), folder);
}

FileResult<bool> FolderReader::next()
{
    // Checked first, as found_ is null too in this case.
    if (!find_)
        return false;
    if (!firstTaken_) {
        firstTaken_ = true;
        return true;
    }
    // Overwrites the entry in found_, so names taken from the one before change with it.
    if (::FindNextFileW(find_.get(), &found_->data))
        return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_NO_MORE_FILES)
        return false;
    return windowsError(error, path_, FileStep::Read);
}

// Call only after next() returned true. The name is a view into found_, good until the following
// next().
FolderEntry FolderReader::current() const noexcept
{
    const WIN32_FIND_DATAW& data = found_->data;
    return {data.cFileName, data.dwFileAttributes, data.dwReserved0};
}

std::optional<FileIdentity> FolderReader::identity() const
{
    // Asked by name, not through the search handle, which is no file handle and cannot be queried
    // for an identity.
    return identityOf(path_);
}

EntryType FolderReader::typeOf(const FolderEntry& entry) const noexcept
{
    // Junctions, mount points and symbolic links stand for another name;
    // other reparse points (cloud files, deduplicated files) are the entry
    // itself.
    const bool link = (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(entry.reparseTag);
    // A link to a folder carries the directory attribute as well, so it comes out as a Folder with
    // isLink set.
    if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY)
        return {EntryType::Kind::Folder, link};
    return {EntryType::Kind::Regular, link};
}

bool FolderReader::isHidden(const FolderEntry& entry) noexcept
{
    return (entry.attributes & FILE_ATTRIBUTE_HIDDEN) || (!entry.name.empty() && entry.name.front() == L'.');
}

} // namespace vexilo
