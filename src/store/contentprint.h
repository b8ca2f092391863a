#pragma once

#include <QString>
#include <QtGlobal>

// What a picture file holds, told cheaply: its length and a hash of three
// sampled blocks (the first, middle and last 4 KiB; the whole file when it is
// shorter than those together). A file moved or renamed keeps it; a file
// edited almost never does, since its length or the blocks at its ends
// change. Stored beside a remembered view, so that the view can find its
// file again under another name. Plain data; computed on any thread.
struct ContentPrint
{
    static constexpr int blockSize = 4096;

    qint64 size = -1;
    qint64 hash = 0; // the first eight bytes of a SHA-1, as SQLite's INTEGER holds them

    // The print of the regular file at path; an invalid print when it cannot
    // be read whole. Reads at most three blocks and never blocks on a FIFO.
    static ContentPrint of(const QString &path);

    bool isValid() const { return size >= 0; }
    bool operator==(const ContentPrint &other) const
    {
        return isValid() && size == other.size && hash == other.hash;
    }
    bool operator!=(const ContentPrint &other) const { return !(*this == other); }
};
