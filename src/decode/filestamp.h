#pragma once

#include <QString>
#include <QtGlobal>

// Which file a path named, and in which version: device, inode, length and
// modification time. A decode started for one stamp is used only for a file
// that still has that stamp, however its path is spelled (a link, a
// relative path), and never after the file was replaced or rewritten.
struct FileStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 mtimeNs = 0; // nanoseconds since the epoch

    // The stamp of the file at path (links followed); an invalid stamp when
    // there is none or it is not a regular file.
    static FileStamp of(const QString &path);
    // The stamp of an open descriptor.
    static FileStamp ofDescriptor(int fd);

    bool isValid() const { return size >= 0; }
    // Whole seconds of the modification time, as thumbnail caches keep it.
    qint64 mtimeSeconds() const { return mtimeNs / 1000000000; }

    bool operator==(const FileStamp &other) const
    {
        return isValid() && device == other.device && inode == other.inode && size == other.size
               && mtimeNs == other.mtimeNs;
    }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};
