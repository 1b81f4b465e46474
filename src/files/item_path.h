#pragma once

#include <QString>

namespace vexilo {

// The full path of a file-list item: one separator between the folder and the
// name, none added when the folder already ends with one (a root such as "/").
QString itemPath(const QString& directory, const QString& name);

} // namespace vexilo
