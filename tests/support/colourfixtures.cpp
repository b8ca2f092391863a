/*
 * Builds, in memory, the colour profiles, patch pictures and profiled image files that colour
 * tests read back. Profiles are LittleCMS handles until saved() turns them into bytes and closes
 * them, so settings on a handle have to come first. The container functions splice those bytes
 * into a finished JPEG or PNG at a fixed place, or write a TIFF by hand from offsets computed
 * beforehand. RGB and CMYK patches share one grid of three columns, which patchCentre() also
 * follows. A profile or JPEG that could not be made comes back as an empty array.
 */
#include "colourfixtures.h"

#include "fixtures.h"

#include <QFile>
#include <QPainter>
#include <QtEndian>

#include <lcms2.h>
#include <turbojpeg.h>

#include <zlib.h>

namespace Fixtures {

namespace {

// Takes ownership of profile: it is closed on success and on failure alike, so callers must not
// touch the handle afterwards. The first cmsSaveProfileToMem call, with no buffer, only reports
// the size; the second fills the buffer. A null profile gives an empty array, which lets callers
// pass on a failed creation unchecked.
QByteArray saved(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    QByteArray icc;
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        icc.resize(int(size));
        if (!cmsSaveProfileToMem(profile, icc.data(), &size))
            icc.clear();
    }
    if (profile)
        cmsCloseProfile(profile);
    return icc;
}

} // namespace

QByteArray srgbProfile()
{
    return saved(cmsCreate_sRGBProfile());
}

QByteArray wideGamutProfile(bool outputClass)
{
    const cmsCIExyY white {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve *gamma = cmsBuildGamma(nullptr, 2.2);
    // One curve serves the three channels, so it is freed once. The profile holds its own copies
    // by then.
    cmsToneCurve *curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    if (!profile)
        return QByteArray();
    // The version and class live in the handle, so they have to be set before saved() writes it
    // out and closes it.
    cmsSetProfileVersion(profile, 2.1);
    if (outputClass)
        cmsSetDeviceClass(profile, cmsSigOutputClass);
    return saved(profile);
}

namespace {

// A profile giving the colours of matrix profile icc by an AToB0 pipeline
// (its curves, then its matrix into XYZ), without the tags of a matrix profile.
QByteArray tableProfile(const QByteArray &icc)
{
    cmsHPROFILE shaper = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    if (!shaper)
        return QByteArray();
    const cmsTagSignature curveTags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    const cmsTagSignature colorantTags[3]
            = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    cmsToneCurve *curves[3];
    cmsFloat64Number matrix[9];
    for (int c = 0; c < 3; ++c) {
        // cmsReadTag returns pointers that belong to shaper, so it must stay open until the stages
        // below have copied the curves.
        curves[c] = static_cast<cmsToneCurve *>(cmsReadTag(shaper, curveTags[c]));
        const auto *xyz = static_cast<const cmsCIEXYZ *>(cmsReadTag(shaper, colorantTags[c]));
        // Into XYZ as the profile connection space encodes it (1 + 32767/32768 full).
        const double scale = 1.0 / (1.0 + 32767.0 / 32768.0);
        // The matrix is stored row by row, with one colorant in each column: green's Y lands at
        // index 1 * 3 + 1 = 4. The scale is about 0.5, so a Y of 0.7 is stored as roughly 0.35.
        matrix[0 * 3 + c] = xyz->X * scale;
        matrix[1 * 3 + c] = xyz->Y * scale;
        matrix[2 * 3 + c] = xyz->Z * scale;
    }
    cmsPipeline *pipeline = cmsPipelineAlloc(nullptr, 3, 3);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, curves));
    cmsPipelineInsertStage(pipeline,
                           cmsAT_END,
                           cmsStageAllocMatrix(nullptr, 3, 3, matrix, nullptr));
    // As the tag is written: curves, a matrix, and curves (here none) after it.
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsHPROFILE table = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(table, 4.3);
    cmsSetDeviceClass(table, cmsSigDisplayClass);
    cmsSetColorSpace(table, cmsSigRgbData);
    cmsSetPCS(table, cmsSigXYZData);
    cmsWriteTag(table, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    // Writing the tag stores a copy of the pipeline, so the pipeline itself is still ours to free.
    cmsWriteTag(table, cmsSigAToB0Tag, pipeline);
    cmsPipelineFree(pipeline);
    cmsCloseProfile(shaper);
    return saved(table);
}

} // namespace

QByteArray gamutProfile(Gamut gamut)
{
    const cmsCIExyY d50 {0.3457, 0.3585, 1.0};
    const cmsCIExyY d65 {0.3127, 0.3290, 1.0};
    // D50 holds for the spaces below unless a case replaces it, as AdobeRgb does.
    cmsCIExyY white = d50;
    cmsCIExyYTRIPLE primaries {};
    cmsToneCurve *curve = nullptr;
    switch (gamut) {
    case Gamut::ProPhotoTables:
        // Builds the matrix profile first and converts it, so both forms come from the same
        // primaries and curve.
        return tableProfile(gamutProfile(Gamut::ProPhoto));
    case Gamut::ProPhoto:
        primaries = {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
        curve = cmsBuildGamma(nullptr, 1.8);
        break;
    case Gamut::AdobeRgb:
        white = d65;
        primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
        // 563 / 256 is 2.19921875, the exact gamma of the Adobe RGB encoding rather than a rounded
        // 2.2.
        curve = cmsBuildGamma(nullptr, 563.0 / 256);
        break;
    case Gamut::WideGamut:
        primaries = {{0.7347, 0.2653, 1.0}, {0.1152, 0.8264, 1.0}, {0.1566, 0.0177, 1.0}};
        curve = cmsBuildGamma(nullptr, 563.0 / 256);
        break;
    case Gamut::EciRgbV4: {
        primaries = {{0.67, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.14, 0.08, 1.0}};
        // CIE L*: ((L + 16) / 116)^3 above L 8, L / 903.3 below.
        const cmsFloat64Number lstar[5] = {3.0, 1 / 1.16, 0.16 / 1.16, 1 / 9.033, 0.08};
        // Type 4 takes g, a, b, c, d: (a x + b)^g from d upwards and c x below it. At x = 1 the
        // sum is 1.16 / 1.16, giving 1. At x = 0.08 both branches give about 0.008856, so the
        // curve has no step there.
        curve = cmsBuildParametricToneCurve(nullptr, 4, lstar);
        break;
    }
    }
    cmsToneCurve *curves[3] = {curve, curve, curve};
    // A curve that could not be built leads to a null profile, and so to an empty result from
    // saved().
    cmsHPROFILE profile = curve ? cmsCreateRGBProfile(&white, &primaries, curves) : nullptr;
    if (curve)
        cmsFreeToneCurve(curve);
    // The L* profile keeps the version LittleCMS gives a new profile; the others are marked as
    // 2.1.
    if (profile && gamut != Gamut::EciRgbV4)
        cmsSetProfileVersion(profile, 2.1);
    return saved(profile);
}

// The levels are 16 dark ones, 79 from 18 to 252 and then 255, so n is 96. Twelve tiles across and
// eight down make 1152 x 768 pixels, exactly 96 cubed, and no white background is left over.
QImage colourSweep()
{
    QVector<int> levels;
    for (int v = 0; v < 16; ++v)
        levels << v;
    for (int v = 18; v < 255; v += 3)
        levels << v;
    levels << 255;
    const int n = int(levels.size());
    // A tile per red level, green down it and blue across, tiles in rows of 12.
    constexpr int across = 12;
    QImage image(across * n, (n + across - 1) / across * n, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int r = 0; r < n; ++r) {
        for (int g = 0; g < n; ++g) {
            // Red index 13 is tile column 1 of tile row 1, so its green and blue square starts at
            // x 96, y 96.
            auto *row
                    = reinterpret_cast<QRgb *>(image.scanLine(r / across * n + g)) + r % across * n;
            for (int b = 0; b < n; ++b)
                row[b] = qRgb(levels[r], levels[g], levels[b]);
        }
    }
    return image;
}

QByteArray systemProfile(const QString &name)
{
    QFile file(QStringLiteral("/usr/share/color/icc/ghostscript/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage patches(const QList<QColor> &colours)
{
    // Rounds up to whole rows: six colours need two rows, seven need three, and the two unused
    // places stay white.
    const int rows = (int(colours.size()) + 2) / 3;
    QImage image(3 * patchSide, rows * patchSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int i = 0; i < colours.size(); ++i)
        painter.fillRect((i % 3) * patchSide,
                         (i / 3) * patchSide,
                         patchSide,
                         patchSide,
                         colours[i]);
    return image;
}

// Has to follow the grid of patches() and cmykPatches(): patch 4 is column 1 of row 1, centred at
// (48, 48).
QPoint patchCentre(int i)
{
    return QPoint((i % 3) * patchSide + patchSide / 2, (i / 3) * patchSide + patchSide / 2);
}

QList<QColor> testColours()
{
    return {QColor(0, 255, 0),
            QColor(200, 30, 40),
            QColor(40, 180, 60),
            QColor(30, 60, 220),
            QColor(128, 128, 128),
            QColor(250, 220, 90)};
}

QByteArray withJpegProfile(const QByteArray &jpeg, const QByteArray &icc, int chunk)
{
    // Rounds up: 100000 bytes at 65519 a chunk give two segments, of 65519 and 34481 bytes. An
    // empty profile gives none and leaves the JPEG as it was. chunk must be above zero, and the
    // number of segments must fit the single byte that carries it.
    const int count = (int(icc.size()) + chunk - 1) / chunk;
    QByteArray segments;
    for (int i = 0; i < count; ++i) {
        const QByteArray part = icc.mid(i * chunk, chunk);
        // The length counts itself, the identifier, the two counters and the data, but not the
        // marker. At 65519 bytes of data it reaches 65535, the largest a segment can state.
        const int length = 2 + 12 + 2 + int(part.size());
        segments += char(0xFF);
        segments += char(0xE2);
        segments += char(length >> 8);
        segments += char(length & 0xFF);
        // Twelve bytes take in the terminating zero, which is part of the identifier.
        segments += QByteArray("ICC_PROFILE", 12);
        // Segments are numbered from 1, and each also carries the total, so a reader can put them
        // together again.
        segments += char(i + 1);
        segments += char(count);
        segments += part;
    }
    return jpeg.left(2) + segments + jpeg.mid(2);
}

QByteArray withPngProfile(const QByteArray &png, const QByteArray &icc, bool compressed)
{
    QByteArray payload("icc", 3);
    payload += '\0';
    payload += '\0'; // zlib
    // qCompress puts a four-byte size before the zlib stream; PNG wants the bare stream.
    payload += compressed ? icc : qCompress(icc).mid(4);
    QByteArray chunk;
    appendBE32(chunk, quint32(payload.size()));
    const QByteArray typed = QByteArray("iCCP") + payload;
    chunk += typed;
    appendBE32(chunk, crc32(typed));
    // IHDR takes 4 + 4 + 13 + 4 bytes, so the chunk goes in at byte 33. A profile has to come
    // before the palette and the image data.
    const int afterHeader = 8 + 25; // signature, IHDR
    return png.left(afterHeader) + chunk + png.mid(afterHeader);
}

QByteArray tiffData(const QImage &image, const QByteArray &icc)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width();
    const int h = rgb.height();
    QByteArray pixels;
    // Scan lines of a QImage are padded to four bytes, while a TIFF strip is packed, so only w * 3
    // bytes of each are copied.
    for (int y = 0; y < h; ++y)
        pixels.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), w * 3);
    struct Entry
    {
        quint16 tag;
        quint16 type;
        quint32 count;
        quint32 value;
    };
    QList<Entry> entries;
    const int tagCount = icc.isEmpty() ? 10 : 11;
    const quint32 ifdAt = 8;
    const quint32 ifdBytes = 2 + 12 * quint32(tagCount) + 4;
    // Parts follow one another as header, directory, bit depths, profile, pixels, and the writes
    // below must keep that order. Without a profile the directory takes 126 bytes, so the depths
    // lie at 134 and the pixels at 140.
    const quint32 bitsAt = ifdAt + ifdBytes;
    const quint32 iccAt = bitsAt + 6;
    const quint32 pixelsAt = iccAt + quint32(icc.size());
    entries << Entry {256, 4, 1, quint32(w)} << Entry {257, 4, 1, quint32(h)}
            << Entry {258, 3, 3, bitsAt} << Entry {259, 3, 1, 1} << Entry {262, 3, 1, 2}
            << Entry {273, 4, 1, pixelsAt} << Entry {277, 3, 1, 3} << Entry {278, 4, 1, quint32(h)}
            << Entry {279, 4, 1, quint32(pixels.size())} << Entry {284, 3, 1, 1};
    if (!icc.isEmpty())
        entries << Entry {34675, 7, quint32(icc.size()), iccAt};
    QByteArray out("II*\0", 4);
    appendLE32(out, ifdAt);
    appendLE16(out, quint16(entries.size()));
    for (const Entry &e : entries) {
        appendLE16(out, e.tag);
        appendLE16(out, e.type);
        appendLE32(out, e.count);
        // A single 16-bit value sits in the first two bytes of the field. The three bit depths
        // need six bytes, so their entry holds an offset instead.
        if (e.type == 3 && e.count == 1) {
            appendLE16(out, quint16(e.value));
            appendLE16(out, 0);
        } else {
            appendLE32(out, e.value);
        }
    }
    appendLE32(out, 0);
    for (int i = 0; i < 3; ++i)
        appendLE16(out, 8);
    out += icc;
    out += pixels;
    return out;
}

Cmyk cmykPatches(const QList<QList<int>> &inks)
{
    Cmyk cmyk;
    const int rows = (int(inks.size()) + 2) / 3;
    cmyk.width = 3 * patchSide;
    cmyk.height = rows * patchSide;
    // Zero is no ink, so places in the last row without a patch stay blank paper.
    cmyk.samples = QByteArray(cmyk.width * cmyk.height * 4, '\0');
    for (int i = 0; i < inks.size(); ++i) {
        for (int y = 0; y < patchSide; ++y) {
            for (int x = 0; x < patchSide; ++x) {
                const int px = (i % 3) * patchSide + x;
                const int py = (i / 3) * patchSide + y;
                // Each entry of inks must hold at least four values from 0 to 255, in the order
                // the samples are stored.
                for (int c = 0; c < 4; ++c)
                    cmyk.samples[(py * cmyk.width + px) * 4 + c] = char(inks[i][c]);
            }
        }
    }
    return cmyk;
}

QList<QList<int>> testInks()
{
    return {{255, 0, 0, 0},
            {0, 255, 0, 0},
            {0, 0, 255, 0},
            {40, 20, 10, 200},
            {0, 0, 0, 0},
            {100, 180, 30, 20}};
}

// Inversion works on a copy, so the caller's samples stay as they were. Without chroma
// subsampling, colours do not bleed between neighbouring patches through shared chroma samples.
QByteArray cmykJpeg(const Cmyk &cmyk, bool inverted, int quality)
{
    QByteArray samples = cmyk.samples;
    if (inverted) {
        for (char &c : samples)
            c = char(255 - uchar(c));
    }
    tjhandle encoder = tjInitCompress();
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    const int failed = tjCompress2(encoder,
                                   reinterpret_cast<const uchar *>(samples.constData()),
                                   cmyk.width,
                                   cmyk.width * 4,
                                   cmyk.height,
                                   TJPF_CMYK,
                                   &jpeg,
                                   &size,
                                   TJSAMP_444,
                                   quality,
                                   0);
    // The buffer belongs to TurboJPEG, so the bytes are copied before tjFree.
    QByteArray out = failed ? QByteArray() : QByteArray(reinterpret_cast<char *>(jpeg), int(size));
    tjFree(jpeg);
    tjDestroy(encoder);
    if (out.isEmpty() || inverted)
        return out;
    // The encoder always writes an Adobe marker: a plain CMYK JPEG has none.
    int i = 2;
    // Walks the segments after the start marker. A length counts its own two bytes but not the
    // marker, so a segment of length 14 takes 16 bytes, and the step and the removal both add 2.
    while (i + 4 <= out.size() && uchar(out[i]) == 0xFF) {
        const int length = (uchar(out[i + 2]) << 8) | uchar(out[i + 3]);
        if (uchar(out[i + 1]) == 0xEE) {
            out.remove(i, 2 + length);
            break;
        }
        // Compressed data follows the start of scan and is not made of segments, so the walk has
        // to end here.
        if (uchar(out[i + 1]) == 0xDA)
            break;
        i += 2 + length;
    }
    return out;
}

} // namespace Fixtures
