#include "guardedreader.h"

#include "heifpages.h"
#include "pictureformats.h"
#include "pictureheaders.h"

#include <QColorSpace>
#include <QFileInfo>
#include <QTransform>
#include <QtEndian>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// libjpeg's working memory, for the JPEGMEM variable it reads at each decode.
const char jpegMemoryLimit[] = "768M";

// Counts the scans of a progressive JPEG held in data, stopping once more than
// limit were seen. Returns 1 for a sequential JPEG.
int countScans(const uchar *data, qint64 size, int limit)
{
    qint64 i = 2; // after SOI
    int scans = 0;
    bool progressive = false;
    while (i + 1 < size) {
        if (data[i] != 0xFF) {
            ++i;
            continue;
        }
        const uchar marker = data[i + 1];
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        i += 2;
        if (marker == 0xD9) // EOI
            break;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length field
        if (i + 1 >= size)
            break;
        const qint64 length = (data[i] << 8) | data[i + 1];
        if (length < 2)
            break;
        const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8
                             && marker != 0xCC;
        if (isFrame)
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        i += length;
        if (marker != 0xDA)
            continue;
        if (!progressive)
            return 1;
        if (++scans > limit)
            return scans;
        // Entropy-coded data runs to the next marker that is not a stuffed byte or restart.
        while (i + 1 < size) {
            if (data[i] == 0xFF && data[i + 1] != 0x00
                && !(data[i + 1] >= 0xD0 && data[i + 1] <= 0xD7))
                break;
            ++i;
        }
    }
    return qMax(scans, 1);
}

// Reads from the checked file until a cancel flag is set; from then on every
// read fails, so the decoder ends at once.
class CancellableDevice : public QIODevice
{
public:
    CancellableDevice(QFile *source, const std::atomic<bool> *cancel)
        : source(source)
        , cancel(cancel)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return source->size(); }
    bool seek(qint64 pos) override { return QIODevice::seek(pos) && source->seek(pos); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (cancel->load(std::memory_order_relaxed))
            return -1;
        return source->read(data, maxSize);
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile *source;
    const std::atomic<bool> *cancel;
};

} // namespace

void GuardedReader::initDecoderLimits()
{
    if (qEnvironmentVariableIsEmpty("JPEGMEM"))
        qputenv("JPEGMEM", jpegMemoryLimit);
#ifdef __GLIBC__
    // Decode buffers (whole pictures, the decoders' working memory, the
    // scaling steps of thumbnails) are mapped and unmapped on their own, so
    // freeing one gives its memory back at once. Left to itself, the C
    // library raises this threshold to the largest buffer freed and keeps
    // everything below it in its free lists, per thread: hundreds of
    // megabytes after a thumbnail run.
    mallopt(M_MMAP_THRESHOLD, mmapThresholdBytes);
#endif
}

void GuardedReader::releaseFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

GuardedReader::GuardedReader(const QString &path)
    : filePath(path)
{ }

GuardedReader::~GuardedReader() = default;

GuardedReader::Format GuardedReader::sniff(const QByteArray &head, const QString &path)
{
    const auto starts = [&head](const char *magic, int length) {
        return head.size() >= length && memcmp(head.constData(), magic, size_t(length)) == 0;
    };
    if (starts("\xFF\xD8\xFF", 3))
        return Jpeg;
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return Png;
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return Gif;
    if (starts("II*\0", 4) || starts("MM\0*", 4)) {
        // Most cameras' raw files are TIFFs; which the name says decides.
        const QString suffix = QFileInfo(path).suffix().toLower();
        return PictureFormats::suffixes(Raw).contains(suffix) ? Raw : Tiff;
    }
    // Olympus and Panasonic raw files: TIFFs with their own magic; Fujifilm's.
    if (starts("IIRO", 4) || starts("IIRS", 4) || starts("MMOR", 4) || starts("IIU\0", 4)
        || starts("FUJIFILMCCD-RAW ", 16))
        return Raw;
    if (starts("BM", 2))
        return Bmp;
    if (starts("RIFF", 4) && head.mid(8, 4) == "WEBP")
        return Webp;
    if (starts("\xFF\x0A", 2) || starts("\x00\x00\x00\x0CJXL \r\n\x87\n", 12))
        return Jxl;
    switch (PictureHeaders::isobmffBrand(head)) {
    case 'a':
        return Avif;
    case 'h':
        return Heif;
    case 'r':
        return Raw;
    default:
        break;
    }
    return Unknown;
}

QByteArray GuardedReader::formatName() const
{
    const PictureFormat *format = PictureFormats::of(fmt);
    return format ? QByteArray(format->qtName) : QByteArray();
}

bool GuardedReader::failContent(const QString &why)
{
    fail(why);
    contentRefused = true;
    return false;
}

bool GuardedReader::failSize(const QString &why)
{
    failContent(why);
    sizeRefused = true;
    return false;
}

bool GuardedReader::fail(const QString &why)
{
    error = why;
    contentRefused = false;
    sizeRefused = false;
    reader.reset();
    dropRaw();
    dropHeif();
    file.reset();
    opened = false;
    return false;
}

bool GuardedReader::openDescriptor()
{
    file = std::make_unique<QFile>();
#ifdef Q_OS_UNIX
    // Non-blocking, so a FIFO or device named like a picture cannot stall the open.
    const QByteArray native = QFile::encodeName(filePath);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("cannot open the file"));
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("not a regular file"));
    }
    fileStamp = FileStamp::ofDescriptor(fd);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(QStringLiteral("cannot open the file"));
    }
#else
    file->setFileName(filePath);
    if (!QFileInfo(filePath).isFile() || !file->open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open the file"));
    fileStamp = FileStamp::of(filePath);
#endif
    return true;
}

bool GuardedReader::open()
{
    if (opened)
        return true;
    error.clear();
    fmt = Unknown;
    stored = QSize();
    fileStamp = FileStamp();
    progressive = false;
    animated = false;
    currentPage = 0;
    pages = 0;
    dropHeif();
    webpTurn = QImageIOHandler::TransformationNone;
    if (filePath.isEmpty())
        return fail(QStringLiteral("no file"));
    if (!openDescriptor())
        return false;

    const qint64 length = file->size();
    if (length <= 0)
        return fail(QStringLiteral("empty file"));
    if (length > maxFileBytes)
        return failSize(QStringLiteral("file too large"));

    const QByteArray head = file->peek(64);
    fmt = sniff(head, filePath);
    QString why;
    if (fmt == Raw && !openRaw(&why)) {
        // A TIFF under a raw name that LibRaw does not take is read as a TIFF.
        if (sniff(head) != Tiff)
            return failContent(why);
        dropRaw();
        fmt = Tiff;
    }
    if (fmt == Unknown)
        return failContent(QStringLiteral("not a picture format this program shows"));
    if (fmt == Raw) {
        opened = true;
        return true;
    }

    if (fmt == Gif) {
        // Frames decode at the logical screen size, not the first frame's size.
        if (head.size() < 10)
            return failContent(QStringLiteral("truncated header"));
        const auto *bytes = reinterpret_cast<const uchar *>(head.constData());
        stored = QSize(qFromLittleEndian<quint16>(bytes + 6),
                       qFromLittleEndian<quint16>(bytes + 8));
    }
    if (fmt == Jpeg && !checkJpeg())
        return false;

    if (!checkHeader(head))
        return false;

    reader = std::make_unique<QImageReader>();
    setUpReader(file.get());
    if (fmt == Jpeg || fmt == Png || fmt == Tiff || fmt == Bmp)
        stored = reader->size();
    else if (fmt != Gif && !reader->canRead())
        return failContent(QStringLiteral("no decoder for this format"));
    if (!stored.isValid() || stored.isEmpty())
        return failContent(QStringLiteral("unreadable header"));
    const int canvases = animated || fmt == Avif || fmt == Heif ? canvasesTwoCopyDecoders : 1;
    if (qint64(stored.width()) * stored.height() * canvases > maxPixels)
        return failSize(QStringLiteral("picture too large"));
    // AVIF and JPEG XL keep their frames in the codestream, not in a header
    // this program reads: their decoders count them, once the size passed.
    if ((fmt == Avif || fmt == Jxl) && reader->supportsAnimation() && reader->imageCount() > 1) {
        animated = true;
        if (qint64(stored.width()) * stored.height() * canvasesTwoCopyDecoders > maxPixels)
            return failSize(QStringLiteral("picture too large"));
    }
    firstStored = stored;
    opened = true;
    return true;
}

bool GuardedReader::checkHeader(const QByteArray &head)
{
    PictureHeaders::Header header;
    switch (fmt) {
    case Webp:
        header = PictureHeaders::webp(head);
        break;
    case Avif:
    case Heif:
        header = PictureHeaders::isobmff(file.get());
        break;
    case Jxl:
        header = PictureHeaders::jxl(file.get());
        break;
    default:
        return true;
    }
    file->seek(0);
    if (!header.isValid())
        return failContent(QStringLiteral("unreadable header"));
    stored = header.size;
    animated = header.animated && fmt == Webp;
    if (fmt == Webp) {
        static const QImageIOHandler::Transformations byOrientation[9]
                = {QImageIOHandler::TransformationNone,
                   QImageIOHandler::TransformationNone,
                   QImageIOHandler::TransformationMirror,
                   QImageIOHandler::TransformationRotate180,
                   QImageIOHandler::TransformationFlip,
                   QImageIOHandler::TransformationFlipAndRotate90,
                   QImageIOHandler::TransformationRotate90,
                   QImageIOHandler::TransformationMirrorAndRotate90,
                   QImageIOHandler::TransformationRotate270};
        webpTurn = byOrientation[PictureHeaders::webpOrientation(file.get())];
        file->seek(0);
    }
    return true;
}

void GuardedReader::dropRaw()
{
    raw.reset();
    if (rawData && file)
        file->unmap(const_cast<uchar *>(rawData));
    rawData = nullptr;
    rawBytes.clear();
}

bool GuardedReader::openRaw(QString *why)
{
    const qint64 length = file->size();
    rawData = file->map(0, length);
    if (!rawData) {
        rawBytes = file->readAll();
        file->seek(0);
        if (rawBytes.size() != length) {
            *why = QStringLiteral("cannot read the file");
            return false;
        }
    }
    const uchar *data = rawData ? rawData : reinterpret_cast<const uchar *>(rawBytes.constData());
    raw = std::make_unique<RawPicture>();
    if (!raw->open(data, length)) {
        *why = QStringLiteral("not a raw file this program reads");
        return false;
    }
    const auto tooLarge
            = [](const QSize &size) { return qint64(size.width()) * size.height() > maxPixels; };
    const QSize preview = raw->previewSize();
    stored = raw->size();
    if (raw->hasFullPreview())
        stored = raw->orientation() & QImageIOHandler::TransformationRotate90 ? preview.transposed()
                                                                              : preview;
    if (!stored.isValid() || stored.isEmpty()) {
        *why = QStringLiteral("unreadable header");
        return false;
    }
    if (tooLarge(raw->rawSize()) || tooLarge(raw->size()) || tooLarge(preview)) {
        *why = QStringLiteral("picture too large");
        return false;
    }
    return true;
}

QImage GuardedReader::decodeRaw(const QSize &scaledSize)
{
    // A reduced picture comes from the camera's preview whatever its size;
    // the whole one from the full-size preview, else from the raw data.
    QImage image;
    if (scaledSize.isValid() || raw->hasFullPreview())
        image = raw->preview();
    if (image.isNull()) {
        const bool half = scaledSize.isValid() && scaledSize.width() * 2 <= stored.width()
                          && scaledSize.height() * 2 <= stored.height();
        image = raw->demosaiced(half, cancelFlag);
    }
    if (cancelFlag && cancelFlag->load(std::memory_order_relaxed))
        return QImage();
    if (image.isNull()) {
        error = QStringLiteral("cannot decode the raw file");
        contentRefused = true;
        return image;
    }
    const QSize wanted = scaledSize.isValid() ? scaledSize : stored;
    if (image.size() != wanted)
        image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

bool GuardedReader::checkJpeg()
{
    const qint64 length = file->size();
    int scans = 0;
    if (const uchar *data = file->map(0, length)) {
        scans = countScans(data, length, maxJpegScans);
        file->unmap(const_cast<uchar *>(data));
    } else {
        const QByteArray all = file->readAll();
        file->seek(0);
        scans = countScans(reinterpret_cast<const uchar *>(all.constData()),
                           all.size(),
                           maxJpegScans);
    }
    if (scans > maxJpegScans)
        return failContent(QStringLiteral("too many progressive scans"));
    progressive = scans > 1;
    return true;
}

int GuardedReader::countJpegScans(const QByteArray &jpeg, int limit)
{
    return countScans(reinterpret_cast<const uchar *>(jpeg.constData()), jpeg.size(), limit);
}

QByteArray GuardedReader::bytesAt(qint64 offset, qint64 count)
{
    if (!opened || !file || offset < 0 || count <= 0 || offset >= file->size())
        return QByteArray();
    const qint64 pos = file->pos();
    QByteArray bytes;
    if (file->seek(offset))
        bytes = file->read(qMin(count, file->size() - offset));
    file->seek(pos);
    return bytes;
}

int GuardedReader::pageCount()
{
    if (!opened)
        return 0;
    if (pages == 0 && fmt == Tiff && reader && reader->device()) {
        // The TIFF decoder counts from a client of its own, which reads the
        // file's header wherever the file stands.
        reader->device()->seek(0);
        pages = qMax(1, reader->imageCount());
    }
    // A file libheif does not take still shows its first page through the plugin.
    if (pages == 0 && fmt == Heif && openHeifPages())
        pages = heif->count();
    if (pages == 0)
        pages = 1;
    return pages;
}

bool GuardedReader::selectPage(int page)
{
    if ((!opened && !open()) || page < 0 || page >= pageCount())
        return failContent(QStringLiteral("no such page"));
    if (page == currentPage)
        return true;
    if (fmt == Heif)
        return selectHeifPage(page);
    if (!reader->jumpToImage(page))
        return failContent(QStringLiteral("no such page"));
    currentPage = page;
    // Each page has its own header, checked as the first page's was.
    stored = reader->size();
    if (!stored.isValid() || stored.isEmpty())
        return failContent(QStringLiteral("unreadable page"));
    if (qint64(stored.width()) * stored.height() > maxPixels)
        return failSize(QStringLiteral("page too large"));
    return true;
}

void GuardedReader::dropHeif()
{
    heif.reset();
    if (heifData && file)
        file->unmap(const_cast<uchar *>(heifData));
    heifData = nullptr;
    heifBytes.clear();
}

bool GuardedReader::openHeifPages()
{
    if (heif)
        return true;
    const qint64 length = file->size();
    heifData = file->map(0, length);
    if (!heifData) {
        const qint64 pos = file->pos();
        file->seek(0);
        heifBytes = file->readAll();
        file->seek(pos);
        if (heifBytes.size() != length) {
            heifBytes.clear();
            return false;
        }
    }
    const uchar *data
            = heifData ? heifData : reinterpret_cast<const uchar *>(heifBytes.constData());
    heif = std::make_unique<HeifPages>();
    if (!heif->open(data, length)) {
        dropHeif();
        return false;
    }
    return true;
}

bool GuardedReader::selectHeifPage(int page)
{
    currentPage = page;
    if (page == 0) {
        stored = firstStored; // the plugin's again
        return true;
    }
    qint64 claimed = 0;
    stored = heif->size(page, &claimed);
    if (!stored.isValid() || stored.isEmpty())
        return failContent(QStringLiteral("unreadable page"));
    // The container's own claim for the page counts too: a grid decodes to
    // the output size its descriptor gives, whatever "ispe" says.
    const PictureHeaders::Header header = PictureHeaders::isobmff(file.get(), heif->itemId(page));
    file->seek(0);
    if (header.isValid())
        claimed = qMax(claimed, qint64(header.size.width()) * header.size.height());
    if (claimed * canvasesTwoCopyDecoders > maxPixels)
        return failSize(QStringLiteral("page too large"));
    return true;
}

QImage GuardedReader::decodeHeifPage(const QSize &scaledSize, int quality)
{
    const auto cancelled
            = [this] { return cancelFlag && cancelFlag->load(std::memory_order_relaxed); };
    if (cancelled())
        return QImage();
    QString why;
    QImage image = heif->decode(currentPage, &why);
    if (cancelled())
        return QImage();
    if (image.isNull()) {
        error = why;
        contentRefused = true;
        return image;
    }
    if (scaledSize.isValid() && image.size() != scaledSize) {
        const bool fast = quality >= 0 && quality <= 30;
        image = image.scaled(scaledSize,
                             Qt::IgnoreAspectRatio,
                             fast ? Qt::FastTransformation : Qt::SmoothTransformation);
    }
    return image;
}

void GuardedReader::setUpReader(QIODevice *device)
{
    reader->setDevice(device);
    reader->setFormat(formatName());
    reader->setDecideFormatFromContent(false);
    // Only the plugin named by the format is asked and loaded. Otherwise Qt
    // asks every installed image plugin in turn, loading each with its codec
    // libraries, before it reads the first picture of the run.
    reader->setAutoDetectImageFormat(false);
    // A fresh handler starts at the first page.
    if (currentPage > 0)
        reader->jumpToImage(currentPage);
}

QImage GuardedReader::upright(const QImage &image, QImageIOHandler::Transformations orientation)
{
    if (orientation == QImageIOHandler::TransformationNone || image.isNull())
        return image;
    QImage out;
    if (orientation == QImageIOHandler::TransformationRotate270) {
        out = image.transformed(QTransform().rotate(270));
    } else {
        out = image.mirrored(orientation & QImageIOHandler::TransformationMirror,
                             orientation & QImageIOHandler::TransformationFlip);
        if (orientation & QImageIOHandler::TransformationRotate90)
            out = out.transformed(QTransform().rotate(90));
    }
    // A turn drops the colour space, which tells the profile to show it in.
    out.setColorSpace(image.colorSpace());
    return out;
}

QImageIOHandler::Transformations GuardedReader::transformation() const
{
    if (fmt == Webp)
        return webpTurn;
    // libheif turns the later pages of a HEIF file itself.
    if (fmt == Heif && currentPage > 0)
        return QImageIOHandler::TransformationNone;
    return reader ? reader->transformation() : QImageIOHandler::TransformationNone;
}

QSize GuardedReader::size() const
{
    if (transformation() & QImageIOHandler::TransformationRotate90)
        return stored.transposed();
    return stored;
}

QImage GuardedReader::decode(const QSize &scaledSize, int quality)
{
    if (!opened && !open())
        return QImage();
    if (fmt == Raw)
        return decodeRaw(scaledSize);
    if (fmt == Heif && currentPage > 0 && heif)
        return decodeHeifPage(scaledSize, quality);
    std::unique_ptr<CancellableDevice> cancellable;
    if (cancelFlag) {
        // A fresh handler reads the file again from its start, through the
        // device that stops when asked to.
        cancellable = std::make_unique<CancellableDevice>(file.get(), cancelFlag);
        file->seek(0);
        setUpReader(cancellable.get());
    }
    // An animation's decoder keeps its canvas beside the frame it gives: the
    // frame is scaled here once the decoder has let go of it.
    const bool animation = fmt == Gif || animated;
    reader->setAutoTransform(true);
    if (scaledSize.isValid() && !animation)
        reader->setScaledSize(scaledSize);
    if (quality >= 0)
        reader->setQuality(quality);
    QImage image = reader->read();
    if (image.isNull()) {
        error = reader->errorString();
        contentRefused = true;
    }
    if (cancellable || animation) {
        // The reader keeps no pointer to a device that is gone, and no
        // handler keeps an animation's canvas beside the picture it gave
        // (which would make the picture's only owner copy it). A next
        // decode starts afresh from the file's start.
        file->seek(0);
        setUpReader(file.get());
        if (cancellable && cancelFlag->load(std::memory_order_relaxed))
            return QImage();
    }
    if (animation && scaledSize.isValid() && !image.isNull() && image.size() != scaledSize) {
        // As the reader scales: smooth above the lowest qualities, on
        // premultiplied pixels (converted in place, not beside).
        const bool fast = quality >= 0 && quality <= 30;
        if (!fast && image.format() == QImage::Format_ARGB32)
            image.convertTo(QImage::Format_ARGB32_Premultiplied);
        image = image.scaled(scaledSize,
                             Qt::IgnoreAspectRatio,
                             fast ? Qt::FastTransformation : Qt::SmoothTransformation);
    }
    if (fmt == Webp && !image.isNull())
        image = upright(image, webpTurn);
    return image;
}

QImage GuardedReader::read()
{
    return decode(QSize(), -1);
}

QImage GuardedReader::readScaled(const QSize &scaledSize, int quality)
{
    return decode(scaledSize, quality);
}

std::unique_ptr<QFile> GuardedReader::takeDevice()
{
    if (!opened && !open())
        return nullptr;
    if (fmt == Raw)
        return nullptr;
    reader.reset();
    dropHeif();
    opened = false;
    file->seek(0);
    return std::move(file);
}
