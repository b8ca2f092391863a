#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class GuardedReader;

// Shows pictures in their own colours: a picture that carries a colour
// profile is converted with LittleCMS from that profile to the display's,
// once, where it is decoded (the image view's decodes, each thumbnail in its
// worker); a picture without one is taken as sRGB and left as it is. CMYK
// JPEGs are decoded to their CMYK samples and converted through their own
// profile, or a default CMYK one. The profile comes from what the decoder
// found (QImage::colorSpace()), else from the file's own bytes (IccProfile).
//
// A profile is outside input: one that LittleCMS refuses, that is too large,
// or whose colour space is not the pixels' leaves the picture unconverted.
// Transforms are kept per profile (by its hash), made without LittleCMS's
// one-pixel cache so that pool threads can share them. Process-wide and safe
// on any thread; the switches are set on the GUI thread before decodes use them.
class ColourManager
{
public:
    // Pictures of at least this many pixels are converted in bands on
    // several threads.
    static constexpr qint64 bandedPixels = 1LL << 20;
    // Transforms kept (one per profile met).
    static constexpr int maxTransforms = 32;

    // Colour management on (the default) or off (pixels as the decoder gives them).
    static void setEnabled(bool on);
    static bool isEnabled();
    // The window system the program runs on (QGuiApplication::platformName):
    // on "xcb" the display profile is the root window's _ICC_PROFILE when a
    // colour manager set one; read the first time a picture needs it (again
    // after each call).
    static void setPlatform(const QString &platformName);
    // The display's profile (empty: sRGB).
    static QByteArray displayProfile();
    // Uses icc as the display's profile from now on (empty: sRGB); for tests.
    static void setDisplayProfile(const QByteArray &icc);
    // Says how a thumbnail was made: the display it was converted for, or
    // "off". Thumbnail cache entries record it and are used only where it matches.
    static QString thumbnailColours();

    // The reader's picture decoded whole (scaledSize invalid) or into
    // scaledSize at quality (as GuardedReader::readScaled), upright, in the
    // display's colours. *converted tells whether a profile was applied.
    static QImage read(GuardedReader &reader,
                       const QSize &scaledSize = QSize(),
                       int quality = -1,
                       bool *converted = nullptr);
    // True for a CMYK JPEG with a profile to read its inks through (its own
    // or the default), colour management on or off.
    static bool isCmykJpeg(GuardedReader &reader);
    // True for a picture whose colours only read() gives (a CMYK JPEG, from
    // its samples): its embedded thumbnail or DC scans are no shortcut to them.
    static bool decodesItself(GuardedReader &reader);
    // Converts image, made from the reader's picture (its embedded
    // thumbnail, or a decode of its own), into the display's colours; true
    // when it was converted.
    static bool manage(GuardedReader &reader, QImage &image);
    // Converts image from the colours of profile icc to the display's (to
    // sRGB with toSrgb); false and image untouched when there is nothing to
    // do or the profile cannot be used for these pixels.
    static bool convert(QImage &image, const QByteArray &icc, bool toSrgb = false);
    // The profile of the reader's picture: what the decoder found in image,
    // else what the file's bytes carry; empty when none.
    static QByteArray profileOf(GuardedReader &reader, const QImage &image);
    // The reader's picture whole for writing it again: its own pixels, with
    // the profile it carries; a CMYK JPEG (which cannot be written as CMYK)
    // converted to sRGB instead, *toSrgb set then.
    static QImage readForSaving(GuardedReader &reader, bool *toSrgb);

    // Profile of CMYK JPEGs that carry none: a print standard's, when the
    // system has one; empty otherwise (such a picture then shows as the
    // decoder gives it).
    static QByteArray defaultCmykProfile();
    // Transforms made so far (for tests and benchmarks).
    static int transformsMade();
    // Forgets every transform (for tests).
    static void clearTransforms();
};
