#pragma once

#include <filesystem>

namespace vexilo::test {

// A fresh folder under the system temp folder, removed with everything in it
// (by bytes, so names that are not UTF-8 go too).
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

    // Lets other users in (read and search, not write).
    void openToOthers() const;

private:
    std::filesystem::path path_;
};

} // namespace vexilo::test
