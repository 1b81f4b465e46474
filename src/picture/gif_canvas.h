#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QRegion>

#include <optional>
#include <vector>

namespace vexilo {

// Qt's GIF reader paints the canvas in the GIF's background colour where no
// frame has drawn yet: around a first frame smaller than the canvas when it
// declares no transparent colour, and where a frame is cleared "to the
// background" afterwards. The engine leaves the canvas clear there, so the
// page shows through. This finds where Qt painted so, frame by frame, from
// the GIF's blocks alone, and clears it again.
class GifCanvasFill {
public:
    // Nothing for a GIF none of whose frames Qt shows with such a fill, and
    // for what is no GIF.
    static std::optional<GifCanvasFill> of(QByteArrayView bytes);

    // Frame `number` (the first is 0) as Qt's reader gave it, with the
    // background colour cleared where only the fill can have put it.
    QImage cleared(const QImage& frame, int number) const;

private:
    GifCanvasFill(QRgb background, std::vector<QRegion> filled)
        : background_(background), filled_(std::move(filled))
    {
    }

    QRgb background_;
    std::vector<QRegion> filled_; // for each frame: where the fill may show
};

} // namespace vexilo
