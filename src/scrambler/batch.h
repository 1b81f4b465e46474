#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace vexilo {

struct BatchResult {
    // The first `toggled` paths of the batch were swapped.
    std::size_t toggled = 0;
    // The file that ended the batch early (missing or not openable); it and
    // every later one were left as they were.
    std::optional<std::filesystem::path> stoppedAt;

    bool endedNormally() const noexcept { return !stoppedAt; }
};

// Toggles the header of each file in order and stops at the first one that is
// missing or cannot be opened. Nothing is undone. Throws IoError when reading
// or writing a file fails part way.
BatchResult toggleFiles(const std::vector<std::filesystem::path>& files);

} // namespace vexilo
