#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Copies or moves one file into another folder so that nothing of the user's
// is lost whatever fails: the copy is written under a hidden temporary name
// in the destination, synced to the disk, compared byte for byte with the
// original and only then given its name; a name taken meanwhile is never
// overwritten unless replacing was asked for. A move is a rename where both
// folders are on one file system; across file systems it is that verified
// copy, and the original is removed only once the copy is in place. Any
// failure leaves both folders as they were (a replaced file comes back) and
// returns what failed as a sentence for the user.
//
// Plain functions on plain data: they run on the writing thread
// (TransferJob) and touch nothing else.
namespace FileTransfer {

enum class Mode { Copy, Move };

// Transfers source (a file) to target (a path in another folder). replace:
// target may exist and is replaced; otherwise an existing target is a
// failure. False with *error set when nothing was done.
bool transfer(
        const QString &source, const QString &target, Mode mode, bool replace, QString *error);

// Whether the file (or folder) a and the folder b lie on one file system.
bool sameFileSystem(const QString &a, const QString &folder);
// Whether a and b are one file (the same inode, however they are spelled).
bool isSameFile(const QString &a, const QString &b);

// A free name in folder for fileName: "name (2).ext", "name (3).ext", ...
// (the suffix after the first dot is kept, as Rename keeps it), none of
// taken either.
QString freeName(const QString &folder,
                 const QString &fileName,
                 const QStringList &taken = QStringList());

// A test's seam: called with the temporary copy's path after it is written
// and synced, before it is compared with the original. Set it while nothing
// runs.
void setVerifyHook(std::function<void(const QString &temporary)> hook);

} // namespace FileTransfer
