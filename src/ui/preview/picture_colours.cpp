#include "ui/preview/picture_colours.h"

namespace vexilo {

QImage withoutPalette(QImage frame)
{
    switch (frame.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        return frame.convertToFormat(frame.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
    default: return frame;
    }
}

} // namespace vexilo
