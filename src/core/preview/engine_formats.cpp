#include "core/preview/engine_formats.h"

#include "core/formats/picture_formats.h"

#include <span>
#include <string_view>

namespace vexilo {

bool pageShowsFormat(QByteArrayView qtFormat, Engine engine)
{
    const PictureFormat* format = formatOfQtName(std::string_view(qtFormat.data(), qtFormat.size()));
    return format && (engine == Engine::Absent || format->pageDecode != PageDecode::Broken);
}

bool looksLikeEngineOnlyPicture(QByteArrayView firstBytes, Engine engine)
{
    if (engine == Engine::Absent)
        return false;
    const PictureFormat* format = formatOfSignature(
        std::span(reinterpret_cast<const unsigned char*>(firstBytes.data()), static_cast<std::size_t>(firstBytes.size())));
    return format && (format->pageDecode == PageDecode::Plugin || format->pageDecode == PageDecode::Engine);
}

} // namespace vexilo
