#include "thumbcache.h"

#include "guardedreader.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QtEndian>

#include <cstring>

#include <zlib.h>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Text keys of the standard.
const QString uriKey = QStringLiteral("Thumb::URI");
const QString mtimeKey = QStringLiteral("Thumb::MTime");
const QString sizeKey = QStringLiteral("Thumb::Size");
const QString widthKey = QStringLiteral("Thumb::Image::Width");
const QString heightKey = QStringLiteral("Thumb::Image::Height");
const QString mimeKey = QStringLiteral("Thumb::Mimetype");
const QByteArray software = QByteArrayLiteral("Software");

QByteArray latin1(const QString &key)
{
    return key.toLatin1();
}

// The bytes a file: URI keeps as they are in a path, as GLib's
// g_filename_to_uri keeps them (the MD5 of the URI names the entry, so it
// must be spelled alike by every program): letters, digits and
// "!$&'()*+,-./:=@_~". Every other byte is %XX in upper-case hex.
bool keptInUri(uchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || (c != 0 && std::strchr("!$&'()*+,-./:=@_~", char(c)) != nullptr);
}

// Cache files larger than this are no thumbnails, whoever wrote them.
constexpr qint64 maxEntryBytes = 4 << 20;
// Twice largeSide, so somewhat oversized entries from other programs are still accepted.
constexpr int maxEntrySide = 512;

// The version is part of the folder name, so a mark left by one version is not found by another,
// which tries the picture again.
QString failFolder()
{
    return QStringLiteral("fail/varnel-") + QStringLiteral(VARNEL_VERSION);
}

// Makes folder and its parents up to the cache root, each private (0700)
// when made here; true when it exists afterwards.
bool ensureFolder(const QString &folder)
{
#ifdef Q_OS_UNIX
    const QString top = ThumbCache::root();
    // Folders above the cache root are not private to it, so they get default permissions.
    if (!QDir().mkpath(QFileInfo(top).path()))
        return false;
    QString path = top;
    const QStringList parts = QDir(top).relativeFilePath(folder).split(QLatin1Char('/'));
    // Starts at -1 to make the root itself before its children: for root/fail/x the rounds make
    // root, root/fail and root/fail/x. The folder must lie below the root, or the relative parts
    // would be wrong.
    for (int i = -1; i < parts.size(); ++i) {
        if (i >= 0)
            path += QLatin1Char('/') + parts.at(i);
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST is also what mkdir reports when a plain file has the name, so the result is checked
    // to be a folder.
    return QFileInfo(folder).isDir();
#else
    return QDir().mkpath(folder);
#endif
}

// Writes bytes to path as a whole: into a private temporary file beside it,
// renamed over it once complete.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    // The temporary name is in the target's own folder, so the rename stays on one file system and
    // replaces the old file in one step. mkstemp fills in the X characters in place.
    QByteArray name = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkstemp(name.data()); // 0600
    if (fd < 0)
        return false;
    qint64 written = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped, and
    // retries when a signal interrupts it.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    const bool complete = written == bytes.size();
    // close comes first in the condition so the descriptor is released even after a short write;
    // the rename is reached only if both the writing and the close succeeded.
    if (::close(fd) != 0 || !complete
        || ::rename(name.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(name.constData());
        return false;
    }
    return true;
#else
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
#endif
}

// One PNG chunk: length, type, data and the CRC of type and data.
QByteArray pngChunk(const char type[4], const QByteArray &data)
{
    QByteArray chunk(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    chunk.append(type, 4);
    chunk += data;
    uLong crc = ::crc32(0L, nullptr, 0);
    crc = ::crc32(crc,
                  reinterpret_cast<const Bytef *>(chunk.constData() + 4),
                  uInt(4 + data.size()));
    QByteArray tail(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(crc), tail.data());
    return chunk + tail;
}

using Texts = QList<QPair<QByteArray, QByteArray>>;

// The pixels of image with none of its text fields but the program's own
// ("X-Varnel-..."): a picture's own texts (a PNG may carry any, "Thumb::URI"
// too) stay out of the cache.
QImage withOwnTextsOnly(const QImage &image)
{
    QImage plain(image.constBits(),
                 image.width(),
                 image.height(),
                 image.bytesPerLine(),
                 image.format());
    plain.setColorTable(image.colorTable());
    plain.setColorSpace(image.colorSpace());
    plain.setDotsPerMeterX(image.dotsPerMeterX());
    plain.setDotsPerMeterY(image.dotsPerMeterY());
    const QStringList keys = image.textKeys();
    for (const QString &key : keys) {
        if (key.startsWith(QLatin1String("X-Varnel-")))
            plain.setText(key, image.text(key));
    }
    return plain;
}

// PNG bytes of image with the standard's text fields, each an uncompressed
// tEXt chunk right after the header: readers of the standard (GLib's check
// among them) read only tEXt, while Qt's writer compresses any text of 40
// characters or more into zTXt. The program's private text fields are left
// to Qt's writer. The values are ASCII.
QByteArray pngBytes(const QImage &image, const Texts &texts)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(withOwnTextsOnly(image)))
        return QByteArray();
    // The signature (8 bytes), then IHDR: length, type, 13 bytes, CRC.
    constexpr int headerEnd = 8 + 4 + 4 + 13 + 4;
    if (bytes.size() < headerEnd || bytes.mid(12, 4) != "IHDR")
        return QByteArray();
    QByteArray chunks;
    for (const auto &text : texts) {
        if (text.first.isEmpty() || text.first.size() > 79 || text.second.contains('\0'))
            return QByteArray();
        chunks += pngChunk("tEXt", text.first + '\0' + text.second);
    }
    return bytes.insert(headerEnd, chunks);
}

// The entry at path if it is a small PNG that names the picture at stamp.
ThumbCache::Entry readEntry(const QString &path, const QByteArray &uri, const FileStamp &stamp)
{
    ThumbCache::Entry entry;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > maxEntryBytes)
        return entry;
    GuardedReader reader(path);
    if (!reader.open() || reader.format() != GuardedReader::Png)
        return entry;
    // The size is tested before read(), so an oversized entry is turned down without decoding its
    // pixels.
    const QSize stored = reader.storedSize();
    if (stored.width() > maxEntrySide || stored.height() > maxEntrySide)
        return entry;
    const QImage image = reader.read();
    if (image.isNull() || image.text(uriKey).toUtf8() != uri)
        return entry;
    // A missing or malformed time converts to 0, which would match a picture dated 0; ok tells the
    // two apart.
    bool ok = false;
    const qint64 mtime = image.text(mtimeKey).toLongLong(&ok);
    if (!ok || mtime != stamp.mtimeSeconds())
        return entry;
    // The size text is optional: an entry without it is accepted on its URI and time alone.
    const QString size = image.text(sizeKey);
    if (!size.isEmpty() && size.toLongLong() != stamp.size)
        return entry;
    entry.image = image;
    // Missing texts convert to 0 and leave original invalid, which find takes as size unknown.
    const int width = image.text(widthKey).toInt();
    const int height = image.text(heightKey).toInt();
    if (width > 0 && height > 0)
        entry.original = QSize(width, height);
    return entry;
}

} // namespace

QString ThumbCache::root()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored, as if it were unset.
    if (cache.isEmpty() || QDir::isRelativePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return QDir::cleanPath(cache + QStringLiteral("/thumbnails"));
}

QByteArray ThumbCache::uriOf(const QString &path)
{
    // The file name's own bytes, as the file system holds them.
    const QByteArray name = QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    QByteArray uri = QByteArrayLiteral("file://");
    uri.reserve(uri.size() + name.size() * 3);
    static const char hex[] = "0123456789ABCDEF";
    for (const char byte : name) {
        const uchar c = uchar(byte);
        if (keptInUri(c)) {
            uri += byte;
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

QString ThumbCache::fileNameOf(const QByteArray &uri)
{
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex())
           + QStringLiteral(".png");
}

ThumbCache::Entry ThumbCache::find(const QByteArray &uri, const FileStamp &stamp, int side)
{
    if (!stamp.isValid())
        return Entry();
    const QString name = fileNameOf(uri);
    const QString base = root();
    for (const char *size : {"/normal/", "/large/"}) {
        if (side > normalSide && qstrcmp(size, "/normal/") == 0)
            continue;
        Entry entry = readEntry(base + QLatin1String(size) + name, uri, stamp);
        if (entry.isNull())
            continue;
        // Big enough for the cell, unless the picture itself is smaller
        // (which only an entry that gives the picture's size can tell).
        const int longSide = qMax(entry.image.width(), entry.image.height());
        const int pictureSide = entry.original.isValid()
                                        ? qMax(entry.original.width(), entry.original.height())
                                        : side;
        // For side 200, a 150 x 100 entry of a 150 x 100 picture passes, as min(200, 150) is 150.
        // Without a recorded picture size it would need 200 and be passed over.
        if (longSide >= qMin(side, pictureSide))
            return entry;
    }
    return Entry();
}

bool ThumbCache::store(const QByteArray &uri,
                       const FileStamp &stamp,
                       const QImage &thumbnail,
                       const QSize &original,
                       const QByteArray &mimeType)
{
    const int longSide = qMax(thumbnail.width(), thumbnail.height());
    if (!stamp.isValid() || thumbnail.isNull() || longSide > largeSide)
        return false;
    const QString folder
            = root()
              + (longSide > normalSide ? QStringLiteral("/large") : QStringLiteral("/normal"));
    if (!ensureFolder(folder))
        return false;
    const QByteArray bytes = pngBytes(thumbnail,
                                      {{latin1(uriKey), uri},
                                       {latin1(mtimeKey), QByteArray::number(stamp.mtimeSeconds())},
                                       {latin1(sizeKey), QByteArray::number(stamp.size)},
                                       {latin1(widthKey), QByteArray::number(original.width())},
                                       {latin1(heightKey), QByteArray::number(original.height())},
                                       {latin1(mimeKey), mimeType},
                                       {software, QByteArrayLiteral("Varnel")}});
    return !bytes.isEmpty() && writeWhole(folder + QLatin1Char('/') + fileNameOf(uri), bytes);
}

bool ThumbCache::isFailed(const QByteArray &uri, const FileStamp &stamp)
{
    return !readEntry(root() + QLatin1Char('/') + failFolder() + QLatin1Char('/') + fileNameOf(uri),
                      uri,
                      stamp)
                    .isNull();
}

bool ThumbCache::storeFailure(const QByteArray &uri, const FileStamp &stamp)
{
    if (!stamp.isValid())
        return false;
    const QString folder = root() + QLatin1Char('/') + failFolder();
    if (!ensureFolder(folder))
        return false;
    QImage mark(1, 1, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    const QByteArray bytes = pngBytes(mark,
                                      {{latin1(uriKey), uri},
                                       {latin1(mtimeKey), QByteArray::number(stamp.mtimeSeconds())},
                                       {latin1(sizeKey), QByteArray::number(stamp.size)},
                                       {software, QByteArrayLiteral("Varnel")}});
    return !bytes.isEmpty() && writeWhole(folder + QLatin1Char('/') + fileNameOf(uri), bytes);
}

bool ThumbCache::isInside(const QString &path)
{
    // The trailing slash keeps a sibling such as thumbnails-old from matching.
    const QString top = root() + QLatin1Char('/');
    return QFileInfo(path).absoluteFilePath().startsWith(top);
}
