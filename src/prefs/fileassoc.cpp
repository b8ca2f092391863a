#include "fileassoc.h"

#include "assocstore.h"
#include "base/settingskeys.h"

#include <QSettings>

FileAssoc::FileAssoc()
    : FileAssoc(AssocStore::create())
{ }

FileAssoc::FileAssoc(std::unique_ptr<AssocStore> assocStore)
    : appSettings(std::make_unique<QSettings>())
    , store(std::move(assocStore))
{ }

FileAssoc::~FileAssoc()
{
    if (uncommitted)
        commit();
}

void FileAssoc::setKeys(const QString &ext)
{
    progId = store->handlerId(ext);
    backupKey = Keys::fileTypeBackup(ext);
}

bool FileAssoc::isAssociated(const QString &ext)
{
    setKeys(ext);
    const QString choice = store->userChoice(ext);
    if (!choice.isEmpty() && !store->valueNames(choice, progId))
        return false;
    const QString current = store->defaultValue(ext);
    return !current.isEmpty() && store->valueNames(current, progId);
}

QString FileAssoc::backupOf(const QString &key) const
{
    const auto change = backupChanges.constFind(key);
    if (change != backupChanges.constEnd())
        return change.value();
    return appSettings->value(key, QString()).toString();
}

int FileAssoc::unassociate(const QString &ext)
{
    if (!store->isWritable())
        return 1;
    unassociateOne(ext);
    uncommitted = false;
    return commit() ? 0 : 1;
}

void FileAssoc::unassociateOne(const QString &ext)
{
    setKeys(ext);
    const QString current = store->defaultValue(ext);
    if (!current.isEmpty() && store->valueNames(current, progId)) {
        const QString backup = backupOf(backupKey);
        // A backup naming the program itself (kept by an earlier version) is
        // no earlier default.
        if (!backup.isEmpty() && !store->valueNames(backup, progId))
            store->setDefault(ext, backup);
        else
            store->removeDefault(ext);
        backupChanges[backupKey] = QString();
    }
    const QStringList others = store->companions(ext);
    for (const QString &other : others)
        unassociateOne(other);
}

void FileAssoc::associate(const QString &ext, QStringList *overriddenTypes)
{
    setKeys(ext);
    QString previous = store->defaultValue(ext);
    store->setDefault(ext, progId);
    if (!store->hasHandler(ext))
        store->writeHandler(ext);

    QString choice = store->userChoice(ext);
    if (!choice.isEmpty() && !store->valueNames(choice, progId)) {
        store->removeUserChoice(ext);
        if (store->userChoice(ext).isEmpty()) {
            previous = choice; // the desktop's own choice is what comes back later
            choice.clear();
        }
    }

    // Only the handler from before the program took the type over is worth
    // keeping: never the program itself (associating again after the
    // desktop refused to drop its choice), never over an earlier backup.
    if (!previous.isEmpty() && !store->valueNames(previous, progId)
        && backupOf(backupKey).isEmpty())
        backupChanges[backupKey] = previous;

    if (overriddenTypes && (choice.isEmpty() || store->valueNames(choice, progId)))
        overriddenTypes->removeOne(ext);
    uncommitted = true;
}

int FileAssoc::associateAll(QStringList &extensions)
{
    if (!store->isWritable())
        return 1;
    const QStringList all = extensions;
    for (const QString &ext : all) {
        associate(ext, &extensions);
        const QStringList others = store->companions(ext);
        for (const QString &other : others)
            associate(other, nullptr);
    }
    uncommitted = false;
    if (!commit())
        return 1;
    return extensions.isEmpty() ? 0 : 2;
}

bool FileAssoc::commit()
{
    const QMap<QString, QString> changes = backupChanges;
    backupChanges.clear();

    // New backups go first: an association written without its backup would
    // lose the earlier handler for good. Should the store then fail, they are
    // taken back, so that a failed step leaves nothing behind.
    QStringList added;
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
        if (!it.value().isEmpty()) {
            appSettings->setValue(it.key(), it.value());
            added.append(it.key());
        }
    }
    if (!added.isEmpty()) {
        appSettings->sync();
        if (appSettings->status() != QSettings::NoError)
            return false;
    }

    if (!store->flush()) {
        for (const QString &key : added)
            appSettings->remove(key);
        appSettings->sync();
        return false;
    }

    bool removed = false;
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
        if (it.value().isEmpty()) {
            appSettings->remove(it.key());
            removed = true;
        }
    }
    if (removed) {
        appSettings->sync();
        return appSettings->status() == QSettings::NoError;
    }
    return true;
}
