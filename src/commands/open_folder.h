#pragma once

#include <QString>

namespace vexilo {

// Asks the desktop to open the folder in its file manager; what it shows is
// the desktop's matter. False when the desktop refused or has no launcher.
[[nodiscard]] bool openFolder(const QString& directory);

} // namespace vexilo
