#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

class GuardedReader;

// What the colours of a CMYK JPEG need: its four-ink samples decoded by hand
// (libjpeg-turbo) and converted through its profile's CmykGrid, since Qt's
// decoder gives them uninterpreted.
class CmykJpeg
{
public:
    // The reader's picture (open) as far as its colours go; cmyk false for
    // anything but a CMYK JPEG.
    static CmykJpeg of(GuardedReader &reader);
    // The picture decoded to its samples and converted through icc to the
    // display's colours (to sRGB with toSrgb): whole or into scaledSize at
    // quality, upright. Null when it cannot be.
    QImage read(GuardedReader &reader, const QSize &scaledSize, int quality, bool toSrgb) const;
    // A CMYK JPEG with a profile to read its inks through.
    bool isManaged() const { return cmyk && !icc.isEmpty(); }

    bool cmyk = false;
    bool inverted = false; // Adobe's form: 255 is no ink
    QByteArray icc;        // its own profile, else the default; empty: none to use
};
