#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>

struct heif_context;

// The top-level pictures of a HEIF file, read through libheif from bytes the
// caller holds (the file mapped). The image plugin only ever reaches the
// primary picture; these are the file's pages, the primary one first and
// the others in the order the file lists them. Nothing is decoded until a
// page is asked for, and then only after the caller checked its size.
class HeifPages
{
public:
    // Longest side libheif is let to allocate for any picture it reads,
    // the tiles of a grid too (the pixel budget's square has sides of 16384;
    // a long panorama within the budget still passes).
    static constexpr int maxSide = 32768;

    HeifPages();
    ~HeifPages();

    HeifPages(const HeifPages &) = delete;
    HeifPages &operator=(const HeifPages &) = delete;

    // Reads the structure of the size bytes at data, which must outlive
    // this object; false when libheif does not take them.
    bool open(const uchar *data, qint64 size);

    int count() const { return int(ids.size()); }
    // The item that holds page (0-based), for reading its header apart.
    quint32 itemId(int page) const { return ids.value(page); }
    // The size page declares, as libheif delivers it (turned and cropped),
    // and the larger of that and its "ispe" in pixels in *mostPixels;
    // invalid when it declares none.
    QSize size(int page, qint64 *mostPixels = nullptr) const;
    // Decodes page, upright, 8 bits a channel, with its colour profile;
    // a null image with the reason in *why on failure.
    QImage decode(int page, QString *why) const;

private:
    heif_context *context = nullptr;
    QVector<quint32> ids;
};
