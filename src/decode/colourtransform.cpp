#include "colourtransform.h"

#include "colourmanager.h"
#include "colourprofiles.h"
#include "displayprofile.h"
#include "rowbands.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRgb>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

// True when transform (of 32-bit pixels) gives back every colour of a grid
// through the cube as it is.
bool changesNothing(cmsHTRANSFORM transform)
{
    std::vector<QRgb> grid;
    for (int r = 0; r <= 255; r += 15) {
        for (int g = 0; g <= 255; g += 15) {
            for (int b = 0; b <= 255; b += 15)
                grid.push_back(qRgb(r, g, b));
        }
    }
    std::vector<QRgb> out(grid);
    cmsDoTransform(transform, grid.data(), out.data(), cmsUInt32Number(grid.size()));
    return out == grid;
}

struct TransformCache
{
    std::mutex mutex;
    QHash<QByteArray, std::shared_ptr<const ColourTransform>> transforms;
    std::atomic<int> made {0};
};

TransformCache &transformCache()
{
    static TransformCache cache;
    return cache;
}

} // namespace

ColourTransform::~ColourTransform()
{
    if (handle)
        cmsDeleteTransform(handle);
}

std::shared_ptr<const ColourTransform> ColourTransform::get(const QByteArray &icc,
                                                            cmsColorSpaceSignature space,
                                                            cmsUInt32Number inFormat,
                                                            cmsUInt32Number outFormat,
                                                            bool toSrgb)
{
    ColourProfiles::setUpLittleCms();
    const QByteArray target = toSrgb ? QByteArray() : DisplayProfile::current();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(icc);
    hash.addData(QByteArray::number(inFormat) + ':' + QByteArray::number(outFormat) + ':');
    hash.addData(target);
    const QByteArray key = hash.result();

    // Made under the lock: threads meeting a new profile at once wait for
    // the one transform (a few milliseconds, once per profile).
    TransformCache &cache = transformCache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    const auto found = cache.transforms.constFind(key);
    if (found != cache.transforms.constEnd())
        return found.value();

    auto made = std::make_shared<ColourTransform>();
    if (cmsHPROFILE source = ColourProfiles::open(icc, space)) {
        cmsHPROFILE shown = target.isEmpty() ? cmsCreate_sRGBProfile()
                                             : ColourProfiles::open(target, cmsSigRgbData);
        if (shown && space == cmsSigRgbData)
            made->matrix = ShaperMatrix::make(source, shown);
        if (shown && space == cmsSigCmykData) {
            // Sampled once at 16 bits; the samples are converted through the grid.
            if (cmsHTRANSFORM sampled = cmsCreateTransform(source,
                                                           TYPE_CMYK_16,
                                                           shown,
                                                           TYPE_RGB_16,
                                                           INTENT_PERCEPTUAL,
                                                           cmsFLAGS_NOCACHE)) {
                made->cmyk = std::make_unique<CmykGrid>(sampled, inFormat == TYPE_CMYK_8_REV);
                cmsDeleteTransform(sampled);
            }
        } else if (shown && !made->matrix) {
            // LittleCMS's own 8-bit transform (optimised: curves before
            // and after its grid); no one-pixel cache, as the pool's threads
            // share it. RGB pixels are converted in place, so their alpha
            // byte stays where it is.
            made->handle = cmsCreateTransform(source,
                                              inFormat,
                                              shown,
                                              outFormat,
                                              INTENT_PERCEPTUAL,
                                              cmsFLAGS_NOCACHE);
        }
        if (shown)
            cmsCloseProfile(shown);
        cmsCloseProfile(source);
    }
    if (made->matrix)
        made->identity = made->matrix->changesNothing();
    else if (made->handle && space == cmsSigRgbData)
        made->identity = changesNothing(made->handle);
    cache.made.fetch_add(1, std::memory_order_relaxed);
    // A folder of pictures with a profile each keeps the last few.
    if (cache.transforms.size() >= ColourManager::maxTransforms)
        cache.transforms.clear();
    cache.transforms.insert(key, made);
    return made;
}

void ColourTransform::transformRows(
        const uchar *in, int inStride, uchar *out, int outStride, int width, int height) const
{
    cmsHTRANSFORM transform = handle;
    RowBands::run(width, height, [=](int first, int rows) {
        cmsDoTransformLineStride(transform,
                                 in + qint64(first) * inStride,
                                 out + qint64(first) * outStride,
                                 cmsUInt32Number(width),
                                 cmsUInt32Number(rows),
                                 cmsUInt32Number(inStride),
                                 cmsUInt32Number(outStride),
                                 0,
                                 0);
    });
}

int ColourTransform::madeCount()
{
    return transformCache().made.load(std::memory_order_relaxed);
}

void ColourTransform::clearAll()
{
    TransformCache &cache = transformCache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    cache.transforms.clear();
}
