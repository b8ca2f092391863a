/*
 * Deletes the settings lock that a killed process left empty, judging by its size and age alone.
 */
#include "settingslock.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace SettingsLock {

bool removeAbandoned()
{
    // Reading the store's name takes no lock.
    const QFileInfo lock(QSettings().fileName() + QStringLiteral(".lock"));
    if (!lock.isFile() || lock.size() != 0)
        return false;
    const QDateTime changed = lock.lastModified();
    // A lock dated in the future gives a negative age and stays.
    if (changed.secsTo(QDateTime::currentDateTime()) < abandonedAfterSeconds)
        return false;
    return QFile::remove(lock.filePath());
}

} // namespace SettingsLock
