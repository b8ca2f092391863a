/*
 * Has LibRaw parse a camera file from memory and turns its embedded preview or its sensor data
 * into a QImage. open() has to succeed first; until then the sizes are invalid and the images
 * null. The methods share one LibRaw object, so unpacking changes the state the others read from.
 * Pixels made by LibRaw sit in a block of its own that is freed here, so they are copied or
 * decoded before that. The preview is turned upright here, the demosaiced picture by LibRaw.
 */
#include "rawpicture.h"

#include "embeddedjpeg.h"
#include "guardedreader.h"

#include <QElapsedTimer>
#include <QTransform>

#include <libraw/libraw.h>

namespace {

// A preview counts as the camera's full-size one when its longer side is at
// least this share of the picture's.
constexpr double fullPreviewShare = 0.75;

// LibRaw reports damaged data on stderr unless told otherwise.
void quietDataError(void *, const char *, const int) { }

// What progress() gets through its void pointer. It lives on the stack of demosaiced(), which has
// to unset the handler before it returns.
struct Watch
{
    const std::atomic<bool> *cancel = nullptr;
    QElapsedTimer clock;
};

// Non-zero stops LibRaw at its next step.
int progress(void *data, enum LibRaw_progress, int, int)
{
    const auto *watch = static_cast<const Watch *>(data);
    // cancel may be null, for a caller that does not cancel. Relaxed order is enough, as the flag
    // announces no other data.
    if (watch->cancel && watch->cancel->load(std::memory_order_relaxed))
        return 1;
    return watch->clock.elapsed() > RawPicture::maxDemosaicMs ? 1 : 0;
}

} // namespace

// Defined here with the destructor because the header only declares LibRaw, and the unique_ptr
// needs the full type to delete it.
RawPicture::RawPicture() = default;

RawPicture::~RawPicture()
{
    // raw is null when open() was not called.
    if (raw)
        raw->recycle();
}

bool RawPicture::open(const uchar *data, qint64 size)
{
    raw = std::make_unique<LibRaw>();
    raw->set_dataerror_handler(quietDataError, nullptr);
    // Unpacked raw data beyond what the pixel budget allows is refused by
    // LibRaw itself too (MiB; two bytes a sensor pixel).
    raw->imgdata.params.max_raw_memory_mb = unsigned(GuardedReader::maxPixels * 2 / (1024 * 1024));
    // A header that parses but gives an empty sensor area or picture counts as a failure too.
    opened = raw->open_buffer(const_cast<uchar *>(data), size_t(size)) == LIBRAW_SUCCESS
             && raw->imgdata.sizes.raw_width > 0 && raw->imgdata.sizes.raw_height > 0
             && raw->imgdata.sizes.width > 0 && raw->imgdata.sizes.height > 0;
    const libraw_thumbnail_t &thumb = raw->imgdata.thumbnail;
    // A length of 0 makes previewSize() report no preview, so preview() stops before it unpacks
    // anything.
    if (opened && qint64(thumb.tlength) > size)
        raw->imgdata.thumbnail.tlength = 0; // claims more than the file holds
    return opened;
}

QSize RawPicture::rawSize() const
{
    if (!opened)
        return QSize();
    return QSize(raw->imgdata.sizes.raw_width, raw->imgdata.sizes.raw_height);
}

QImageIOHandler::Transformations RawPicture::orientation() const
{
    if (!opened)
        return QImageIOHandler::TransformationNone;
    // LibRaw's flip: 4 transposes, then 2 mirrors the rows and 1 the columns;
    // it takes the file's orientations 1 to 8 to 0, 1, 3, 2, 4, 6, 7 and 5.
    switch (raw->imgdata.sizes.flip) {
    case 1:
        return QImageIOHandler::TransformationMirror;
    case 2:
        return QImageIOHandler::TransformationFlip;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 5:
        return QImageIOHandler::TransformationRotate270;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

QSize RawPicture::size() const
{
    if (!opened)
        return QSize();
    const QSize stored(raw->imgdata.sizes.width, raw->imgdata.sizes.height);
    // The Rotate90 bit is part of all four orientations that swap the sides, flips 4 to 7, so this
    // one test catches them: 6000 x 4000 becomes 4000 x 6000.
    return orientation() & QImageIOHandler::TransformationRotate90 ? stored.transposed() : stored;
}

QSize RawPicture::previewSize() const
{
    if (!opened || raw->imgdata.thumbnail.tlength == 0)
        return QSize();
    // Its format is known only once it is unpacked.
    const libraw_thumbnail_t &thumb = raw->imgdata.thumbnail;
    const QSize size(thumb.twidth, thumb.theight);
    return size.isEmpty() ? QSize() : size;
}

bool RawPicture::hasFullPreview() const
{
    const QSize preview = previewSize();
    if (!preview.isValid())
        return false;
    const QSize picture(raw->imgdata.sizes.width, raw->imgdata.sizes.height);
    // Both sizes are as stored, and comparing the longer sides makes it unimportant which way the
    // preview lies. A 6000-pixel picture needs a preview of at least 4500.
    return qMax(preview.width(), preview.height())
           >= fullPreviewShare * qMax(picture.width(), picture.height());
}

QImage RawPicture::preview()
{
    const QSize stored = previewSize();
    // The size from the raw header is held against the budget before LibRaw unpacks the preview.
    if (!stored.isValid() || qint64(stored.width()) * stored.height() > GuardedReader::maxPixels)
        return QImage();
    if (raw->unpack_thumb() != LIBRAW_SUCCESS)
        return QImage();
    int error = 0;
    libraw_processed_image_t *made = raw->dcraw_make_mem_thumb(&error);
    if (!made)
        return QImage();
    QImage image;
    if (made->type == LIBRAW_IMAGE_JPEG) {
        // This wraps LibRaw's memory without a copy, so the picture has to be decoded before
        // dcraw_clear_mem() below.
        const QByteArray jpeg
                = QByteArray::fromRawData(reinterpret_cast<const char *>(made->data),
                                          int(qMin<quint64>(made->data_size, INT_MAX)));
        EmbeddedJpeg preview(jpeg);
        // The JPEG has a header of its own, which may give another size than the raw file did, so
        // the budget is checked again.
        const QSize size = preview.isReadable() ? preview.reader().size() : QSize();
        if (size.isValid() && qint64(size.width()) * size.height() <= GuardedReader::maxPixels)
            image = preview.reader().read();
    } else if (made->type == LIBRAW_IMAGE_BITMAP && made->colors == 3 && made->bits == 8
               && quint64(made->width) * made->height * 3 <= made->data_size) {
        // The row length is given because QImage otherwise expects rows padded to four bytes.
        // copy() detaches the picture from the memory freed below.
        image = QImage(made->data,
                       made->width,
                       made->height,
                       made->width * 3,
                       QImage::Format_RGB888)
                        .copy();
    }
    LibRaw::dcraw_clear_mem(made);
    return GuardedReader::upright(image, orientation());
}

QImage RawPicture::demosaiced(bool half, const std::atomic<bool> *cancel)
{
    if (!opened)
        return QImage();
    Watch watch;
    watch.cancel = cancel;
    // Started before unpack(), so the time bound covers unpacking and processing together.
    watch.clock.start();
    raw->set_progress_handler(progress, &watch);
    raw->imgdata.params.half_size = half ? 1 : 0;
    raw->imgdata.params.use_camera_wb = 1;
    raw->imgdata.params.output_bps = 8;
    QImage image;
    // When progress() stops LibRaw, the running call returns an error and the image stays null.
    if (raw->unpack() == LIBRAW_SUCCESS && raw->dcraw_process() == LIBRAW_SUCCESS) {
        int error = 0;
        // LibRaw turns the picture by its orientation as it copies it out.
        libraw_processed_image_t *made = raw->dcraw_make_mem_image(&error);
        if (made && made->type == LIBRAW_IMAGE_BITMAP && made->colors == 3 && made->bits == 8
            && quint64(made->width) * made->height * 3 <= made->data_size)
            image = QImage(made->data,
                           made->width,
                           made->height,
                           made->width * 3,
                           QImage::Format_RGB888)
                            .convertToFormat(QImage::Format_RGB32);
        if (made)
            LibRaw::dcraw_clear_mem(made);
    }
    // watch goes out of scope on return, and LibRaw would otherwise keep a pointer to it.
    raw->set_progress_handler(nullptr, nullptr);
    return image;
}
