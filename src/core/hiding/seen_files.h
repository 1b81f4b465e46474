#pragma once

#include "core/fs/native_file.h"

#include <cstddef>
#include <vector>

namespace vexilo {

// The files a batch has met, by identity. An open-addressing table: a batch
// meets thousands of files and inserts each once, and a node per file (as in
// std::unordered_set) would cost a noticeable share of a header swap.
class SeenFiles {
public:
    // Room for `count` files without growing.
    void reserve(std::size_t count);
    // True when the file was not met before (and is now).
    bool insert(FileIdentity identity);
    bool contains(FileIdentity identity) const noexcept;
    std::size_t size() const noexcept { return size_; }

private:
    void grow(std::size_t slots);
    // The slot holding the file, or the empty one where it would go; the
    // table must have slots.
    std::size_t slotOf(FileIdentity identity) const noexcept;

    std::vector<FileIdentity> slots_; // inode 0 marks an empty slot: no file has it
    std::size_t size_ = 0;
};

} // namespace vexilo
