#include "ui/preview/picture_colours.h"

#include <QColorSpace>
#include <QtEndian>

#include <cmath>

namespace vexilo {

namespace {

// 1/2.2 as a PNG stores it (0.45455), read back by Qt as its inverse.
constexpr float kDisplayGamma = 2.2f;
constexpr float kGammaTolerance = 0.001f;

// Whether a PNG's chunks before its pixels give its gamma and nothing else
// of its colours (no profile, no sRGB mark, no primaries).
bool pngGivesGammaAlone(QByteArrayView bytes)
{
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return false;
    bool gamma = false;
    for (qsizetype at = 8; at + 8 <= bytes.size();) {
        const QByteArrayView type = bytes.sliced(at + 4, 4);
        if (type == "IDAT" || type == "IEND")
            break;
        if (type == "iCCP" || type == "sRGB" || type == "cHRM")
            return false;
        gamma = gamma || type == "gAMA";
        at += 12 + qsizetype{qFromBigEndian<quint32>(bytes.data() + at)};
    }
    return gamma;
}

} // namespace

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

void takeDisplayGammaAsSrgb(QImage& frame, QByteArrayView bytes)
{
    const QColorSpace space = frame.colorSpace();
    if (space.isValid() && space.primaries() == QColorSpace::Primaries::SRgb
        && space.transferFunction() == QColorSpace::TransferFunction::Gamma
        && std::abs(space.gamma() - kDisplayGamma) < kGammaTolerance && pngGivesGammaAlone(bytes))
        frame.setColorSpace(QColorSpace(QColorSpace::SRgb));
}

} // namespace vexilo
