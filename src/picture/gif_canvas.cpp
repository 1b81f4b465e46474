/*
 * Walks a GIF's blocks without decompressing any pixels, works out for each frame where background
 * fill may be visible, and makes fill-coloured pixels there transparent. GifCanvasFill::of reads
 * the layout and turns it into one region per frame; cleared then looks a region up by frame
 * number. Each region builds on the one before, so the frames have to be gone through in file
 * order.
 */
#include "picture/gif_canvas.h"

#include <algorithm>

namespace vexilo {

namespace {

constexpr unsigned char kExtension = 0x21;
constexpr unsigned char kImage = 0x2c;
constexpr unsigned char kGraphicControl = 0xf9;
constexpr int kRestoreBackground = 2;

// What a GIF's blocks say of one frame, as Qt's reader takes it: the
// transparent colour and the way of clearing carry over as it carries them.
struct GifFrame {
    QRect rect;
    bool transparent = false; // declares a transparent colour
    int disposal = 0;
};

struct GifLayout {
    QSize canvas;
    bool globalPalette = false;
    QRgb background = 0;
    std::vector<GifFrame> frames;
};

// Reads a GIF's bytes forwards; a read past the end gives zeros and marks
// the reader done.
class GifBytes {
public:
    explicit GifBytes(QByteArrayView bytes)
        : bytes_(bytes)
    {
    }

    bool done() const { return at_ >= bytes_.size(); }
    // The position moves on even past the end, so done() stays true and loops over a cut-off file
    // finish.
    int byte() { return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : (at_++, 0); }
    int word()
    {
        // Read into a variable first, because the operands of | have no fixed order of evaluation.
        // Bytes 0x40 0x01 give 0x0140, which is 320.
        const int low = byte();
        return low | byte() << 8;
    }
    QRgb colourAt(qsizetype offset) const
    {
        if (offset + 3 > bytes_.size())
            return 0;
        const auto channel = [&](qsizetype i) { return static_cast<unsigned char>(bytes_[offset + i]); };
        return qRgb(channel(0), channel(1), channel(2));
    }
    qsizetype position() const { return at_; }
    void skip(qsizetype count) { at_ += count; }
    // Sub-blocks are a length byte followed by that many bytes, ended by a length of 0.
    void skipSubBlocks()
    {
        for (int size = byte(); size != 0 && !done(); size = byte())
            skip(size);
    }

private:
    QByteArrayView bytes_;
    qsizetype at_ = 0;
};

int paletteBytes(int flags)
{
    // The low three bits give the table's size: flags 0xf7 mean 2 << 7 = 256 colours, so 768
    // bytes.
    return (flags & 0x80) ? 3 * (2 << (flags & 0x7)) : 0;
}

std::optional<GifLayout> readLayout(QByteArrayView bytes)
{
    if (!bytes.startsWith("GIF87a") && !bytes.startsWith("GIF89a"))
        return std::nullopt;
    GifBytes gif(bytes);
    gif.skip(6);
    GifLayout layout;
    const int width = gif.word();
    layout.canvas = QSize(width, gif.word());
    const int flags = gif.byte();
    const int backgroundIndex = gif.byte();
    gif.skip(1);
    layout.globalPalette = (flags & 0x80) != 0;
    // The position is now the start of the global palette, so this must precede the skip over it.
    // Without a global palette the value means nothing, but filledRegions then adds no fill and it
    // goes unused.
    layout.background = gif.colourAt(gif.position() + 3 * backgroundIndex);
    gif.skip(paletteBytes(flags));
    // Kept outside the loop because a graphic control block describes the image that follows it.
    GifFrame next;
    while (!gif.done()) {
        const int block = gif.byte();
        if (block == kExtension) {
            if (gif.byte() == kGraphicControl) {
                const int size = gif.byte();
                if (size >= 4) {
                    const int packed = gif.byte();
                    // For example, packed 0x09 gives disposal 2 and a transparent colour.
                    next.disposal = (packed >> 2) & 0x7;
                    next.transparent = (packed & 1) != 0;
                    gif.skip(size - 1);
                } else {
                    gif.skip(size);
                }
            }
            gif.skipSubBlocks();
        } else if (block == kImage) {
            const int left = gif.word();
            const int top = gif.word();
            const int frameWidth = gif.word();
            next.rect = QRect(left, top, frameWidth, gif.word());
            gif.skip(paletteBytes(gif.byte()) + 1); // and the code size
            gif.skipSubBlocks();
            // A frame whose data runs to the very end of the bytes is not listed, and cleared()
            // returns such a frame unchanged.
            if (gif.done())
                break;
            layout.frames.push_back(next);
            // Only the disposal is reset; `transparent` holds until another graphic control block
            // changes it.
            next.disposal = 0;
        } else {
            break; // the trailer, or what Qt's reader stops at too
        }
    }
    return layout;
}

// Where the fill may show in each frame: the canvas around the first frame
// when that leaves any, grown where a frame is cleared to the background,
// shrunk where a frame with no transparent colour draws.
std::vector<QRegion> filledRegions(const GifLayout& layout)
{
    const QRect canvas(QPoint(), layout.canvas);
    std::vector<QRegion> filled;
    QRegion fill;
    for (std::size_t i = 0; i < layout.frames.size(); ++i) {
        const GifFrame& frame = layout.frames[i];
        if (i == 0) {
            // An opaque 100x60 first frame at the top of a 100x100 canvas leaves the lower 40 rows
            // as fill.
            if (frame.rect != canvas && !frame.transparent && layout.globalPalette)
                fill = QRegion(canvas).subtracted(frame.rect);
        } else {
            const GifFrame& before = layout.frames[i - 1];
            // The previous frame is cleared before this one draws, so its area is added before
            // this frame's is taken away.
            if (before.disposal == kRestoreBackground && !before.transparent && layout.globalPalette)
                fill += before.rect & canvas;
            // A frame with a transparent colour may let the fill show through, so it removes
            // nothing.
            if (!frame.transparent)
                fill -= frame.rect;
        }
        filled.push_back(fill);
    }
    return filled;
}

} // namespace

std::optional<GifCanvasFill> GifCanvasFill::of(QByteArrayView bytes)
{
    const std::optional<GifLayout> layout = readLayout(bytes);
    if (!layout)
        return std::nullopt;
    std::vector<QRegion> filled = filledRegions(*layout);
    // Also true when no frames were found.
    if (std::all_of(filled.begin(), filled.end(), [](const QRegion& region) { return region.isEmpty(); }))
        return std::nullopt;
    return GifCanvasFill(layout->background, std::move(filled));
}

QImage GifCanvasFill::cleared(const QImage& frame, int number) const
{
    if (number < 0 || static_cast<std::size_t>(number) >= filled_.size() || filled_[number].isEmpty())
        return frame;
    // In this format each pixel is 32 bits with colour not multiplied by alpha, so it compares
    // directly with the background. If the frame already has it, the data is shared until
    // scanLine() detaches, leaving the caller's image untouched.
    QImage clear = frame.convertToFormat(QImage::Format_ARGB32);
    const QRgb background = background_ & RGB_MASK;
    for (const QRect& rect : filled_[number]) {
        // Regions are in canvas coordinates; clipping keeps the writes inside an image smaller
        // than the canvas. An empty result runs no rows.
        const QRect inside = rect & clear.rect();
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(clear.scanLine(y));
            for (int x = inside.left(); x <= inside.right(); ++x)
                if ((line[x] & RGB_MASK) == background)
                    line[x] = 0;
        }
    }
    return clear;
}

} // namespace vexilo
