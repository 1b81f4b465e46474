#include "core/scramble/thumbnails.h"

#include "core/fs/dir_handle.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace vexilo {

namespace fs = std::filesystem;

namespace {

// The size folders of the cache; "fail" holds one folder per program.
constexpr std::string_view kSizeFolders[] = {"normal", "large", "x-large", "xx-large"};
constexpr std::string_view kFailFolder = "fail";
constexpr std::string_view kExtension = ".png";

bool keptInUri(unsigned char byte)
{
    constexpr std::string_view kKept = "-._~!$&'()*+,=:@/";
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
        || kKept.find(static_cast<char>(byte)) != std::string_view::npos;
}

int hexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1; // upper case is not how thumbnails are named
}

// The digest a thumbnail's file name stands for; none for other names.
std::optional<Md5Digest> digestOfName(std::string_view name)
{
    // The length must be exactly 36, 32 digits and the extension, so the indexes up to 31 below
    // stay inside the name.
    if (name.size() != 32 + kExtension.size() || !name.ends_with(kExtension))
        return std::nullopt;
    Md5Digest digest;
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const int high = hexValue(name[2 * i]);
        const int low = hexValue(name[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Two digits make one byte: "af" gives 10 << 4 | 15 = 175.
        digest[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return digest;
}

std::string nameOf(const Md5Digest& digest)
{
    return toLowerHex(digest) + std::string(kExtension);
}

// Both errors mean that there is nothing to read at that path, which callers treat as an empty
// folder and not as a failure.
bool meansNoFolder(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

std::error_code systemCode(int error)
{
    return {error, std::generic_category()};
}

std::optional<std::string> realPath(const std::string& path)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

bool isSymbolicLink(const std::string& path)
{
    char target;
    return ::readlink(path.c_str(), &target, 1) >= 0 || errno != EINVAL;
}

} // namespace

std::string fileUri(std::string_view absolutePath)
{
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string uri = "file://";
    // Three characters per byte is the worst case, so the loop never reallocates.
    uri.reserve(uri.size() + absolutePath.size() * 3);
    for (const char c : absolutePath) {
        const auto byte = static_cast<unsigned char>(c);
        if (keptInUri(byte)) {
            uri += c;
        } else {
            // A space, byte 0x20, becomes "%20". The digits must be upper case: the URI is hashed,
            // so "%c3" in place of "%C3" would give another thumbnail name.
            uri += '%';
            uri += kDigits[byte >> 4];
            uri += kDigits[byte & 0xF];
        }
    }
    return uri;
}

std::string thumbnailFileName(std::string_view uri)
{
    return nameOf(md5(uri));
}

std::optional<fs::path> sharedThumbnailFolder(const char* xdgCacheHome, const char* home)
{
    if (xdgCacheHome && xdgCacheHome[0] == '/')
        return fs::path(xdgCacheHome) / "thumbnails";
    if (home && home[0] == '/')
        return fs::path(home) / ".cache" / "thumbnails";
    return std::nullopt;
}

std::optional<fs::path> sharedThumbnailFolder()
{
    return sharedThumbnailFolder(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
}

std::size_t ThumbnailCache::DigestHash::operator()(const Md5Digest& digest) const noexcept
{
    // The digest is evenly spread already.
    std::size_t hash;
    std::memcpy(&hash, digest.data(), sizeof hash);
    return hash;
}

ThumbnailSweep ThumbnailCache::find(const fs::path& file)
{
    ThumbnailSweep sweep;
    if (const std::optional<Md5Digest> digest = digestInCache(file, sweep))
        sweep.thumbnails = pathsOf(*digest);
    return sweep;
}

ThumbnailSweep ThumbnailCache::remove(const fs::path& file)
{
    ThumbnailSweep sweep;
    const std::optional<Md5Digest> digest = digestInCache(file, sweep);
    if (!digest)
        return sweep;
    for (fs::path& thumbnail : pathsOf(*digest)) {
        if (::unlink(thumbnail.c_str()) == 0)
            sweep.thumbnails.push_back(std::move(thumbnail));
        else if (errno != ENOENT)
            sweep.failures.push_back({ThumbnailFailure::Step::Remove, std::move(thumbnail), systemCode(errno)});
    }
    thumbnails_.erase(*digest);
    return sweep;
}

// In the order the folders were read, sizes first.
std::vector<fs::path> ThumbnailCache::pathsOf(const Md5Digest& digest) const
{
    std::vector<std::uint32_t> folders;
    const auto [first, last] = thumbnails_.equal_range(digest);
    for (auto it = first; it != last; ++it)
        folders.push_back(it->second);
    std::sort(folders.begin(), folders.end());
    const std::string name = nameOf(digest);
    std::vector<fs::path> paths;
    for (const std::uint32_t folder : folders)
        paths.push_back(folders_[folder] / name);
    return paths;
}

std::optional<Md5Digest> ThumbnailCache::digestInCache(const fs::path& file, ThumbnailSweep& sweep)
{
    loadOnce(sweep);
    if (thumbnails_.empty())
        return std::nullopt;
    const std::optional<std::string> path = resolvedPath(file);
    if (!path)
        return std::nullopt; // gone already: nothing to name it by
    const Md5Digest digest = md5(fileUri(*path));
    if (!thumbnails_.contains(digest))
        return std::nullopt;
    return digest;
}

void ThumbnailCache::loadOnce(ThumbnailSweep& sweep)
{
    if (loaded_)
        return;
    loaded_ = true;
    if (!root_)
        return;
    for (const std::string_view size : kSizeFolders)
        readFolder(*root_ / size, sweep);
    readFailFolders(sweep);
}

void ThumbnailCache::readFolder(const fs::path& folder, ThumbnailSweep& sweep)
{
    const DirHandle dir(::opendir(folder.c_str()));
    if (!dir) {
        if (!meansNoFolder(errno))
            sweep.failures.push_back({ThumbnailFailure::Step::ReadFolder, folder, systemCode(errno)});
        return;
    }
    const auto index = static_cast<std::uint32_t>(folders_.size());
    folders_.push_back(folder);
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (const std::optional<Md5Digest> digest = digestOfName(entry->d_name))
            thumbnails_.emplace(*digest, index);
    }
    if (errno != 0)
        sweep.failures.push_back({ThumbnailFailure::Step::ReadFolder, folder, systemCode(errno)});
}

void ThumbnailCache::readFailFolders(ThumbnailSweep& sweep)
{
    const fs::path fail = *root_ / kFailFolder;
    std::vector<fs::path> programs;
    {
        const DirHandle dir(::opendir(fail.c_str()));
        if (!dir) {
            if (!meansNoFolder(errno))
                sweep.failures.push_back({ThumbnailFailure::Step::ReadFolder, fail, systemCode(errno)});
            return;
        }
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            const bool maybeFolder = entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN;
            if (maybeFolder && name != "." && name != "..")
                programs.push_back(fail / name);
        }
    }
    for (const fs::path& program : programs)
        readFolder(program, sweep);
}

// The file's absolute path with every link resolved. The folder part is
// resolved once per folder; only a file that is a link itself is resolved
// whole.
std::optional<std::string> ThumbnailCache::resolvedPath(const fs::path& file)
{
    const fs::path leaf = file.filename();
    if (leaf.empty() || leaf == "." || leaf == ".." || isSymbolicLink(file.native()))
        return realPath(file.native());
    const std::optional<std::string>& folder = resolvedFolder(file.parent_path());
    if (!folder)
        return std::nullopt;
    std::string path = *folder;
    if (!path.ends_with('/'))
        path += '/';
    path += leaf.native();
    return path;
}

const std::optional<std::string>& ThumbnailCache::resolvedFolder(const fs::path& folder)
{
    const std::string name = folder.empty() ? std::string(".") : folder.native();
    if (!haveLastFolder_ || name != lastFolder_) {
        lastFolder_ = name;
        lastFolderResolved_ = realPath(name);
        haveLastFolder_ = true;
    }
    return lastFolderResolved_;
}

} // namespace vexilo
