/*
 * Decodes a four-component JPEG to its raw ink samples and turns them into RGB through a colour
 * profile. of() judges the leading bytes and settles the ink polarity and the profile; read()
 * relies on both, so it is called on what of() returned. read() fetches the shared transform
 * first, then has the whole file decompressed into one sample buffer, which bands of rows convert
 * into a QImage. Scaling to the exact size and turning upright come last.
 */
#include "cmykjpeg.h"

#include "colourprofiles.h"
#include "colourtransform.h"
#include "guardedreader.h"
#include "iccprofile.h"
#include "rowbands.h"

#include <lcms2.h>
#include <turbojpeg.h>

#include <vector>

CmykJpeg CmykJpeg::of(GuardedReader &reader)
{
    CmykJpeg found;
    if (reader.format() != GuardedReader::Jpeg)
        return found;
    const QByteArray head = ColourProfiles::fileHead(reader);
    const IccProfile::JpegColours colours = IccProfile::jpegColours(head);
    if (colours.components != 4)
        return found;
    found.cmyk = true;
    found.inverted = colours.adobe;
    found.icc = IccProfile::fromJpeg(head);
    // Opened only as a check and closed at once, since just the bytes are kept. An embedded
    // profile that is broken or not for CMYK gives way to the default, which may be empty:
    // isManaged() is then false.
    if (cmsHPROFILE own = ColourProfiles::open(found.icc, cmsSigCmykData))
        cmsCloseProfile(own);
    else
        found.icc = ColourProfiles::defaultCmyk();
    return found;
}

QImage CmykJpeg::read(GuardedReader &reader,
                      const QSize &scaledSize,
                      int quality,
                      bool toSrgb) const
{
    // Held until the rows are converted: grid is a bare pointer into it, and another thread may
    // empty the cache meanwhile.
    const auto transform = ColourTransform::get(icc,
                                                cmsSigCmykData,
                                                inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8,
                                                ColourTransform::pixel32,
                                                toSrgb);
    const CmykGrid *grid = transform->cmyk.get();
    if (!grid)
        return QImage();
    const QByteArray bytes = reader.leadingBytes(reader.stamp().size);
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    tjhandle decoder = tjInitDecompress();
    if (!decoder)
        return QImage();
    QImage image;
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int space = 0;
    // The product is taken in 64 bits and checked before the sample buffer, four bytes a pixel, is
    // allocated.
    if (tjDecompressHeader3(
                decoder, data, ulong(bytes.size()), &width, &height, &subsampling, &space)
                == 0
        && (space == TJCS_CMYK || space == TJCS_YCCK)
        && qint64(width) * height <= GuardedReader::maxPixels) {
        // The smallest of the decoder's scales that still covers scaledSize.
        int count = 0;
        const tjscalingfactor *factors = tjGetScalingFactors(&count);
        // Full size stands when no reduction covers the request. For 4000 x 3000 into 900 x 600,
        // 1/4 gives 1000 x 750 and is taken; 1/8 gives 500 x 375, too small.
        tjscalingfactor chosen {1, 1};
        if (scaledSize.isValid()) {
            for (int i = 0; i < count; ++i) {
                const tjscalingfactor f = factors[i];
                if (f.num > f.denom || TJSCALED(width, f) < scaledSize.width()
                    || TJSCALED(height, f) < scaledSize.height())
                    continue;
                // Compares the fractions without dividing: 1/4 replaces 3/8 as 1 * 8 < 3 * 4.
                if (f.num * chosen.denom < chosen.num * f.denom)
                    chosen = f;
            }
        }
        const int w = TJSCALED(width, chosen);
        const int h = TJSCALED(height, chosen);
        std::vector<uchar> samples(size_t(w) * size_t(h) * 4);
        const int flags = quality >= 0 && quality < 50 ? TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE : 0;
        // A warning still leaves pixels, so a slightly damaged file is shown rather than refused.
        const bool decoded = tjDecompress2(decoder,
                                           data,
                                           ulong(bytes.size()),
                                           samples.data(),
                                           w,
                                           w * 4,
                                           h,
                                           TJPF_CMYK,
                                           flags)
                                     == 0
                             || tjGetErrorCode(decoder) == TJERR_WARNING;
        if (decoded) {
            image = QImage(w, h, QImage::Format_RGB32);
            if (!image.isNull()) {
                const uchar *inks = samples.data();
                uchar *bits = image.bits();
                const int stride = image.bytesPerLine();
                RowBands::run(w, h, [=](int first, int rows) {
                    for (int y = first; y < first + rows; ++y)
                        grid->apply(inks + qint64(y) * w * 4,
                                    reinterpret_cast<QRgb *>(bits + qint64(y) * stride),
                                    w);
                });
            }
        }
    }
    tjDestroy(decoder);
    if (image.isNull())
        return image;
    // Compared before the turn, so scaledSize is in the stored orientation.
    if (scaledSize.isValid() && image.size() != scaledSize) {
        const Qt::TransformationMode mode
                = quality >= 0 && quality < 50 ? Qt::FastTransformation : Qt::SmoothTransformation;
        image = image.scaled(scaledSize, Qt::IgnoreAspectRatio, mode);
    }
    return GuardedReader::upright(image, reader.transformation());
}
