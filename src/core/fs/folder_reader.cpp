/*
 * Opens a folder as a stream and answers questions about it and its entries through its one
 * descriptor. Entries are looked up relative to that descriptor, so a folder renamed while it is
 * read still gives the right answers.
 */
#include "core/fs/folder_reader.h"

#include "core/fs/pseudo_file_systems.h"

#include <fcntl.h>
#include <unistd.h>

namespace vexilo {

EntryType entryType(int folderFd, const dirent& entry) noexcept
{
    switch (entry.d_type) {
    case DT_REG: return {S_IFREG};
    case DT_DIR: return {S_IFDIR};
    case DT_FIFO: return {S_IFIFO};
    case DT_SOCK: return {S_IFSOCK};
    case DT_CHR: return {S_IFCHR};
    case DT_BLK: return {S_IFBLK};
    default: break;
    }
    EntryType found;
    found.isLink = entry.d_type == DT_LNK;
    struct stat st {};
    // Flags of 0 make fstatat follow a link. On failure type stays 0, so neither isRegular() nor
    // isFolder() holds.
    if (::fstatat(folderFd, entry.d_name, &st, 0) != 0)
        found.error = errno;
    else
        found.type = st.st_mode & S_IFMT;
    return found;
}

std::error_code EntryType::failure() const noexcept
{
    if (error == 0)
        return {};
    // The name was just listed, so ENOENT behind a link means its target is missing.
    if (isLink && error == ENOENT)
        return make_error_code(FileRefusal::BrokenLink);
    return {error, std::generic_category()};
}

std::optional<FileIdentity> FolderReader::identity() const
{
    struct stat st {};
    if (::fstat(descriptor(), &st) != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

bool FolderReader::onPseudoFileSystem(PseudoFileSystems& pseudoFileSystems) const
{
    struct stat st {};
    return ::fstat(descriptor(), &st) == 0 && pseudoFileSystems.contains(descriptor(), st.st_dev);
}

FileResult<FolderReader> FolderReader::open(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return systemError(errno, folder, FileStep::Open);
    // On success the stream owns fd and closes it; on failure fd is still ours to close.
    DirHandle dir(::fdopendir(fd));
    if (!dir) {
        // Saved first, as close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        return systemError(error, folder, FileStep::Open);
    }
    return FolderReader(std::move(dir), folder);
}

} // namespace vexilo
