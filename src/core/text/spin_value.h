#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace vexilo {

// The whole number a spin-edit text holds: optional leading blanks, at most one
// sign, then decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or
// "0X", and nothing after them. Empty when the text is no such 32-bit number.
std::optional<int> parseSpinText(QStringView text);

// The value a spin edit reports: the number in its text, or the minimum when
// the text holds none. Never clamped.
int readSpinValue(QStringView text, int minimum);

} // namespace vexilo
