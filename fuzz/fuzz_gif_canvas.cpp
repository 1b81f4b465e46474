// A GIF from outside, as the picture page takes it: where Qt's reader filled
// the canvas with the background colour is found from the GIF's blocks
// alone, and nothing for what is no GIF. Clearing a frame changes nothing
// but pixels of that one colour, each to clear, and nothing in a frame the
// GIF cannot hold.

#include "fuzz_check.h"

#include "picture/gif_canvas.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdint>
#include <optional>

namespace {

// Few frames, and small ones, keep each run short: the fill is found for
// every frame all the same.
constexpr int kFramesDecoded = 4;
constexpr int kAllocationLimitMb = 16;

bool isGif(const QByteArray& bytes)
{
    return bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a");
}

// `cleared` is `frame` with some pixels of one colour made clear.
void checkCleared(const QImage& frame, const QImage& cleared)
{
    VEXILO_FUZZ_CHECK(cleared.size() == frame.size());
    const QImage before = frame.convertToFormat(QImage::Format_ARGB32);
    const QImage after = cleared.convertToFormat(QImage::Format_ARGB32);
    std::optional<QRgb> fill;
    for (int y = 0; y < before.height(); ++y) {
        const auto* was = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* is = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        for (int x = 0; x < before.width(); ++x) {
            if (is[x] == was[x])
                continue;
            VEXILO_FUZZ_CHECK(is[x] == 0);
            const QRgb colour = was[x] & RGB_MASK;
            VEXILO_FUZZ_CHECK(!fill || *fill == colour);
            fill = colour;
        }
    }
}

// A frame of pixels taken from a GIF's bytes, so that clearing is tried on
// colours the GIF names whether or not Qt's reader takes it.
QImage frameOfBytes(const QByteArray& gif)
{
    QImage frame(16, 16, QImage::Format_ARGB32);
    const auto channel = [&gif](qsizetype at) { return static_cast<unsigned char>(gif[at % gif.size()]); };
    for (int i = 0; i < 16 * 16; ++i)
        frame.setPixel(i % 16, i / 16, qRgb(channel(3 * i), channel(3 * i + 1), channel(3 * i + 2)));
    return frame;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QImageReader::setAllocationLimit(kAllocationLimitMb);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<vexilo::GifCanvasFill> fill = vexilo::GifCanvasFill::of(bytes);
    if (!isGif(bytes))
        VEXILO_FUZZ_CHECK(!fill);
    if (!fill)
        return 0;

    const QImage made = frameOfBytes(bytes);
    checkCleared(made, fill->cleared(made, 0));
    // Every frame takes ten bytes of the file at least.
    VEXILO_FUZZ_CHECK(fill->cleared(made, -1) == made);
    VEXILO_FUZZ_CHECK(fill->cleared(made, static_cast<int>(size / 10)) == made);

    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, "gif");
    int number = 0;
    for (QImage frame; number < kFramesDecoded && reader.read(&frame); ++number)
        checkCleared(frame, fill->cleared(frame, number));
    return 0;
}
