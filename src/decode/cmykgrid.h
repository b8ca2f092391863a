#pragma once

#include <QRgb>

#include <lcms2.h>

#include <vector>

// A CMYK to RGB transform sampled at a grid through the four inks, for the
// 8-bit samples of a CMYK JPEG: per pixel, tetrahedral interpolation in the
// cyan, magenta and yellow cell of the two black slices around its black,
// then between the two (eight grid points weighed, with SSE2 in a few
// multiply-adds). LittleCMS's own 8-bit transform interpolates a grid of the
// same size; this one is several times faster. Made once per profile;
// immutable afterwards, so threads share it.
class CmykGrid
{
public:
    static constexpr int points = 17; // per side

    // Samples transform, which takes 16-bit CMYK and gives 16-bit RGB; the
    // samples it will convert are inverted (255: no ink) when inverted.
    CmykGrid(cmsHTRANSFORM transform, bool inverted);

    // Converts count pixels of four samples each from in to QRgb pixels
    // (opaque) at out.
    void apply(const uchar *in, QRgb *out, int count) const;

private:
    std::vector<qint16> grid; // points^4 points of blue, green, red, 0; k slowest
    int index[256];           // by sample: the cell's first point along an axis
    int fraction[256];        // and the way into the cell (0 .. 255)
};
