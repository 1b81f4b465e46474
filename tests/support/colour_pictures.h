#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>

namespace vexilo::test {

// Pictures in forms Qt does not write, made here from their parts.

// A PNG of `picture` (drawn without a colour space) with a gAMA chunk of
// `gamma` and no other colour chunk.
QByteArray pngWithGammaOnly(const QImage& picture, double gamma);

// A PNG of any colour type and bit depth, written chunk by chunk: its
// samples a pattern over the depth's whole range, so neighbours differ.
struct PngForm {
    int colourType = 2; // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int bitDepth = 8;
    bool transparentColour = false; // a tRNS chunk: the key of the pixel at 0,0, or palette alphas
    double gamma = 0; // a gAMA chunk when not 0
    bool blocks = false; // samples the same over blocks of 40 x 40, the key's every third
};
QByteArray pngOf(const PngForm& form, int width, int height);

// A small CMYK printing profile (ICC version 2, CMYK to Lab), made with
// Little CMS: its inks are impure and its paper off-white, so colours
// converted through it differ plainly from CMYK taken as plain ink.
QByteArray cmykPrintingProfile();

// One block of a CMYK picture: its ink in per cent (cyan, magenta, yellow, black).
struct CmykBlock {
    int cyan, magenta, yellow, black;
};

// A CMYK JPEG as print workflows write it (inverted ink values, the Adobe
// marker), `width` x `height`, split into vertical stripes of `blocks` left
// to right, with `profile` embedded as its ICC profile.
QByteArray cmykJpeg(int width, int height, const QList<CmykBlock>& blocks, const QByteArray& profile);

// Inks of a CMYK picture's stripes, each with the colour the Linux build
// draws it in through cmykPrintingProfile(), as the engine converts it.
// The Linux tests hold the drawing to these colours (and to the engine's),
// and the Windows window's test, where no engine runs, holds that build to
// the same.
struct DrawnInk {
    CmykBlock ink;
    QRgb drawn;
};
QList<DrawnInk> inksAsLinuxDrawsThem();
QList<CmykBlock> inksOf(const QList<DrawnInk>& stripes);

} // namespace vexilo::test
