#include "registrystore.h"

#include "decode/pictureformats.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

RegistryStore::RegistryStore(std::unique_ptr<QSettings> settings)
    : store(std::move(settings))
{ }

RegistryStore::~RegistryStore() = default;

// On Windows, QSettings takes the name Default for the unnamed value of a registry key.
QString RegistryStore::extDefaultKey(const QString &ext)
{
    return QLatin1String("Classes/") + ext + QLatin1String("/Default");
}

// The part between Classes/ and /shell has to equal handlerId(), since that id is what the
// extension's default names.
QString RegistryStore::openCommandKey(const QString &ext)
{
    return QLatin1String("Classes/Varnel") + ext + QLatin1String("/shell/open/command/Default");
}

QString RegistryStore::defaultIconKey(const QString &ext)
{
    return QLatin1String("Classes/Varnel") + ext + QLatin1String("/DefaultIcon/Default");
}

QString RegistryStore::userChoiceKey(const QString &ext)
{
    return QLatin1String("Microsoft/Windows/CurrentVersion/Explorer/FileExts/") + ext
           + QLatin1String("/UserChoice");
}

QString RegistryStore::userChoiceProgIdKey(const QString &ext)
{
    return userChoiceKey(ext) + QLatin1String("/Progid");
}

// Both paths are quoted so that spaces don't split them; the shell puts the picture's path in
// place of %1.
QString RegistryStore::openCommand()
{
    return QLatin1Char('"') + QDir::toNativeSeparators(QCoreApplication::applicationFilePath())
           + QLatin1String("\" \"%1\"");
}

// mid(1) drops the dot: .jpg gives icons\jpg.ico, with 0 as the icon index.
QString RegistryStore::iconValue(const QString &ext)
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath()
                                    + QLatin1String("/icons/") + ext.mid(1)
                                    + QLatin1String(".ico, 0"));
}

bool RegistryStore::isWritable()
{
    return store->isWritable() && store->status() == QSettings::NoError;
}

QString RegistryStore::handlerId(const QString &ext) const
{
    return QLatin1String("Varnel") + ext;
}

QStringList RegistryStore::companions(const QString &ext) const
{
    // The suffixes a File Types row does not associate one by one follow its first.
    for (const PictureFormat &format : PictureFormats::all()) {
        const QStringList suffixes = format.dottedSuffixes();
        if (suffixes.value(0) == ext)
            return suffixes.mid(format.associated);
    }
    return {};
}

QString RegistryStore::defaultValue(const QString &ext)
{
    return store->value(extDefaultKey(ext)).toString();
}

bool RegistryStore::valueNames(const QString &value, const QString &id) const
{
    return value == id;
}

void RegistryStore::setDefault(const QString &ext, const QString &value)
{
    store->setValue(extDefaultKey(ext), value);
}

void RegistryStore::removeDefault(const QString &ext)
{
    store->remove(extDefaultKey(ext));
}

bool RegistryStore::hasHandler(const QString &ext)
{
    return !store->value(openCommandKey(ext), QString()).toString().isEmpty();
}

void RegistryStore::writeHandler(const QString &ext)
{
    store->setValue(openCommandKey(ext), openCommand());
    store->setValue(defaultIconKey(ext), iconValue(ext));
}

QString RegistryStore::userChoice(const QString &ext)
{
    return store->value(userChoiceProgIdKey(ext), QString()).toString();
}

// Removes the whole UserChoice key, not just its Progid value.
void RegistryStore::removeUserChoice(const QString &ext)
{
    removeKey(userChoiceKey(ext));
}

void RegistryStore::removeKey(const QString &key)
{
    store->remove(key);
}

bool RegistryStore::flush()
{
    store->sync();
    return store->status() == QSettings::NoError;
}
