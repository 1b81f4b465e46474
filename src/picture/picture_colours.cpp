#include "picture/picture_colours.h"

#include "core/preview/picture_limits.h"

#include <QColorSpace>
#include <QTransform>
#include <QtEndian>

#ifdef VEXILO_CMYK_PROFILES
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <lcms2.h>
#endif

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace vexilo {

namespace {

// The display gamma the engine converts a PNG's gamma to; 1/2.2 as a PNG
// stores it (0.45455) Qt reads back as its inverse.
constexpr float kDisplayGamma = 2.2f;
constexpr float kGammaTolerance = 0.001f;

#ifdef VEXILO_CMYK_PROFILES
// The engine converts through a CMYK profile's A2B0 table (the perceptual
// one) to sRGB, with no black point compensation, and leaves the profile's
// paper as it is rather than making it white.
constexpr cmsUInt32Number kEngineIntent = INTENT_PERCEPTUAL;
constexpr cmsUInt32Number kEngineFlags = cmsFLAGS_NOWHITEONWHITEFIXUP;

// libjpeg reports a fault by calling its error exit, which must not return:
// it leaves by long jump to where the decode began.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

[[noreturn]] void leaveDecode(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}

void ignoreMessage(j_common_ptr, int) {}

struct Decompress {
    jpeg_decompress_struct info{};
    JpegErrors errors{};

    Decompress()
    {
        info.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = leaveDecode;
        errors.manager.emit_message = ignoreMessage;
        jpeg_create_decompress(&info);
    }
    ~Decompress() { jpeg_destroy_decompress(&info); }
    Decompress(const Decompress&) = delete;
    Decompress& operator=(const Decompress&) = delete;
};

// The two steps that can long jump hold nothing that needs destroying.
bool readHeader(Decompress& jpeg, const QByteArray& bytes)
{
    if (setjmp(jpeg.errors.escape))
        return false;
    jpeg_mem_src(&jpeg.info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_save_markers(&jpeg.info, JPEG_APP0 + 2, 0xffff);
    return jpeg_read_header(&jpeg.info, TRUE) == JPEG_HEADER_OK;
}

// The engine takes black out as plain ink first, darkening cyan, magenta and
// yellow by it, and gives the profile no black: each pixel's inks (stored
// inverted, 255 for none) so folded.
void foldBlackIntoInks(unsigned char* inks, JDIMENSION width)
{
    for (JDIMENSION x = 0; x < width; ++x, inks += 4) {
        for (int ink = 0; ink < 3; ++ink)
            inks[ink] = static_cast<unsigned char>(inks[ink] * inks[3] / 255);
        inks[3] = 255;
    }
}

bool readThroughTransform(Decompress& jpeg, cmsHTRANSFORM transform, unsigned char* inks, QImage& into)
{
    if (setjmp(jpeg.errors.escape))
        return false;
    jpeg.info.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&jpeg.info);
    while (jpeg.info.output_scanline < jpeg.info.output_height) {
        const int y = static_cast<int>(jpeg.info.output_scanline);
        JSAMPROW row = inks;
        jpeg_read_scanlines(&jpeg.info, &row, 1);
        foldBlackIntoInks(inks, jpeg.info.output_width);
        cmsDoTransform(transform, inks, into.scanLine(y), jpeg.info.output_width);
    }
    jpeg_finish_decompress(&jpeg.info);
    return true;
}

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Transform = std::unique_ptr<void, TransformDeleter>;

struct FreeDeleter {
    void operator()(JOCTET* data) const { std::free(data); }
};

// The embedded profile when it is a CMYK one.
Profile cmykProfileOf(Decompress& jpeg)
{
    JOCTET* data = nullptr;
    unsigned int size = 0;
    if (!jpeg_read_icc_profile(&jpeg.info, &data, &size))
        return nullptr;
    const std::unique_ptr<JOCTET, FreeDeleter> owned(data);
    Profile profile(cmsOpenProfileFromMem(data, size));
    if (!profile || cmsGetColorSpace(profile.get()) != cmsSigCmykData)
        return nullptr;
    return profile;
}

#endif

constexpr QByteArrayView kPngSignature("\x89PNG\r\n\x1a\n");
constexpr int kPngRgb = 2;

// A PNG's chunk: where it starts (its length field) and its data's length.
struct PngChunk {
    qsizetype at = 0;
    qsizetype length = 0;
    QByteArrayView type;
};

// The chunks before the pixels, while they lie whole in the bytes.
QList<PngChunk> chunksBeforePixels(QByteArrayView bytes)
{
    QList<PngChunk> chunks;
    for (qsizetype at = kPngSignature.size(); at + 12 <= bytes.size();) {
        const auto length = qsizetype{qFromBigEndian<quint32>(bytes.data() + at)};
        const QByteArrayView type = bytes.sliced(at + 4, 4);
        if (type == "IDAT" || type == "IEND" || length > bytes.size() - at - 12)
            break;
        chunks.append({at, length, type});
        at += 12 + length;
    }
    return chunks;
}

// Each colour sample of a 16-bit frame to the power `exponent`, alpha as it is.
QImage deepSamplesRaised(const QImage& frame, double exponent)
{
    std::vector<quint16> power(65536);
    for (std::size_t v = 0; v < power.size(); ++v)
        power[v] = static_cast<quint16>(std::lround(65535 * std::pow(double(v) / 65535, exponent)));
    QImage raised = frame.convertToFormat(frame.hasAlphaChannel() ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
    for (int y = 0; y < raised.height(); ++y) {
        auto* line = reinterpret_cast<QRgba64*>(raised.scanLine(y));
        for (int x = 0; x < raised.width(); ++x)
            line[x] = QRgba64::fromRgba64(power[line[x].red()], power[line[x].green()], power[line[x].blue()],
                                          line[x].alpha());
    }
    return raised;
}

// The same for a frame of 8 bits a sample or fewer, through its colour
// table when it has one.
QImage withSamplesRaised(QImage frame, double exponent)
{
    if (frame.depth() == 64 || frame.format() == QImage::Format_Grayscale16)
        return deepSamplesRaised(frame, exponent);
    std::array<int, 256> power{};
    for (std::size_t v = 0; v < power.size(); ++v)
        power[v] = static_cast<int>(std::lround(255 * std::pow(double(v) / 255, exponent)));
    const auto raised = [&power](QRgb c) { return qRgba(power[qRed(c)], power[qGreen(c)], power[qBlue(c)], qAlpha(c)); };
    if (frame.colorCount() > 0) {
        QList<QRgb> colours = frame.colorTable();
        for (QRgb& colour : colours)
            colour = raised(colour);
        frame.setColorTable(colours);
        return frame;
    }
    frame = frame.convertToFormat(frame.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            line[x] = raised(line[x]);
    }
    return frame;
}

// Whether a PNG's chunks before its pixels give its gamma and nothing else
// of its colours (no profile, no sRGB mark, no primaries).
bool pngGivesGammaAlone(QByteArrayView bytes)
{
    if (!bytes.startsWith(kPngSignature))
        return false;
    bool gamma = false;
    for (const PngChunk& chunk : chunksBeforePixels(bytes)) {
        if (chunk.type == "iCCP" || chunk.type == "sRGB" || chunk.type == "cHRM")
            return false;
        gamma = gamma || chunk.type == "gAMA";
    }
    return gamma;
}

#ifdef VEXILO_CMYK_PROFILES
// As Qt's reader turns a picture by its EXIF data: mirrored, then turned a
// quarter clockwise.
QImage turned(const QImage& image, QImageIOHandler::Transformations turn)
{
    QImage result = image.mirrored(turn.testFlag(QImageIOHandler::TransformationMirror),
                                   turn.testFlag(QImageIOHandler::TransformationFlip));
    if (turn.testFlag(QImageIOHandler::TransformationRotate90))
        result = result.transformed(QTransform().rotate(90));
    return result;
}
#endif

} // namespace

QImage withoutPalette(QImage frame)
{
    switch (frame.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        return frame.convertToFormat(frame.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
    default: return frame;
    }
}

std::optional<PngColourKey> deepRgbColourKeyOf(const QByteArray& bytes)
{
    if (!bytes.startsWith(kPngSignature))
        return std::nullopt;
    const QList<PngChunk> chunks = chunksBeforePixels(bytes);
    if (chunks.isEmpty() || chunks.front().type != "IHDR" || chunks.front().length != 13)
        return std::nullopt;
    const char* header = bytes.constData() + chunks.front().at + 8;
    if (header[8] != 16 || header[9] != kPngRgb)
        return std::nullopt;
    for (const PngChunk& chunk : chunks) {
        if (chunk.type != "tRNS" || chunk.length != 6)
            continue;
        const char* key = bytes.constData() + chunk.at + 8;
        return PngColourKey{bytes.left(chunk.at) + bytes.mid(chunk.at + 12 + chunk.length),
                            qFromBigEndian<quint16>(key), qFromBigEndian<quint16>(key + 2),
                            qFromBigEndian<quint16>(key + 4)};
    }
    return std::nullopt;
}

QImage withKeyTransparent(const QImage& frame, const PngColourKey& key)
{
    QImage keyed = frame.convertToFormat(QImage::Format_RGBA64);
    for (int y = 0; y < keyed.height(); ++y) {
        auto* line = reinterpret_cast<QRgba64*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            if (line[x].red() == key.red && line[x].green() == key.green && line[x].blue() == key.blue)
                line[x].setAlpha(0);
    }
    return keyed;
}

QImage withDeepSamplesCut(const QImage& frame)
{
    if (frame.depth() != 64 && frame.format() != QImage::Format_Grayscale16)
        return frame;
    const QImage deep = frame.convertToFormat(frame.hasAlphaChannel() ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
    QImage cut(deep.size(), frame.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (cut.isNull())
        return {};
    cut.setColorSpace(frame.colorSpace());
    for (int y = 0; y < deep.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgba64*>(deep.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(cut.scanLine(y));
        for (int x = 0; x < deep.width(); ++x)
            to[x] = qRgba(from[x].red() >> 8, from[x].green() >> 8, from[x].blue() >> 8, from[x].alpha() >> 8);
    }
    return cut;
}

void takeGammaAsTheEngineDoes(QImage& frame, QByteArrayView bytes)
{
    const QColorSpace space = frame.colorSpace();
    if (!space.isValid() || space.primaries() != QColorSpace::Primaries::SRgb
        || space.transferFunction() != QColorSpace::TransferFunction::Gamma || !pngGivesGammaAlone(bytes))
        return;
    // Qt gives the curve from the file to light: the file's gamma's inverse.
    if (std::abs(space.gamma() - kDisplayGamma) >= kGammaTolerance)
        frame = withSamplesRaised(std::move(frame), space.gamma() / kDisplayGamma);
    frame.setColorSpace(QColorSpace(QColorSpace::SRgb));
}

#ifdef VEXILO_CMYK_PROFILES
namespace {

bool readsCmykHeader(Decompress& jpeg, const QByteArray& bytes)
{
    return readHeader(jpeg, bytes)
        && (jpeg.info.jpeg_color_space == JCS_CMYK || jpeg.info.jpeg_color_space == JCS_YCCK);
}

} // namespace

bool goesThroughProfile(const QByteArray& bytes)
{
    Decompress jpeg;
    return readsCmykHeader(jpeg, bytes) && cmykProfileOf(jpeg) != nullptr;
}

std::optional<QImage> cmykJpegThroughProfile(const QByteArray& bytes, QImageIOHandler::Transformations turn)
{
    Decompress jpeg;
    if (!readsCmykHeader(jpeg, bytes))
        return std::nullopt;
    const Profile cmyk = cmykProfileOf(jpeg);
    // Too large a picture is left to Qt's reader, which refuses it.
    if (!cmyk
        || qint64{jpeg.info.image_width} * jpeg.info.image_height * 4
            > qint64{kPictureAllocationLimitMb} * 1024 * 1024)
        return std::nullopt;
    const Profile srgb(cmsCreate_sRGBProfile());
    // The inks are stored inverted, as print workflows write them; the
    // engine takes every CMYK JPEG so.
    const Transform transform(
        cmsCreateTransform(cmyk.get(), TYPE_CMYK_8_REV, srgb.get(), TYPE_RGB_8, kEngineIntent, kEngineFlags));
    if (!transform)
        return std::nullopt;
    QImage frame(static_cast<int>(jpeg.info.image_width), static_cast<int>(jpeg.info.image_height),
                 QImage::Format_RGB888);
    if (frame.isNull())
        return std::nullopt;
    std::vector<unsigned char> inks(std::size_t{jpeg.info.image_width} * 4);
    if (!readThroughTransform(jpeg, transform.get(), inks.data(), frame))
        return std::nullopt;
    return turned(frame, turn);
}

#else
// Built without Little CMS and libjpeg (the Windows build for now): every
// CMYK JPEG goes to Qt's reader.
std::optional<QImage> cmykJpegThroughProfile(const QByteArray&, QImageIOHandler::Transformations)
{
    return std::nullopt;
}

bool goesThroughProfile(const QByteArray&)
{
    return false;
}
#endif

} // namespace vexilo
