// How the program words its own refusals, in English and Chinese, from the
// one table, on both systems (cross-built for Windows, run under Wine).

#include "core/fs/file_error.h"
#include "core/fs/refusal_wording.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <system_error>

namespace vexilo {
namespace {

// Whether UTF-8 text holds a character of the common CJK block (U+4E00 to
// U+9FFF, lead bytes E4 to E9).
bool hasChineseCharacter(std::string_view text)
{
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xE4 && lead <= 0xE9 && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
            return true;
    }
    return false;
}

TEST(RefusalWording, EveryRefusalIsWordedInBothLanguagesAndIsItsMessage)
{
    for (int value = static_cast<int>(FileRefusal::Fifo); value <= static_cast<int>(FileRefusal::NotABitmap);
         ++value) {
        SCOPED_TRACE(value);
        const auto refusal = static_cast<FileRefusal>(value);
        const RefusalWording* wording = refusalWording(refusal);
        ASSERT_NE(wording, nullptr);
        EXPECT_EQ(wording->refusal, refusal);
        EXPECT_EQ(make_error_code(refusal).message(), wording->english);
        EXPECT_TRUE(hasChineseCharacter(wording->chinese)) << wording->chinese;
        // A wording with a cause has a place for it in both languages.
        EXPECT_EQ(wording->englishWithCause.empty(), wording->chineseWithCause.empty());
        if (!wording->englishWithCause.empty()) {
            EXPECT_NE(wording->englishWithCause.find("{}"), std::string_view::npos);
            EXPECT_NE(wording->chineseWithCause.find("{}"), std::string_view::npos);
        }
    }
}

TEST(RefusalWording, AReasonWithACauseSaysTheCauseInItsPlace)
{
    const std::error_code denied = std::make_error_code(std::errc::permission_denied);
    const FileError withReason{make_error_code(FileRefusal::FolderNotRead), "q", FileStep::Open, denied};
    EXPECT_EQ(withReason.reason(), "cannot read folder: " + denied.message());
    const FileError alone{make_error_code(FileRefusal::FolderNotRead), "q", FileStep::Open};
    EXPECT_EQ(alone.reason(), "cannot read folder");

    EXPECT_EQ(withCause("a {} b {}", "X"), "a X b {}");
    EXPECT_EQ(withCause("no place", "X"), "no place");
    EXPECT_EQ(withCause("{}", ""), "");
}

} // namespace
} // namespace vexilo
