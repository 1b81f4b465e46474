#include "core/text/gb18030.h"

#include <QStringDecoder>

namespace vexilo {

std::optional<QString> decodeGb18030(QByteArrayView bytes)
{
    // Stateless: bytes left unfinished at the end are an error, not held
    // over for more.
    QStringDecoder decoder("GB18030", QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace vexilo
