#include "contentprint.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Reads exactly length bytes at offset; false on a short read or an error.
bool readAt(QFile &file, qint64 offset, char *into, qint64 length)
{
    if (!file.seek(offset))
        return false;
    qint64 done = 0;
    while (done < length) {
        const qint64 got = file.read(into + done, length - done);
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

} // namespace

ContentPrint ContentPrint::of(const QString &path)
{
    ContentPrint print;
    QFile file(path);
    // Opened without waiting for a writer (a FIFO named like a picture would
    // hold the caller forever), and only a regular file counts.
#ifdef Q_OS_WIN
    if (!file.open(QIODevice::ReadOnly))
        return print;
    const qint64 size = file.size();
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return print;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return print;
    }
    const qint64 size = info.st_size;
#endif

    QCryptographicHash hash(QCryptographicHash::Sha1);
    QByteArray block(blockSize, Qt::Uninitialized);
    if (size <= 3 * blockSize) {
        QByteArray whole(int(size), Qt::Uninitialized);
        if (size > 0 && !readAt(file, 0, whole.data(), size))
            return print;
        hash.addData(whole);
    } else {
        for (const qint64 offset : {qint64(0), (size - blockSize) / 2, size - blockSize}) {
            if (!readAt(file, offset, block.data(), blockSize))
                return print;
            hash.addData(block);
        }
    }
    const QByteArray digest = hash.result();
    print.size = size;
    print.hash = qFromBigEndian<qint64>(digest.constData());
    return print;
}
