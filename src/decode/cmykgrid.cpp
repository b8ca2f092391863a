#include "cmykgrid.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>

namespace {

// Steps through the grid (four values a point) along each ink.
constexpr int strideY = 4;
constexpr int strideM = CmykGrid::points * strideY;
constexpr int strideC = CmykGrid::points * strideM;
constexpr int strideK = CmykGrid::points * strideC;
// By the order of the fractions (c >= m, m >= y, c >= y as bits 2, 1, 0),
// the steps from the cell's first corner to the tetrahedron's second and
// third (orders 1 and 6 cannot happen).
constexpr int firstStep[8] = {strideY, 0, strideM, strideM, strideY, strideC, 0, strideC};
constexpr int secondStep[8] = {strideY + strideM,
                               0,
                               strideM + strideY,
                               strideM + strideC,
                               strideY + strideC,
                               strideC + strideY,
                               0,
                               strideC + strideM};

} // namespace

CmykGrid::CmykGrid(cmsHTRANSFORM transform, bool inverted)
{
    const size_t count = size_t(points) * points * points * points;
    std::vector<quint16> in;
    in.reserve(count * 4);
    for (int k = 0; k < points; ++k) {
        for (int c = 0; c < points; ++c) {
            for (int m = 0; m < points; ++m) {
                for (int y = 0; y < points; ++y) {
                    for (int ink : {c, m, y, k})
                        in.push_back(quint16((ink * 65535 + (points - 1) / 2) / (points - 1)));
                }
            }
        }
    }
    // The transform's order of inks is C, M, Y, K; the grid's k, c, m, y.
    std::vector<quint16> out(count * 3);
    cmsDoTransform(transform, in.data(), out.data(), cmsUInt32Number(count));
    // Each point as blue, green, red and a zero: the order of a QRgb's
    // bytes in memory, in levels with 6 bits of fraction (0 .. 255 * 64).
    grid.assign(count * 4, 0);
    for (size_t i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c)
            grid[i * 4 + size_t(2 - c)]
                    = qint16((qint64(out[i * 3 + size_t(c)]) * 255 * 64 + 32767) / 65535);
    }
    for (int v = 0; v < 256; ++v) {
        const int ink = inverted ? 255 - v : v;
        const int at = ink * (points - 1) * 256 / 255; // grid units, 8 bits of fraction
        index[v] = std::min(at >> 8, points - 2);
        fraction[v] = at - index[v] * 256;
    }
}

void CmykGrid::apply(const uchar *in, QRgb *out, int count) const
{
    const qint16 *base = grid.data();
    for (int i = 0; i < count; ++i, in += 4) {
        const int fc = fraction[in[0]];
        const int fm = fraction[in[1]];
        const int fy = fraction[in[2]];
        const int fk = fraction[in[3]];
        const qint16 *c0 = base + index[in[0]] * strideC + index[in[1]] * strideM
                           + index[in[2]] * strideY + index[in[3]] * strideK;
        // The same tetrahedron in both black slices; no branches, as a
        // photograph's fractions follow no pattern a branch could learn.
        const int order = (fc >= fm) * 4 + (fm >= fy) * 2 + (fc >= fy);
        const int step1 = firstStep[order];
        const int step2 = secondStep[order];
        const int step3 = strideC + strideM + strideY;
        const int high = std::max(fc, std::max(fm, fy));
        const int low = std::min(fc, std::min(fm, fy));
        const int middle = fc + fm + fy - high - low;
        const int w0 = 256 - high;
        const int w1 = high - middle;
        const int w2 = middle - low;
        const int w3 = low;
#ifdef __SSE2__
        const __m128i weights01 = _mm_set1_epi32(int((uint(w1) << 16) | uint(w0)));
        const __m128i weights23 = _mm_set1_epi32(int((uint(w3) << 16) | uint(w2)));
        const auto slice = [&](const qint16 *p) {
            const __m128i pair01
                    = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)),
                                         _mm_loadl_epi64(
                                                 reinterpret_cast<const __m128i *>(p + step1)));
            const __m128i pair23
                    = _mm_unpacklo_epi16(_mm_loadl_epi64(
                                                 reinterpret_cast<const __m128i *>(p + step2)),
                                         _mm_loadl_epi64(
                                                 reinterpret_cast<const __m128i *>(p + step3)));
            const __m128i sum = _mm_add_epi32(_mm_madd_epi16(pair01, weights01),
                                              _mm_madd_epi16(pair23, weights23));
            // Back to levels with 6 bits of fraction.
            return _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << 7)), 8);
        };
        const __m128i lower = slice(c0);
        const __m128i upper = slice(c0 + strideK);
        // Between the slices: lower and upper channel by channel, weighed.
        const __m128i pairs
                = _mm_unpacklo_epi16(_mm_packs_epi32(lower, lower), _mm_packs_epi32(upper, upper));
        const __m128i byBlack = _mm_set1_epi32(int((uint(fk) << 16) | uint(256 - fk)));
        __m128i sum = _mm_madd_epi16(pairs, byBlack);
        sum = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << 13)), 14);
        const __m128i words = _mm_packs_epi32(sum, sum);
        const uint bgr = uint(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
        out[i] = 0xFF000000u | (bgr & 0x00FFFFFFu);
#else
        const qint16 *c1 = c0 + step1;
        const qint16 *c2 = c0 + step2;
        const qint16 *c3 = c0 + step3;
        uint bgr = 0;
        for (int k = 0; k < 3; ++k) {
            const int lower = (c0[k] * w0 + c1[k] * w1 + c2[k] * w2 + c3[k] * w3 + (1 << 7)) >> 8;
            const int upper = (c0[k + strideK] * w0 + c1[k + strideK] * w1 + c2[k + strideK] * w2
                               + c3[k + strideK] * w3 + (1 << 7))
                              >> 8;
            const int value = (lower * (256 - fk) + upper * fk + (1 << 13)) >> 14;
            bgr |= uint(std::clamp(value, 0, 255)) << (8 * k);
        }
        out[i] = 0xFF000000u | bgr;
#endif
    }
}
