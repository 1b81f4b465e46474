// A file's first bytes, judged for the padlock's mark: swapping the pairs
// twice gives them back; a header judged hidden is a picture once swapped
// back, and a picture swapped is judged hidden unless it is a picture still;
// and only the first kHeaderSize bytes count.

#include "fuzz_check.h"

#include "core/hiding/header_state.h"
#include "core/hiding/header_swap.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

using vexilo::HeaderState;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const unsigned char> bytes(data, size);
    const HeaderState state = vexilo::headerState(bytes);
    VEXILO_FUZZ_CHECK(vexilo::headerState(bytes.first(std::min(size, vexilo::kHeaderSize))) == state);

    std::vector<unsigned char> swapped(bytes.begin(), bytes.begin() + std::min(size, vexilo::kHeaderSize));
    const std::vector<unsigned char> header = swapped;
    vexilo::swapPairs(swapped);
    const HeaderState swappedState = vexilo::headerState(swapped);
    if (state == HeaderState::Hidden)
        VEXILO_FUZZ_CHECK(swappedState == HeaderState::Plain);
    if (state == HeaderState::Plain)
        VEXILO_FUZZ_CHECK(swappedState != HeaderState::Unknown);
    if (swappedState == HeaderState::Plain && state != HeaderState::Plain)
        VEXILO_FUZZ_CHECK(state == HeaderState::Hidden);

    vexilo::swapPairs(swapped);
    VEXILO_FUZZ_CHECK(swapped == header);
    return 0;
}
