#include "core/text/gb18030.h"

#include <windows.h>

#include <limits>

namespace vexilo {

namespace {

constexpr UINT kGb18030CodePage = 54936;
// GBK, the two-byte part of GB18030, where the system lacks 54936 (Wine 8).
constexpr UINT kGbkCodePage = 936;

UINT chineseCodePage()
{
    static const UINT codePage = IsValidCodePage(kGb18030CodePage) ? kGb18030CodePage : kGbkCodePage;
    return codePage;
}

} // namespace

std::optional<QString> decodeGb18030(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QString();
    if (bytes.size() > std::numeric_limits<int>::max())
        return std::nullopt;
    const int length = static_cast<int>(bytes.size());
    const UINT codePage = chineseCodePage();
    // MB_ERR_INVALID_CHARS: an invalid sequence fails the call rather than
    // becoming a default character.
    const int units = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (units <= 0)
        return std::nullopt;
    QString text(units, Qt::Uninitialized);
    const int written = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length,
                                            reinterpret_cast<wchar_t*>(text.data()), units);
    if (written != units)
        return std::nullopt;
    return text;
}

} // namespace vexilo
