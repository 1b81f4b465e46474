#pragma once

#include <QString>

namespace vexilo {

// Asks the desktop to open the folder in its file manager; what it shows is
// the desktop's matter, and a refusal is not reported.
void openFolder(const QString& directory);

} // namespace vexilo
