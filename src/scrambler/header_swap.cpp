/*
 * Reads up to kHeaderSize leading bytes, swaps them in pairs in memory and writes the same count
 * back at offset 0.
 */
#include "scrambler/header_swap.h"

#include "files/native_file.h"

#include <array>
#include <utility>

namespace vexilo {

void swapPairs(std::span<unsigned char> bytes) noexcept
{
    // Testing i + 1 lets an empty span through untouched; five bytes swap 0 with 1 and 2 with 3.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

ToggleOutcome toggleHeader(const std::filesystem::path& path)
{
    auto file = NativeFile::openExistingRegular(path, NativeFile::Mode::ReadWrite);
    if (!file)
        return ToggleOutcome::CannotOpen;

    std::array<unsigned char, kHeaderSize> header{};
    const std::size_t n = file->readAt(0, header);
    if (n > 0) {
        // Only the bytes read are written back, so a short file does not grow.
        const auto used = std::span(header).first(n);
        swapPairs(used);
        file->writeAllAt(0, used);
    }
    file->close();
    return ToggleOutcome::Done;
}

} // namespace vexilo
