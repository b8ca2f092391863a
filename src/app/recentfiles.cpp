#include "recentfiles.h"

#include "prefs/settingskeys.h"

void RecentFiles::addRecentFile(const QString &path, bool add)
{
    QStringList files = Keys::RecentFileList.read();
    files.removeOne(path);
    if (add) {
        files.prepend(path);
        while (files.size() > limit)
            files.removeLast();
    }
    Keys::RecentFileList.write(files);
}
