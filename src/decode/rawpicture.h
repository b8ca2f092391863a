#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QSize>

#include <atomic>
#include <memory>

class LibRaw;

// A camera's raw file read through LibRaw from bytes the caller holds (the
// guarded reader's mapped file): its sizes and orientation from the header,
// the preview the camera embedded, and the demosaiced picture. Everything it
// hands out is upright. Owned by the GuardedReader that opened the file.
class RawPicture
{
public:
    RawPicture();
    ~RawPicture();

    RawPicture(const RawPicture &) = delete;
    RawPicture &operator=(const RawPicture &) = delete;

    // Reads the header of the raw file in data, which must outlive this
    // object; false when LibRaw does not take it.
    bool open(const uchar *data, qint64 size);

    // Sensor pixels the raw data holds (what unpacking allocates for).
    QSize rawSize() const;
    // The demosaiced picture's size, upright.
    QSize size() const;
    // The embedded preview's size as stored; invalid when there is none.
    QSize previewSize() const;
    // The preview covers most of the picture (a camera's full-size preview).
    bool hasFullPreview() const;
    // How the camera's orientation turns and mirrors the stored picture to
    // show it (LibRaw applies the same to what it demosaics).
    QImageIOHandler::Transformations orientation() const;

    // The embedded preview, upright; null when there is none or it is unreadable.
    QImage preview();
    // The picture demosaiced (at half size when half), upright. Stops early,
    // giving a null image, once *cancel is set or the time bound passes.
    QImage demosaiced(bool half, const std::atomic<bool> *cancel);

    // Longest a demosaic may run (ms) before it is given up.
    static constexpr int maxDemosaicMs = 30000;

private:
    std::unique_ptr<LibRaw> raw;
    bool opened = false;
};
