#include "ui/controls/interface_font.h"

#include <QStringList>

namespace vexilo {

namespace {

QFont withFamilies(const QStringList& families, int pixelHeight)
{
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelHeight);
    return font;
}

} // namespace

// Debian has no "宋体". WenQuanYi Bitmap Song (xfonts-wqy) is a Song face drawn
// by hand for 12 to 16 pixels, so dense characters such as "删" stay apart;
// the outline faces after it blur them at that height.
QFont songFont(int pixelHeight)
{
    return withFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Bitmap Song"),
                         QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                         QStringLiteral("Noto Sans CJK")},
                        pixelHeight);
}

QFont heiFont(int pixelHeight)
{
    return withFamilies({QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("WenQuanYi Zen Hei"),
                         QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK")},
                        pixelHeight);
}

} // namespace vexilo
