/*
 * Turns a file's metadata into a FileStamp. On Unix a path and a descriptor share fromStat, so
 * both give equal stamps for one unchanged file; a failed lookup leaves size at -1, the invalid
 * stamp.
 */
#include "filestamp.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
#ifdef Q_OS_UNIX
FileStamp fromStat(const struct stat &info)
{
    FileStamp stamp;
    if (!S_ISREG(info.st_mode))
        return stamp;
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    // Widened before multiplying, so the product is 64-bit: 2 s and 5 ns make 2000000005.
    stamp.mtimeNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}
#endif
} // namespace

FileStamp FileStamp::of(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return FileStamp();
    return fromStat(info);
#else
    const QFileInfo info(path);
    FileStamp stamp;
    if (!info.isFile())
        return stamp;
    stamp.size = info.size();
    // Milliseconds are the finest step here: 1500 ms become 1500000000 ns.
    stamp.mtimeNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    // Without inodes the canonical path stands for the file.
    stamp.inode = qHash(info.canonicalFilePath());
    return stamp;
#endif
}

FileStamp FileStamp::ofDescriptor(int fd)
{
#ifdef Q_OS_UNIX
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return FileStamp();
    return fromStat(info);
#else
    Q_UNUSED(fd)
    return FileStamp();
#endif
}
