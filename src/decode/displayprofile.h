#pragma once

#include <QByteArray>
#include <QString>

// The profile of the display pictures are converted to: on X11 the root
// window's _ICC_PROFILE, read when first needed after the platform is set,
// or one set by a test; empty means sRGB. Only a profile LittleCMS makes a
// transform to is used. Process-wide and safe on any thread.
class DisplayProfile
{
public:
    // See ColourManager::setPlatform.
    static void setPlatform(const QString &platformName);
    // The display's profile (empty: sRGB).
    static QByteArray current();
    // Uses icc as the display's profile from now on (empty: sRGB).
    static void set(const QByteArray &icc);
};
