#include "folderlist.h"

namespace {
// A batch is written when more than this many records of the current listing
// have become changed since its last commit.
constexpr int batchLimit = 20;
} // namespace

void FolderList::addRef()
{
    refs.ref();
}

void FolderList::release()
{
    if (!refs.deref()) {
        if (currentListing == this)
            currentListing = nullptr;
        delete this;
    }
}

void FolderList::noteChange()
{
    if (!currentListing)
        return;
    if (++currentListing->pendingChanges > batchLimit)
        currentListing->commit();
}

void FolderList::commitCurrent()
{
    if (currentListing)
        currentListing->commit();
}

void FolderList::commit()
{
    if (pendingChanges == 0)
        return;
    pendingChanges = 0;
}
