#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>

// Pictures with colour profiles, made by the tests and benchmarks: a
// wide-gamut RGB profile made with LittleCMS, put into JPEGs (APP2 markers,
// split over several when asked), PNGs (iCCP) and TIFFs (tag 34675), and CMYK
// JPEGs, plain or in Adobe's inverted form.
namespace Fixtures {

// An RGB profile with Adobe RGB's primaries and a gamma of 2.2. outputClass:
// marked as a printer's profile, which LittleCMS takes for RGB pixels but
// Qt's own profile reader refuses (so the program reads it from the file).
QByteArray wideGamutProfile(bool outputClass = false);
// The wide-gamut working spaces photographs are edited and shared in, made
// with LittleCMS from their primaries, white and tone curves: ProPhoto (ROMM),
// an Adobe RGB (1998) compatible one, Wide Gamut RGB and ECI-RGB v4 (L* curve).
// ProPhotoTables: ProPhoto's colours given by a table profile (an AToB0
// pipeline of curves and a matrix), with no matrix and tone-curve tags.
enum class Gamut { ProPhoto, AdobeRgb, WideGamut, EciRgbV4, ProPhotoTables };
QByteArray gamutProfile(Gamut gamut);
// Every colour of a cube through 8-bit RGB: each channel's levels 0 to 15,
// then every third one, and 255 (the dark end, where conversions go wrong,
// at every step).
QImage colourSweep();

// LittleCMS's own sRGB profile.
QByteArray srgbProfile();
// The system's print profile of that name (ghostscript's), empty when absent.
QByteArray systemProfile(const QString &name);

// A picture of flat patches, one colour each, 32 pixels square, in rows of three.
constexpr int patchSide = 32;
QImage patches(const QList<QColor> &colours);
// The centre of patch i.
QPoint patchCentre(int i);
// The colours of patches() used by the colour tests: saturated ones, where a
// wide gamut differs most, and a grey.
QList<QColor> testColours();

// jpeg with icc in APP2 markers of at most chunk bytes of profile each, after its SOI.
QByteArray withJpegProfile(const QByteArray &jpeg, const QByteArray &icc, int chunk = 65519);
// png with icc in an iCCP chunk after its IHDR (already compressed: compressed).
QByteArray withPngProfile(const QByteArray &png, const QByteArray &icc, bool compressed = false);
// An uncompressed 8-bit RGB TIFF of image, with icc in tag 34675 when given.
QByteArray tiffData(const QImage &image, const QByteArray &icc = QByteArray());

// CMYK samples, four bytes a pixel as inks from 0 (none) to 255 (full).
struct Cmyk
{
    int width = 0;
    int height = 0;
    QByteArray samples;
};
// Flat patches of those inks (rows of three patches).
Cmyk cmykPatches(const QList<QList<int>> &inks);
QList<QList<int>> testInks();
// A CMYK JPEG of them: inverted stores them as Adobe's programs do (255: no
// ink) with its Adobe marker; otherwise plain, without one.
QByteArray cmykJpeg(const Cmyk &cmyk, bool inverted, int quality = 100);

} // namespace Fixtures
