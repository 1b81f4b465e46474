#pragma once

#include "core/fs/file_error.h"

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <filesystem>

namespace vexilo {

// How a text file's bytes were read as text.
enum class TextEncoding {
    Utf8,        // valid UTF-8 (a byte order mark dropped)
    Gb18030,     // not UTF-8, but valid GB18030 (which holds GBK and GB2312)
    Undecodable, // neither: UTF-8 with a U+FFFD for each byte that is no text
};

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
};

// The bytes as text: UTF-8 when they are valid UTF-8, else GB18030, since
// Chinese users' older files are GBK, else UTF-8 with replacement
// characters. `cut` says the bytes are the start of a longer file: a
// character the cut splits is left out, so that it does not make valid text
// look invalid. Never more UTF-16 units than bytes.
DecodedText decodeText(QByteArrayView bytes, bool cut);

// The first bytes of a text file, read as text.
struct TextFileStart {
    DecodedText decoded;
    bool cut = false; // the file goes on past what was read
};

// How much of a text file the preview reads: a page of text, and far more
// than anyone reads in a preview.
inline constexpr std::size_t kShownTextBytes = 4u << 20;

// Reads at most `limit` bytes from the start of the file and decodes them.
// The file is judged first (core/fs/native_file.h): what is no regular file
// on an ordinary file system is never opened.
FileResult<TextFileStart> readTextFile(const std::filesystem::path& path, std::size_t limit);

// The length of the longest start of `bytes` that a cut leaves whole in
// each encoding: what is left once a character begun at the end but not
// finished there is taken off. Invalid bytes count as whole.
qsizetype wholeUtf8Length(QByteArrayView bytes);
qsizetype wholeGb18030Length(QByteArrayView bytes);

} // namespace vexilo
