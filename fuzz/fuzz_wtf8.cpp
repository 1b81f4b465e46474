// Windows names as bytes, both ways. Every UTF-16 name goes to bytes and
// back unchanged, and a valid one's bytes are its UTF-8 as Qt writes it.
// Any bytes read as a name give a name that then goes round unchanged;
// bytes that read without a replacement character are given back as they
// were, and valid UTF-8 reads as Qt reads it.

#include "fuzz_check.h"

#include "core/fs/wtf8.h"

#include <QStringView>
#include <QStringDecoder>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool hasLoneSurrogate(std::u16string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (QChar::isHighSurrogate(text[i]) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1]))
            ++i;
        else if (QChar::isSurrogate(text[i]))
            return true;
    }
    return false;
}

void checkName(std::u16string_view name)
{
    const std::string bytes = vexilo::wtf8FromUtf16(name);
    VEXILO_FUZZ_CHECK(vexilo::utf16FromWtf8(bytes) == name);
    if (!hasLoneSurrogate(name)) {
        // Not QString::fromUtf16, which takes a leading U+FEFF for a byte order mark.
        const QStringView text(name.data(), static_cast<qsizetype>(name.size()));
        VEXILO_FUZZ_CHECK(QByteArray::fromStdString(bytes) == text.toUtf8());
    }
}

void checkBytes(std::string_view bytes)
{
    const std::u16string name = vexilo::utf16FromWtf8(bytes);
    const std::string again = vexilo::wtf8FromUtf16(name);
    VEXILO_FUZZ_CHECK(vexilo::utf16FromWtf8(again) == name);
    if (name.find(u'\uFFFD') == std::u16string::npos && bytes.find("\xEF\xBF\xBD") == std::string_view::npos)
        VEXILO_FUZZ_CHECK(again == bytes);
    // A leading byte order mark is a character of the name like any other.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError())
        VEXILO_FUZZ_CHECK(name == std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                      static_cast<std::size_t>(text.size())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    checkBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    std::u16string name(size / 2, u'\0');
    for (std::size_t i = 0; i < name.size(); ++i)
        name[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    checkName(name);
    return 0;
}
