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

const QString kBitmapSong = QStringLiteral("WenQuanYi Bitmap Song");

QStringList songFamilies(bool bitmapFits)
{
    QStringList families{QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Zen Hei"),
                         QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK")};
    if (bitmapFits)
        families.insert(2, kBitmapSong);
    return families;
}

bool bitmapFitsRatio(qreal devicePixelRatio)
{
    return qFuzzyCompare(devicePixelRatio, 1.0);
}

} // namespace

// Debian has no "宋体". WenQuanYi Bitmap Song (xfonts-wqy) is a Song face drawn
// by hand for 12 to 16 pixels, so dense characters such as "删" stay apart;
// the outline faces after it blur them at that height. Its strikes cannot be
// scaled: on a screen of ratio 2 it would keep its 12-pixel letters on the
// doubled advance, tiny and spread apart, so there the outline face drawn at
// the doubled height is the clearer one.
QFont songFont(int pixelHeight, qreal devicePixelRatio)
{
    return withFamilies(songFamilies(bitmapFitsRatio(devicePixelRatio)), pixelHeight);
}

bool isSongFont(const QFont& font)
{
    const QStringList families = font.families();
    return families == songFamilies(true) || families == songFamilies(false);
}

QFont heiFont(int pixelHeight)
{
    return withFamilies({QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("WenQuanYi Zen Hei"),
                         QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK")},
                        pixelHeight);
}

} // namespace vexilo
