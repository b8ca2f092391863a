/*
 * Turns the EXIF, XMP, IPTC and ICC data of a picture into labelled, formatted rows. read() loads
 * the file and passes its bytes to readBytes(), which has Exiv2 parse them, wraps the three parsed
 * containers in a Reader and hands that to rowsOf() with the profile. rowsOf() fixes the order of
 * the rows and which tag wins for a label; a value that comes out empty gives no row. A picture
 * that cannot be parsed and one without metadata both end as an empty list, so a caller cannot
 * tell them apart.
 */
#include "metadatafields.h"

#include "picturemetadata.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLocale>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop
#include <lcms2.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The context has to match the one in the QT_TRANSLATE_NOOP marks of rowsOf(), or the lookup
// misses and the English text is shown.
QString tr(const char *text)
{
    return QCoreApplication::translate("MetadataFields", text);
}

// Files larger than this are not read whole for their metadata.
constexpr qint64 maxFileBytes = 512LL * 1024 * 1024;

// An entry without components counts as missing, so callers may read component 0 of what they get.
// The pointer leads into data and holds only while data is unchanged. Key throws on a key it
// cannot parse, which readBytes() catches: one misspelt key there empties the whole list, not just
// its row.
template<typename Datum, typename Data, typename Key>
const Datum *find(const Data &data, const char *key)
{
    const auto it = data.findKey(Key(key));
    if (it == data.end() || it->count() == 0)
        return nullptr;
    return &*it;
}

// A missing tag and one of nothing but blanks both give an empty string, which firstOf() and add()
// take as nothing found.
QString text(const Exiv2::Exifdatum *d)
{
    return d ? QString::fromStdString(d->toString()).trimmed() : QString();
}

// Holds references, not copies: the Exiv2 image that owns the containers must outlive it.
struct Reader
{
    const Exiv2::ExifData &exif;
    const Exiv2::XmpData &xmp;
    const Exiv2::IptcData &iptc;

    QString exifText(const char *key) const
    {
        return text(find<Exiv2::Exifdatum, Exiv2::ExifData, Exiv2::ExifKey>(exif, key));
    }
    QString xmpText(const char *key) const
    {
        const Exiv2::Xmpdatum *d = find<Exiv2::Xmpdatum, Exiv2::XmpData, Exiv2::XmpKey>(xmp, key);
        if (!d)
            return QString();
        // With lang="x-default" Old Harbour, the cut after the first space leaves Old Harbour;
        // later spaces stay.
        QString value = QString::fromStdString(d->toString()).trimmed();
        // A language alternative reads lang="x-default" Title.
        if (value.startsWith(QLatin1String("lang=")))
            value = value.section(QLatin1Char(' '), 1);
        return value;
    }
    // An IPTC field such as Keywords may occur several times, so this walks the whole set where
    // findKey() would stop at the first: harbour and night give "harbour, night".
    QString iptcText(const char *key) const
    {
        QStringList values;
        for (const Exiv2::Iptcdatum &d : iptc) {
            if (d.key() == key)
                values.append(QString::fromStdString(d.toString()).trimmed());
        }
        return values.join(QStringLiteral(", "));
    }
    // Clears ok and returns 0 when the tag is missing, has no component at that index or holds a
    // rational with denominator 0, which would divide to infinity or NaN. Rationals are divided
    // out, so 28/10 gives 2.8.
    double exifNumber(const char *key, bool *ok, long at = 0) const
    {
        const Exiv2::Exifdatum *d
                = find<Exiv2::Exifdatum, Exiv2::ExifData, Exiv2::ExifKey>(exif, key);
        *ok = d && d->count() > at;
        if (!*ok)
            return 0;
        const Exiv2::Rational r = d->toRational(at);
        if (d->typeId() == Exiv2::unsignedRational || d->typeId() == Exiv2::signedRational) {
            *ok = r.second != 0;
            return *ok ? double(r.first) / r.second : 0;
        }
        return double(d->toLong(at));
    }
    // Degrees from the three rationals of a GPS coordinate.
    double coordinate(const char *key, bool *ok) const
    {
        double value = 0;
        // The divisor goes 1, 60, 3600 for degrees, minutes and seconds: 48, 51, 30 give 48 +
        // 51/60 + 30/3600 = 48.8583.
        double unit = 1;
        for (long i = 0; i < 3; ++i) {
            bool part = false;
            const double v = exifNumber(key, &part, i);
            // Without degrees there is no coordinate, but missing minutes or seconds merely end
            // the sum: 48 and 51.5 alone also give 48.8583.
            if (!part) {
                *ok = i > 0;
                return value;
            }
            value += v / unit;
            unit *= 60;
        }
        *ok = true;
        return value;
    }
};

QString profileName(const QByteArray &icc)
{
    if (icc.isEmpty())
        return QString();
    cmsHPROFILE profile
            = cmsOpenProfileFromMemTHR(nullptr, icc.constData(), cmsUInt32Number(icc.size()));
    if (!profile)
        return QString();
    wchar_t buffer[256] = {};
    // The size is wanted in bytes, not characters, hence sizeof buffer and not 256.
    const cmsUInt32Number got
            = cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", buffer, sizeof buffer);
    // Closed before the result is checked, so the failure path releases the handle too.
    cmsCloseProfile(profile);
    if (got == 0)
        return QString();
    // fromWCharArray() gets no length and reads up to a zero, so there must be one inside the
    // buffer.
    buffer[255] = 0;
    return QString::fromWCharArray(buffer).trimmed();
}

// Only the EXIF form is reshaped, its colons between year, month and day becoming hyphens. Text
// that does not parse that way, as XMP or IPTC dates may not, passes through unchanged.
QString dateText(const QString &exifDate)
{
    const QDateTime when = QDateTime::fromString(exifDate, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : exifDate;
}

QList<MetadataRow> rowsOf(const Reader &r, const QByteArray &icc)
{
    QList<MetadataRow> rows;
    // The label arrives untranslated: the macro at the calls only marks it for extraction, and
    // tr() translates it here.
    auto add = [&rows](const char *label, const QString &value) {
        if (!value.isEmpty())
            rows.append({tr(label), value});
    };
    // The candidates are all read before the call, so their order sets the preference, not what is
    // looked up.
    auto firstOf = [](std::initializer_list<QString> values) {
        for (const QString &v : values) {
            if (!v.isEmpty())
                return v;
        }
        return QString();
    };
    // Shared by the exposure, aperture and focal length reads; each overwrites it, so it must be
    // tested before the next.
    bool ok = false;

    add(QT_TRANSLATE_NOOP("MetadataFields", "Camera make"),
        firstOf({r.exifText("Exif.Image.Make"), r.xmpText("Xmp.tiff.Make")}));
    add(QT_TRANSLATE_NOOP("MetadataFields", "Camera model"),
        firstOf({r.exifText("Exif.Image.Model"), r.xmpText("Xmp.tiff.Model")}));
    add(QT_TRANSLATE_NOOP("MetadataFields", "Lens"),
        firstOf({r.exifText("Exif.Photo.LensModel"),
                 r.xmpText("Xmp.exifEX.LensModel"),
                 r.xmpText("Xmp.aux.Lens")}));
    const double exposure = r.exifNumber("Exif.Photo.ExposureTime", &ok);
    if (ok && exposure > 0)
        add(QT_TRANSLATE_NOOP("MetadataFields", "Exposure time"),
            MetadataFields::exposureText(exposure));
    const double fNumber = r.exifNumber("Exif.Photo.FNumber", &ok);
    if (ok && fNumber > 0)
        add(QT_TRANSLATE_NOOP("MetadataFields", "Aperture"), MetadataFields::apertureText(fNumber));
    add(QT_TRANSLATE_NOOP("MetadataFields", "ISO"), r.exifText("Exif.Photo.ISOSpeedRatings"));
    const double focal = r.exifNumber("Exif.Photo.FocalLength", &ok);
    if (ok && focal > 0)
        add(QT_TRANSLATE_NOOP("MetadataFields", "Focal length"),
            QStringLiteral("%1 mm").arg(QLocale::c().toString(focal, 'g', 4)));
    add(QT_TRANSLATE_NOOP("MetadataFields", "Date taken"),
        dateText(firstOf({r.exifText("Exif.Photo.DateTimeOriginal"),
                          r.xmpText("Xmp.exif.DateTimeOriginal"),
                          r.xmpText("Xmp.photoshop.DateCreated"),
                          r.iptcText("Iptc.Application2.DateCreated")})));
    bool latOk = false;
    bool lonOk = false;
    double lat = r.coordinate("Exif.GPSInfo.GPSLatitude", &latOk);
    double lon = r.coordinate("Exif.GPSInfo.GPSLongitude", &lonOk);
    // Half a position is not shown. EXIF stores the values without sign and names the hemisphere
    // in a separate tag; if that is missing, north and east are assumed.
    if (latOk && lonOk) {
        if (r.exifText("Exif.GPSInfo.GPSLatitudeRef").startsWith(QLatin1Char('S')))
            lat = -lat;
        if (r.exifText("Exif.GPSInfo.GPSLongitudeRef").startsWith(QLatin1Char('W')))
            lon = -lon;
        add(QT_TRANSLATE_NOOP("MetadataFields", "GPS position"),
            MetadataFields::positionText(lat, lon));
    }
    add(QT_TRANSLATE_NOOP("MetadataFields", "Title"),
        firstOf({r.xmpText("Xmp.dc.title"), r.iptcText("Iptc.Application2.ObjectName")}));
    add(QT_TRANSLATE_NOOP("MetadataFields", "Description"),
        firstOf({r.xmpText("Xmp.dc.description"),
                 r.iptcText("Iptc.Application2.Caption"),
                 r.exifText("Exif.Image.ImageDescription")}));
    add(QT_TRANSLATE_NOOP("MetadataFields", "Author"),
        firstOf({r.exifText("Exif.Image.Artist"),
                 r.xmpText("Xmp.dc.creator"),
                 r.iptcText("Iptc.Application2.Byline")}));
    add(QT_TRANSLATE_NOOP("MetadataFields", "Copyright"),
        firstOf({r.exifText("Exif.Image.Copyright"),
                 r.xmpText("Xmp.dc.rights"),
                 r.iptcText("Iptc.Application2.Copyright")}));
    // Keywords and city ask IPTC before XMP, the reverse of title and description.
    add(QT_TRANSLATE_NOOP("MetadataFields", "Keywords"),
        firstOf({r.iptcText("Iptc.Application2.Keywords"), r.xmpText("Xmp.dc.subject")}));
    add(QT_TRANSLATE_NOOP("MetadataFields", "City"),
        firstOf({r.iptcText("Iptc.Application2.City"), r.xmpText("Xmp.photoshop.City")}));
    add(QT_TRANSLATE_NOOP("MetadataFields", "Software"), r.exifText("Exif.Image.Software"));
    add(QT_TRANSLATE_NOOP("MetadataFields", "Colour profile"), profileName(icc));
    return rows;
}

} // namespace

namespace MetadataFields {

void initialise()
{
    PictureMetadata::initLibrary();
}

QString exposureText(double seconds)
{
    if (seconds <= 0)
        return QString();
    // Short times become a unit fraction with a rounded denominator: 0.004 gives 1/250 s, 0.3
    // gives 1/3 s. From 0.5 on the seconds are written out.
    if (seconds < 0.5) {
        const long denominator = std::lround(1.0 / seconds);
        return QStringLiteral("1/%1 s").arg(denominator);
    }
    return QStringLiteral("%1 s").arg(QLocale::c().toString(seconds, 'g', 3));
}

// Three significant digits without trailing zeros: 2.8 gives f/2.8 and 8 gives f/8. The C locale
// keeps the decimal point in each language.
QString apertureText(double fNumber)
{
    return QStringLiteral("f/%1").arg(QLocale::c().toString(fNumber, 'g', 3));
}

// The sign moves into the letter: -12.5 and 30.25 give 12.5000° S, 30.2500° E. Zero counts as N
// and E.
QString positionText(double latitude, double longitude)
{
    const QChar ns = latitude < 0 ? QLatin1Char('S') : QLatin1Char('N');
    const QChar ew = longitude < 0 ? QLatin1Char('W') : QLatin1Char('E');
    return QStringLiteral("%1\u00b0 %2, %3\u00b0 %4")
            .arg(std::fabs(latitude), 0, 'f', 4)
            .arg(ns)
            .arg(std::fabs(longitude), 0, 'f', 4)
            .arg(ew);
}

QList<MetadataRow> readBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    try {
        const auto *data = reinterpret_cast<const Exiv2::byte *>(bytes.constData());
        // Asked before open(), so that kinds outside PictureMetadata's list do not reach the
        // library's parsers.
        if (!PictureMetadata::isReadKind(bytes))
            return {};
        std::unique_ptr<Exiv2::Image> image(
                Exiv2::ImageFactory::open(data, long(bytes.size())).release());
        if (!image)
            return {};
        image->readMetadata();
        QByteArray icc;
        if (image->iccProfileDefined()) {
            const Exiv2::DataBuf *buf = image->iccProfile();
            icc = QByteArray(reinterpret_cast<const char *>(buf->pData_), int(buf->size_));
        }
        const Reader reader {image->exifData(), image->xmpData(), image->iptcData()};
        return rowsOf(reader, icc);
    } catch (...) {
        // Rows gathered before the exception are lost as well.
        return {};
    }
}

QList<MetadataRow> read(const QString &path)
{
    QFile file(path);
    // The size is tested before readAll(), so a file over the limit is turned away without being
    // loaded; one of exactly 536870912 bytes is still read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxFileBytes)
        return {};
    return readBytes(file.readAll());
}

} // namespace MetadataFields
