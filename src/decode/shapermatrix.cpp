/*
 * Converts 8-bit RGB pixels between two profiles made of tone curves and a matrix, using tables
 * instead of a LittleCMS transform per picture. make() joins both profiles into one matrix and
 * fills two tables: share holds what a level of a source channel adds to the linear target
 * channels, and encode turns a linear sum into an output byte. It hands the object out only if the
 * model agrees with LittleCMS on a set of probe colours. apply() then needs three additions, a
 * clamp, a square root and a lookup per pixel, and changesNothing() runs it on sample colours to
 * see whether they come out unchanged.
 */
#include "shapermatrix.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>

namespace {

// In the order red, green, blue, which the channel index c follows throughout.
const cmsTagSignature curveTags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};

// The XYZ (D50, white's Y 1) of each channel's full value alone, by
// LittleCMS's own reading of the profile (columns: r, g, b). False when it
// cannot say.
bool colorants(cmsHPROFILE profile, double matrix[3][3])
{
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHTRANSFORM toXyz = cmsCreateTransform(profile,
                                             TYPE_RGB_DBL,
                                             xyz,
                                             TYPE_XYZ_DBL,
                                             INTENT_PERCEPTUAL,
                                             cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    // The transform keeps what it needs from the profile, so this can be closed at once, even if
    // the transform failed.
    cmsCloseProfile(xyz);
    if (!toXyz)
        return false;
    const double units[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double out[3][3];
    cmsDoTransform(toXyz, units, out, 3);
    cmsDeleteTransform(toXyz);
    // LittleCMS writes one row per primary, while the matrix wants one column per primary, so the
    // result is transposed.
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < 3; ++k)
            matrix[k][c] = out[c][k];
    }
    return true;
}

bool invert(const double m[3][3], double inverse[3][3])
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
                       - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
                       + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // Colorants that lie almost in one plane have no usable inverse; dividing would give huge
    // numbers.
    if (std::fabs(det) < 1e-9)
        return false;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The cofactor of (j, i) over the determinant.
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            inverse[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
        }
    }
    return true;
}

} // namespace

std::unique_ptr<ShaperMatrix> ShaperMatrix::make(cmsHPROFILE source, cmsHPROFILE target)
{
    if (!cmsIsMatrixShaper(source) || !cmsIsMatrixShaper(target)
        || cmsGetColorSpace(source) != cmsSigRgbData || cmsGetColorSpace(target) != cmsSigRgbData)
        return nullptr;
    // The curves in in[] belong to the source profile and are not freed here. Those in out[] are
    // new, made by cmsReverseToneCurve(), and are freed below whether or not the tables were
    // built.
    const cmsToneCurve *in[3];
    cmsToneCurve *out[3] = {nullptr, nullptr, nullptr};
    bool curves = true;
    for (int c = 0; c < 3; ++c) {
        in[c] = static_cast<const cmsToneCurve *>(cmsReadTag(source, curveTags[c]));
        const auto *shown = static_cast<const cmsToneCurve *>(cmsReadTag(target, curveTags[c]));
        out[c] = shown ? cmsReverseToneCurve(shown) : nullptr;
        curves = curves && in[c] && out[c];
    }
    double from[3][3];
    double to[3][3];
    double back[3][3];
    double m[3][3] = {}; // linear source to linear target
    std::unique_ptr<ShaperMatrix> made;
    // A profile is outside input: every number taken from it must be one.
    bool sane = curves && colorants(source, from) && colorants(target, to) && invert(to, back);
    if (sane) {
        made.reset(new ShaperMatrix);
        for (int k = 0; k < 3; ++k) {
            for (int c = 0; c < 3; ++c) {
                // From source RGB to XYZ and from there back to target RGB, in one matrix.
                m[k][c] = back[k][0] * from[0][c] + back[k][1] * from[1][c]
                          + back[k][2] * from[2][c];
                // Once sane is false it stays false, and the half-built object is dropped after
                // the loops.
                sane = sane && std::isfinite(m[k][c]) && std::fabs(m[k][c]) < 1e3;
            }
        }
        for (int c = 0; c < 3 && sane; ++c) {
            for (int v = 0; v < 256; ++v) {
                const double linear = cmsEvalToneCurveFloat(in[c], cmsFloat32Number(v / 255.0));
                sane = sane && std::isfinite(linear) && std::fabs(linear) < 1e3;
                for (int k = 0; k < 3; ++k)
                    made->share[c][v][k] = sane ? float(m[k][c] * linear) : 0.0f;
                // The fourth value fills the SSE register that loads a whole row at once.
                made->share[c][v][3] = 0;
            }
            made->encode[c].resize(outputSteps);
            for (int i = 0; i < outputSteps; ++i) {
                // Entry i stands for the linear value root x root, so the dark end gets finer
                // steps: halfway along the table the linear value is 0.25.
                const double root = double(i) / (outputSteps - 1);
                const double level = cmsEvalToneCurveFloat(out[c], cmsFloat32Number(root * root));
                sane = sane && std::isfinite(level);
                // Without the test a value that is not a number would reach the rounding, whose
                // result is then unspecified.
                made->encode[c][size_t(i)]
                        = sane ? uchar(std::lround(std::clamp(level, 0.0, 1.0) * 255)) : 0;
            }
        }
        if (!sane)
            made.reset();
    }
    for (cmsToneCurve *curve : out) {
        if (curve)
            cmsFreeToneCurve(curve);
    }
    if (!made)
        return nullptr;

    // The model must be what LittleCMS computes for these two profiles
    // (through the whole cube, beyond the gamut too), else it is not used.
    cmsHTRANSFORM exact = cmsCreateTransform(source,
                                             TYPE_RGB_DBL,
                                             target,
                                             TYPE_RGB_DBL,
                                             INTENT_PERCEPTUAL,
                                             cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    if (!exact)
        return nullptr;
    // Six levels per channel make 216 colours, set closer together in the dark.
    const double steps[] = {0, 0.02, 0.1, 0.3, 0.6, 1};
    std::vector<double> probes;
    for (double r : steps) {
        for (double g : steps) {
            for (double b : steps)
                probes.insert(probes.end(), {r, g, b});
        }
    }
    std::vector<double> expected(probes.size());
    cmsDoTransform(exact, probes.data(), expected.data(), cmsUInt32Number(probes.size() / 3));
    cmsDeleteTransform(exact);
    for (size_t i = 0; i < probes.size(); i += 3) {
        double linear[3] = {0, 0, 0};
        for (int c = 0; c < 3; ++c) {
            // The curve is evaluated directly, and m is used instead of share; the output goes
            // through encode just as in apply().
            const double value
                    = cmsEvalToneCurveFloat(in[c], cmsFloat32Number(probes[i + size_t(c)]));
            for (int k = 0; k < 3; ++k)
                linear[k] += m[k][c] * value;
        }
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(linear[k]))
                return nullptr;
            // Colours outside the target gamut are clamped here as apply() does it. The root is
            // then at most 1, so the index stays inside the table.
            const double root = std::sqrt(std::clamp(linear[k], 0.0, 1.0));
            const int level = made->encode[k][size_t(std::lround(root * (outputSteps - 1)))];
            const double want = std::clamp(expected[i + size_t(k)], 0.0, 1.0) * 255;
            // level is a whole number, so up to 0.5 of the difference can be rounding alone. For a
            // wanted 100.6 both 100 and 101 pass, but 102 does not.
            if (!(std::fabs(level - want) <= 0.75)) // a number that is none fails too
                return nullptr;
        }
    }
    return made;
}

bool ShaperMatrix::changesNothing() const
{
    // A grid through the cube, and every level of each channel alone and of grey.
    std::vector<QRgb> colours;
    // Steps of 15 give 18 levels per channel, 5832 colours; the loop after it adds 1024.
    for (int r = 0; r <= 255; r += 15) {
        for (int g = 0; g <= 255; g += 15) {
            for (int b = 0; b <= 255; b += 15)
                colours.push_back(qRgb(r, g, b));
        }
    }
    for (int v = 0; v < 256; ++v)
        colours.insert(colours.end(), {qRgb(v, 0, 0), qRgb(0, v, 0), qRgb(0, 0, v), qRgb(v, v, v)});
    std::vector<QRgb> converted(colours.size());
    apply(colours.data(), converted.data(), int(colours.size()));
    // qRgb() sets alpha to 255 and apply() keeps alpha, so whole pixels can be compared.
    return converted == colours;
}

// in and out may be the same array, as a pixel is read in full before its result is written.
void ShaperMatrix::apply(const QRgb *in, QRgb *out, int count) const
{
    const uchar *red = encode[0].data();
    const uchar *green = encode[1].data();
    const uchar *blue = encode[2].data();
#ifdef __SSE2__
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 scale = _mm_set1_ps(float(outputSteps - 1));
    const __m128 half = _mm_set1_ps(0.5f);
    for (int i = 0; i < count; ++i) {
        const QRgb pixel = in[i];
        // An aligned load: the rows of share have to start at multiples of 16 bytes.
        __m128 linear = _mm_add_ps(_mm_add_ps(_mm_load_ps(share[0][qRed(pixel)]),
                                              _mm_load_ps(share[1][qGreen(pixel)])),
                                   _mm_load_ps(share[2][qBlue(pixel)]));
        // Clamped before the root, which has no value for negative sums, and so that the index
        // cannot pass the end of encode.
        linear = _mm_min_ps(_mm_max_ps(linear, zero), one);
        // Adding a half and cutting off rounds to the nearest entry, as make() did when it probed
        // the table.
        const __m128i at
                = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_sqrt_ps(linear), scale), half));
        const int r = _mm_cvtsi128_si32(at);
        // The shuffle moves the second value to the lowest place, the one the extraction reads.
        const int g = _mm_cvtsi128_si32(_mm_shuffle_epi32(at, 1));
        const int b = _mm_cvtsi128_si32(_mm_shuffle_epi32(at, 2));
        // Alpha passes through from the source pixel.
        out[i] = (pixel & 0xFF000000u) | (uint(red[r]) << 16) | (uint(green[g]) << 8) | blue[b];
    }
#else
    for (int i = 0; i < count; ++i) {
        const float *r = share[0][qRed(in[i])];
        const float *g = share[1][qGreen(in[i])];
        const float *b = share[2][qBlue(in[i])];
        int at[3];
        for (int k = 0; k < 3; ++k) {
            // The same sum, clamp and rounding as above, one channel at a time.
            const float linear = std::clamp(r[k] + g[k] + b[k], 0.0f, 1.0f);
            at[k] = int(std::sqrt(linear) * (outputSteps - 1) + 0.5f);
        }
        out[i] = (in[i] & 0xFF000000u) | (uint(red[at[0]]) << 16) | (uint(green[at[1]]) << 8)
                 | blue[at[2]];
    }
#endif
}
