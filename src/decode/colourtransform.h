#pragma once

#include "cmykgrid.h"
#include "shapermatrix.h"

#include <QByteArray>

#include <lcms2.h>

#include <memory>

// One conversion from a picture's profile to the display's (or sRGB), in the
// form that computes it fastest: the program's own shaper-matrix step
// between two RGB matrix profiles, a grid for CMYK samples, else LittleCMS's
// own 8-bit transform (made without its one-pixel cache). Made once per
// profile, pixel layouts and target and kept in a process-wide cache of
// ColourManager::maxTransforms; immutable once made, so threads share it.
class ColourTransform
{
public:
    // QImage's 32-bit pixels as bytes in memory.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    static constexpr cmsUInt32Number pixel32 = TYPE_BGRA_8;
#else
    static constexpr cmsUInt32Number pixel32 = TYPE_ARGB_8;
#endif

    ColourTransform() = default;
    ~ColourTransform();
    ColourTransform(const ColourTransform &) = delete;
    ColourTransform &operator=(const ColourTransform &) = delete;

    // The transform from profile icc (of the pixels' colour space) in the
    // given pixel layouts to the display (or sRGB with toSrgb).
    static std::shared_ptr<const ColourTransform> get(const QByteArray &icc,
                                                      cmsColorSpaceSignature space,
                                                      cmsUInt32Number inFormat,
                                                      cmsUInt32Number outFormat,
                                                      bool toSrgb);
    // Transforms made so far.
    static int madeCount();
    // Forgets every transform.
    static void clearAll();

    bool usable() const
    {
        return handle || matrix || cmyk;
    }
    // Runs the LittleCMS transform over the rows, in bands.
    void transformRows(
            const uchar *in, int inStride, uchar *out, int outStride, int width, int height) const;

    cmsHTRANSFORM handle = nullptr; // null: the profile cannot be used
    // RGB pictures between two matrix profiles: the program's own conversion.
    std::unique_ptr<ShaperMatrix> matrix;
    // CMYK samples: the transform sampled at a grid.
    std::unique_ptr<CmykGrid> cmyk;
    bool identity = false; // changes no colour (sRGB shown on sRGB)
};
