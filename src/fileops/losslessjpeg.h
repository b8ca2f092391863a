#pragma once

#include <QByteArray>
#include <QImageIOHandler>
#include <QRect>
#include <QSize>
#include <QString>

class QTransform;

// Quarter turns, flips and crops of a JPEG made on its DCT coefficients, so
// the pixels written are the file's own pixels moved, not re-encoded. The
// Save As writer plans one (is it possible, what rectangle results) while the
// options are shown and carries it out when the file is written.
//
// The coefficients move in whole blocks (the MCU: 8 or 16 pixels each way,
// by the chroma subsampling). The top-left corner of the output must be a
// block corner of the file; the right and bottom edges may cut through
// blocks. A crop whose left or top edge is off that grid grows outward to it.
// Where an axis is mirrored, the file's partial blocks at its far edge cannot
// come first: a rectangle that reaches into them cannot be made losslessly.
class LosslessJpeg
{
public:
    // One of the eight quarter turns and flips: the integer matrix that moves
    // a pixel's offset from the picture's corner, x' = xx x + xy y and
    // y' = yx x + yy y, before the result is moved back to start at (0, 0).
    struct Turn
    {
        int xx = 1;
        int xy = 0;
        int yx = 0;
        int yy = 1;

        // This turn followed by next.
        Turn then(const Turn &next) const;
        bool transposes() const { return xx == 0; }
        bool operator==(const Turn &o) const
        {
            return xx == o.xx && xy == o.xy && yx == o.yx && yy == o.yy;
        }
        // The turn a reader applies to show a picture upright.
        static Turn fromOrientation(QImageIOHandler::Transformations orientation);
        // The turn a QTransform makes of a picture of the given size; false in
        // exact when it is no quarter turn or flip (a free rotation, a scale).
        static Turn fromTransform(const QTransform &transform, const QSize &size, bool *exact);
    };

    // What the file's header says about its coefficients.
    struct Header
    {
        bool ok = false; // a JPEG whose blocks are known
        QSize size;      // stored pixels, before any orientation
        QSize block;     // the MCU, in pixels
    };
    static Header readHeader(const QByteArray &jpeg);

    struct Plan
    {
        bool possible = false;
        // Why it is not possible, for the Save Options dialog.
        enum Refusal { None, NotJpeg, EdgeBlocks, EmptyRect } refusal = NotJpeg;
        int op = 0;            // the library's transform operation
        bool crop = false;     // a region is cut
        QRect region;          // in the library's transformed image
        QRect output;          // what is written, in the turned picture's pixels
        bool extended = false; // output is larger than the rectangle asked for
        int grid = 8;          // block edge the rectangle's corner was moved to, in pixels
    };
    // turn maps the file's stored pixels onto the picture written; cut is the
    // wanted rectangle in that picture (a null rectangle: all of it).
    static Plan plan(const Header &header, const Turn &turn, const QRect &cut);

    // Carries the plan out on the file's bytes. The markers of the source
    // (EXIF, ICC, comments) are not copied: the writer puts the metadata back
    // corrected. Empty, with error set, on failure.
    static QByteArray transform(const QByteArray &jpeg, const Plan &plan, QString *error = nullptr);
};
