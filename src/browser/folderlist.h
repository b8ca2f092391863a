#pragma once

#include <QAtomicInt>
#include <QString>

// One folder as the viewer shows it: its ordered entries, each a PicState.
// Reference counted and cached process-wide; the listing of the picture on
// show is the current listing, which counts changed records and writes them
// to the picture settings store in batches.
class FolderList
{
public:
    FolderList() = default;
    FolderList(const FolderList &) = delete;
    FolderList &operator=(const FolderList &) = delete;

    void addRef();
    void release();

    // One more record became changed: counted against the current listing,
    // which commits once more than 20 have piled up.
    static void noteChange();
    static void commitCurrent();
    static FolderList *current() { return currentListing; }
    static void setCurrent(FolderList *listing) { currentListing = listing; }

    void commit();

    QString path;
    int pendingChanges = 0;

private:
    ~FolderList() = default;

    // Holds no reference: the cache or a scene keeps the listing alive.
    static inline FolderList *currentListing = nullptr;

    QAtomicInt refs{1};
};
