#include "core/scramble/seen_files.h"

#include <bit>

namespace vexilo {

namespace {

bool isEmpty(const FileIdentity& slot) noexcept
{
    return slot.inode == 0;
}

} // namespace

void SeenFiles::reserve(std::size_t count)
{
    // At most half full, so probes stay short.
    const std::size_t wanted = std::bit_ceil(count * 2 + 1);
    if (wanted > slots_.size())
        grow(wanted);
}

void SeenFiles::grow(std::size_t slots)
{
    std::vector<FileIdentity> old(slots, FileIdentity{});
    old.swap(slots_);
    size_ = 0;
    for (const FileIdentity& identity : old) {
        if (!isEmpty(identity))
            insert(identity);
    }
}

bool SeenFiles::insert(FileIdentity identity)
{
    if ((size_ + 1) * 2 > slots_.size())
        grow(std::max<std::size_t>(16, slots_.size() * 2));
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = FileIdentityHash()(identity) & mask;; i = (i + 1) & mask) {
        FileIdentity& slot = slots_[i];
        if (isEmpty(slot)) {
            slot = identity;
            ++size_;
            return true;
        }
        if (slot == identity)
            return false;
    }
}

bool SeenFiles::contains(FileIdentity identity) const noexcept
{
    if (slots_.empty())
        return false;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = FileIdentityHash()(identity) & mask;; i = (i + 1) & mask) {
        if (isEmpty(slots_[i]))
            return false;
        if (slots_[i] == identity)
            return true;
    }
}

} // namespace vexilo
