// Reading a number typed in a spin edit, and the full stop on error messages.

#include "core/text/spin_value.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace vexilo {
namespace {

TEST(SpinValue, ParsesTypedText)
{
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"100", 100},
        {"  42", 42},
        {"+7", 7},
        {"-5", -5},
        {"0", 0},
        {"950", 950},
        {"007", 7},
        {"$1F", 31},
        {"$1f", 31},
        {"x10", 16},
        {"X10", 16},
        {"0x10", 16},
        {"0X1f", 31},
        {"-$10", -16},
        {"  -0x10", -16},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"$7FFFFFFF", INT_MAX},
        {"$80000000", INT_MIN},
        {"$FFFFFFFF", -1},
        // No number in the text.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"--5", std::nullopt},
        {"+-5", std::nullopt},
        {"- 5", std::nullopt},
        {"1.5", std::nullopt},
        {"12a", std::nullopt},
        {" 12 ", std::nullopt},
        {"1 2", std::nullopt},
        {"$1G", std::nullopt},
        {"x", std::nullopt},
        {"1e3", std::nullopt},
        {"１２", std::nullopt}, // full-width digits are not digits here
        // Beyond 32 bits.
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$100000000", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseSpinText(QString::fromUtf8(text)), expected) << '"' << text << '"';
}

TEST(SpinValue, ReadFallsBackToTheMinimumAndNeverClamps)
{
    EXPECT_EQ(readSpinValue(u"", 10), 10);
    EXPECT_EQ(readSpinValue(u"-", 10), 10);
    EXPECT_EQ(readSpinValue(u"abc", -3), -3);
    EXPECT_EQ(readSpinValue(u"950", 10), 950); // above any maximum the field may have
    EXPECT_EQ(readSpinValue(u"5", 10), 5);     // below the minimum, still as typed
    EXPECT_EQ(readSpinValue(u"$FF", 0), 255);
}

} // namespace
} // namespace vexilo
