#include "core/hiding/resolved_paths.h"

#include "core/fs/folder_reader.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace vexilo {

namespace fs = std::filesystem;

namespace {

// After this many files in one folder, reading the folder once is cheaper
// than asking about each further file.
constexpr std::size_t kFilesBeforeListing = 32;

std::optional<std::string> realPath(const std::string& path)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

bool isLinkOrUnknown(const std::string& path)
{
    char target;
    return ::readlink(path.c_str(), &target, 1) >= 0 || errno != EINVAL;
}

} // namespace

// Split on the bytes, without building paths: this runs once per file.
std::optional<std::string> ResolvedPaths::resolve(const fs::path& file)
{
    const std::string_view path = file.native();
    const std::size_t slash = path.rfind('/');
    const std::string_view leaf = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (leaf.empty() || leaf == "." || leaf == "..")
        return realPath(file.native());
    const std::string_view parent = slash == std::string_view::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    Folder& folder = folderNamed(parent);
    if (mayBeLink(folder, file.native(), leaf))
        return realPath(file.native());
    if (!folder.resolved)
        return std::nullopt;
    std::string resolved;
    resolved.reserve(folder.resolved->size() + 1 + leaf.size());
    resolved = *folder.resolved;
    if (!resolved.ends_with('/'))
        resolved += '/';
    resolved += leaf;
    return resolved;
}

ResolvedPaths::Folder& ResolvedPaths::folderNamed(std::string_view name)
{
    if (!folder_ || folder_->name != name) {
        // Not emplace(): clang 14 takes a nested class with member
        // initialisers for one without a default constructor there.
        folder_ = Folder();
        folder_->name = name;
        folder_->resolved = realPath(folder_->name);
    }
    return *folder_;
}

bool ResolvedPaths::mayBeLink(Folder& folder, const std::string& path, std::string_view leaf)
{
    if (folder.listing == Folder::Listing::NotYet && ++folder.filesMet > kFilesBeforeListing)
        list(folder);
    if (folder.listing == Folder::Listing::Done)
        return !folder.maybeLinks.empty() && folder.maybeLinks.contains(std::string(leaf));
    return isLinkOrUnknown(path);
}

void ResolvedPaths::list(Folder& folder)
{
    // Should the folder not read, each file is asked about instead.
    folder.listing = Folder::Listing::Failed;
    FileResult<FolderReader> reader = FolderReader::open(folder.name);
    if (!reader)
        return;
    const FileResult<void> read = reader->forEachEntry([&](const dirent& entry) {
        if (entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN)
            folder.maybeLinks.emplace(entry.d_name);
    });
    if (read)
        folder.listing = Folder::Listing::Done;
}

} // namespace vexilo
