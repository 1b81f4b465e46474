#include "core/formats/picture_formats.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace vexilo {

namespace {

using Bytes = std::span<const unsigned char>;
using Names = std::span<const std::string_view>;

bool startsWith(Bytes bytes, std::string_view prefix, std::size_t at = 0) noexcept
{
    if (bytes.size() < at + prefix.size())
        return false;
    return std::equal(prefix.begin(), prefix.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

std::uint32_t littleEndian32(Bytes bytes, std::size_t at) noexcept
{
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8
        | std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

std::uint32_t bigEndian32(Bytes bytes, std::size_t at) noexcept
{
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16
        | std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
}

// SOI followed by the first marker; markers are 0xC0 and up.
bool isJpeg(Bytes b) noexcept
{
    return b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF && b[3] >= 0xC0;
}

bool isGif(Bytes b) noexcept
{
    return startsWith(b, "GIF87a") || startsWith(b, "GIF89a");
}

bool isPng(Bytes b) noexcept
{
    return startsWith(b, "\x89PNG\r\n\x1A\n");
}

// "BM" alone is too common in text, so the info header size must be one of the
// known layouts and the pixel data must start after the headers.
bool isBmp(Bytes b) noexcept
{
    if (b.size() < 18 || !startsWith(b, "BM"))
        return false;
    constexpr std::array<std::uint32_t, 8> infoSizes{12, 16, 40, 52, 56, 64, 108, 124};
    const std::uint32_t infoSize = littleEndian32(b, 14);
    if (std::find(infoSizes.begin(), infoSizes.end(), infoSize) == infoSizes.end())
        return false;
    return littleEndian32(b, 10) >= 14 + infoSize;
}

bool isWebp(Bytes b) noexcept
{
    return startsWith(b, "RIFF") && startsWith(b, "WEBP", 8);
}

// Byte order mark, the number 42 and a first directory offset past the header.
bool isTiff(Bytes b) noexcept
{
    if (b.size() < 8)
        return false;
    if (startsWith(b, std::string_view("II*\0", 4)))
        return littleEndian32(b, 4) >= 8;
    if (startsWith(b, std::string_view("MM\0*", 4)))
        return bigEndian32(b, 4) >= 8;
    return false;
}

// An ISO media file whose brand is AVIF (a still picture or a sequence).
bool isAvif(Bytes b) noexcept
{
    return startsWith(b, "ftyp", 4) && (startsWith(b, "avif", 8) || startsWith(b, "avis", 8));
}

constexpr std::array<std::string_view, 2> kJpegQt{"jpeg", "jpg"};
constexpr std::array<std::string_view, 2> kJpegExtensions{".jpg", ".jpeg"};
constexpr std::array<std::string_view, 1> kGifQt{"gif"};
constexpr std::array<std::string_view, 1> kGifExtensions{".gif"};
constexpr std::array<std::string_view, 1> kPngQt{"png"};
constexpr std::array<std::string_view, 1> kPngExtensions{".png"};
constexpr std::array<std::string_view, 1> kBmpQt{"bmp"};
constexpr std::array<std::string_view, 1> kBmpExtensions{".bmp"};
constexpr std::array<std::string_view, 1> kWebpQt{"webp"};
constexpr std::array<std::string_view, 1> kWebpExtensions{".webp"};
constexpr std::array<std::string_view, 1> kTiffQt{"tiff"};
constexpr std::array<std::string_view, 2> kTiffExtensions{".tif", ".tiff"};
constexpr std::array<std::string_view, 1> kIcoQt{"ico"};
constexpr std::array<std::string_view, 1> kIcoExtensions{".ico"};
constexpr std::array<std::string_view, 1> kAvifExtensions{".avif"};

constexpr std::array<std::string_view, 1> kSvgQt{"svg"};
constexpr std::array<std::string_view, 1> kSvgExtensions{".svg"};
// Plain text that people keep in folders beside pictures: notes, logs,
// settings, lyrics and subtitles.
constexpr std::array<std::string_view, 16> kTextExtensions{
    ".txt", ".text", ".log", ".ini", ".inf", ".cfg", ".conf", ".csv",
    ".md", ".json", ".xml", ".nfo", ".srt", ".lrc", ".bat", ".cmd"};
constexpr std::array<std::string_view, 2> kHtmlExtensions{".html", ".htm"};

constexpr PreviewKind kPage = PreviewKind::PicturePage;
constexpr PreviewKind kEngine = PreviewKind::Engine;

// The one table. A new format is a row here, and its decoder where the
// program draws it. A bitmap is decoded by the program's own decoder, the
// others by Qt's readers with the program's corrections (src/picture).
// Without the engine, the picture page draws every picture Qt reads.
constexpr std::array<PictureFormat, 11> kFormats{{
    // name   Qt's names  extensions        signature preview  without the engine  in a picture page  padlock
    {"JPEG", kJpegQt, kJpegExtensions, isJpeg, kPage, kPage, PageDecode::Program, true},
    {"GIF", kGifQt, kGifExtensions, isGif, kPage, kPage, PageDecode::Program, true},
    {"PNG", kPngQt, kPngExtensions, isPng, kPage, kPage, PageDecode::Program, true},
    {"BMP", kBmpQt, kBmpExtensions, isBmp, PreviewKind::Bitmap, PreviewKind::Bitmap, PageDecode::Program, true},
    {"WebP", kWebpQt, kWebpExtensions, isWebp, kEngine, kPage, PageDecode::Plugin, true},
    {"TIFF", kTiffQt, kTiffExtensions, isTiff, kEngine, kPage, PageDecode::Broken, true},
    {"ICO", kIcoQt, kIcoExtensions, nullptr, kEngine, kPage, PageDecode::Plugin, false},
    {"SVG", kSvgQt, kSvgExtensions, nullptr, kEngine, kPage, PageDecode::Broken, false},
    {"AVIF", {}, kAvifExtensions, isAvif, kEngine, PreviewKind::Unshown, PageDecode::Engine, false},
    // Documents, not pictures: no picture page shows them.
    {"Text", {}, kTextExtensions, nullptr, kEngine, PreviewKind::Text, PageDecode::Broken, false},
    {"HTML", {}, kHtmlExtensions, nullptr, kEngine, PreviewKind::PageWithoutEngine, PageDecode::Broken, false},
}};

bool sameLetters(std::string_view a, std::string_view b) noexcept
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool holds(Names names, std::string_view name) noexcept
{
    return std::any_of(names.begin(), names.end(), [&](std::string_view one) { return sameLetters(one, name); });
}

} // namespace

std::span<const PictureFormat> pictureFormats() noexcept
{
    return kFormats;
}

const PictureFormat* formatOfExtension(std::string_view lowerExtension) noexcept
{
    for (const PictureFormat& format : kFormats)
        if (std::find(format.extensions.begin(), format.extensions.end(), lowerExtension) != format.extensions.end())
            return &format;
    return nullptr;
}

PreviewKind previewKindOf(std::string_view lowerExtension, Engine engine) noexcept
{
    const PictureFormat* format = formatOfExtension(lowerExtension);
    if (engine == Engine::Absent)
        return format ? format->previewWithoutEngine : PreviewKind::Unshown;
    return format ? format->preview : PreviewKind::Engine;
}

const PictureFormat* formatOfSignature(Bytes firstBytes) noexcept
{
    for (const PictureFormat& format : kFormats)
        if (format.signature && format.signature(firstBytes))
            return &format;
    return nullptr;
}

const PictureFormat* formatOfQtName(std::string_view qtName) noexcept
{
    for (const PictureFormat& format : kFormats)
        if (holds(format.qtNames, qtName))
            return &format;
    return nullptr;
}

namespace {

std::string listed(const std::vector<std::string_view>& names, std::string_view comma, std::string_view last)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? last : comma;
        text += names[i];
    }
    return text;
}

} // namespace

std::string padlockFormatNames()
{
    std::vector<std::string_view> names;
    for (const PictureFormat& format : kFormats)
        if (format.padlockKnows)
            names.push_back(format.name);
    return listed(names, ", ", " and ");
}

std::string picturesDrawnWithoutEngine()
{
    std::vector<std::string_view> names;
    for (const PictureFormat& format : kFormats)
        if (format.previewWithoutEngine == PreviewKind::PicturePage || format.previewWithoutEngine == PreviewKind::Bitmap)
            names.push_back(format.name);
    return listed(names, "、", " 和 ");
}

std::string maskOf(PreviewKind preview)
{
    std::string mask;
    for (const PictureFormat& format : kFormats) {
        if (format.preview != preview)
            continue;
        for (const std::string_view extension : format.extensions)
            (mask += mask.empty() ? "*" : ";*") += extension;
    }
    return mask;
}

} // namespace vexilo
