// Checks the made icons.
//   icon_check PNG SIZE
//     The PNG is SIZE x SIZE, its corners are transparent (icons sit on any
//     background), and it shows a picture: enough visible pixels in several
//     colours, not an empty or flat-filled square.
//   icon_check --same-design PNG REFERENCE
//     The PNG shows the same picture as REFERENCE (the window's MAINICON) at
//     the same size: the same pixels are visible, in nearly the same colours.

#include <QColor>
#include <QImage>
#include <QSet>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

QImage load(const char* path)
{
    QImage image(QString::fromLocal8Bit(path));
    if (image.isNull()) {
        std::fprintf(stderr, "icon_check: cannot read %s\n", path);
        std::exit(1);
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool visible(QRgb pixel) { return qAlpha(pixel) >= 128; }

int checkIcon(const char* path, int size)
{
    const QImage image = load(path);
    if (image.width() != size || image.height() != size) {
        std::printf("%s: %dx%d, expected %dx%d\n", path, image.width(), image.height(), size, size);
        return 1;
    }
    const int last = size - 1;
    for (const auto& [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}}) {
        if (qAlpha(image.pixel(x, y)) != 0) {
            std::printf("%s: corner (%d,%d) is not transparent\n", path, x, y);
            return 1;
        }
    }
    int shown = 0;
    QSet<QRgb> colours;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (!visible(pixel))
                continue;
            ++shown;
            // Coarse bins, so that edge smoothing does not pass for a picture.
            colours.insert(qRgb(qRed(pixel) & 0xC0, qGreen(pixel) & 0xC0, qBlue(pixel) & 0xC0));
        }
    }
    const double coverage = double(shown) / (size * size);
    std::printf("%s: %dx%d, %.0f%% visible, %lld colour groups\n", path, size, size,
                coverage * 100, static_cast<long long>(colours.size()));
    // The lens and handle cover about half of the square.
    if (coverage < 0.3 || coverage > 0.8) {
        std::printf("%s: visible share %.2f is outside 0.3..0.8\n", path, coverage);
        return 1;
    }
    if (colours.size() < 5) {
        std::printf("%s: only %lld colour groups\n", path, static_cast<long long>(colours.size()));
        return 1;
    }
    return 0;
}

int checkSameDesign(const char* path, const char* referencePath)
{
    const QImage image = load(path);
    const QImage reference = load(referencePath);
    if (image.size() != reference.size()) {
        std::printf("%s and %s differ in size\n", path, referencePath);
        return 1;
    }
    int pixels = 0;
    int agreeing = 0;
    int both = 0;
    double distance = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb a = image.pixel(x, y);
            const QRgb b = reference.pixel(x, y);
            ++pixels;
            if (visible(a) == visible(b))
                ++agreeing;
            if (visible(a) && visible(b)) {
                ++both;
                distance += std::hypot(qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b));
            }
        }
    }
    const double shapeMatch = double(agreeing) / pixels;
    const double meanDistance = both > 0 ? distance / both : 442;
    std::printf("%s against %s: shape %.1f%% alike, mean colour distance %.0f\n", path,
                referencePath, shapeMatch * 100, meanDistance);
    // A redrawing smooths edges and moves boundaries by a pixel or so; a
    // different outline or palette is far beyond these.
    if (shapeMatch < 0.93 || meanDistance > 60) {
        std::printf("not the same design as %s\n", referencePath);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QString::fromLatin1(argv[1]) == QLatin1String("--same-design"))
        return checkSameDesign(argv[2], argv[3]);
    if (argc == 3)
        return checkIcon(argv[1], std::atoi(argv[2]));
    std::fputs("usage: icon_check PNG SIZE | icon_check --same-design PNG REFERENCE\n", stderr);
    return 2;
}
