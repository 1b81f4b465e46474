#include "core/text/file_text.h"

#include "core/fs/native_file.h"
#include "core/text/gb18030.h"

#include <QByteArray>
#include <QStringDecoder>

#include <algorithm>
#include <span>

namespace vexilo {

namespace {

constexpr char16_t kByteOrderMark = u'\uFEFF';

bool isUtf8Continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the sequence a UTF-8 lead byte begins; 0 for a byte that
// begins none.
int utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

bool isGb18030Lead(unsigned char byte)
{
    return byte >= 0x81 && byte <= 0xFE;
}

bool isGb18030FourByteSecond(unsigned char byte)
{
    return byte >= 0x30 && byte <= 0x39;
}

std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    // Stateless: an unfinished sequence at the end is an error. A byte order
    // mark at the start is dropped (Qt's default).
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> strictGb18030(QByteArrayView bytes)
{
    std::optional<QString> text = decodeGb18030(bytes);
    // GB18030's own byte order mark (84 31 95 33) is U+FEFF.
    if (text && text->startsWith(kByteOrderMark))
        text->remove(0, 1);
    return text;
}

} // namespace

qsizetype wholeUtf8Length(QByteArrayView bytes)
{
    const qsizetype end = bytes.size();
    // A sequence is at most four bytes: its lead is among the last four.
    for (qsizetype at = end - 1; at >= 0 && at >= end - 4; --at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (isUtf8Continuation(byte))
            continue;
        const int length = utf8SequenceLength(byte);
        return length > 0 && at + length > end ? at : end;
    }
    return end;
}

qsizetype wholeGb18030Length(QByteArrayView bytes)
{
    // GB18030 cannot be read backwards (a trail byte can be a lead byte
    // too), so the characters are counted from the start.
    const qsizetype end = bytes.size();
    qsizetype at = 0;
    while (at < end) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (!isGb18030Lead(byte)) {
            ++at;
            continue;
        }
        if (at + 1 >= end)
            return at;
        const qsizetype length = isGb18030FourByteSecond(static_cast<unsigned char>(bytes[at + 1])) ? 4 : 2;
        if (at + length > end)
            return at;
        at += length;
    }
    return end;
}

DecodedText decodeText(QByteArrayView bytes, bool cut)
{
    const QByteArrayView utf8 = cut ? bytes.first(wholeUtf8Length(bytes)) : bytes;
    if (std::optional<QString> text = strictUtf8(utf8))
        return {std::move(*text), TextEncoding::Utf8};
    const QByteArrayView gb18030 = cut ? bytes.first(wholeGb18030Length(bytes)) : bytes;
    if (std::optional<QString> text = strictGb18030(gb18030))
        return {std::move(*text), TextEncoding::Gb18030};
    return {QString::fromUtf8(utf8), TextEncoding::Undecodable};
}

FileResult<TextFileStart> readTextFile(const std::filesystem::path& path, std::size_t limit)
{
    FileResult<NativeFile> file = openRegularForReading(path);
    if (!file)
        return file.error();
    // One byte past the limit tells whether the file goes on. The buffer
    // starts at the file's size and grows only for a file that grows.
    const std::size_t wanted = limit + 1;
    std::size_t capacity = static_cast<std::size_t>(std::min<std::uint64_t>(file->size(), limit)) + 1;
    QByteArray bytes(static_cast<qsizetype>(capacity), Qt::Uninitialized);
    std::size_t length = 0;
    for (;;) {
        const auto room = std::span(reinterpret_cast<unsigned char*>(bytes.data()) + length, capacity - length);
        FileResult<std::size_t> read = file->readAt(length, room);
        if (!read)
            return read.error();
        length += *read;
        // readAt fills the buffer unless the file ends first.
        if (length < capacity || capacity == wanted)
            break;
        capacity = std::min(wanted, capacity * 2);
        bytes.resize(static_cast<qsizetype>(capacity));
    }
    const bool cut = length > limit;
    bytes.truncate(static_cast<qsizetype>(std::min(length, limit)));
    return TextFileStart{decodeText(bytes, cut), cut};
}

} // namespace vexilo
