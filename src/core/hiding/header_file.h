#pragma once

#include "core/fs/file_error.h"
#include "core/fs/native_file.h"
#include "core/hiding/header_state.h"
#include "core/hiding/header_swap.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>

namespace vexilo {

class PseudoFileSystems;

// A file opened for its header: judged before it is opened, one descriptor,
// the header read once, then at most one write, so what is written is what
// was judged.
class HeaderFile {
public:
    // Opens an existing regular file as NativeFile::openExistingRegular does
    // (so what is no regular file, or lies on a kernel file system such as
    // /proc or /sys, is refused without being opened) and reads its first
    // bytes. An empty file is not read.
    static FileResult<HeaderFile> open(const std::filesystem::path& path, NativeFile::Mode mode,
                                       PseudoFileSystems& pseudoFileSystems);

    // Opens a file to be read as it reads once unhidden, for reading only.
    // Refused, besides what open() refuses, when it is larger than `largest`
    // bytes (EFBIG) or, unless `force`, when its first bytes are in no
    // picture format we recognise.
    static FileResult<HeaderFile> openToUnhide(const std::filesystem::path& path, bool force, std::uint64_t largest,
                                               PseudoFileSystems& pseudoFileSystems);

    FileIdentity identity() const noexcept { return file_.identity(); }
    // The first min(kHeaderSize, length) bytes.
    std::span<const unsigned char> header() const noexcept { return std::span(header_).first(size_); }
    HeaderState state() const noexcept { return headerState(header()); }
    // The header as it reads once unhidden: swapped back unless it is plain.
    // Its first header().size() bytes are the header.
    std::array<unsigned char, kHeaderSize> unhiddenHeader() const noexcept;
    NativeFile& file() noexcept { return file_; }

    // Swaps the header in pairs and writes it back at offset 0; an empty file
    // is left unwritten. A write that fails part way is undone by writing the
    // original bytes back, so the header is never left half swapped; if that
    // fails too, the error is FileRefusal::HeaderMayBeMixed with the write's
    // reason as its cause. Needs Mode::ReadWrite.
    FileResult<void> writeSwapped();
    FileResult<void> close() { return file_.close(); }

private:
    explicit HeaderFile(NativeFile&& file) noexcept : file_(std::move(file)) {}

    NativeFile file_;
    std::array<unsigned char, kHeaderSize> header_{};
    std::size_t size_ = 0;
};

} // namespace vexilo
