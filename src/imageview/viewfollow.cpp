#include "viewfollow.h"

#include "base/pathspelling.h"
#include "base/ref.h"
#include "base/settingskeys.h"
#include "browser/folderlist.h"
#include "picstate.h"
#include "store/contentprint.h"
#include "store/picstore.h"

#include <QFileInfo>

bool ViewFollow::beforeShowing(int folderId, PicState *record, const QString &path)
{
    if (!enabled || !record || record->isFolder || !PicStore::instance().isOpen())
        return false;
    PicStore &store = PicStore::instance();
    if (!store.keepsPrints())
        return false;
    // The file as it was when its print was read is not read again.
    const FileStamp stamp = FileStamp::of(path);
    const bool known = stamp.isValid() && stamp == record->printStamp && record->print.isValid();
    const ContentPrint print = known ? record->print : ContentPrint::of(path);
    if (!print.isValid())
        return false;
    record->printStamp = stamp;

    if (record->inStore || record->inserted) {
        // Read from the store once a run; after that the print in memory
        // says whether the file changed.
        if (!record->printChecked) {
            record->printChecked = true;
            record->print = store.storedPrint(folderId, record->name);
        }
        if (record->print != print) {
            record->print = print;
            record->printPending = true;
            FolderList::noteChange();
        }
        return false;
    }
    record->print = print;
    record->printPending = true;
    record->printChecked = true;
    // A record changed in this run is the user's own view, taken already.
    if (record->changed)
        return false;

    const bool copies = Keys::FollowCopies.read();
    QList<PicStore::PrintMatch> found = store.matches(print);
    if (found.isEmpty())
        return false;
    // A view edited and not yet written moves with what the user did to it.
    FolderList::commitCurrent();
    found = store.matches(print);
    const PicStore::PrintMatch *moved = nullptr;
    const PicStore::PrintMatch *copied = nullptr;
    for (const PicStore::PrintMatch &match : found) {
        if (match.folderId == folderId && match.name == record->name)
            continue;
        const QString source = PathSpelling::join(match.folderPath, match.name);
        if (!QFileInfo::exists(source)) {
            moved = &match;
            break;
        }
        // A copy counts while its own file still holds what was printed.
        if (copies && !copied && ContentPrint::of(source) == print)
            copied = &match;
    }
    const PicStore::PrintMatch *from = moved ? moved : copied;
    if (!from || !store.takeOver(*from, folderId, record->name, print, !moved))
        return false;
    const Ref<PicState> view(store.readRecord(folderId, record->name));
    if (!view)
        return false;
    record->takeView(*view.get());
    record->printPending = false;
    return true;
}
