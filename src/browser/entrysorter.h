#pragma once

#include <QDir>
#include <QFileInfoList>
#include <QStringList>

// Lists a folder in exactly the order QDir::entryInfoList gives, ties
// included, without its cost when sorting by time: QDir rebuilds a local
// QDateTime from each entry's modification time inside every comparison,
// which takes tens of seconds on a folder of 100,000 pictures. Here each
// entry's sort keys are read once and the same sort runs over them. Used by
// the folder listing; holds no state.
class EntrySorter
{
public:
    // Exactly QDir(path).entryInfoList(nameFilters, filters, sort), but each
    // entry's sort keys are read once.
    static QFileInfoList list(const QString &path,
                              const QStringList &nameFilters,
                              QDir::Filters filters,
                              QDir::SortFlags sort);
};
