#pragma once

#include <QImage>

namespace vexilo {

// A picture of this size and format, to be written whole right after (its
// pixels are not cleared). A large one lies in huge pages where the system
// has them: writing a fresh picture of tens of megabytes otherwise costs a
// page fault every 4 KiB, more than decoding it. Null when there is no
// memory for it.
QImage uninitialisedPicture(QSize size, QImage::Format format);

// The same with every byte 0 (transparent, for a format with alpha). The
// system's fresh pages are that already; only a small picture is filled.
QImage clearedPicture(QSize size, QImage::Format format);

} // namespace vexilo
