#include "core/hiding/header_file.h"

#include <algorithm>
#include <cerrno>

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
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(file.file_.size(), kHeaderSize));
    if (wanted > 0) {
        const FileResult<std::size_t> read = file.file_.readAt(0, std::span(file.header_).first(wanted));
        if (!read)
            return read.error();
        file.size_ = *read;
    }
    return file;
}

FileResult<HeaderFile> HeaderFile::openToUnhide(const std::filesystem::path& path, bool force,
                                                std::uint64_t largest, PseudoFileSystems& pseudoFileSystems)
{
    FileResult<HeaderFile> file = open(path, NativeFile::Mode::Read, pseudoFileSystems);
    if (!file)
        return file;
    if (file->file().size() > largest)
        return systemError(EFBIG, path, FileStep::Read);
    // Under two bytes swapping changes nothing, so there is nothing to judge.
    if (file->state() == HeaderState::Unknown && !force && file->header().size() >= 2)
        return FileError{make_error_code(FileRefusal::UnknownFormat), path, FileStep::Read};
    return file;
}

std::array<unsigned char, kHeaderSize> HeaderFile::unhiddenHeader() const noexcept
{
    std::array<unsigned char, kHeaderSize> unhidden = header_;
    if (state() != HeaderState::Plain)
        swapPairs(std::span(unhidden).first(size_));
    return unhidden;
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
    header_ = original;
    if (written > 0 && !file_.writeAllAt(0, std::span(original).first(written)))
        return FileError{make_error_code(FileRefusal::HeaderMayBeMixed), file_.path(), FileStep::Write,
                         result.error().code};
    return result;
}

} // namespace vexilo
