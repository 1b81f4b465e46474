// A bitmap from outside, decoded as the preview decodes it: from a file, and
// from the bytes held in memory (hidden browsing, the peek). Both ways take
// the same bytes to the same picture where the program decodes it itself
// (decodedByTheProgram), and every picture is within Qt's allocation limit;
// the file's version holds its first bytes as they are.

#include "fuzz_check.h"

#include "core/fs/file_version.h"
#include "core/preview/bitmap_decoder.h"
#include "core/preview/picture_limits.h"
#include "ui/preview/bitmap_picture.h"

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

// Qt's reader, which decodes every form but the common ones the program
// decodes itself, need not read one file alike from bytes and from a file:
// where a bitmap's rows start inside its headers, it looks for them after
// the headers, past the end, which a buffer refuses to seek to and a file
// does not (so one gives a picture and the other none, or rows of whatever
// the heap held); and the pixels run lengths skip hold whatever the heap
// held. So the two ways are held to one picture where the program decodes.
bool decodedByTheProgram(const QByteArray& bytes)
{
    const auto whole = std::span(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                 static_cast<std::size_t>(bytes.size()));
    const auto header = whole.first(std::min(whole.size(), vexilo::kCommonBitmapHeaderSize));
    return vexilo::commonBitmapOf(header, whole.size()).has_value();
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
    if (!decodedByTheProgram(bytes))
        return 0;
    VEXILO_FUZZ_CHECK(fromBytes && fromFile->picture);
    VEXILO_FUZZ_CHECK(fromBytes->size() == fromFile->picture->size());
    VEXILO_FUZZ_CHECK(fromBytes->format() == fromFile->picture->format());
    VEXILO_FUZZ_CHECK(drawnAlike(*fromBytes, *fromFile->picture));
    return 0;
}
