#include "core/hiding/thumbnails.h"

#include "core/fs/folder_reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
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

// The value of each byte as a lower-case hex digit, -1 for any other byte
// (upper case is not how thumbnails are named). Every cache entry's name goes
// through it.
constexpr std::array<std::int8_t, 256> kHexValue = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (int i = 0; i < 10; ++i)
        values['0' + i] = static_cast<std::int8_t>(i);
    for (int i = 0; i < 6; ++i)
        values['a' + i] = static_cast<std::int8_t>(10 + i);
    return values;
}();

int hexValue(char digit)
{
    return kHexValue[static_cast<unsigned char>(digit)];
}

// The digest a thumbnail's file name stands for; none for other names.
std::optional<Md5Digest> digestOfName(std::string_view name)
{
    if (name.size() != 32 + kExtension.size() || !name.ends_with(kExtension))
        return std::nullopt;
    Md5Digest digest;
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const int high = hexValue(name[2 * i]);
        const int low = hexValue(name[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        digest[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return digest;
}

std::string nameOf(const Md5Digest& digest)
{
    return toLowerHex(digest) + std::string(kExtension);
}

bool meansNoFolder(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

std::error_code systemCode(int error)
{
    return {error, std::generic_category()};
}

} // namespace

std::string fileUri(std::string_view absolutePath)
{
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string uri = "file://";
    uri.reserve(uri.size() + absolutePath.size() * 3);
    for (const char c : absolutePath) {
        const auto byte = static_cast<unsigned char>(c);
        if (keptInUri(byte)) {
            uri += c;
        } else {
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

std::string absoluteName(std::string_view path, std::string_view currentFolder)
{
    std::string full;
    if (!path.starts_with('/')) {
        full.reserve(currentFolder.size() + 1 + path.size());
        full = currentFolder;
        if (!full.ends_with('/'))
            full += '/';
    }
    full += path;
    const std::size_t slashes = full.find_first_not_of('/');
    std::string name = slashes == 2 ? "//" : "/";
    const std::size_t root = name.size();
    std::size_t at = slashes == std::string::npos ? full.size() : slashes;
    while (at < full.size()) {
        std::size_t end = full.find('/', at);
        if (end == std::string::npos)
            end = full.size();
        const std::string_view part = std::string_view(full).substr(at, end - at);
        if (part == "..") {
            if (name.size() > root)
                name.erase(std::max(name.rfind('/', name.size() - 2) + 1, root));
        } else if (!part.empty() && part != ".") {
            name += part;
            name += '/';
        }
        at = end + 1;
    }
    if (name.size() > root)
        name.pop_back();
    return name;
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

ThumbnailSweep ThumbnailCache::find(const fs::path& file)
{
    ThumbnailSweep sweep;
    sweep.thumbnails = thumbnailsOf(file, sweep);
    return sweep;
}

ThumbnailSweep ThumbnailCache::remove(const fs::path& file)
{
    ThumbnailSweep sweep;
    for (fs::path& thumbnail : thumbnailsOf(file, sweep)) {
        if (::unlink(thumbnail.c_str()) == 0)
            sweep.thumbnails.push_back(std::move(thumbnail));
        else if (errno != ENOENT)
            sweep.failures.push_back({ThumbnailFailure::Step::Remove, std::move(thumbnail), systemCode(errno)});
    }
    return sweep;
}

// In the order the folders were read, sizes first.
void ThumbnailCache::addPathsOf(const Md5Digest& digest, std::vector<fs::path>& paths) const
{
    const std::vector<std::uint32_t> folders = foldersHolding(digest);
    if (folders.empty())
        return;
    const std::string name = nameOf(digest);
    for (const std::uint32_t folder : folders)
        paths.push_back(folders_[folder] / name);
}

std::vector<std::uint32_t> ThumbnailCache::foldersHolding(const Md5Digest& digest) const
{
    std::vector<std::uint32_t> folders;
    if (fingerprints_.empty())
        return folders;
    const Entry wanted = Entry::of(digest, 0);
    const std::uint32_t fingerprint = wanted.fingerprint();
    const std::size_t mask = fingerprints_.size() - 1;
    for (std::size_t slot = wanted.high & mask; fingerprints_[slot] != 0; slot = (slot + 1) & mask) {
        if (fingerprints_[slot] != fingerprint)
            continue;
        const Entry& entry = entries_[entryAt_[slot]];
        if (entry.sameDigest(wanted))
            folders.push_back(entry.folder);
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

// An open-addressing table at most half full, probed from the digest's low
// bytes. A probe reads only a small fingerprint, so the probed part of the
// table stays in the processor's cache even for tens of thousands of
// thumbnails, and a look costs little more than computing the digest.
void ThumbnailCache::fillTable()
{
    const std::size_t size = std::bit_ceil(entries_.size() * 2 + 1);
    fingerprints_.assign(size, 0);
    entryAt_.assign(size, 0);
    const std::size_t mask = size - 1;
    for (std::uint32_t index = 0; index < entries_.size(); ++index) {
        std::size_t slot = entries_[index].high & mask;
        while (fingerprints_[slot] != 0)
            slot = (slot + 1) & mask;
        fingerprints_[slot] = entries_[index].fingerprint();
        entryAt_[slot] = index;
    }
}

ThumbnailCache::Entry ThumbnailCache::Entry::of(const Md5Digest& digest, std::uint32_t folder)
{
    Entry entry{0, 0, folder};
    std::memcpy(&entry.high, digest.data(), sizeof entry.high);
    std::memcpy(&entry.low, digest.data() + sizeof entry.high, sizeof entry.low);
    return entry;
}

std::vector<fs::path> ThumbnailCache::thumbnailsOf(const fs::path& file, ThumbnailSweep& sweep)
{
    loadOnce(sweep);
    std::vector<fs::path> paths;
    if (entries_.empty())
        return paths;
    const std::string_view given = file.native();
    const std::string named = absoluteName(given, given.starts_with('/') ? std::string_view() : currentFolder());
    addPathsOf(md5(fileUri(named)), paths);
    // Gone already, it resolves to nothing, but its name still named it.
    const std::optional<std::string> resolved = resolvedPaths_.resolve(file);
    if (resolved && *resolved != named)
        addPathsOf(md5(fileUri(*resolved)), paths);
    return paths;
}

const std::string& ThumbnailCache::currentFolder()
{
    if (!currentFolder_) {
        const std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
        currentFolder_ = cwd ? std::string(cwd.get()) : std::string("/");
    }
    return *currentFolder_;
}

void ThumbnailCache::loadOnce(ThumbnailSweep& sweep)
{
    if (loaded_)
        return;
    loaded_ = true;
    if (!root_ || !isReachableFolder(*root_, sweep))
        return;
    for (const std::string_view size : kSizeFolders)
        readFolder(*root_ / size, sweep);
    readFailFolders(sweep);
    if (!entries_.empty())
        fillTable();
}

// A cache that is not there holds no thumbnail. One behind a folder we may
// not enter (another user's home) is said once, not once for each of its
// folders.
bool ThumbnailCache::isReachableFolder(const fs::path& folder, ThumbnailSweep& sweep)
{
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode);
    if (!meansNoFolder(errno))
        sweep.failures.push_back({ThumbnailFailure::Step::ReadFolder, folder, systemCode(errno)});
    return false;
}

void ThumbnailCache::readFolder(const fs::path& folder, ThumbnailSweep& sweep)
{
    FileResult<FolderReader> reader = FolderReader::open(folder);
    if (!reader) {
        if (!meansNoFolder(reader.error().code.value()))
            sweep.failures.push_back({ThumbnailFailure::Step::ReadFolder, folder, reader.error().code});
        return;
    }
    const auto index = static_cast<std::uint32_t>(folders_.size());
    folders_.push_back(folder);
    const FileResult<void> read = reader->forEachEntry([&](const dirent& entry) {
        if (const std::optional<Md5Digest> digest = digestOfName(entry.d_name))
            entries_.push_back(Entry::of(*digest, index));
    });
    if (!read)
        sweep.failures.push_back({ThumbnailFailure::Step::ReadFolder, folder, read.error().code});
}

void ThumbnailCache::readFailFolders(ThumbnailSweep& sweep)
{
    const fs::path fail = *root_ / kFailFolder;
    std::vector<fs::path> programs;
    FileResult<FolderReader> reader = FolderReader::open(fail);
    if (!reader) {
        if (!meansNoFolder(reader.error().code.value()))
            sweep.failures.push_back({ThumbnailFailure::Step::ReadFolder, fail, reader.error().code});
        return;
    }
    const FileResult<void> read = reader->forEachEntry([&](const dirent& entry) {
        if (entry.d_type == DT_DIR || entry.d_type == DT_UNKNOWN)
            programs.push_back(fail / entry.d_name);
    });
    if (!read)
        sweep.failures.push_back({ThumbnailFailure::Step::ReadFolder, fail, read.error().code});
    for (const fs::path& program : programs)
        readFolder(program, sweep);
}

} // namespace vexilo
