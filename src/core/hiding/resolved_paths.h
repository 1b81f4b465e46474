#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vexilo {

// Absolute paths with every link resolved, as realpath(3) gives them, for the
// many files of a batch at little cost. A folder is resolved once for all
// its files. Whether a file's own name is a link is asked of the system for
// the first few files of a folder; from then on one read of the folder tells
// it for every name there, at a fraction of a system call per file.
class ResolvedPaths {
public:
    std::optional<std::string> resolve(const std::filesystem::path& file);

private:
    struct Folder {
        std::string name;
        std::optional<std::string> resolved;
        std::size_t filesMet = 0;
        enum class Listing { NotYet, Done, Failed } listing = Listing::NotYet;
        std::unordered_set<std::string> maybeLinks; // links, and names of unknown type
    };

    Folder& folderNamed(std::string_view name);
    bool mayBeLink(Folder& folder, const std::string& path, std::string_view leaf);
    static void list(Folder& folder);

    std::optional<Folder> folder_; // the last one met: a batch mostly comes from one folder
};

} // namespace vexilo
