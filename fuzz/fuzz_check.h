#pragma once

// What a fuzz target asserts of every input. A property that does not hold
// aborts, which libFuzzer takes for a finding: it stops and keeps the input.

#include <cstdio>
#include <cstdlib>

namespace vexilo::fuzz {

[[noreturn]] inline void doesNotHold(const char* property, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: does not hold: %s\n", file, line, property);
    std::abort();
}

} // namespace vexilo::fuzz

#define VEXILO_FUZZ_CHECK(property) \
    ((property) ? static_cast<void>(0) : ::vexilo::fuzz::doesNotHold(#property, __FILE__, __LINE__))
