// A bitmap's header read as Qt 6.4's reader reads it, and past it as the
// engine does where Qt's reader refuses a form the engine shows.
#include "core/preview/bitmap_decoder.h"
#include "core/preview/little_endian.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace vexilo {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;
// Qt's reader takes no picture of more pixels.
constexpr std::uint64_t kMostPixels = 16384ull * 16384;

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kOs2Rle24 = 4 };

// The sizes of info header written: OS/2 1.x (12), OS/2 2.x short and long
// (16, 64), Windows 3 (40), its two extensions with masks (52, 56), 4 and 5.
bool isKnownInfoSize(std::uint32_t size)
{
    switch (size) {
    case 12: case 16: case 40: case 52: case 56: case 64: case 108: case 124: return true;
    default: return false;
    }
}

struct InfoHeader {
    std::uint32_t size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // negative: top down
    std::uint32_t planes = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t coloursUsed = 0;
    bool masksInHeader = false;
    std::uint32_t masks[4] = {}; // red, green, blue, alpha
};

std::optional<InfoHeader> infoHeaderOf(std::span<const unsigned char> header)
{
    if (header.size() < kFileHeaderSize + 4 || header[0] != 'B' || header[1] != 'M')
        return std::nullopt;
    InfoHeader info;
    info.size = littleEndian(header, 14, 4);
    if (!isKnownInfoSize(info.size) || header.size() < kFileHeaderSize + info.size)
        return std::nullopt;
    if (info.size == 12) { // OS/2 1.x: unsigned 16-bit sizes, rows bottom up, never compressed
        info.width = littleEndian(header, 18, 2);
        info.height = littleEndian(header, 20, 2);
        info.planes = littleEndian(header, 22, 2);
        info.bits = littleEndian(header, 24, 2);
        return info;
    }
    info.width = static_cast<std::int32_t>(littleEndian(header, 18, 4));
    info.height = static_cast<std::int32_t>(littleEndian(header, 22, 4));
    info.planes = littleEndian(header, 26, 2);
    info.bits = littleEndian(header, 28, 2);
    if (info.size >= 40) {
        info.compression = littleEndian(header, 30, 4);
        info.coloursUsed = littleEndian(header, 46, 4);
    }
    // Windows' later headers keep the masks right after the 40 bytes; the
    // 52-byte one has no alpha. OS/2's 64 bytes hold other fields there.
    info.masksInHeader = info.size >= 52 && info.size != 64;
    if (info.masksInHeader)
        for (std::size_t i = 0; i < (info.size == 52 ? 3u : 4u); ++i)
            info.masks[i] = littleEndian(header, 54 + 4 * i, 4);
    return info;
}

std::optional<BitmapCoding> codingOf(const InfoHeader& info)
{
    switch (info.compression) {
    case kRgb: return BitmapCoding::Plain;
    case kRle8: return info.bits == 8 ? std::optional(BitmapCoding::Rle8) : std::nullopt;
    case kRle4: return info.bits == 4 ? std::optional(BitmapCoding::Rle4) : std::nullopt;
    // OS/2 2.x means Huffman coding by 3; Qt's reader takes it as bit fields.
    case kBitFields:
        return info.bits == 16 || info.bits == 32 ? std::optional(BitmapCoding::BitFields) : std::nullopt;
    case kOs2Rle24:
        return info.size == 64 && info.bits == 24 ? std::optional(BitmapCoding::Rle24) : std::nullopt;
    default: return std::nullopt;
    }
}

bool hasShownDepth(std::uint32_t bits)
{
    switch (bits) {
    case 1: case 2: case 4: case 8: case 16: case 24: case 32: return true;
    default: return false;
    }
}

// Qt's reader scales a channel of n bits by 256 / 2^n, so 5 bits reach 248
// and more than 8 bits give 0; a mask of all 32 bits it refuses.
std::optional<ChannelMask> channelOf(std::uint32_t mask)
{
    ChannelMask channel;
    channel.mask = mask;
    channel.shift = mask == 0 ? 0 : std::countr_zero(mask);
    const std::uint64_t levels = std::uint64_t{mask >> channel.shift} + 1;
    if (levels > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    channel.scale = static_cast<std::uint32_t>(256 / levels);
    return channel;
}

bool setChannels(BitmapLayout& layout, const std::uint32_t (&masks)[4])
{
    const std::optional<ChannelMask> red = channelOf(masks[0]), green = channelOf(masks[1]),
                                     blue = channelOf(masks[2]), alpha = channelOf(masks[3]);
    if (!red || !green || !blue || !alpha)
        return false;
    layout.red = *red;
    layout.green = *green;
    layout.blue = *blue;
    layout.alpha = *alpha;
    return true;
}

// The channels of 16, 24 and 32 bits, and whether the picture has alpha.
// Without bit fields Qt's reader takes fixed masks (5 bits each for 16
// bits), and alpha only from a later header's mask of the top byte.
bool setDirectChannels(BitmapLayout& layout, const InfoHeader& info, std::span<const unsigned char> header)
{
    std::uint32_t masks[4] = {};
    bool alpha = false;
    if (layout.coding == BitmapCoding::BitFields) {
        if (info.masksInHeader) {
            std::copy(std::begin(info.masks), std::end(info.masks), masks);
        } else {
            const std::size_t at = kFileHeaderSize + info.size;
            if (header.size() < at + 12)
                return false;
            for (std::size_t i = 0; i < 3; ++i)
                masks[i] = littleEndian(header, at + 4 * i, 4);
        }
        alpha = masks[3] != 0;
    } else if (info.bits == 16) {
        layout.red = {0x7C00, 7, 1};
        layout.green = {0x03E0, 2, 1};
        layout.blue = {0x001F, 0, 8};
        layout.pixels = BitmapPixels::Rgb32;
        return true;
    } else {
        alpha = info.bits == 32 && info.masks[3] == 0xFF000000u;
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
        masks[3] = alpha ? 0xFF000000u : 0;
    }
    layout.pixels = alpha ? BitmapPixels::Argb32 : BitmapPixels::Rgb32;
    return setChannels(layout, masks);
}

int greyOf(std::uint32_t rgb)
{
    return (int((rgb >> 16) & 0xFF) * 11 + int((rgb >> 8) & 0xFF) * 16 + int(rgb & 0xFF) * 5) / 32;
}

// The palette and where the pixels start. A palette the header makes longer
// than the room before the pixels is, as the engine takes it, the entries
// that fit there. Pixels the header places inside the headers start after
// the palette, as Qt's reader starts them. The colour table has an entry
// for every index the bits can name, black past the file's palette: a
// painter looks an index past the table up in whatever memory follows it.
bool setPalette(BitmapLayout& layout, const InfoHeader& info, std::span<const unsigned char> header)
{
    const std::uint32_t most = 1u << info.bits;
    std::uint32_t colours = info.coloursUsed == 0 ? most : info.coloursUsed;
    if (colours > 256)
        colours = most;
    const std::size_t entry = info.size == 12 ? 3 : 4;
    const std::uint64_t start = kFileHeaderSize + info.size;
    const std::uint64_t whole = start + std::uint64_t{colours} * entry;
    std::uint64_t stored = colours;
    if (layout.pixelOffset < start)
        layout.pixelOffset = whole;
    else if (layout.pixelOffset < whole)
        stored = (layout.pixelOffset - start) / entry;
    layout.palette.assign(std::max(colours, most), kOpaqueBlack);
    for (std::uint64_t i = 0; i < stored; ++i) {
        const std::size_t at = static_cast<std::size_t>(start + i * entry); // blue, green, red
        if (at + 3 > header.size())
            return false;
        layout.palette[i] = kOpaqueBlack | std::uint32_t{header[at + 2]} << 16 | std::uint32_t{header[at + 1]} << 8
            | header[at];
    }
    if (info.bits != 1) {
        layout.pixels = BitmapPixels::Indexed8;
        return true;
    }
    layout.pixels = BitmapPixels::Mono;
    // Qt's reader sets no colour past the two a bit names, and makes 0 the
    // darker of two.
    std::fill(layout.palette.begin() + 2, layout.palette.end(), 0);
    if (colours == 2 && greyOf(layout.palette[0]) < greyOf(layout.palette[1])) {
        std::swap(layout.palette[0], layout.palette[1]);
        layout.invertBits = true;
    }
    return true;
}

bool setSize(BitmapLayout& layout, const InfoHeader& info)
{
    if (info.width <= 0 || info.height == 0 || info.height == std::numeric_limits<std::int32_t>::min())
        return false;
    const std::int64_t height = info.height < 0 ? -info.height : info.height;
    if (std::uint64_t(info.width) * std::uint64_t(height) > kMostPixels)
        return false;
    layout.width = static_cast<std::int32_t>(info.width);
    layout.height = static_cast<std::int32_t>(height);
    layout.topDown = info.height < 0;
    return true;
}

// A plain bitmap's rows must all be in the file; the last may lack its
// padding. (No overflow: a picture has at most 2^28 pixels.)
bool rowsAreInFile(const BitmapLayout& layout, std::uint64_t fileSize)
{
    const std::uint64_t lastRow = (std::uint64_t(layout.width) * layout.bitsPerPixel + 7) / 8;
    return layout.pixelOffset <= fileSize
        && fileSize - layout.pixelOffset >= layout.rowBytes * (std::uint64_t(layout.height) - 1) + lastRow;
}

bool isRunLengths(BitmapCoding coding)
{
    return coding == BitmapCoding::Rle8 || coding == BitmapCoding::Rle4 || coding == BitmapCoding::Rle24;
}

} // namespace

std::optional<BitmapLayout> bitmapLayoutOf(std::span<const unsigned char> header, std::uint64_t fileSize)
{
    const std::optional<InfoHeader> info = infoHeaderOf(header);
    if (!info || info->planes != 1 || !hasShownDepth(info->bits))
        return std::nullopt;
    const std::optional<BitmapCoding> coding = codingOf(*info);
    BitmapLayout layout;
    if (!coding || !setSize(layout, *info))
        return std::nullopt;
    layout.coding = *coding;
    layout.bitsPerPixel = static_cast<std::uint16_t>(info->bits);
    layout.pixelOffset = littleEndian(header, 10, 4);
    if (info->bits <= 8) {
        if (!setPalette(layout, *info, header))
            return std::nullopt;
    } else if (layout.coding == BitmapCoding::Rle24) {
        layout.pixels = BitmapPixels::Rgb32;
    } else {
        if (!setDirectChannels(layout, *info, header))
            return std::nullopt;
        const bool masksAfter = layout.coding == BitmapCoding::BitFields && !info->masksInHeader;
        layout.pixelOffset = std::max<std::uint64_t>(layout.pixelOffset, kFileHeaderSize + info->size + (masksAfter ? 12 : 0));
    }
    if (isRunLengths(layout.coding))
        return layout.pixelOffset <= fileSize ? std::optional(layout) : std::nullopt;
    layout.rowBytes = (std::uint64_t(layout.width) * layout.bitsPerPixel + 31) / 32 * 4;
    if (!rowsAreInFile(layout, fileSize))
        return std::nullopt;
    return layout;
}

} // namespace vexilo
