#pragma once

// What the header-state tests share, on both systems: states printed by
// name, a file's state as the file list asks for it, and bytes put together
// by hand.

#include "core/hiding/header_state.h"
#include "core/hiding/remembered_header_states.h"
#include "support/file_bytes.h"

#include <cstdint>
#include <filesystem>
#include <ostream>

namespace vexilo {

inline void PrintTo(HeaderState state, std::ostream* os)
{
    switch (state) {
    case HeaderState::Plain: *os << "Plain"; return;
    case HeaderState::Hidden: *os << "Hidden"; return;
    case HeaderState::Unknown: *os << "Unknown"; return;
    }
}

namespace test {

inline HeaderState stateOnDisk(const std::filesystem::path& path)
{
    return RememberedHeaderStates().stateOf(path);
}

inline ByteVector concat(ByteVector a, const ByteVector& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline ByteVector le32(std::uint32_t v)
{
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
}

} // namespace test
} // namespace vexilo
