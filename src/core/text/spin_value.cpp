/*
 * Parses a spin edit's text in one left-to-right pass: blanks, sign, base prefix, then digits to
 * the very end. A parse failure is an empty optional, which readSpinValue replaces with the
 * caller's minimum.
 */
#include "core/text/spin_value.h"

#include <cstdint>
#include <limits>

namespace vexilo {

namespace {

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int v = -1;
    if (u >= u'0' && u <= u'9')
        v = u - u'0';
    else if (u >= u'a' && u <= u'f')
        v = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        v = u - u'A' + 10;
    // Also turns away letters in decimal text: 'a' is 10, which is not below base 10.
    return v < base ? v : -1;
}

} // namespace

std::optional<int> parseSpinText(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';

    int base = 10;
    if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // A lone sign or prefix, such as "-" or "0x", is no number.
    if (i == text.size())
        return std::nullopt;

    // Decimal must fit a signed 32-bit value; hexadecimal may use all 32 bits
    // and then wraps, as a typed "$FFFFFFFF" stands for -1.
    const std::uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text[i], base);
        if (d < 0)
            return std::nullopt;
        magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // Checked after each digit, so the 64-bit product above cannot overflow however long the
        // text is.
        if (magnitude > limit)
            return std::nullopt;
    }
    // Negating in unsigned arithmetic avoids signed overflow: "-2147483648" gives the bits
    // 0x80000000, and "-$FFFFFFFF" gives 1.
    const auto bits = static_cast<std::uint32_t>(negative ? (~magnitude + 1) : magnitude);
    return static_cast<int>(static_cast<std::int32_t>(bits));
}

int readSpinValue(QStringView text, int minimum)
{
    return parseSpinText(text).value_or(minimum);
}

} // namespace vexilo
