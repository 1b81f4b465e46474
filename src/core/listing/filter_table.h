#pragma once

#include <QString>

#include <array>

namespace vexilo {

struct FileFilter {
    QString description;
    QString mask;
};

// The rows of the filter picker, first row chosen at start: the pictures the
// picture page shows, the bitmaps, every file. Each mask is made from the
// table of formats; the first row's description names "*.bmp" although its
// mask does not list bitmaps: both are shown and used exactly as they stand.
const std::array<FileFilter, 3>& fileFilters();

inline QString defaultMask() { return fileFilters()[0].mask; }

} // namespace vexilo
