#pragma once

#include <QString>
#include <QStringList>

namespace vexilo {

// The names the file list shows for a folder and a mask: every regular file
// (or link to one) that is not hidden, once for each pattern it matches,
// sorted by name ignoring case. Throws IoError when the folder cannot be read.
QStringList readFileNames(const QString& directory, const QString& mask);

// Sorts names the way the file list shows them: by name ignoring case, ties in
// their original order.
void sortFileNames(QStringList& names);

} // namespace vexilo
