#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace vexilo {

// An open file descriptor that closes itself. Opening never creates a file and
// never blocks (a FIFO cannot freeze the program), and only regular files are
// accepted.
class NativeFile {
public:
    enum class Mode { Read, ReadWrite };

    // Empty when the path is missing, not a regular file, or refused by the OS.
    static std::optional<NativeFile> openExistingRegular(const std::filesystem::path& path, Mode mode);

    NativeFile(NativeFile&& other) noexcept;
    NativeFile& operator=(NativeFile&& other) noexcept;
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;
    ~NativeFile();

    // Reads from offset until the buffer is full or the file ends; returns the
    // count read. Throws IoError.
    std::size_t readAt(std::uint64_t offset, std::span<unsigned char> buffer);
    // Writes the whole buffer at offset, looping over short writes. Throws IoError.
    void writeAllAt(std::uint64_t offset, std::span<const unsigned char> bytes);
    // Closes now and reports a failed close (data not written). Throws IoError.
    void close();

private:
    NativeFile(int fd, std::filesystem::path path) noexcept : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::filesystem::path path_;
};

} // namespace vexilo
