#include "core/scramble/header_file.h"

#include <algorithm>

namespace vexilo {

FileResult<HeaderFile> HeaderFile::open(const std::filesystem::path& path, NativeFile::Mode mode,
                                        PseudoFileSystems& pseudoFileSystems)
{
    FileResult<NativeFile> opened = NativeFile::openExistingRegular(path, mode, pseudoFileSystems);
    if (!opened)
        return opened.error();
    HeaderFile file(std::move(*opened));
    // The length bounds the read, so a short file costs one read, not a
    // second one to find its end; an empty one costs none.
    const off_t length = file.file_.status().st_size;
    const auto wanted = static_cast<std::size_t>(std::clamp<off_t>(length, 0, kHeaderSize));
    if (wanted > 0) {
        const FileResult<std::size_t> read = file.file_.readAt(0, std::span(file.header_).first(wanted));
        if (!read)
            return read.error();
        file.size_ = *read;
    }
    return file;
}

FileResult<void> HeaderFile::writeSwapped()
{
    if (size_ == 0)
        return {};
    const std::array<unsigned char, kHeaderSize> original = header_;
    const auto swapped = std::span(header_).first(size_);
    swapPairs(swapped);

    std::size_t written = 0;
    FileResult<void> result = file_.writeAllAt(0, swapped, &written);
    if (result)
        return result;
    // The copy goes back as well, so state() does not describe a swap that failed. On disk only
    // the bytes that got written need restoring: with 10 written, bytes 0 to 9.
    header_ = original;
    if (written > 0 && !file_.writeAllAt(0, std::span(original).first(written)))
        return FileError{make_error_code(FileRefusal::HeaderMayBeMixed), file_.path(), FileStep::Write,
                         result.error().code};
    return result;
}

} // namespace vexilo
