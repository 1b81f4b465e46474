#include "core/preview/bitmap_runs.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vexilo {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

// The stream of runs, a block at a time.
class RunStream {
public:
    RunStream(const BytesAt& bytes, std::uint64_t start, const std::atomic<bool>& stop)
        : bytes_(bytes)
        , next_(start)
        , stop_(stop)
    {
    }

    // False at the stream's end, when a read fails or once `stop` is set.
    bool next(unsigned char& byte)
    {
        if (at_ == view_.size() && !refill())
            return false;
        byte = view_[at_++];
        return true;
    }

    bool read(unsigned char* into, std::size_t count)
    {
        if (view_.size() - at_ >= count) {
            std::memcpy(into, view_.data() + at_, count);
            at_ += count;
            return true;
        }
        for (std::size_t i = 0; i < count; ++i)
            if (!next(into[i]))
                return false;
        return true;
    }

    bool failed() const { return failed_; }
    bool stopped() const { return stopped_; }

private:
    bool refill()
    {
        if (stop_.load(std::memory_order_relaxed)) {
            stopped_ = true;
            return false;
        }
        const std::optional<std::span<const unsigned char>> view = bytes_(next_, kBitmapBlockBytes);
        if (!view) {
            failed_ = true;
            return false;
        }
        view_ = *view;
        at_ = 0;
        next_ += view_.size();
        return !view_.empty();
    }

    const BytesAt& bytes_;
    std::uint64_t next_;
    const std::atomic<bool>& stop_;
    std::span<const unsigned char> view_;
    std::size_t at_ = 0;
    bool failed_ = false;
    bool stopped_ = false;
};

unsigned char* lineOf(const BitmapLayout& layout, const PictureLines& lines, std::uint64_t fileRow)
{
    const std::uint64_t line = layout.topDown ? fileRow : std::uint64_t(layout.height) - 1 - fileRow;
    return lines.first + line * lines.bytesPerLine;
}

unsigned nibble(const unsigned char* bytes, int i)
{
    return (bytes[i / 2] >> (i % 2 == 0 ? 4 : 0)) & 0x0F;
}

// RLE4 and RLE8 into palette indexes, a byte a pixel.
class IndexTarget {
public:
    IndexTarget(const BitmapLayout& layout, const PictureLines& lines)
        : layout_(layout)
        , lines_(lines)
    {
    }

    // `count` pixels from `x` on, alternately `even` and `odd`.
    void run(std::uint64_t y, int x, int count, std::uint32_t even, std::uint32_t odd) const
    {
        unsigned char* to = lineOf(layout_, lines_, y) + x;
        if (even == odd) {
            std::memset(to, static_cast<int>(even), static_cast<std::size_t>(count));
            return;
        }
        for (int i = 0; i < count; ++i)
            to[i] = static_cast<unsigned char>(i % 2 == 0 ? even : odd);
    }

    void literal(std::uint64_t y, int x, int count, const unsigned char* bytes) const
    {
        unsigned char* to = lineOf(layout_, lines_, y) + x;
        if (layout_.coding == BitmapCoding::Rle8) {
            std::memcpy(to, bytes, static_cast<std::size_t>(count));
            return;
        }
        for (int i = 0; i < count; ++i)
            to[i] = static_cast<unsigned char>(nibble(bytes, i));
    }

private:
    const BitmapLayout& layout_;
    PictureLines lines_;
};

// Any run-length form into 32-bit words: RLE24's colours, or the palette's
// (an index past it is black, as it is drawn).
class WordTarget {
public:
    WordTarget(const BitmapLayout& layout, const PictureLines& lines)
        : layout_(layout)
        , lines_(lines)
    {
        colours_.fill(kOpaque);
        std::copy_n(layout.palette.begin(), std::min<std::size_t>(layout.palette.size(), colours_.size()),
                    colours_.begin());
    }

    void run(std::uint64_t y, int x, int count, std::uint32_t even, std::uint32_t odd) const
    {
        std::uint32_t* to = words(y) + x;
        const std::uint32_t first = colourOf(even), second = colourOf(odd);
        if (first == second) {
            std::fill_n(to, count, first);
            return;
        }
        for (int i = 0; i < count; ++i)
            to[i] = i % 2 == 0 ? first : second;
    }

    void literal(std::uint64_t y, int x, int count, const unsigned char* bytes) const
    {
        std::uint32_t* to = words(y) + x;
        for (int i = 0; i < count; ++i) {
            switch (layout_.coding) {
            case BitmapCoding::Rle8: to[i] = colours_[bytes[i]]; break;
            case BitmapCoding::Rle4: to[i] = colours_[nibble(bytes, i)]; break;
            default: to[i] = colourOf(std::uint32_t{bytes[3 * i]} | std::uint32_t{bytes[3 * i + 1]} << 8
                                      | std::uint32_t{bytes[3 * i + 2]} << 16);
            }
        }
    }

private:
    // A palette index, or RLE24's 0xRRGGBB.
    std::uint32_t colourOf(std::uint32_t value) const
    {
        return layout_.coding == BitmapCoding::Rle24 ? kOpaque | value : colours_[value & 0xFF];
    }

    std::uint32_t* words(std::uint64_t y) const { return reinterpret_cast<std::uint32_t*>(lineOf(layout_, lines_, y)); }

    const BitmapLayout& layout_;
    PictureLines lines_;
    std::array<std::uint32_t, 256> colours_{};
};

struct Walk {
    BitmapDecode result = BitmapDecode::Decoded;
    std::uint64_t pixelsSet = 0;
};

// The bytes an absolute run of `count` pixels takes, padded to a whole word.
std::size_t absoluteBytes(BitmapCoding coding, unsigned count)
{
    const std::size_t bytes = coding == BitmapCoding::Rle4 ? (count + 1) / 2
        : coding == BitmapCoding::Rle24                    ? 3 * std::size_t{count}
                                                           : count;
    return bytes + bytes % 2;
}

// An encoded run's two alternating values: the index twice (RLE8), the two
// nibbles (RLE4), or the colour twice (RLE24, blue first in the file).
std::pair<std::uint32_t, std::uint32_t> runValues(BitmapCoding coding, const unsigned char* value)
{
    switch (coding) {
    case BitmapCoding::Rle4: return {value[0] >> 4u, value[0] & 0x0Fu};
    case BitmapCoding::Rle24: {
        const std::uint32_t colour = std::uint32_t{value[0]} | std::uint32_t{value[1]} << 8 | std::uint32_t{value[2]} << 16;
        return {colour, colour};
    }
    default: return {value[0], value[0]};
    }
}

Walk endOf(const RunStream& in, std::uint64_t pixelsSet)
{
    if (in.failed())
        return {BitmapDecode::Failed, pixelsSet};
    if (in.stopped())
        return {BitmapDecode::Stopped, pixelsSet};
    return {BitmapDecode::Decoded, pixelsSet};
}

template <typename Target>
Walk walkRuns(const BitmapLayout& layout, const BytesAt& bytes, const Target& target, const std::atomic<bool>& stop)
{
    RunStream in(bytes, layout.pixelOffset, stop);
    const int width = layout.width;
    const auto height = static_cast<std::uint64_t>(layout.height);
    const std::size_t valueBytes = layout.coding == BitmapCoding::Rle24 ? 3 : 1;
    std::array<unsigned char, 255 * 3 + 1> absolute{};
    std::uint64_t y = 0;
    int x = 0;
    std::uint64_t set = 0;
    while (y < height) {
        unsigned char count = 0;
        unsigned char code = 0;
        if (!in.next(count))
            break;
        if (count != 0) { // encoded: `count` pixels of one value, cut at the row's end
            unsigned char value[3];
            if (!in.read(value, valueBytes))
                break;
            const int pixels = std::min(int{count}, width - x);
            const auto [even, odd] = runValues(layout.coding, value);
            target.run(y, x, pixels, even, odd);
            set += static_cast<std::uint64_t>(pixels);
            x += pixels;
            continue;
        }
        if (!in.next(code) || code == 1) // the stream's end, or the bitmap's
            break;
        if (code == 0) { // the line's end
            ++y;
            x = 0;
            if (stop.load(std::memory_order_relaxed))
                return {BitmapDecode::Stopped, set};
            continue;
        }
        if (code == 2) { // a delta: right and down, within the picture
            unsigned char right = 0;
            unsigned char down = 0;
            if (!in.next(right) || !in.next(down) || x + right > width || y + down > height)
                break;
            x += right;
            y += down;
            continue;
        }
        // absolute: `code` pixels as they are, all within the row
        if (x + code > width || !in.read(absolute.data(), absoluteBytes(layout.coding, code)))
            break;
        target.literal(y, x, code, absolute.data());
        set += code;
        x += code;
    }
    return endOf(in, set);
}

} // namespace

BitmapDecode decodeRunLengths(const BitmapLayout& layout, const BytesAt& bytes, const PictureFor& pictureFor,
                              const std::atomic<bool>& stop)
{
    const std::optional<PictureLines> lines = pictureFor(layout.pixels, false);
    if (!lines)
        return BitmapDecode::Failed;
    const Walk first = layout.pixels == BitmapPixels::Indexed8
        ? walkRuns(layout, bytes, IndexTarget(layout, *lines), stop)
        : walkRuns(layout, bytes, WordTarget(layout, *lines), stop);
    if (first.result != BitmapDecode::Decoded
        || first.pixelsSet == std::uint64_t(layout.width) * std::uint64_t(layout.height))
        return first.result;
    // Pixels left unset: again, into a transparent picture.
    const std::optional<PictureLines> clear = pictureFor(BitmapPixels::Argb32Premultiplied, true);
    if (!clear)
        return BitmapDecode::Failed;
    return walkRuns(layout, bytes, WordTarget(layout, *clear), stop).result;
}

} // namespace vexilo
