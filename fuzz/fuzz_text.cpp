// Text files' bytes as text (core/text/file_text.h). Never more UTF-16
// units than bytes; what reads as UTF-8 is those bytes' UTF-8, what reads as
// GB18030 goes back to the same bytes through Qt's encoder, and what reads as
// neither is UTF-8 with replacements. Text that Qt encodes in GB18030 reads
// back as that text (or, where its bytes happen to be UTF-8 too, as those).

#include "fuzz_check.h"

#include "core/text/file_text.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstdint>

namespace {

using vexilo::DecodedText;
using vexilo::TextEncoding;

QByteArrayView withoutUtf8Mark(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
}

QByteArrayView withoutGb18030Mark(QByteArrayView bytes)
{
    return bytes.startsWith("\x84\x31\x95\x33") ? bytes.sliced(4) : bytes;
}

QByteArray gb18030Of(const QString& text, bool* ok)
{
    QStringEncoder encoder("GB18030", QStringEncoder::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    *ok = encoder.isValid() && !encoder.hasError();
    return bytes;
}

void checkDecoded(QByteArrayView bytes, bool cut)
{
    const DecodedText decoded = vexilo::decodeText(bytes, cut);
    VEXILO_FUZZ_CHECK(decoded.text.size() <= bytes.size());
    switch (decoded.encoding) {
    case TextEncoding::Utf8: {
        const QByteArrayView whole = cut ? bytes.first(vexilo::wholeUtf8Length(bytes)) : bytes;
        VEXILO_FUZZ_CHECK(decoded.text.toUtf8() == withoutUtf8Mark(whole));
        break;
    }
    case TextEncoding::Gb18030: {
        const QByteArrayView whole = cut ? bytes.first(vexilo::wholeGb18030Length(bytes)) : bytes;
        bool ok = false;
        const QByteArray again = gb18030Of(decoded.text, &ok);
        VEXILO_FUZZ_CHECK(ok);
        VEXILO_FUZZ_CHECK(again == withoutGb18030Mark(whole));
        break;
    }
    case TextEncoding::Undecodable: {
        const QByteArrayView whole = cut ? bytes.first(vexilo::wholeUtf8Length(bytes)) : bytes;
        VEXILO_FUZZ_CHECK(decoded.text == QString::fromUtf8(whole));
        break;
    }
    }
}

// The input as text (UTF-8 with replacements), written in GB18030.
void checkGb18030RoundTrip(QByteArrayView bytes)
{
    const QString text = QString::fromUtf8(bytes);
    bool ok = false;
    const QByteArray encoded = gb18030Of(text, &ok);
    if (!ok)
        return;
    const DecodedText decoded = vexilo::decodeText(encoded, false);
    VEXILO_FUZZ_CHECK(decoded.encoding != TextEncoding::Undecodable);
    // A U+FEFF at the start is read as the byte order mark, and dropped.
    if (decoded.encoding == TextEncoding::Gb18030)
        VEXILO_FUZZ_CHECK(decoded.text == (text.startsWith(u'\uFEFF') ? text.sliced(1) : text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkDecoded(bytes, false);
    checkDecoded(bytes, true);
    checkGb18030RoundTrip(bytes);
    return 0;
}
