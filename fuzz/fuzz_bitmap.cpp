// A bitmap from outside, decoded as the preview decodes it: from a file, and
// from the bytes held in memory (hidden browsing, the peek). Both ways take
// the same bytes to the same picture, or both to none, and every picture is
// within Qt's allocation limit; the file's version holds its first bytes as
// they are.

#include "fuzz_check.h"

#include "core/fs/file_version.h"
#include "core/preview/picture_limits.h"
#include "picture/bitmap_picture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The one file each input is written to, removed when the run ends.
std::string scratchFile;

void removeScratchFile()
{
    ::unlink(scratchFile.c_str());
}

void writeScratchFile(const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(scratchFile.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    VEXILO_FUZZ_CHECK(fd >= 0);
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = ::write(fd, data + done, size - done);
        VEXILO_FUZZ_CHECK(wrote > 0);
        done += static_cast<std::size_t>(wrote);
    }
    ::close(fd);
}

// Compared as drawn: an 8-bit bitmap may hold indexes past its palette,
// and QImage's own comparison then reads past its colour table.
bool drawnAlike(const QImage& one, const QImage& other)
{
    return one.convertToFormat(QImage::Format_ARGB32) == other.convertToFormat(QImage::Format_ARGB32);
}

bool withinAllocationLimit(const QImage& picture)
{
    return std::uint64_t(picture.sizeInBytes()) <= (std::uint64_t(vexilo::kPictureAllocationLimitMb) << 20);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string path = (std::filesystem::temp_directory_path() / "vexilo-fuzz-bitmap-XXXXXX").string();
    const int fd = ::mkstemp(path.data());
    VEXILO_FUZZ_CHECK(fd >= 0);
    ::close(fd);
    scratchFile = path;
    std::atexit(removeScratchFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::atomic<bool> never{false};
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QImage> fromBytes = vexilo::decodeBitmapBytes(bytes, never);

    writeScratchFile(data, size);
    const vexilo::FileResult<vexilo::BitmapFile> fromFile
        = vexilo::decodeBitmapFile(QByteArray::fromStdString(scratchFile), never);
    VEXILO_FUZZ_CHECK(fromFile.ok());
    const vexilo::ContentVersion& version = fromFile->version;
    VEXILO_FUZZ_CHECK(version.headBytes == std::min(size, version.head.size()));
    VEXILO_FUZZ_CHECK(std::equal(version.head.begin(), version.head.begin() + version.headBytes, data));

    for (const std::optional<QImage>& picture : {fromBytes, fromFile->picture}) {
        if (picture) {
            VEXILO_FUZZ_CHECK(picture->isNull() == (size == 0));
            VEXILO_FUZZ_CHECK(withinAllocationLimit(*picture));
        }
    }
    VEXILO_FUZZ_CHECK(fromBytes.has_value() == fromFile->picture.has_value());
    if (!fromBytes)
        return 0;
    VEXILO_FUZZ_CHECK(fromBytes->size() == fromFile->picture->size());
    VEXILO_FUZZ_CHECK(fromBytes->format() == fromFile->picture->format());
    VEXILO_FUZZ_CHECK(drawnAlike(*fromBytes, *fromFile->picture));
    return 0;
}
