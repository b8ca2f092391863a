#pragma once

#include <QByteArray>

#include <lcms2.h>

class GuardedReader;

// Where the colour conversion gets its profiles: a picture's own as
// LittleCMS reads it (outside input, checked before use), the leading bytes
// of a file that hold one, and the default CMYK profile the system ships.
// Stateless but for the default profile, read once; safe on any thread.
class ColourProfiles
{
public:
    // Quietens LittleCMS's error log (once per process): a refused profile is no news.
    static void setUpLittleCms();
    // A profile a picture can be shown through: one LittleCMS reads, of a
    // device's colours (not a link or an abstract step) in the colour space
    // given; null otherwise. The caller closes it.
    static cmsHPROFILE open(const QByteArray &icc, cmsColorSpaceSignature space);
    // The leading bytes of a JPEG or PNG that hold its profile and frame
    // header: a first piece, and up to IccProfile::headBytes when its
    // markers run on.
    static QByteArray fileHead(GuardedReader &reader);
    // Profile of CMYK JPEGs that carry none (see ColourManager::defaultCmykProfile).
    static QByteArray defaultCmyk();
};
