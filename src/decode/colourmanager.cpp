#include "colourmanager.h"

#include "cmykgrid.h"
#include "guardedreader.h"
#include "iccprofile.h"
#include "shapermatrix.h"

#include <QColorSpace>
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QThread>
#include <QtEndian>

#include <lcms2.h>
#include <turbojpeg.h>

#ifdef VARNEL_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> enabled {true};
std::atomic<bool> onX11 {false};

// Leading bytes of a JPEG or PNG first looked at for its profile and frame;
// more only when its markers or chunks run on past them.
constexpr int firstHeadBytes = 64 * 1024;

// Where CMYK JPEGs without a profile of their own take one from: the print
// standard profile the system's PostScript interpreter ships.
const char *const defaultCmykPaths[] = {
    "/usr/share/color/icc/ghostscript/default_cmyk.icc",
    "/usr/share/ghostscript/iccprofiles/default_cmyk.icc",
};

// QImage's 32-bit pixels as bytes in memory.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr cmsUInt32Number pixel32 = TYPE_BGRA_8;
#else
constexpr cmsUInt32Number pixel32 = TYPE_ARGB_8;
#endif

void quietErrors(cmsContext, cmsUInt32Number, const char *) {}

void setUpLittleCms()
{
    static std::once_flag once;
    // A refused profile is no news: the picture shows unconverted.
    std::call_once(once, [] { cmsSetLogErrorHandler(quietErrors); });
}

struct Display
{
    std::mutex mutex;
    bool known = false;
    QByteArray icc; // empty: sRGB
};

Display &display()
{
    static Display state;
    return state;
}

// A profile a picture can be shown through: one LittleCMS reads, of a
// device's colours (not a link or an abstract step) in the colour space given.
cmsHPROFILE openProfile(const QByteArray &icc, cmsColorSpaceSignature space)
{
    // The size the header gives must be there: LittleCMS reads tags only when used.
    if (icc.size() < 132 || icc.size() > IccProfile::maxBytes
        || qFromBigEndian<quint32>(icc.constData()) > quint32(icc.size()))
        return nullptr;
    cmsHPROFILE profile = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    if (!profile)
        return nullptr;
    const cmsProfileClassSignature kind = cmsGetDeviceClass(profile);
    const bool device = kind == cmsSigInputClass || kind == cmsSigDisplayClass
                        || kind == cmsSigOutputClass || kind == cmsSigColorSpaceClass;
    if (!device || cmsGetColorSpace(profile) != space) {
        cmsCloseProfile(profile);
        return nullptr;
    }
    return profile;
}

#ifdef VARNEL_HAVE_XCB
// The _ICC_PROFILE property of the default screen's root window, which colour
// managers set to the display's profile; empty when there is none.
QByteArray readX11Profile()
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    QByteArray icc;
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return icc;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const char name[] = "_ICC_PROFILE";
    xcb_intern_atom_reply_t *atom = screens.rem ? xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr)
                                                : nullptr;
    if (atom && atom->atom != XCB_ATOM_NONE) {
        const xcb_get_property_cookie_t cookie = xcb_get_property(
                connection, 0, screens.data->root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0,
                uint32_t(IccProfile::maxBytes / 4));
        if (xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr)) {
            if (reply->format == 8 && reply->bytes_after == 0) {
                icc = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                                 xcb_get_property_value_length(reply));
            }
            free(reply);
        }
    }
    free(atom);
    xcb_disconnect(connection);
    return icc;
}
#endif

// A display profile is used only when LittleCMS reads it as an RGB device's
// and makes a transform to it.
QByteArray usableDisplayProfile(const QByteArray &icc)
{
    setUpLittleCms();
    cmsHPROFILE profile = openProfile(icc, cmsSigRgbData);
    if (!profile)
        return QByteArray();
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_RGB_16, profile, TYPE_RGB_16,
                                                 INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    cmsCloseProfile(srgb);
    cmsCloseProfile(profile);
    if (!transform)
        return QByteArray();
    cmsDeleteTransform(transform);
    return icc;
}

struct Transform
{
    cmsHTRANSFORM handle = nullptr; // null: the profile cannot be used
    // RGB pictures between two matrix profiles: the program's own conversion.
    std::unique_ptr<ShaperMatrix> matrix;
    // CMYK samples: the transform sampled at a grid.
    std::unique_ptr<CmykGrid> cmyk;
    bool identity = false; // changes no colour (sRGB shown on sRGB)
    ~Transform()
    {
        if (handle)
            cmsDeleteTransform(handle);
    }
    bool usable() const { return handle || matrix || cmyk; }
};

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
    QHash<QByteArray, std::shared_ptr<const Transform>> transforms;
    std::atomic<int> made {0};
};

TransformCache &transformCache()
{
    static TransformCache cache;
    return cache;
}

// The transform from profile icc (of the pixels' colour space) in the given
// pixel layouts to the display (or sRGB); made once per profile and target.
std::shared_ptr<const Transform> transformFor(const QByteArray &icc, cmsColorSpaceSignature space,
                                              cmsUInt32Number inFormat,
                                              cmsUInt32Number outFormat, bool toSrgb)
{
    setUpLittleCms();
    const QByteArray target = toSrgb ? QByteArray() : ColourManager::displayProfile();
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

    auto made = std::make_shared<Transform>();
    if (cmsHPROFILE source = openProfile(icc, space)) {
        cmsHPROFILE shown = target.isEmpty() ? cmsCreate_sRGBProfile()
                                             : openProfile(target, cmsSigRgbData);
        if (shown && space == cmsSigRgbData)
            made->matrix = ShaperMatrix::make(source, shown);
        if (shown && space == cmsSigCmykData) {
            // Sampled once at 16 bits; the samples are converted through the grid.
            if (cmsHTRANSFORM sampled = cmsCreateTransform(source, TYPE_CMYK_16, shown, TYPE_RGB_16,
                                                           INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE)) {
                made->cmyk = std::make_unique<CmykGrid>(sampled, inFormat == TYPE_CMYK_8_REV);
                cmsDeleteTransform(sampled);
            }
        } else if (shown && !made->matrix) {
            // LittleCMS's own 8-bit transform (optimised: curves before
            // and after its grid); no one-pixel cache, as the pool's threads
            // share it. RGB pixels are converted in place, so their alpha
            // byte stays where it is.
            made->handle = cmsCreateTransform(source, inFormat, shown, outFormat,
                                              INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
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

// Runs run(first row, rows) over height rows of width pixels; a large
// picture in bands on threads of their own (the caller's thread takes the
// first band).
template<typename Run>
void inBands(int width, int height, Run run)
{
    const qint64 pixels = qint64(width) * height;
    int bands = 1;
    if (pixels >= ColourManager::bandedPixels)
        bands = qBound(1, QThread::idealThreadCount(), 8);
    bands = qMin(bands, height);
    if (bands <= 1) {
        run(0, height);
        return;
    }
    const int perBand = (height + bands - 1) / bands;
    std::vector<std::thread> threads;
    for (int first = perBand; first < height; first += perBand)
        threads.emplace_back(run, first, qMin(perBand, height - first));
    run(0, qMin(perBand, height));
    for (std::thread &thread : threads)
        thread.join();
}

// Runs a LittleCMS transform over the rows, in bands.
void transformRows(cmsHTRANSFORM transform, const uchar *in, int inStride, uchar *out,
                   int outStride, int width, int height)
{
    inBands(width, height, [=](int first, int rows) {
        cmsDoTransformLineStride(transform, in + qint64(first) * inStride,
                                 out + qint64(first) * outStride, cmsUInt32Number(width),
                                 cmsUInt32Number(rows), cmsUInt32Number(inStride),
                                 cmsUInt32Number(outStride), 0, 0);
    });
}

QByteArray loadDefaultCmyk()
{
    for (const char *path : defaultCmykPaths) {
        QFile file(QString::fromLatin1(path));
        if (file.size() > IccProfile::maxBytes || !file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray icc = file.readAll();
        if (cmsHPROFILE profile = openProfile(icc, cmsSigCmykData)) {
            cmsCloseProfile(profile);
            return icc;
        }
    }
    return QByteArray();
}

// The leading bytes of a JPEG or PNG that hold its profile and frame header:
// a first piece, and up to IccProfile::headBytes when its markers run on.
QByteArray headOf(GuardedReader &reader)
{
    QByteArray head = reader.leadingBytes(firstHeadBytes);
    if (head.size() < firstHeadBytes)
        return head;
    bool more = false;
    if (reader.format() == GuardedReader::Jpeg)
        IccProfile::jpegColours(head, &more);
    else
        IccProfile::fromPng(head, &more);
    return more ? reader.leadingBytes(IccProfile::headBytes) : head;
}

// What the colours of a JPEG need: its CMYK samples decoded by hand.
struct CmykJpeg
{
    bool cmyk = false;
    bool inverted = false; // Adobe's form: 255 is no ink
    QByteArray icc;        // its own profile, else the default; empty: none to use
};

CmykJpeg cmykOf(GuardedReader &reader)
{
    CmykJpeg found;
    if (reader.format() != GuardedReader::Jpeg)
        return found;
    const QByteArray head = headOf(reader);
    const IccProfile::JpegColours colours = IccProfile::jpegColours(head);
    if (colours.components != 4)
        return found;
    found.cmyk = true;
    found.inverted = colours.adobe;
    found.icc = IccProfile::fromJpeg(head);
    if (cmsHPROFILE own = openProfile(found.icc, cmsSigCmykData))
        cmsCloseProfile(own);
    else
        found.icc = ColourManager::defaultCmykProfile();
    return found;
}

// A CMYK JPEG decoded to its samples and converted through its profile: whole
// or into scaledSize, upright. Null when it cannot be.
QImage readCmyk(GuardedReader &reader, const CmykJpeg &jpeg, const QSize &scaledSize,
                int quality, bool toSrgb)
{
    const auto transform = transformFor(jpeg.icc, cmsSigCmykData,
                                        jpeg.inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8,
                                        pixel32, toSrgb);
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
    if (tjDecompressHeader3(decoder, data, ulong(bytes.size()), &width, &height, &subsampling,
                            &space)
                == 0
        && (space == TJCS_CMYK || space == TJCS_YCCK)
        && qint64(width) * height <= GuardedReader::maxPixels) {
        // The smallest of the decoder's scales that still covers scaledSize.
        int count = 0;
        const tjscalingfactor *factors = tjGetScalingFactors(&count);
        tjscalingfactor chosen {1, 1};
        if (scaledSize.isValid()) {
            for (int i = 0; i < count; ++i) {
                const tjscalingfactor f = factors[i];
                if (f.num > f.denom || TJSCALED(width, f) < scaledSize.width()
                    || TJSCALED(height, f) < scaledSize.height())
                    continue;
                if (f.num * chosen.denom < chosen.num * f.denom)
                    chosen = f;
            }
        }
        const int w = TJSCALED(width, chosen);
        const int h = TJSCALED(height, chosen);
        std::vector<uchar> samples(size_t(w) * size_t(h) * 4);
        const int flags = quality >= 0 && quality < 50 ? TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE : 0;
        const bool decoded = tjDecompress2(decoder, data, ulong(bytes.size()), samples.data(), w,
                                           w * 4, h, TJPF_CMYK, flags)
                                     == 0
                             || tjGetErrorCode(decoder) == TJERR_WARNING;
        if (decoded) {
            image = QImage(w, h, QImage::Format_RGB32);
            if (!image.isNull()) {
                const uchar *inks = samples.data();
                uchar *bits = image.bits();
                const int stride = image.bytesPerLine();
                inBands(w, h, [=](int first, int rows) {
                    for (int y = first; y < first + rows; ++y)
                        grid->apply(inks + qint64(y) * w * 4,
                                    reinterpret_cast<QRgb *>(bits + qint64(y) * stride), w);
                });
            }
        }
    }
    tjDestroy(decoder);
    if (image.isNull())
        return image;
    if (scaledSize.isValid() && image.size() != scaledSize) {
        const Qt::TransformationMode mode = quality >= 0 && quality < 50
                                                    ? Qt::FastTransformation
                                                    : Qt::SmoothTransformation;
        image = image.scaled(scaledSize, Qt::IgnoreAspectRatio, mode);
    }
    return GuardedReader::upright(image, reader.transformation());
}

QImage plainRead(GuardedReader &reader, const QSize &scaledSize, int quality)
{
    return scaledSize.isValid() ? reader.readScaled(scaledSize, quality) : reader.read();
}

} // namespace

void ColourManager::setEnabled(bool on)
{
    enabled.store(on, std::memory_order_relaxed);
}

bool ColourManager::isEnabled()
{
    return enabled.load(std::memory_order_relaxed);
}

void ColourManager::setPlatform(const QString &platformName)
{
    onX11.store(platformName == QLatin1String("xcb"), std::memory_order_relaxed);
    Display &state = display();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.known = false; // read again when next needed
    state.icc.clear();
}

QByteArray ColourManager::displayProfile()
{
    Display &state = display();
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.known) {
        state.known = true;
#ifdef VARNEL_HAVE_XCB
        if (onX11.load(std::memory_order_relaxed))
            state.icc = usableDisplayProfile(readX11Profile());
#endif
    }
    return state.icc;
}

void ColourManager::setDisplayProfile(const QByteArray &icc)
{
    Display &state = display();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.known = true;
    state.icc = usableDisplayProfile(icc);
}

QString ColourManager::thumbnailColours()
{
    if (!isEnabled())
        return QStringLiteral("off");
    const QByteArray icc = displayProfile();
    if (icc.isEmpty())
        return QStringLiteral("sRGB");
    return QString::fromLatin1(
            QCryptographicHash::hash(icc, QCryptographicHash::Md5).toHex().left(16));
}

QByteArray ColourManager::defaultCmykProfile()
{
    setUpLittleCms();
    static const QByteArray icc = loadDefaultCmyk();
    return icc;
}

QByteArray ColourManager::profileOf(GuardedReader &reader, const QImage &image)
{
    const QByteArray found = image.colorSpace().iccProfile();
    if (!found.isEmpty())
        return found;
    switch (reader.format()) {
    case GuardedReader::Jpeg: return IccProfile::fromJpeg(headOf(reader));
    case GuardedReader::Png: return IccProfile::fromPng(headOf(reader));
    case GuardedReader::Tiff:
        return IccProfile::fromTiff(
                [&reader](qint64 offset, qint64 count) { return reader.bytesAt(offset, count); });
    default: break;
    }
    return QByteArray();
}

bool ColourManager::convert(QImage &image, const QByteArray &icc, bool toSrgb)
{
    if (icc.isEmpty() || image.isNull() || icc.size() > IccProfile::maxBytes)
        return false;
    const bool grey = image.format() == QImage::Format_Grayscale8
                      || image.format() == QImage::Format_Grayscale16;
    const QImage::Format format = grey ? QImage::Format_Grayscale8
                                       : image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                 : QImage::Format_RGB32;
    const auto transform = transformFor(icc, grey ? cmsSigGrayData : cmsSigRgbData,
                                        grey ? TYPE_GRAY_8 : pixel32, pixel32, toSrgb);
    if (!transform->usable() || transform->identity)
        return false;
    // Colour pictures are converted in place: a decoder's picture has no
    // other owner, so no copy is made.
    QImage source = image.format() == format ? image : image.convertToFormat(format);
    QImage out = grey ? QImage(source.size(), QImage::Format_RGB32) : source;
    if (out.isNull() || source.isNull())
        return false;
    if (grey) {
        out.fill(0xFFFFFFFFu);
        out.setDotsPerMeterX(source.dotsPerMeterX());
        out.setDotsPerMeterY(source.dotsPerMeterY());
    } else {
        image = QImage(); // out its only owner: bits() makes no copy
        source = QImage();
    }
    uchar *outBits = out.bits();
    const int outStride = out.bytesPerLine();
    if (const ShaperMatrix *matrix = transform->matrix.get()) {
        const int width = out.width();
        inBands(width, out.height(), [=](int first, int rows) {
            for (int y = first; y < first + rows; ++y) {
                auto *line = reinterpret_cast<QRgb *>(outBits + qint64(y) * outStride);
                matrix->apply(line, line, width);
            }
        });
    } else if (grey) {
        transformRows(transform->handle, source.constBits(), source.bytesPerLine(), outBits,
                      outStride, out.width(), out.height());
    } else {
        transformRows(transform->handle, outBits, outStride, outBits, outStride, out.width(),
                      out.height());
    }
    // The pixels are in the display's colours now; nothing is to convert them again.
    out.setColorSpace(QColorSpace());
    image = out;
    return true;
}

QImage ColourManager::read(GuardedReader &reader, const QSize &scaledSize, int quality,
                           bool *converted)
{
    if (converted)
        *converted = false;
    if (!isEnabled() || !reader.open())
        return plainRead(reader, scaledSize, quality);
    const CmykJpeg jpeg = cmykOf(reader);
    if (jpeg.cmyk && !jpeg.icc.isEmpty()) {
        const QImage image = readCmyk(reader, jpeg, scaledSize, quality, false);
        if (!image.isNull()) {
            if (converted)
                *converted = true;
            return image;
        }
    }
    QImage image = plainRead(reader, scaledSize, quality);
    if (!jpeg.cmyk && !image.isNull()) {
        const bool done = convert(image, profileOf(reader, image));
        if (converted)
            *converted = done;
    }
    return image;
}

bool ColourManager::isCmykJpeg(GuardedReader &reader)
{
    if (!reader.open())
        return false;
    const CmykJpeg jpeg = cmykOf(reader);
    return jpeg.cmyk && !jpeg.icc.isEmpty();
}

bool ColourManager::decodesItself(GuardedReader &reader)
{
    return isEnabled() && isCmykJpeg(reader);
}

bool ColourManager::manage(GuardedReader &reader, QImage &image)
{
    if (!isEnabled() || image.isNull())
        return false;
    return convert(image, profileOf(reader, image));
}

QImage ColourManager::readForSaving(GuardedReader &reader, bool *toSrgb)
{
    *toSrgb = false;
    if (!reader.open())
        return QImage();
    const CmykJpeg jpeg = cmykOf(reader);
    if (jpeg.cmyk && !jpeg.icc.isEmpty()) {
        const QImage image = readCmyk(reader, jpeg, QSize(), -1, true);
        if (!image.isNull()) {
            *toSrgb = true;
            return image;
        }
    }
    QImage image = reader.read();
    // Written with the profile the file's metadata carries, not a second one.
    image.setColorSpace(QColorSpace());
    return image;
}

int ColourManager::transformsMade()
{
    return transformCache().made.load(std::memory_order_relaxed);
}

void ColourManager::clearTransforms()
{
    TransformCache &cache = transformCache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    cache.transforms.clear();
}
