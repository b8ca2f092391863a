#pragma once

#include <QString>

// The list of recently viewed pictures, newest first, kept only in the
// settings store ("RecentFileList").
class RecentFiles
{
public:
    // Most entries kept after an insertion, and entry actions in the menu.
    static constexpr int limit = 12;

    // Removes the first entry equal to path; with add, puts path at the front
    // and trims the list to the limit.
    static void addRecentFile(const QString &path, bool add);
};
