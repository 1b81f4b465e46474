#include "core/fs/wtf8.h"

#include <cstdint>

namespace vexilo {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void appendUtf8(std::string& out, char32_t code)
{
    const auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(static_cast<unsigned char>(value))); };
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        byte(0xC0 | (code >> 6));
        byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+20AC, for example, is written as E2 82 AC: the top 4 bits, then two groups of 6.
        byte(0xE0 | (code >> 12));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    } else {
        byte(0xF0 | (code >> 18));
        byte(0x80 | ((code >> 12) & 0x3F));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t code)
{
    if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
        return;
    }
    // U+1F600 leaves 0xF600, whose top ten bits 0x3D and low ten bits 0x200 give D83D DE00.
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
}

// One sequence from `bytes` at `at`: the code it writes, and its length;
// none for bytes no encoder writes.
struct Decoded {
    char32_t code = 0;
    std::size_t length = 1;
    bool valid = false;
};

Decoded decodeAt(std::string_view bytes, std::size_t at)
{
    const auto unit = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = unit(at);
    if (lead < 0x80)
        return {lead, 1, true};
    std::size_t length = 0;
    char32_t code = 0;
    // The least code that needs this length; a smaller result is an over-long form, such as C0 80
    // for zero.
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
        return {};
    }
    // Must come before the loop, which would otherwise read past the end on a cut sequence.
    if (at + length > bytes.size())
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((unit(at + i) & 0xC0) != 0x80)
            return {};
        code = (code << 6) | (unit(at + i) & 0x3F);
    }
    // F4 90 80 80 gives 0x110000 and is refused. Surrogate codes pass, unlike in strict UTF-8,
    // because lone ones are written that way.
    if (code < smallest || code > 0x10FFFF)
        return {};
    return {code, length, true};
}

} // namespace

std::string wtf8FromUtf16(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            appendUtf8(out, unit); // a lone surrogate too, as its three bytes
        }
    }
    return out;
}

std::u16string utf16FromWtf8(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const Decoded decoded = decodeAt(bytes, at);
        if (!decoded.valid) {
            out.push_back(kReplacement);
            ++at;
            continue;
        }
        // A low surrogate's bytes right after a high one's would be a pair
        // written apart, which no name gives (a pair is one four-byte
        // character): read as a pair, two byte forms would name one file.
        if (isLowSurrogate(decoded.code) && !out.empty() && isHighSurrogate(out.back())) {
            out.append(decoded.length, kReplacement);
        } else {
            appendUtf16(out, decoded.code);
        }
        at += decoded.length;
    }
    return out;
}

} // namespace vexilo
