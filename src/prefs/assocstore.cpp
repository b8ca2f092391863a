#include "assocstore.h"

#ifdef Q_OS_WIN
#include "registrystore.h"
#include <QSettings>
#else
#include "mimeappsstore.h"
#endif

namespace {
AssocStore::Maker &installedMaker()
{
    static AssocStore::Maker maker;
    return maker;
}
} // namespace

std::unique_ptr<AssocStore> AssocStore::create()
{
    if (const Maker &maker = installedMaker())
        return maker();
#ifdef Q_OS_WIN
    return std::make_unique<RegistryStore>(
            std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software"),
                                        QSettings::NativeFormat));
#else
    // Never the registry path here: off Windows, QSettings would make a file
    // of that name in the working folder.
    return std::make_unique<MimeAppsStore>();
#endif
}

void AssocStore::setMaker(Maker maker)
{
    installedMaker() = std::move(maker);
}
