#pragma once

#include <QString>

namespace vexilo {

// `vexilo --swap-failures REASON PATH...`: what vexilo-swap --notify-errors
// could not do, said in the window's language, one file a line with its
// reason. REASON is "E<errno>" or "R<refusal>"; paths are bytes.
QString swapFailuresText(int argc, const char* const* argv);

} // namespace vexilo
