#pragma once

// Why the program refuses each of unopenableTargets(), for the tests of the
// code that refuses them (a header of its own: the support library itself
// knows nothing of the program).

#include "core/fs/file_error.h"
#include "support/open_watch.h"

#include <system_error>

namespace vexilo::test {

inline std::error_code refusalOf(const UnopenableTarget& target)
{
    switch (target.kind) {
    case UnopenableTarget::Kind::Fifo: return make_error_code(FileRefusal::Fifo);
    case UnopenableTarget::Kind::Device: return make_error_code(FileRefusal::Device);
    case UnopenableTarget::Kind::KernelFile: return make_error_code(FileRefusal::PseudoFileSystem);
    }
    return {};
}

} // namespace vexilo::test
