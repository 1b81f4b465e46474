#pragma once

#include <QByteArray>

namespace vexilo {

// The full path of a file-list item, in native bytes: one "/" between the
// folder and the name, none added when the folder already ends with one (a
// root). "/" (0x2F) is never part of a multi-byte character in UTF-8 or GBK,
// so testing the last byte is exact.
QByteArray itemPath(const QByteArray& directory, const QByteArray& name);

} // namespace vexilo
