#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

namespace vexilo {

// Only this many leading bytes of a file are ever touched.
inline constexpr std::size_t kHeaderSize = 64;

// Exchanges bytes 2k and 2k+1 for every whole pair; an odd last byte stays.
// Applying it twice gives back the original bytes.
void swapPairs(std::span<unsigned char> bytes) noexcept;

enum class ToggleOutcome { Done, CannotOpen };

// Swaps the header of an existing regular file in place. Never creates a file.
// Returns CannotOpen (nothing changed) when the file is missing, not a regular
// file or not writable; throws IoError when reading or writing fails.
ToggleOutcome toggleHeader(const std::filesystem::path& path);

} // namespace vexilo
