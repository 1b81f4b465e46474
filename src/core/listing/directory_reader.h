#pragma once

#include "core/fs/file_error.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace vexilo {

// A name as the folder holds it, and the text shown for it.
struct ListedName {
    QByteArray native;
    QString shown;
};

// The names the file list shows for a folder and a mask: every regular file
// (or link to one) that is not hidden, once for each pattern it matches,
// sorted by the shown text ignoring case. Masks match the shown text.
FileResult<std::vector<ListedName>> readFileNames(const QByteArray& directory, const QString& mask);

// The folder's subfolders (and links to folders) that are not hidden, sorted
// the same way.
FileResult<std::vector<ListedName>> readSubfolderNames(const QByteArray& directory);

// Whether the folder can be entered: it exists, is a folder (or a link to
// one) and may be passed through. The system's reason when not.
FileResult<void> checkFolderCanBeEntered(const QByteArray& directory);

// Sorts names the way the lists show them: by shown text ignoring case, ties
// in their original order.
void sortListedNames(std::vector<ListedName>& names);

} // namespace vexilo
