// The one table of picture formats, as every part reads it: each row's
// names, extensions and signature are its own, and what the help, the
// filters and the engine's formats make of it. The header state's cases
// (test_header_state.cpp) hold the signatures byte by byte.

#include "core/formats/picture_formats.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace vexilo {
namespace {

std::span<const unsigned char> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// A row added with an extension, a Qt name or a signature that another row
// has already would be found for neither, or for both.
TEST(PictureFormats, EachNameExtensionAndSignatureBelongsToOneRow)
{
    std::set<std::string_view> extensions;
    std::set<std::string> qtNames;
    for (const PictureFormat& format : pictureFormats()) {
        for (const std::string_view extension : format.extensions) {
            EXPECT_TRUE(extensions.insert(extension).second) << extension;
            EXPECT_EQ(formatOfExtension(extension), &format) << extension;
            EXPECT_EQ(extension.front(), '.') << extension;
        }
        for (const std::string_view name : format.qtNames) {
            EXPECT_TRUE(qtNames.insert(std::string(name)).second) << name;
            EXPECT_EQ(formatOfQtName(name), &format) << name;
        }
        // A format the engine's page leaves to the engine when Qt cannot
        // read it is known there by its signature.
        if (format.pageDecode == PageDecode::Engine) {
            EXPECT_NE(format.signature, nullptr) << format.name;
        }
    }
}

TEST(PictureFormats, FirstBytesFindTheirFormat)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"\xFF\xD8\xFF\xE0", "JPEG"},
        {"GIF89a", "GIF"},
        {"\x89PNG\r\n\x1A\n", "PNG"},
        {std::string_view("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18), "BMP"},
        {std::string_view("RIFF\0\0\0\0WEBP", 12), "WebP"},
        {std::string_view("II*\0\x08\0\0\0", 8), "TIFF"},
        {std::string_view("\0\0\0\x1C" "ftypavif", 12), "AVIF"},
    };
    for (const auto& [bytes, name] : cases) {
        const PictureFormat* format = formatOfSignature(bytesOf(bytes));
        ASSERT_NE(format, nullptr) << name;
        EXPECT_EQ(format->name, name);
    }
    EXPECT_EQ(formatOfSignature(bytesOf("\xFF\xD8\xFF\x01")), nullptr); // no marker below 0xC0
    EXPECT_EQ(formatOfSignature(bytesOf("plain text")), nullptr);
}

TEST(PictureFormats, QtNamesAreTakenInAnyCase)
{
    ASSERT_NE(formatOfQtName("JPG"), nullptr);
    EXPECT_EQ(formatOfQtName("JPG")->name, "JPEG");
    EXPECT_EQ(formatOfQtName("xpm"), nullptr); // Qt reads it; no row has it
    EXPECT_EQ(formatOfQtName(""), nullptr);
}

// What the others read of the table.
TEST(PictureFormats, TheHelpAndTheFiltersNameTheirRows)
{
    EXPECT_EQ(padlockFormatNames(), "JPEG, GIF, PNG, BMP, WebP and TIFF");
    EXPECT_EQ(maskOf(PreviewKind::PicturePage), "*.jpg;*.jpeg;*.gif;*.png");
    EXPECT_EQ(maskOf(PreviewKind::Bitmap), "*.bmp");
    EXPECT_EQ(previewKindOf(".jpeg"), PreviewKind::PicturePage);
    EXPECT_EQ(previewKindOf(".bmp"), PreviewKind::Bitmap);
    EXPECT_EQ(previewKindOf(".webp"), PreviewKind::Engine);
    EXPECT_EQ(previewKindOf(".txt"), PreviewKind::Engine);
    EXPECT_EQ(previewKindOf(""), PreviewKind::Engine);
}

// Without the engine (Windows) a picture the plugins read goes to the picture
// page, text and HTML to views of their own, anything else nowhere; with it
// (Linux) each of them stays with the engine.
TEST(PictureFormats, WithoutTheEngineEachFileHasAViewOfQtsOwnOrNone)
{
    const std::tuple<std::string_view, PreviewKind, PreviewKind> cases[] = {
        {".jpg", PreviewKind::PicturePage, PreviewKind::PicturePage},
        {".bmp", PreviewKind::Bitmap, PreviewKind::Bitmap},
        {".webp", PreviewKind::Engine, PreviewKind::PicturePage},
        {".tif", PreviewKind::Engine, PreviewKind::PicturePage},
        {".tiff", PreviewKind::Engine, PreviewKind::PicturePage},
        {".ico", PreviewKind::Engine, PreviewKind::PicturePage},
        {".svg", PreviewKind::Engine, PreviewKind::PicturePage},
        {".avif", PreviewKind::Engine, PreviewKind::Unshown},
        {".txt", PreviewKind::Engine, PreviewKind::Text},
        {".lrc", PreviewKind::Engine, PreviewKind::Text},
        {".html", PreviewKind::Engine, PreviewKind::PageWithoutEngine},
        {".htm", PreviewKind::Engine, PreviewKind::PageWithoutEngine},
        {".mp4", PreviewKind::Engine, PreviewKind::Unshown},
        {"", PreviewKind::Engine, PreviewKind::Unshown},
    };
    for (const auto& [extension, withEngine, withoutEngine] : cases) {
        EXPECT_EQ(previewKindOf(extension, Engine::Present), withEngine) << extension;
        EXPECT_EQ(previewKindOf(extension, Engine::Absent), withoutEngine) << extension;
    }
    EXPECT_EQ(picturesDrawnWithoutEngine(), "JPEG、GIF、PNG、BMP、WebP、TIFF、ICO 和 SVG");
    // The documents are no pictures: the help and the filters leave them out.
    EXPECT_EQ(padlockFormatNames(), "JPEG, GIF, PNG, BMP, WebP and TIFF");
}

} // namespace
} // namespace vexilo
