#pragma once

#include "filestamp.h"
#include "rawpicture.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class HeifPages;

// The one way the program reads a picture file. Decoders have no allocation
// limit and sniff the content whatever the suffix says, so before anything is
// decoded the file is opened by descriptor (never blocking on a FIFO), checked
// to be a regular file of sane length, sniffed for one of the formats the
// program shows, and its header's size checked against a pixel budget (read
// from the container by PictureHeaders where a plugin would decode to learn
// it). The decoder then reads from that same open file; a camera's raw file
// is read by RawPicture from the file mapped.
class GuardedReader
{
public:
    enum Format { Unknown, Jpeg, Png, Gif, Tiff, Bmp, Webp, Avif, Heif, Jxl, Raw };

    // Decoded pixels a header may claim (about 256 megapixels).
    static constexpr qint64 maxPixels = 256LL * 1024 * 1024;
    // Largest file accepted, in bytes.
    static constexpr qint64 maxFileBytes = 1LL << 30;
    // Whole canvases a playing animation holds at once: the decoder's own,
    // the movie's frame, the frame on show and the still picture beneath.
    static constexpr int canvasesWhilePlaying = 4;
    // The AVIF and JPEG XL decoders hold their own frames besides (reference
    // frames, planes at higher precision, the whole file): bench_formats
    // measured 12 to 13 canvases at its peak where WebP held 4.
    static constexpr int canvasesWhilePlayingSequence = 16;
    // Whole canvases held by the decoders that keep a second copy beside the
    // picture they give: an animated WebP's (its canvas, the frame given
    // copied off it; an animated JPEG XL's likewise) and AVIF's and HEIF's
    // (the picture's colour planes).
    // Their pictures count this many times against the budget.
    static constexpr int canvasesTwoCopyDecoders = 2;
    // Progressive JPEGs cost a full pass over the picture per scan.
    static constexpr int maxJpegScans = 200;

    // Allocations from this size on are mapped apart, so that freeing them
    // returns the memory (bytes).
    static constexpr int mmapThresholdBytes = 256 * 1024;

    // Bounds libjpeg's working memory and lets large decode buffers go back
    // to the system when freed. Call once at start-up before threads run.
    static void initDecoderLimits();
    // Gives memory freed after a run of decodes back to the system.
    static void releaseFreeMemory();

    explicit GuardedReader(const QString &path);
    ~GuardedReader();

    GuardedReader(const GuardedReader &) = delete;
    GuardedReader &operator=(const GuardedReader &) = delete;

    // Opens and checks the file; false with errorString() when it is refused.
    bool open();

    Format format() const { return fmt; }
    QByteArray formatName() const;
    // Size stored in the file, before any EXIF orientation (for GIF and an
    // animated WebP the canvas). The decoders of AVIF, HEIF, JPEG XL and raw
    // files turn the picture themselves: for them it is the upright size
    // (for a raw file the embedded full-size preview's, when the view shows
    // that).
    QSize storedSize() const { return stored; }
    // Orientation left for the caller to apply (EXIF for JPEG, TIFF and WebP).
    QImageIOHandler::Transformations transformation() const;
    // Size the picture shows at, orientation applied.
    QSize size() const;
    QString errorString() const { return error; }
    // True when the file was read but its content refused or not decoded
    // (not a format shown, a broken or too large header, too many scans, a
    // decode that failed); false when the file could not be opened at all.
    bool failedOnContent() const { return contentRefused; }
    // True when the content was refused for its size alone: more pixels than
    // the budget, or a file past the largest accepted.
    bool refusedForSize() const { return sizeRefused; }
    // A JPEG of more than one scan (known once open() succeeded).
    bool isProgressive() const { return progressive; }
    // An animation: a WebP whose header says it is animated, or an AVIF
    // sequence or a JPEG XL whose decoder gives more than one frame.
    bool isAnimated() const { return animated; }
    // Playing its frames stays within the pixel budget: every canvas the
    // player holds counts. An animation past it is shown still (and an
    // animated WebP whose first frame alone would take two canvases past
    // the budget is refused by open()).
    bool mayPlay() const
    {
        const int canvases
                = fmt == Avif || fmt == Jxl ? canvasesWhilePlayingSequence : canvasesWhilePlaying;
        return qint64(stored.width()) * stored.height() * canvases <= maxPixels;
    }
    // Pages of a multi-page TIFF, or the top-level pictures of a HEIF file
    // (its primary picture first); 1 for every other picture (once open()
    // succeeded; 0 before).
    int pageCount();
    // Makes page (0-based) the one read() decodes: its size is checked
    // against the pixel budget as the first page's is, and storedSize() and
    // size() tell that page's. False with errorString() when the page is
    // missing or refused; the reader is spent then. A HEIF page after the
    // first is read through libheif (the image plugin reaches only the
    // primary picture), its declared size checked before it decodes.
    bool selectPage(int page);
    // The page read() decodes.
    int page() const { return currentPage; }
    // The raw file's reader (valid once open() succeeded on a raw file).
    RawPicture *rawPicture() const { return raw.get(); }
    // The first count bytes of the opened file (the file position is kept).
    QByteArray leadingBytes(qint64 count) { return bytesAt(0, count); }
    // count bytes of the opened file from offset (fewer at its end).
    QByteArray bytesAt(qint64 offset, qint64 count);
    // The file that was opened (valid once open() succeeded).
    FileStamp stamp() const { return fileStamp; }
    // From now on, once *cancel is set, the decoder gets no more data: a
    // decode in progress ends early with an incomplete picture, which the
    // caller drops. The flag must outlive the reader's decodes.
    void setCancelFlag(const std::atomic<bool> *cancel) { cancelFlag = cancel; }

    // Decodes the whole picture, upright. A null image on failure.
    QImage read();
    // Decodes scaled into size (stored orientation, before turning upright),
    // at the given quality; then turns it upright.
    QImage readScaled(const QSize &scaledSize, int quality);

    // Hands the open, checked file over (for QMovie); the reader is spent then.
    std::unique_ptr<QFile> takeDevice();

    // image turned as an EXIF orientation says, as the decoders turn it
    // (mirror and flip first, then the turn).
    static QImage upright(const QImage &image, QImageIOHandler::Transformations orientation);
    // Format of a file judged by its first bytes (at least 64 of them where
    // the file has them). A TIFF is a camera's raw file when its name has
    // a raw suffix (see PictureFormats).
    static Format sniff(const QByteArray &head, const QString &path = QString());
    // Scans of the JPEG in jpeg, counted up to limit + 1 (1 for a sequential one).
    static int countJpegScans(const QByteArray &jpeg, int limit = maxJpegScans);

private:
    bool fail(const QString &why);
    bool failContent(const QString &why);
    // failContent, for a picture or file refused only for its size.
    bool failSize(const QString &why);
    bool openDescriptor();
    bool checkJpeg();
    void setUpReader(QIODevice *device);
    bool checkHeader(const QByteArray &head);
    // Reads a raw file's header; false with the reason in *why, the file still open.
    bool openRaw(QString *why);
    void dropRaw();
    // Reads the structure of a HEIF file's pages from the file mapped.
    bool openHeifPages();
    void dropHeif();
    bool selectHeifPage(int page);
    QImage decodeHeifPage(const QSize &scaledSize, int quality);
    QImage decodeRaw(const QSize &scaledSize);
    QImage decode(const QSize &scaledSize, int quality);

    QString filePath;
    FileStamp fileStamp;
    const std::atomic<bool> *cancelFlag = nullptr;
    std::unique_ptr<QFile> file;
    std::unique_ptr<QImageReader> reader;
    QByteArray rawBytes;            // a raw file that could not be mapped, read whole
    const uchar *rawData = nullptr; // the raw file mapped
    std::unique_ptr<RawPicture> raw;
    QByteArray heifBytes;            // a HEIF file that could not be mapped, read whole
    const uchar *heifData = nullptr; // the HEIF file mapped
    std::unique_ptr<HeifPages> heif;
    Format fmt = Unknown;
    QSize stored;
    QSize firstStored; // the first page's, as open() found it
    QString error;
    bool opened = false;
    bool contentRefused = false;
    bool sizeRefused = false;
    bool progressive = false;
    bool animated = false;
    int currentPage = 0;
    int pages = 0; // counted on demand; 0 until then
    // The EXIF orientation of a WebP, which its decoder leaves alone.
    QImageIOHandler::Transformations webpTurn = QImageIOHandler::TransformationNone;
};
