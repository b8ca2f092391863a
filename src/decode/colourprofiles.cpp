#include "colourprofiles.h"

#include "guardedreader.h"
#include "iccprofile.h"

#include <QFile>
#include <QtEndian>

#include <mutex>

namespace {

// Leading bytes of a JPEG or PNG first looked at for its profile and frame;
// more only when its markers or chunks run on past them.
constexpr int firstHeadBytes = 64 * 1024;

// Where CMYK JPEGs without a profile of their own take one from: the print
// standard profile the system's PostScript interpreter ships.
const char *const defaultCmykPaths[] = {
        "/usr/share/color/icc/ghostscript/default_cmyk.icc",
        "/usr/share/ghostscript/iccprofiles/default_cmyk.icc",
};

void quietErrors(cmsContext, cmsUInt32Number, const char *) { }

QByteArray loadDefaultCmyk()
{
    for (const char *path : defaultCmykPaths) {
        QFile file(QString::fromLatin1(path));
        if (file.size() > IccProfile::maxBytes || !file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray icc = file.readAll();
        if (cmsHPROFILE profile = ColourProfiles::open(icc, cmsSigCmykData)) {
            cmsCloseProfile(profile);
            return icc;
        }
    }
    return QByteArray();
}

} // namespace

void ColourProfiles::setUpLittleCms()
{
    static std::once_flag once;
    // A refused profile is no news: the picture shows unconverted.
    std::call_once(once, [] { cmsSetLogErrorHandler(quietErrors); });
}

cmsHPROFILE ColourProfiles::open(const QByteArray &icc, cmsColorSpaceSignature space)
{
    // The size the header gives must be there: LittleCMS reads tags only when used.
    if (icc.size() < 132 || icc.size() > IccProfile::maxBytes
        || qFromBigEndian<quint32>(icc.constData()) > quint32(icc.size()))
        return nullptr;
    cmsHPROFILE profile = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    if (!profile)
        return nullptr;
    const cmsProfileClassSignature kind = cmsGetDeviceClass(profile);
    const bool device = kind == cmsSigInputClass || kind == cmsSigDisplayClass
                        || kind == cmsSigOutputClass || kind == cmsSigColorSpaceClass;
    if (!device || cmsGetColorSpace(profile) != space) {
        cmsCloseProfile(profile);
        return nullptr;
    }
    return profile;
}

QByteArray ColourProfiles::fileHead(GuardedReader &reader)
{
    QByteArray head = reader.leadingBytes(firstHeadBytes);
    if (head.size() < firstHeadBytes)
        return head;
    bool more = false;
    if (reader.format() == GuardedReader::Jpeg)
        IccProfile::jpegColours(head, &more);
    else
        IccProfile::fromPng(head, &more);
    return more ? reader.leadingBytes(IccProfile::headBytes) : head;
}

QByteArray ColourProfiles::defaultCmyk()
{
    setUpLittleCms();
    static const QByteArray icc = loadDefaultCmyk();
    return icc;
}
