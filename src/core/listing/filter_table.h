#pragma once

#include <QString>

#include <array>

namespace vexilo {

struct FileFilter {
    const char16_t* description;
    const char16_t* mask;
};

// The rows of the filter picker, first row chosen at start. The first row's
// description names "*.bmp" although its mask does not list bitmaps; both are
// shown and used exactly as they stand.
inline constexpr std::array<FileFilter, 3> kFileFilters{{
    {u"Internet图象文件(*.jpg;*.gif;*.png;*.bmp)", u"*.jpg;*.jpeg;*.gif;*.png"},
    {u"Windows图像文件(*.bmp)", u"*.bmp"},
    {u"所有文件", u"*.*"},
}};

inline QString defaultMask() { return QString::fromUtf16(kFileFilters[0].mask); }

} // namespace vexilo
