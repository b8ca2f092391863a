#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The picture's EXIF, XMP and IPTC fields as a person reads them: camera,
// lens, exposure, date, position, profile. Plain data, no Qt objects: read
// on a worker thread (after initialise() on the GUI thread).
struct MetadataRow
{
    QString label;
    QString value;
    bool operator==(const MetadataRow &other) const
    {
        return label == other.label && value == other.value;
    }
};

namespace MetadataFields {

// Prepares the metadata library (its XMP parser is not thread safe to set
// up); call once on the GUI thread before read() runs elsewhere.
void initialise();

// The readable rows of the file's metadata; empty when it has none or the
// file cannot be read or understood. Never throws.
QList<MetadataRow> read(const QString &path);
QList<MetadataRow> readBytes(const QByteArray &bytes);

// Formatting, shared with the tests: "1/250 s", "f/2.8", "48.8584° N, 2.2945° E".
QString exposureText(double seconds);
QString apertureText(double fNumber);
QString positionText(double latitude, double longitude);

} // namespace MetadataFields
