#include "core/hiding/seen_files.h"

#include <algorithm>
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

std::size_t SeenFiles::slotOf(FileIdentity identity) const noexcept
{
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = FileIdentityHash()(identity) & mask;
    while (!isEmpty(slots_[i]) && !(slots_[i] == identity))
        i = (i + 1) & mask;
    return i;
}

bool SeenFiles::insert(FileIdentity identity)
{
    if ((size_ + 1) * 2 > slots_.size())
        grow(std::max<std::size_t>(16, slots_.size() * 2));
    FileIdentity& slot = slots_[slotOf(identity)];
    if (!isEmpty(slot))
        return false;
    slot = identity;
    ++size_;
    return true;
}

bool SeenFiles::contains(FileIdentity identity) const noexcept
{
    return !slots_.empty() && !isEmpty(slots_[slotOf(identity)]);
}

} // namespace vexilo
