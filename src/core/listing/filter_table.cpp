/*
 * Builds the filter rows once, on the first call, and hands out the same table by reference from
 * then on, so row numbers and masks stay fixed.
 */
#include "core/listing/filter_table.h"

#include "core/formats/picture_formats.h"

namespace vexilo {

const std::array<FileFilter, 3>& fileFilters()
{
    static const std::array<FileFilter, 3> filters{{
        {QStringLiteral("Internet图象文件(*.jpg;*.gif;*.png;*.bmp)"),
         QString::fromStdString(maskOf(PreviewKind::PicturePage))},
        {QStringLiteral("Windows图像文件(*.bmp)"), QString::fromStdString(maskOf(PreviewKind::Bitmap))},
        {QStringLiteral("所有文件"), QStringLiteral("*.*")},
    }};
    return filters;
}

} // namespace vexilo
