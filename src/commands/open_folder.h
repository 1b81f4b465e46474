#pragma once

#include <QByteArray>

namespace vexilo {

// Asks the desktop to open the folder (native bytes) in its file manager;
// what it shows is the desktop's matter, and a refusal is not reported.
void openFolder(const QByteArray& directory);

} // namespace vexilo
