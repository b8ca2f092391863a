#pragma once

#include <QByteArray>

#include <functional>

// Finds the colour profile a picture file carries, in the bytes of the file
// as they are: a JPEG's APP2 "ICC_PROFILE" markers (put back together in
// their order), a PNG's iCCP chunk (inflated), a TIFF's tag 34675. The bytes
// are outside input: every length and offset is checked against what is
// there, and nothing larger than maxBytes is ever put together or inflated.
// Also tells what a JPEG's markers say about its colours (components, the
// Adobe marker that says CMYK values are stored inverted). Stateless; safe on
// any thread.
class IccProfile
{
public:
    // Largest profile taken (bytes); a larger one is as none.
    static constexpr int maxBytes = 8 << 20;
    // JPEG and PNG carry their profile before the picture data: this many
    // leading bytes of the file are enough for any profile taken.
    static constexpr int headBytes = maxBytes + (1 << 20);

    // The profile in a JPEG's leading bytes; empty when none is complete.
    // *more is set when the bytes end before the picture data does start, so
    // that more of them may hold (the rest of) one.
    static QByteArray fromJpeg(const QByteArray &head, bool *more = nullptr);
    // The profile of a PNG's iCCP chunk in its leading bytes; *more as above.
    static QByteArray fromPng(const QByteArray &head, bool *more = nullptr);
    // The profile of a TIFF's first picture; read(offset, count) gives the
    // file's bytes there (fewer at its end).
    static QByteArray fromTiff(const std::function<QByteArray(qint64, qint64)> &read);

    // What a JPEG's markers before its first scan say: the components of its
    // frame (0 when there is no frame), and whether an Adobe marker is there
    // (Adobe's programs store CMYK inverted, 0 for full ink, and say so with it).
    struct JpegColours
    {
        int components = 0;
        bool adobe = false;
    };
    static JpegColours jpegColours(const QByteArray &head, bool *more = nullptr);
};
