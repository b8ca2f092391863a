#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <memory>

// What a picture file says about itself besides its pixels: EXIF (camera,
// exposure, date, GPS position), XMP, IPTC, the ICC colour profile and a JPEG
// comment. Save As reads it from the picture on show and writes it into the
// file it makes, corrected for what the edit changed. Read and written in
// memory, GUI thread only; the library's own messages are silenced and its
// failures never leave this class.
class PictureMetadata
{
public:
    PictureMetadata();
    ~PictureMetadata();
    PictureMetadata(const PictureMetadata &) = delete;
    PictureMetadata &operator=(const PictureMetadata &) = delete;

    // Reads what the file's bytes carry; false (and empty) when there is
    // nothing or the metadata cannot be understood.
    bool read(const QByteArray &fileBytes);
    bool isEmpty() const;
    void clear();

    QByteArray iccProfile() const;

    // Whether the metadata of a file with these bytes is read at all: the
    // kinds the library reads well (not HEIF or AVIF, which it takes for
    // movies whose parsers can loop for ever).
    static bool isReadKind(const QByteArray &fileBytes);

    // Whether a file of this format (lower-case suffix) can carry it.
    static bool canCarry(const QByteArray &format);

    // Sets the metadata library up once: silent, its XMP parser made. On the
    // GUI thread, before any read on another thread.
    static void initLibrary();

    struct Corrections
    {
        QSize pixels;             // the picture written, upright
        bool dropGps = true;      // leave the position out
        bool dropProfile = false; // the pixels are not in the colours of the source's profile
    };
    // Puts the metadata into encoded, the bytes of a JPEG, PNG or TIFF just
    // made: the orientation says upright (the pixels are written so), the
    // pixel dimensions are the output's, the embedded thumbnail (which shows
    // the old picture) is dropped, and so is the GPS position when asked.
    // Whatever the written file already had in these places is replaced.
    // False, with encoded untouched, when the library refuses.
    bool writeInto(QByteArray &encoded,
                   const Corrections &corrections,
                   QString *error = nullptr) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};
