#pragma once

#include "prefs/registrystore.h"

#include <QSettings>
#include <QStringList>

#include <memory>

// The registry branch HKEY_CURRENT_USER\Software as an INI file with the same
// keys, for the association tests. Keys named in protectedKeys cannot be
// deleted, as Explorer protects its per-user choice.
class RegistryStandIn : public RegistryStore
{
public:
    RegistryStandIn(const QString &iniPath, const QStringList &protectedKeys = {})
        : RegistryStore(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
        , protectedKeys(protectedKeys)
    { }

    // Makes every FileAssoc of the program use a stand-in on iniPath.
    static void install(const QString &iniPath, const QStringList &protectedKeys = {})
    {
        AssocStore::setMaker([iniPath, protectedKeys] {
            return std::make_unique<RegistryStandIn>(iniPath, protectedKeys);
        });
    }

protected:
    void removeKey(const QString &key) override
    {
        if (!protectedKeys.contains(key))
            RegistryStore::removeKey(key);
    }

private:
    QStringList protectedKeys;
};
