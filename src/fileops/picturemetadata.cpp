/*
 * Carries EXIF, XMP, IPTC, the ICC profile and the comment from the bytes of one picture into the
 * encoded bytes of another. read() fills the private Data with copies of what Exiv2 parsed,
 * replacing what an earlier read() left. writeInto() then adapts fresh copies of them to the new
 * pixels and the caller's Corrections, lets the library merge them into the encoded file in memory
 * and hands the result back. Because the stored data is not altered by writing, one read() can
 * serve several writes with different Corrections.
 */
#include "picturemetadata.h"

#include "decode/pictureformats.h"

// The library's 0.27 interface hands images out in std::auto_ptr; each is
// moved into a unique_ptr at once.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>

#include <cstring>
#include <string>

// Later calls return at once. The flag is a plain bool without a lock, so the first call has to
// finish before another thread makes one.
void PictureMetadata::initLibrary()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The program prints nothing in normal use.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize();
}

namespace {

// The library reads straight from the caller's buffer until something is written, so bytes must
// stay alive and unchanged while the image is being read.
std::unique_ptr<Exiv2::Image> openBytes(const QByteArray &bytes)
{
    std::unique_ptr<Exiv2::Image> image(
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(bytes.constData()),
                                      long(bytes.size()))
                    .release());
    return image;
}

// The kinds of file metadata is read from: pictures whose EXIF, XMP and IPTC
// live where the library reads them well. It takes an HEIF or AVIF file for a
// QuickTime movie, and its movie parsers can be made to loop for ever.
bool isReadKind(int type)
{
    // A kind that is not listed is refused by both reading paths, so support for a new one starts
    // here.
    switch (type) {
    case Exiv2::ImageType::jpeg:
    case Exiv2::ImageType::png:
    case Exiv2::ImageType::tiff: // also DNG, NEF, PEF, ARW, SR2, SRW
    case Exiv2::ImageType::webp:
    case Exiv2::ImageType::cr2:
    case Exiv2::ImageType::orf:
    case Exiv2::ImageType::rw2:
    case Exiv2::ImageType::raf:
        return true;
    default:
        return false;
    }
}

// Tags that describe how one file lays out its pixels (strips, tiles,
// samples, embedded profiles and packets): they come from the file written,
// never from the picture read.
const char *const layoutTags[] = {
        "Exif.Image.NewSubfileType",
        "Exif.Image.SubfileType",
        "Exif.Image.ImageWidth",
        "Exif.Image.ImageLength",
        "Exif.Image.BitsPerSample",
        "Exif.Image.Compression",
        "Exif.Image.PhotometricInterpretation",
        "Exif.Image.FillOrder",
        "Exif.Image.StripOffsets",
        "Exif.Image.SamplesPerPixel",
        "Exif.Image.RowsPerStrip",
        "Exif.Image.StripByteCounts",
        "Exif.Image.PlanarConfiguration",
        "Exif.Image.Predictor",
        "Exif.Image.ColorMap",
        "Exif.Image.TileWidth",
        "Exif.Image.TileLength",
        "Exif.Image.TileOffsets",
        "Exif.Image.TileByteCounts",
        "Exif.Image.SubIFDs",
        "Exif.Image.ExtraSamples",
        "Exif.Image.SampleFormat",
        "Exif.Image.JPEGTables",
        "Exif.Image.JPEGInterchangeFormat",
        "Exif.Image.JPEGInterchangeFormatLength",
        "Exif.Image.YCbCrSubSampling",
        "Exif.Image.XMLPacket",
        "Exif.Image.IPTCNAA",
        "Exif.Image.ImageResources",
        "Exif.Image.InterColorProfile",
};

// Tags that only a compressed picture carries.
const char *const compressedTags[] = {
        "Exif.Photo.PixelXDimension",
        "Exif.Photo.PixelYDimension",
        "Exif.Photo.ComponentsConfiguration",
        "Exif.Photo.CompressedBitsPerPixel",
};

bool startsWith(const std::string &s, const char *prefix)
{
    // compare() stops at the end of s, so a string shorter than the prefix simply does not match.
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Covers the GPS directory, the tag in the main directory that points to it, and the XMP
// properties. A form left out here would keep the position in a file saved with dropGps.
bool isGpsKey(const std::string &key)
{
    return startsWith(key, "Exif.GPSInfo.") || key == "Exif.Image.GPSTag"
           || startsWith(key, "Xmp.exif.GPS");
}

// A missing key is no error, so the callers can run whole tables of tags through it.
void eraseKey(Exiv2::ExifData &exif, const char *key)
{
    const Exiv2::ExifData::iterator it = exif.findKey(Exiv2::ExifKey(key));
    if (it != exif.end())
        exif.erase(it);
}

// The checksum PNG stores after a chunk, which covers the chunk's type and data but not its
// length.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        // The bracket 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so
        // the polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Needs four bytes from at on. The casts through quint8 matter where char is signed: 0x80 would
// widen to 0xFFFFFF80 and swamp the bytes above it.
quint32 readBE32(const QByteArray &b, int at)
{
    return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16)
           | (quint32(quint8(b[at + 2])) << 8) | quint32(quint8(b[at + 3]));
}

// The inverse of readBE32(): 268 becomes the bytes 0, 0, 1, 12.
QByteArray be32(quint32 v)
{
    QByteArray b(4, Qt::Uninitialized);
    b[0] = char(v >> 24);
    b[1] = char(v >> 16);
    b[2] = char(v >> 8);
    b[3] = char(v);
    return b;
}

// The library writes a profile it was handed without a name into a PNG's
// iCCP chunk, which PNG readers then refuse: the chunk gets one.
void nameUnnamedProfile(QByteArray &png)
{
    // Chunks begin after the 8-byte signature, and each takes 12 bytes besides its data: length,
    // type and checksum, four each.
    int at = 8;
    while (at + 12 <= png.size()) {
        const quint32 length = readBE32(png, at);
        // The loop condition keeps the right side from going below zero, so the unsigned
        // comparison holds even for a huge length. A chunk that claims more than is left ends the
        // walk with the file unchanged.
        if (length > quint32(png.size() - at - 12))
            return;
        // The data of iCCP opens with the profile's name and a zero byte, so a zero in first place
        // means an empty name.
        if (png.mid(at + 4, 4) == "iCCP" && length > 0 && png.at(at + 8) == '\0') {
            // The name goes in front of the old data, whose leading zero now ends it. The 11
            // letters turn a data length of 300 into 311.
            const QByteArray body = QByteArray("iCCPICC profile") + png.mid(at + 8, int(length));
            // The length field leaves out the four letters of the type, while the checksum
            // includes them.
            const QByteArray chunk = be32(quint32(body.size() - 4)) + body + be32(crc32(body));
            png.replace(at, int(length) + 12, chunk);
            return;
        }
        at += int(length) + 12;
    }
}

// Corrects a property the source had and adds none: indexing a missing key would create it.
void setIfPresent(Exiv2::XmpData &xmp, const char *key, long value)
{
    if (xmp.findKey(Exiv2::XmpKey(key)) != xmp.end())
        xmp[key] = std::to_string(value);
}
} // namespace

// Holds copies that do not depend on the image they were read from, which is gone once read()
// returns.
struct PictureMetadata::Data
{
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    Exiv2::IptcData iptc;
    QByteArray icc;
    std::string comment;
};

PictureMetadata::PictureMetadata()
    : d(new Data)
{ }

// Defined where Data is complete, as the smart pointer needs that to delete it.
PictureMetadata::~PictureMetadata() = default;

// Puts in an empty Data, not null, so the other methods can follow d without a check.
void PictureMetadata::clear()
{
    d.reset(new Data);
}

bool PictureMetadata::isEmpty() const
{
    return d->exif.empty() && d->xmp.empty() && d->iptc.empty() && d->icc.isEmpty()
           && d->comment.empty();
}

bool PictureMetadata::isReadKind(const QByteArray &fileBytes)
{
    try {
        // The leading :: reaches the file's own function on type numbers, which this member of the
        // same name would hide.
        return ::isReadKind(Exiv2::ImageFactory::getType(reinterpret_cast<const Exiv2::byte *>(
                                                                 fileBytes.constData()),
                                                         long(fileBytes.size())));
    } catch (...) {
        return false;
    }
}

QByteArray PictureMetadata::iccProfile() const
{
    return d->icc;
}

// A suffix without a row in the format table carries nothing.
bool PictureMetadata::canCarry(const QByteArray &format)
{
    const PictureFormat *row = PictureFormats::bySuffix(QString::fromLatin1(format));
    return row && row->carriesMetadata;
}

bool PictureMetadata::read(const QByteArray &fileBytes)
{
    // Emptied first, so that an early return leaves nothing of the previous picture behind.
    clear();
    if (fileBytes.isEmpty())
        return false;
    initLibrary();
    try {
        if (!::isReadKind(Exiv2::ImageFactory::getType(reinterpret_cast<const Exiv2::byte *>(
                                                               fileBytes.constData()),
                                                       long(fileBytes.size()))))
            return false;
        std::unique_ptr<Exiv2::Image> image = openBytes(fileBytes);
        if (!image)
            return false;
        image->readMetadata();
        d->exif = image->exifData();
        d->xmp = image->xmpData();
        d->iptc = image->iptcData();
        if (image->iccProfileDefined()) {
            const Exiv2::DataBuf *icc = image->iccProfile();
            d->icc = QByteArray(reinterpret_cast<const char *>(icc->pData_), int(icc->size_));
        }
        d->comment = image->comment();
    } catch (...) {
        // Metadata the library cannot make sense of is left behind; the
        // pixels are still saved.
        clear();
        return false;
    }
    // Also false for a file that was parsed without trouble but holds no metadata.
    return !isEmpty();
}

bool PictureMetadata::writeInto(QByteArray &encoded, const Corrections &fix, QString *error) const
{
    // Nothing to carry counts as success, and encoded stays as the encoder made it.
    if (isEmpty())
        return true;
    initLibrary();
    try {
        std::unique_ptr<Exiv2::Image> image = openBytes(encoded);
        if (!image)
            return false;
        // Loads what the encoder wrote itself: its profile is compared further down, and the parts
        // not set here survive the rewrite.
        image->readMetadata();
        const bool tiff = image->imageType() == Exiv2::ImageType::tiff;

        Exiv2::ExifData exif = d->exif;
        // The old thumbnail shows the picture before the edit.
        Exiv2::ExifThumb(exif).erase();
        // erase() returns the entry after the removed one, so the iterator is advanced only when
        // nothing was taken out.
        for (Exiv2::ExifData::iterator it = exif.begin(); it != exif.end();) {
            const std::string group = it->groupName();
            // Image is the directory of the main picture. Groups such as Image2, SubImage1 or
            // Thumbnail describe further pictures in the source file, which the new file does not
            // contain.
            const bool otherImage = startsWith(group, "SubImage") || startsWith(group, "Thumbnail")
                                    || (startsWith(group, "Image") && group != "Image");
            if (otherImage || (fix.dropGps && isGpsKey(it->key())))
                it = exif.erase(it);
            else
                ++it;
        }
        for (const char *key : layoutTags)
            eraseKey(exif, key);
        if (tiff) {
            for (const char *key : compressedTags)
                eraseKey(exif, key);
        }
        // The pixels are written upright.
        if (exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")) != exif.end())
            exif["Exif.Image.Orientation"] = uint16_t(1);
        // Tested first because indexing would add a missing tag. For TIFF both size tags are gone
        // by now, so this must come after the erasing above or they would be corrected for
        // nothing.
        if (exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension")) != exif.end())
            exif["Exif.Photo.PixelXDimension"] = uint32_t(fix.pixels.width());
        if (exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelYDimension")) != exif.end())
            exif["Exif.Photo.PixelYDimension"] = uint32_t(fix.pixels.height());

        Exiv2::XmpData xmp = d->xmp;
        for (Exiv2::XmpData::iterator it = xmp.begin(); it != xmp.end();) {
            const std::string key = it->key();
            // XMP has its own copies of the position and the preview, which the EXIF loop does not
            // touch.
            if ((fix.dropGps && isGpsKey(key)) || startsWith(key, "Xmp.xmp.Thumbnails"))
                it = xmp.erase(it);
            else
                ++it;
        }
        if (xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation")) != xmp.end())
            xmp["Xmp.tiff.Orientation"] = "1";
        setIfPresent(xmp, "Xmp.exif.PixelXDimension", fix.pixels.width());
        setIfPresent(xmp, "Xmp.exif.PixelYDimension", fix.pixels.height());
        setIfPresent(xmp, "Xmp.tiff.ImageWidth", fix.pixels.width());
        setIfPresent(xmp, "Xmp.tiff.ImageLength", fix.pixels.height());

        // An empty set is not handed over, so that whatever the encoder wrote of that kind stays.
        if (!exif.empty())
            image->setExifData(exif);
        if (!xmp.empty())
            image->setXmpData(xmp);
        if (!d->iptc.empty())
            image->setIptcData(d->iptc);
        // A profile the encoder already wrote as it was keeps its place and name.
        const bool sameProfile
                = image->iccProfileDefined()
                  && QByteArray(reinterpret_cast<const char *>(image->iccProfile()->pData_),
                                int(image->iccProfile()->size_))
                             == d->icc;
        // dropProfile only holds back the stored profile; one that the encoder wrote into the file
        // is not removed.
        if (!d->icc.isEmpty() && !sameProfile && !fix.dropProfile) {
            Exiv2::DataBuf icc(reinterpret_cast<const Exiv2::byte *>(d->icc.constData()),
                               long(d->icc.size()));
            // With false the library skips its own check of the profile, which goes over as it was
            // read.
            image->setIccProfile(icc, false);
        }
        if (!d->comment.empty() && image->imageType() == Exiv2::ImageType::jpeg)
            image->setComment(d->comment);
        // This rewrites the image's own memory buffer, not encoded, so the result has to be
        // fetched through io() afterwards.
        image->writeMetadata();

        Exiv2::BasicIo &io = image->io();
        if (io.open() != 0)
            return false;
        const long size = io.size();
        QByteArray written(int(size), Qt::Uninitialized);
        io.seek(0, Exiv2::BasicIo::beg);
        const long got = io.read(reinterpret_cast<Exiv2::byte *>(written.data()), size);
        io.close();
        if (got != size || size <= 0)
            return false;
        if (image->imageType() == Exiv2::ImageType::png)
            nameUnnamedProfile(written);
        // The first change to encoded: a failure before this point leaves the encoder's output
        // intact, and the caller still has a picture to save without metadata.
        encoded = written;
        return true;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        if (error)
            *error = QStringLiteral("metadata could not be written");
    }
    return false;
}

#pragma GCC diagnostic pop
