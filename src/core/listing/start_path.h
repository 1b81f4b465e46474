#pragma once

#include "core/fs/file_error.h"

#include <QByteArray>

namespace vexilo {

// Where the window starts for a path named on its command line: a folder is
// shown itself, a file in its folder. Paths are native bytes.
struct StartPlace {
    QByteArray folder;   // absolute, without "." or ".." (links kept)
    QByteArray fileName; // the file to show there; empty for a folder
};

// Looks at the path without opening it (a FIFO would make the window wait
// for ever): a folder that can be entered, or a regular file (or a link to
// one) in one. Anything else is the reason not to start there.
FileResult<StartPlace> startPlaceFor(const QByteArray& path);

// The first row of the filter picker whose mask lists `name`; -1 when none
// does (a hidden name).
int firstFilterListing(const QByteArray& name);

} // namespace vexilo
