#pragma once

#include "filestamp.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The thumbnail cache that desktops share, as the Thumbnail Managing Standard
// lays it out: $XDG_CACHE_HOME/thumbnails (else ~/.cache/thumbnails), with
// normal/ for thumbnails of at most 128 pixels and large/ for at most 256,
// each a PNG named by the MD5 of the picture's URI that carries the URI
// (Thumb::URI) and the picture's modification time (Thumb::MTime), the
// standard's keys in tEXt chunks; fail/
// <program>/ marks pictures that could not be read. Whatever another program
// wrote there is outside input: read through the guarded reader, checked
// for the picture it claims, small, or ignored. Files are written whole or
// not at all (a private temporary file renamed into place), readable only
// by their owner. Stateless and safe to call from any thread.
class ThumbCache
{
public:
    // Longest sides of the two sizes.
    static constexpr int normalSide = 128;
    static constexpr int largeSide = 256;

    // The thumbnails folder.
    static QString root();
    // The file: URI of the picture at path (made absolute), percent-encoded
    // byte for byte as GLib spells it, so that programs share the entries.
    static QByteArray uriOf(const QString &path);
    // The cache file name of a URI: its MD5 in hex, then ".png".
    static QString fileNameOf(const QByteArray &uri);

    struct Entry
    {
        QImage image;   // upright
        QSize original; // the picture's size as the entry records it, when it does
        bool isNull() const { return image.isNull(); }
    };
    // A thumbnail of the picture at stamp with a long side of at least side
    // pixels (or of the whole picture, when that is smaller), from normal/,
    // else large/; a null entry when none is there or it is stale.
    static Entry find(const QByteArray &uri, const FileStamp &stamp, int side);
    // Writes thumbnail (upright, at most largeSide pixels) for the picture
    // at stamp, of the given size and MIME type, into normal/ or large/ by
    // its size. False when it could not be written (the cache stays as it was).
    static bool store(const QByteArray &uri,
                      const FileStamp &stamp,
                      const QImage &thumbnail,
                      const QSize &original,
                      const QByteArray &mimeType);
    // Whether fail/ marks this version of the picture as unreadable, and
    // marking it so.
    static bool isFailed(const QByteArray &uri, const FileStamp &stamp);
    static bool storeFailure(const QByteArray &uri, const FileStamp &stamp);
    // True for a path inside the cache itself, which gets no thumbnails.
    static bool isInside(const QString &path);
};
