#pragma once

#include <QString>

class PicState;

// A remembered view that follows its file: when the picture about to be
// shown has no view of its own, a stored view whose file had the same
// content print comes back, and its row moves to the new name. Only a view
// whose file is gone is taken (the file was moved or renamed by another
// program); with the "FollowCopies" preference also that of a file still
// there, whose view is then copied. Of several, a gone file's view is taken
// before a copy's, and the oldest print first. Runs on the GUI thread, where
// the picture is read anyway; it reads three 4 KiB blocks of the file the
// first time, and after that only while the file's stamp changes.
class ViewFollow
{
public:
    // Reads the print of the file at path, which is record's (an entry of
    // folder folderId), and gives the record a view found by it. For a
    // record the store holds, the print goes to the store with the next
    // batch when it differs from the one stored. True when a view was taken.
    static bool beforeShowing(int folderId, PicState *record, const QString &path);
    // Off: nothing is read or looked up (for benchmarks).
    static inline bool enabled = true;
};
