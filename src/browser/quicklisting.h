#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// A first listing of a folder from one plain read of it: the names and the
// kinds the directory itself gives (one stat only where it gives none),
// filtered and sorted as the exact listing would be, so that a huge folder's
// first screen need not wait for every entry to be checked. It may hold an
// entry the exact listing drops (a file that cannot be read, one gone since);
// the listing it seeds is reconciled with the exact one once that is in.
// Holds no state; any thread.
class QuickListing
{
public:
    // Whether order needs nothing but the names (and which are folders).
    static bool ordersByName(int order);
    // The folder's entries in order: names, and whether each is a folder.
    // False, with nothing listed, when the order needs more than names or
    // the folder cannot be read.
    static bool list(const QString &path,
                     const QStringList &nameFilters,
                     int order,
                     bool withFolders,
                     QStringList &names,
                     QVector<bool> &folders);
};
