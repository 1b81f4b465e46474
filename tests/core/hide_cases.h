#pragma once

// What the header swap's and the batch's tests share, on both systems:
// random contents, hiding or showing again worked out independently, and a folder of
// files to hide or show again.

#include "core/fs/file_error.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace vexilo::test {

inline std::string randomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string out(n, '\0');
    for (auto& c : out)
        c = static_cast<char>(byte(gen));
    return out;
}

// What a file holds after it is hidden or shown again once, worked out independently: in the first
// min(64, n) bytes each byte of a whole pair comes from its partner (index
// xor 1); an odd last byte of that range and everything after it stay.
inline std::string hiddenOrShownReference(const std::string& original)
{
    const std::size_t head = std::min<std::size_t>(64, original.size());
    const std::size_t paired = head - head % 2;
    std::string out = original;
    for (std::size_t i = 0; i < paired; ++i)
        out[i] = original[i ^ 1u];
    return out;
}

// The file was left as it was: refused before anything was read or written.
inline bool refusedAtOpen(const FileResult<void>& result)
{
    return !result && result.error().step == FileStep::Open;
}

struct BatchFixture : ::testing::Test {
    ScratchFolder dir;
    std::vector<std::filesystem::path> good;
    std::vector<std::string> contents;

    std::filesystem::path addFile(const std::string& name)
    {
        const auto path = dir / name;
        const std::string bytes = randomBytes(100 + good.size(), static_cast<unsigned>(good.size() + 1));
        writeFile(path, bytes);
        good.push_back(path);
        contents.push_back(bytes);
        return path;
    }
    bool isHiddenOrShown(std::size_t i) const { return readFile(good[i]) == hiddenOrShownReference(contents[i]); }
    bool isOriginal(std::size_t i) const { return readFile(good[i]) == contents[i]; }
};

} // namespace vexilo::test
