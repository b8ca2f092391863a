#pragma once

#include <QRgb>

#include <lcms2.h>

#include <memory>
#include <vector>

// The conversion between two RGB profiles that are each a tone curve per
// channel and a matrix (nearly every camera, editor and display profile),
// for 8-bit pixels: each channel into linear light through the source's
// curve (a table of 256), the two matrices as one, and back into the
// target's encoding through a table indexed by the square root of the
// linear value, so that the steep dark end of every curve is sampled finely.
// Within a level of LittleCMS computing each pixel itself, also at the edge
// of the gamut where interpolating the encoded values through a grid is not,
// and faster than a grid (a few table reads and four-wide float steps).
// Made once per pair of profiles; immutable afterwards, so threads share it.
class ShaperMatrix
{
public:
    // The conversion from source to target (both RGB), or null when either
    // is not a matrix profile or LittleCMS's own result is not this model
    // (an intent or black point step that the matrix cannot carry).
    static std::unique_ptr<ShaperMatrix> make(cmsHPROFILE source, cmsHPROFILE target);

    // Every colour given back as it is (sRGB shown on sRGB).
    bool changesNothing() const;
    // Converts count QRgb pixels (alpha kept) from in to out (which may be in).
    void apply(const QRgb *in, QRgb *out, int count) const;

private:
    // Entries of the output tables: linear values 0 .. 1 by their square root.
    static constexpr int outputSteps = 4096;

    // Per input channel (r, g, b) and level: that channel's share of the
    // output's linear r, g, b (and a zero), the offset folded into red's.
    alignas(16) float share[3][256][4];
    // Per output channel: the 8-bit level of linear value (i / (steps - 1))^2.
    std::vector<uchar> encode[3];
};
