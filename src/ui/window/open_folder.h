#pragma once

#include <QByteArray>

namespace vexilo {

// Asks the desktop to open the folder (native bytes) in its file manager;
// what it shows is the desktop's matter. False when the desktop refused or
// has no launcher.
[[nodiscard]] bool openFolder(const QByteArray& directory);

} // namespace vexilo
