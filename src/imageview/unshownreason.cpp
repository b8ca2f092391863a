/*
 * Finds out why a picture could not be shown and puts it into words. of() first tries to open the
 * file through the system, and only when that works asks the guarded reader about its content; the
 * first reason found wins. notice() joins the file name and the reason's text.
 */
#include "unshownreason.h"

#include "decode/guardedreader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace UnshownReason {

// ENOTDIR means that a part of the path before the last is not a folder, so the file cannot exist
// either.
Kind fromError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return NotFound;
    case EACCES:
    case EPERM:
        return NoPermission;
    default:
        return Unreadable;
    }
}

Kind of(const QString &path, bool unlisted)
{
    if (path.isEmpty())
        return NotFound;
#ifdef Q_OS_UNIX
    // Without O_NONBLOCK, opening a named pipe that has no writer would wait and hold up the
    // caller.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fromError(errno);
    ::close(fd);
#else
    QFile file(path);
    if (!file.exists())
        return NotFound;
    if (!file.open(QIODevice::ReadOnly))
        return file.error() == QFileDevice::PermissionsError ? NoPermission : Unreadable;
#endif
    GuardedReader reader(path);
    const bool opens = reader.open();
    // A sound picture the budget refuses is not "damaged".
    if (!opens && reader.refusedForSize())
        return TooLarge;
    // A hidden picture, or one under a suffix the folder does not list.
    if (unlisted && opens)
        return NotListed;
    // Also the answer for a listed file that the reader does open.
    return NotAPicture;
}

QString text(Kind kind)
{
    switch (kind) {
    case NotFound:
        return QCoreApplication::translate("UnshownReason", "not found");
    case NoPermission:
        return QCoreApplication::translate("UnshownReason", "no permission");
    case NotAPicture:
        return QCoreApplication::translate("UnshownReason", "not a picture or damaged");
    case NotListed:
        return QCoreApplication::translate("UnshownReason",
                                           "not listed with the folder's pictures");
    case TooLarge:
        return QCoreApplication::translate("UnshownReason", "too large to show");
    case Unreadable:
    default:
        return QCoreApplication::translate("UnshownReason", "cannot be read");
    }
}

QString notice(const QString &path, bool unlisted)
{
    // Both values go into one arg() call, so a file name containing "%2" is not itself filled in
    // with the reason.
    return QCoreApplication::translate("UnshownReason", "%1: %2")
            .arg(QFileInfo(path).fileName(), text(of(path, unlisted)));
}

} // namespace UnshownReason
