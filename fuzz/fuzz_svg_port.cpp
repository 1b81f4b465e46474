// The port of Qt SVG 5.15.8 that vexilo.exe links (scripts/windows-qt/):
// any bytes are read and drawn without a fault, and a document read that
// holds no animation is drawn the same twice over.

#include "fuzz_check.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtSvg/qsvgrenderer.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

constexpr QSize kCanvas(48, 32);

QImage drawn(QSvgRenderer& renderer)
{
    QImage picture(kCanvas, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    renderer.render(&painter);
    painter.end();
    return picture;
}

// Whether the text holds an animation element (animate, animateColor,
// animateMotion, animateTransform, set), with or without a prefix.
bool mayAnimate(const QByteArray& bytes)
{
    return bytes.contains("animate") || bytes.contains("<set") || bytes.contains(":set");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Text needs the font database, which needs the application.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static std::unique_ptr<QGuiApplication> application = std::make_unique<QGuiApplication>(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid())
        return 0;
    const QImage first = drawn(renderer);
    // Animations draw by the clock, also those of a document nested in this
    // one, which does not say it is animated.
    if (renderer.animated() || mayAnimate(bytes))
        return 0;
    VEXILO_FUZZ_CHECK(first == drawn(renderer));
    return 0;
}
