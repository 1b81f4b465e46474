#include "ui/preview/picture_colours.h"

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

#include <cmath>
#include <memory>
#include <vector>

namespace vexilo {

namespace {

// 1/2.2 as a PNG stores it (0.45455), read back by Qt as its inverse.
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

// Whether a PNG's chunks before its pixels give its gamma and nothing else
// of its colours (no profile, no sRGB mark, no primaries).
bool pngGivesGammaAlone(QByteArrayView bytes)
{
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return false;
    bool gamma = false;
    for (qsizetype at = 8; at + 8 <= bytes.size();) {
        const QByteArrayView type = bytes.sliced(at + 4, 4);
        if (type == "IDAT" || type == "IEND")
            break;
        if (type == "iCCP" || type == "sRGB" || type == "cHRM")
            return false;
        gamma = gamma || type == "gAMA";
        at += 12 + qsizetype{qFromBigEndian<quint32>(bytes.data() + at)};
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

void takeDisplayGammaAsSrgb(QImage& frame, QByteArrayView bytes)
{
    const QColorSpace space = frame.colorSpace();
    if (space.isValid() && space.primaries() == QColorSpace::Primaries::SRgb
        && space.transferFunction() == QColorSpace::TransferFunction::Gamma
        && std::abs(space.gamma() - kDisplayGamma) < kGammaTolerance && pngGivesGammaAlone(bytes))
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
