/*
 * Makes encoded test pictures in memory: PNGs put together from chunks, and a CMYK JPEG with an
 * ICC profile inside. Chunks built here get their length and checksum from pngChunk(). pngOf()
 * fills its rows from sampleAt(), whose value at pixel 0,0 is also the transparent colour that
 * transparencyOf() announces, so those two depend on each other. For print colours,
 * cmykPrintingProfile() samples a simple ink model into a table, cmykJpeg() embeds the profile it
 * is given, and inksAsLinuxDrawsThem() lists the colours expected from the pair.
 */
#include "support/colour_pictures.h"

#include <QBuffer>
#include <QtEndian>

#include <cstdio>
#include <jpeglib.h>
#include <lcms2.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vexilo::test {

namespace {

// The PNG chunks' CRC-32, bit by bit: small pictures only.
quint32 pngCrc(const QByteArray& typeAndData)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : typeAndData) {
        crc ^= static_cast<unsigned char>(byte);
        // 0u - (crc & 1u) is all ones or zero, so the polynomial is applied only when the bit
        // shifted out was set.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The length counts the data alone, while the checksum covers type and data. `type` must be four
// letters.
QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray typeAndData = QByteArray(type) + data;
    return bigEndian(static_cast<quint32>(data.size())) + typeAndData + bigEndian(pngCrc(typeAndData));
}

// The printer's model: each ink takes away part of each of red, green and
// blue from an off-white paper, the result read as sRGB.
constexpr std::array<std::array<double, 3>, 4> kInkAbsorbs{{
    {0.85, 0.25, 0.05}, // cyan
    {0.08, 0.80, 0.25}, // magenta
    {0.02, 0.06, 0.85}, // yellow
    {0.88, 0.88, 0.88}, // black
}};
constexpr std::array<double, 3> kPaper{0.96, 0.95, 0.92};

struct SamplerCargo {
    cmsHTRANSFORM srgbToLab;
};

// Little CMS calls this for each grid point of the table, with inks from 0 to 65535. Each ink
// scales what the paper and the other inks leave: full cyan alone gives red 0.96 * (1 - 0.85) =
// 0.144. Returning 0 would stop the sampling.
int sampleCmykToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    std::array<double, 3> rgb = kPaper;
    for (std::size_t ink = 0; ink < 4; ++ink)
        for (std::size_t channel = 0; channel < 3; ++channel)
            rgb[channel] *= 1 - kInkAbsorbs[ink][channel] * in[ink] / 65535.0;
    cmsCIELab lab;
    cmsDoTransform(static_cast<SamplerCargo*>(cargo)->srgbToLab, rgb.data(), &lab, 1);
    // A table of 16-bit entries in a version 2 profile holds Lab in that
    // version's encoding.
    cmsFloat2LabEncodedV2(out, &lab);
    return 1;
}

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

} // namespace

QByteArray pngWithGammaOnly(const QImage& picture, double gamma)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "png");
    // An sRGB or iCCP chunk takes precedence over gAMA, so a picture carrying one would not test
    // the gamma at all.
    for (const char* colourChunk : {"gAMA", "sRGB", "iCCP", "cHRM"})
        if (png.contains(colourChunk))
            throw std::runtime_error("Qt wrote a colour chunk of its own");
    // After the signature (8 bytes) and the header chunk (25).
    const QByteArray gammaChunk = pngChunk("gAMA", bigEndian(static_cast<quint32>(gamma * 100000 + 0.5)));
    // PNG wants gAMA ahead of the palette and the pixel data; right after the header meets both.
    // The value is stored times 100000 and rounded, so 1/2.2 becomes 45455.
    return png.left(33) + gammaChunk + png.mid(33);
}

namespace {

int channelsOf(int colourType)
{
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

// A sample of the pattern: over every level of the depth, and for 16 bits
// one whose high byte alone equals the key's beside each key pixel.
quint32 sampleAt(const PngForm& form, int x, int y, int channel)
{
    // Palette pictures stop at 16 levels because pngOf() writes no more than 16 entries; a higher
    // index would have no colour.
    const quint32 levels = form.colourType == 3 ? std::min(1u << form.bitDepth, 16u) : 1u << form.bitDepth;
    // Differs by channel: at 8 bits the first three are 0x34, 0x4F and 0x6A.
    const quint32 key = (quint32(channel) * 0x2F1Bu + 0x1234u) % levels;
    if (form.blocks && (x / 40 + y / 40) % 3 == 0)
        return key;
    // Each block takes the sample of one pixel of the plain pattern. The form passed on leaves
    // `blocks` false, so this recurses just once.
    if (form.blocks)
        return sampleAt({form.colourType, form.bitDepth}, x / 40 + 1, y / 40, channel);
    // 0x1234 becomes 0x1235: a reader that compares only high bytes would wrongly make this pixel
    // transparent too.
    if (form.bitDepth == 16 && x % 3 == 1)
        return key ^ 1u;
    if ((x == 0 && y == 0) || (form.bitDepth == 16 && x % 3 == 0 && y % 2 == 0))
        return key;
    return (quint32(x) * 2654435761u + quint32(y) * 40503u + quint32(channel) * 977u) % levels;
}

// The rows as a PNG holds them: a filter byte, then the samples packed.
QByteArray pngRows(const PngForm& form, int width, int height)
{
    const int channels = channelsOf(form.colourType);
    QByteArray rows;
    for (int y = 0; y < height; ++y) {
        // Filter type 0: the row's bytes are stored as they are.
        rows.append('\0');
        quint32 bits = 0;
        int held = 0;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const quint32 sample = sampleAt(form, x, y, c);
                if (form.bitDepth == 16) {
                    rows.append(char(sample >> 8)).append(char(sample));
                    continue;
                }
                // The first pixel ends up in the highest bits. Depths of 1, 2, 4 and 8 all divide
                // 8, so `held` meets 8 exactly.
                bits = bits << form.bitDepth | sample;
                held += form.bitDepth;
                if (held == 8) {
                    rows.append(char(bits));
                    bits = 0;
                    held = 0;
                }
            }
        // Each row starts on a fresh byte: three 2-bit samples hold 6 bits and move up by 2.
        if (held > 0)
            rows.append(char(bits << (8 - held)));
    }
    return rows;
}

QByteArray bigEndian16(quint32 value)
{
    return QByteArray(1, char(value >> 8)) + QByteArray(1, char(value));
}

QByteArray transparencyOf(const PngForm& form)
{
    QByteArray data;
    // One alpha per palette entry, even ones rising from 0 to 238 and odd ones opaque.
    if (form.colourType == 3) {
        for (int i = 0; i < std::min(1 << form.bitDepth, 16); i += 2)
            data.append(char(i * 17)).append(char(255));
        return data;
    }
    // The key takes two bytes a channel at every depth. PNG allows it for grey and RGB only, so
    // callers leave transparentColour off for types 4 and 6.
    for (int c = 0; c < channelsOf(form.colourType); ++c)
        data += bigEndian16(sampleAt(form, 0, 0, c));
    return data;
}

} // namespace

QByteArray pngOf(const PngForm& form, int width, int height)
{
    QByteArray header = bigEndian(quint32(width)) + bigEndian(quint32(height));
    header.append(char(form.bitDepth)).append(char(form.colourType)).append(3, '\0');
    // The chunk order is PNG's: gAMA before PLTE, tRNS after PLTE, and all of them before IDAT.
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header);
    if (form.gamma != 0)
        png += pngChunk("gAMA", bigEndian(static_cast<quint32>(form.gamma * 100000 + 0.5)));
    if (form.colourType == 3) {
        QByteArray palette;
        for (int i = 0; i < std::min(1 << form.bitDepth, 16); ++i)
            palette.append(char(i * 16)).append(char(255 - i * 9)).append(char((i * 71) % 256));
        png += pngChunk("PLTE", palette);
    }
    if (form.transparentColour)
        png += pngChunk("tRNS", transparencyOf(form));
    png += pngChunk("IDAT", qCompress(pngRows(form, width, height)).mid(4)); // less Qt's length before the stream
    return png + pngChunk("IEND", {});
}

QByteArray cmykPrintingProfile()
{
    const Profile srgb(cmsCreate_sRGBProfile());
    const Profile lab(cmsCreateLab4Profile(nullptr));
    SamplerCargo cargo{cmsCreateTransform(srgb.get(), TYPE_RGB_DBL, lab.get(), TYPE_Lab_DBL,
                                          INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE)};
    // Lab as the connection space, as printing profiles have it.
    const Profile profile(cmsCreateProfilePlaceholder(nullptr));
    // Set before the tags are written, since Little CMS chooses the table's storage by version; it
    // must also match the Lab encoding in sampleCmykToLab().
    cmsSetProfileVersion(profile.get(), 2.1);
    cmsSetDeviceClass(profile.get(), cmsSigOutputClass);
    cmsSetColorSpace(profile.get(), cmsSigCmykData);
    cmsSetPCS(profile.get(), cmsSigLabData);
    cmsSetHeaderRenderingIntent(profile.get(), INTENT_PERCEPTUAL);
    // Despite its name, this pipeline ends in Lab.
    cmsPipeline* toXyz = cmsPipelineAlloc(nullptr, 4, 3);
    // Nine steps for each of four inks make 9 * 9 * 9 * 9 = 6561 grid points.
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(table, sampleCmykToLab, &cargo, 0);
    // The pipeline owns the stage from here on, so cmsPipelineFree() releases both.
    cmsPipelineInsertStage(toXyz, cmsAT_BEGIN, table);
    cmsWriteTag(profile.get(), cmsSigAToB0Tag, toXyz);
    cmsWriteTag(profile.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Test printing press");
    cmsWriteTag(profile.get(), cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    cmsPipelineFree(toXyz);
    cmsDeleteTransform(cargo.srgbToLab);

    cmsUInt32Number size = 0;
    // Without a buffer the call only reports the size; the second call fills the bytes.
    if (!cmsSaveProfileToMem(profile.get(), nullptr, &size))
        throw std::runtime_error("Little CMS did not write the profile");
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    cmsSaveProfileToMem(profile.get(), bytes.data(), &size);
    return bytes;
}

// Recorded results: a change to kInkAbsorbs, kPaper or the grid means taking them anew.
QList<DrawnInk> inksAsLinuxDrawsThem()
{
    return {
        {{0, 100, 100, 0}, qRgb(221, 44, 24)}, {{0, 0, 0, 50}, qRgb(133, 123, 114)},
        {{100, 0, 0, 0}, qRgb(35, 182, 223)},  {{0, 0, 100, 0}, qRgb(240, 228, 34)},
        {{0, 0, 0, 100}, qRgb(32, 33, 23)},    {{60, 30, 10, 10}, qRgb(107, 140, 171)},
    };
}

// Keeps the order, so stripe n of the JPEG belongs to entry n of the list.
QList<CmykBlock> inksOf(const QList<DrawnInk>& stripes)
{
    QList<CmykBlock> inks;
    for (const DrawnInk& stripe : stripes)
        inks << stripe.ink;
    return inks;
}

QByteArray cmykJpeg(int width, int height, const QList<CmykBlock>& blocks, const QByteArray& profile)
{
    jpeg_compress_struct compress{};
    jpeg_error_mgr errors{};
    compress.err = jpeg_std_error(&errors); // a fault in a fixture ends the test run
    jpeg_create_compress(&compress);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // The library allocates and may replace this buffer, so `out` is read only after
    // jpeg_finish_compress() and released with free().
    jpeg_mem_dest(&compress, &out, &outSize);
    compress.image_width = static_cast<JDIMENSION>(width);
    compress.image_height = static_cast<JDIMENSION>(height);
    compress.input_components = 4;
    compress.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&compress); // CMYK kept, with the Adobe marker
    jpeg_set_quality(&compress, 100, TRUE);
    jpeg_start_compress(&compress, TRUE);
    // Has to come after jpeg_start_compress() and before the first scanline.
    jpeg_write_icc_profile(&compress, reinterpret_cast<const JOCTET*>(profile.constData()),
                           static_cast<unsigned int>(profile.size()));
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 4);
    for (int x = 0; x < width; ++x) {
        // Shares the width out evenly: with 100 columns and 6 blocks, column 16 is still block 0
        // and column 17 is block 1. `blocks` must not be empty.
        const CmykBlock& block = blocks[x * blocks.size() / width];
        const int inks[4] = {block.cyan, block.magenta, block.yellow, block.black};
        // Rounded to the nearest step: 50 per cent gives 128 and is stored as 127, 100 per cent as
        // 0.
        for (int ink = 0; ink < 4; ++ink) // stored inverted: 255 is no ink
            row[static_cast<std::size_t>(x) * 4 + ink] = static_cast<JSAMPLE>(255 - (inks[ink] * 255 + 50) / 100);
    }
    JSAMPROW rows[1] = {row.data()};
    while (compress.next_scanline < compress.image_height)
        jpeg_write_scanlines(&compress, rows, 1);
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);
    QByteArray jpeg(reinterpret_cast<const char*>(out), static_cast<qsizetype>(outSize));
    std::free(out);
    return jpeg;
}

} // namespace vexilo::test
