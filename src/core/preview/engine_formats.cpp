#include "core/preview/engine_formats.h"

#include <array>

namespace vexilo {

bool pageShowsFormat(QByteArrayView qtFormat)
{
    static constexpr std::array<QByteArrayView, 7> kShown{"png", "jpeg", "jpg", "gif", "bmp", "ico", "webp"};
    for (const QByteArrayView shown : kShown)
        if (qtFormat.compare(shown, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool looksLikeEngineOnlyPicture(QByteArrayView firstBytes)
{
    const bool webp = firstBytes.size() >= 12 && firstBytes.first(4) == "RIFF" && firstBytes.sliced(8, 4) == "WEBP";
    // An ISO media file whose brand is AVIF (a still picture or a sequence).
    const bool avif = firstBytes.size() >= 12 && firstBytes.sliced(4, 4) == "ftyp"
        && (firstBytes.sliced(8, 4) == "avif" || firstBytes.sliced(8, 4) == "avis");
    return webp || avif;
}

} // namespace vexilo
