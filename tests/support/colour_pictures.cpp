#include "support/colour_pictures.h"

#include <QBuffer>
#include <QtEndian>

#include <stdexcept>

namespace vexilo::test {

namespace {

// The PNG chunks' CRC-32, bit by bit: small pictures only.
quint32 pngCrc(const QByteArray& typeAndData)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : typeAndData) {
        crc ^= static_cast<unsigned char>(byte);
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

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray typeAndData = QByteArray(type) + data;
    return bigEndian(static_cast<quint32>(data.size())) + typeAndData + bigEndian(pngCrc(typeAndData));
}

} // namespace

QByteArray pngWithGammaOnly(const QImage& picture, double gamma)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "png");
    for (const char* colourChunk : {"gAMA", "sRGB", "iCCP", "cHRM"})
        if (png.contains(colourChunk))
            throw std::runtime_error("Qt wrote a colour chunk of its own");
    // After the signature (8 bytes) and the header chunk (25).
    const QByteArray gammaChunk = pngChunk("gAMA", bigEndian(static_cast<quint32>(gamma * 100000 + 0.5)));
    return png.left(33) + gammaChunk + png.mid(33);
}

} // namespace vexilo::test
