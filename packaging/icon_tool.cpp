// Build-time helper: writes the program's icon picture as a PNG of the size the
// icon theme folder names, e.g. icon_tool mainicon.xpm out/32x32/x.png 32.

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: icon_tool SOURCE OUTPUT.png SIZE\n", stderr);
        return 2;
    }
    const int size = std::stoi(argv[3]);
    QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "icon_tool: cannot read %s\n", argv[1]);
        return 1;
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.width() != size || image.height() != size) {
        // Pixel art: scale without blurring its edges, centred on a square
        // transparent canvas as icon themes expect.
        const QImage scaled = image.scaled(size, size, Qt::KeepAspectRatio, Qt::FastTransformation);
        image = QImage(size, size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "icon_tool: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
