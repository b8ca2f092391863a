#include "recyclebin.h"

#include "base/settingskeys.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The freedesktop.org trash: a file goes to the trash of its own file system,
// the home trash ($XDG_DATA_HOME/Trash) when it lies on the home trash's
// device, else $topdir/.Trash/$uid (when the administrator made a sticky
// .Trash there) or $topdir/.Trash-$uid. Each trash has files/ (the moved
// files) and info/ (one NAME.trashinfo per file, telling where it came from).
// The .trashinfo is made first, exclusively, which reserves NAME; then the
// file is renamed into files/. A rename never copies, so a file that no trash
// on its own file system can take is not moved at all.
//
// Nothing else tells the user when a file cannot go (the Windows shell shows
// its own box): every step that fails says why in plain words, and the first
// failure is shown with the file's name.

namespace {

// What a system error means for the user.
QString plainReason(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return QCoreApplication::translate("RecycleBin", "not found");
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("RecycleBin", "no permission");
    case EROFS:
        return QCoreApplication::translate("RecycleBin", "the disk is read-only");
    case ENOSPC:
    case EDQUOT:
        return QCoreApplication::translate("RecycleBin", "the disk is full");
    case ENAMETOOLONG:
        return QCoreApplication::translate("RecycleBin", "the name is too long");
    case EXDEV:
        return QCoreApplication::translate("RecycleBin", "the trash is on another disk");
    case ELOOP:
        return QCoreApplication::translate("RecycleBin", "a link is in the way");
    case EBUSY:
        return QCoreApplication::translate("RecycleBin", "it is in use");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString shown(const QByteArray &path)
{
    return QFile::decodeName(path);
}

struct Moved
{
    QByteArray original;
    QByteArray trashed;
    QByteArray info;
};

bool lstatOf(const QByteArray &path, struct stat &st)
{
    return ::lstat(path.constData(), &st) == 0;
}

bool exists(const QByteArray &path)
{
    struct stat st;
    return lstatOf(path, st) || errno != ENOENT;
}

// A folder of our own (made with mode 0700 when missing), never a link.
bool ownFolder(const QByteArray &path, QString *why)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *why = QCoreApplication::translate("RecycleBin", "the trash folder %1 cannot be made: %2")
                       .arg(shown(path), plainReason(errno));
        return false;
    }
    struct stat st;
    if (!lstatOf(path, st)) {
        *why = QCoreApplication::translate("RecycleBin", "the trash folder %1 cannot be read: %2")
                       .arg(shown(path), plainReason(errno));
        return false;
    }
    if (S_ISLNK(st.st_mode))
        *why = QCoreApplication::translate(
                       "RecycleBin", "the trash folder %1 is a link, which is not safe to use")
                       .arg(shown(path));
    else if (!S_ISDIR(st.st_mode))
        *why = QCoreApplication::translate("RecycleBin", "the trash folder %1 is not a folder")
                       .arg(shown(path));
    else if (st.st_uid != ::getuid())
        *why = QCoreApplication::translate("RecycleBin",
                                           "the trash folder %1 belongs to another user")
                       .arg(shown(path));
    else
        return true;
    return false;
}

// The per-user data folder: $XDG_DATA_HOME when it is absolute (a relative
// one is to be ignored), else ~/.local/share. Made when missing: a trash
// under a folder that does not exist would otherwise land wherever the
// program was started.
QString dataHome()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return QString();
    return QDir::cleanPath(home + QStringLiteral("/.local/share"));
}

// A trash folder with its files/ and info/, or false.
bool prepareTrash(const QByteArray &trash, QString *why)
{
    return ownFolder(trash, why) && ownFolder(trash + "/files", why)
           && ownFolder(trash + "/info", why);
}

// The top folder of the file system that holds path: the highest folder
// above it on the same device.
QByteArray topDirOf(const QByteArray &path, dev_t device)
{
    QString top = QFileInfo(QFile::decodeName(path)).path();
    for (;;) {
        const QString parent = QFileInfo(top).path();
        struct stat st;
        if (parent == top || !lstatOf(QFile::encodeName(parent), st) || st.st_dev != device)
            return QFile::encodeName(top);
        top = parent;
    }
}

struct Trash
{
    QByteArray dir;
    QByteArray top; // empty for the home trash, whose paths are absolute
};

bool trashFor(const QByteArray &path, Trash &trash, QString *why)
{
    struct stat file;
    if (!lstatOf(path, file)) {
        *why = plainReason(errno);
        return false;
    }
    const QString data = dataHome();
    if (data.isEmpty()) {
        *why = QCoreApplication::translate("RecycleBin", "there is no home folder for the trash");
        return false;
    }
    if (!QDir().mkpath(data)) {
        *why = QCoreApplication::translate("RecycleBin", "the folder %1 cannot be made").arg(data);
        return false;
    }
    const QByteArray home = QFile::encodeName(data) + "/Trash";
    struct stat dataStat;
    if (lstatOf(QFile::encodeName(data), dataStat) && dataStat.st_dev == file.st_dev) {
        trash = {home, QByteArray()};
        return prepareTrash(home, why);
    }
    const QByteArray top = topDirOf(path, file.st_dev);
    const QByteArray uid = QByteArray::number(qulonglong(::getuid()));
    const QByteArray shared = (top == "/" ? QByteArray() : top) + "/.Trash";
    struct stat st;
    QString sharedWhy;
    if (lstatOf(shared, st) && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)
        && prepareTrash(shared + '/' + uid, &sharedWhy)) {
        trash = {shared + '/' + uid, top};
        return true;
    }
    const QByteArray own = (top == "/" ? QByteArray() : top) + "/.Trash-" + uid;
    trash = {own, top};
    return prepareTrash(own, why);
}

// NAME, NAME.2, ... keeping the extension: "a.jpg", "a.2.jpg".
QByteArray candidateName(const QByteArray &name, int n)
{
    if (n == 1)
        return name;
    const int dot = name.lastIndexOf('.');
    if (dot <= 0)
        return name + '.' + QByteArray::number(n);
    return name.left(dot) + '.' + QByteArray::number(n) + name.mid(dot);
}

bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, p, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += written;
        left -= written;
    }
    return true;
}

// Reserves a name in the trash by creating its .trashinfo exclusively, with
// the original place percent-encoded (the file system's bytes, "/" kept) as
// the trash layout asks, so names holding "%" or any byte come back right.
bool reserve(const Trash &trash, const QByteArray &path, Moved &moved, QString *why)
{
    const QByteArray name = QFile::encodeName(QFileInfo(QFile::decodeName(path)).fileName());
    QByteArray place = path;
    if (!trash.top.isEmpty())
        place = path.mid(trash.top == "/" ? 1 : trash.top.size() + 1);
    const QByteArray contents = "[Trash Info]\nPath=" + place.toPercentEncoding("/")
                                + "\nDeletionDate="
                                + QDateTime::currentDateTime()
                                          .toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"))
                                          .toLatin1()
                                + '\n';
    for (int n = 1; n < 100000; ++n) {
        const QByteArray candidate = candidateName(name, n);
        const QByteArray info = trash.dir + "/info/" + candidate + ".trashinfo";
        const int fd = ::open(info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            *why = errno == ENAMETOOLONG
                           ? QCoreApplication::translate("RecycleBin",
                                                         "its name is too long for the trash")
                           : QCoreApplication::translate("RecycleBin",
                                                         "the trash cannot take it: %1")
                                     .arg(plainReason(errno));
            return false;
        }
        const QByteArray target = trash.dir + "/files/" + candidate;
        if (exists(target)) {
            // files/ holds a leftover of that name without its info.
            ::close(fd);
            ::unlink(info.constData());
            continue;
        }
        const bool written = writeAll(fd, contents) && ::fsync(fd) == 0;
        const int writeError = errno;
        const bool closed = ::close(fd) == 0;
        if (!closed || !written) {
            *why = QCoreApplication::translate("RecycleBin", "the trash cannot take it: %1")
                           .arg(plainReason(written ? errno : writeError));
            ::unlink(info.constData());
            return false;
        }
        moved = {path, target, info};
        return true;
    }
    *why = QCoreApplication::translate("RecycleBin", "the trash holds too many files of that name");
    return false;
}

// Renames without ever replacing what lies at `to`.
bool renameNoReplace(const QByteArray &from, const QByteArray &to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    if (exists(to))
        return false;
    return ::rename(from.constData(), to.constData()) == 0;
}

void putBack(const QList<Moved> &moved)
{
    for (int i = moved.size() - 1; i >= 0; --i) {
        const Moved &m = moved.at(i);
        // What cannot go back stays in the trash with its .trashinfo, from
        // where the user can still restore it.
        if (renameNoReplace(m.trashed, m.original))
            ::unlink(m.info.constData());
    }
}

} // namespace

bool moveToRecycleBin(const QStringList &filePaths)
{
    if (filePaths.isEmpty())
        return false;
    if (Keys::ConfirmDelete.read() && !RecycleBin::confirm(filePaths))
        return false;

    QList<Moved> done;
    for (const QString &given : filePaths) {
        // Absolute and clean; the name itself is kept, so a link is moved as
        // the link.
        const QByteArray path = QFile::encodeName(
                QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(given)).absoluteFilePath()));
        Trash trash;
        Moved moved;
        QString why = QCoreApplication::translate("RecycleBin", "it is not a file or folder");
        bool ok = QFileInfo(QFile::decodeName(path)).fileName().size() > 0
                  && trashFor(path, trash, &why) && reserve(trash, path, moved, &why);
        if (ok) {
            const bool renamed = renameNoReplace(moved.original, moved.trashed);
            why = renamed                             ? QCoreApplication::translate("RecycleBin",
                                                        "it did not arrive in the trash")
                  : errno == EACCES || errno == EPERM ? QCoreApplication::translate(
                            "RecycleBin", "no permission to take it out of its folder")
                                                      : plainReason(errno);
            // Moved means: in the trash's files/, and gone from its place.
            struct stat st;
            ok = renamed && lstatOf(moved.trashed, st) && !exists(moved.original);
            if (ok)
                done.append(moved);
            else if (renamed)
                putBack({moved});
            else
                ::unlink(moved.info.constData());
        }
        if (!ok) {
            putBack(done);
            RecycleBin::tellFailure(given, why);
            return false;
        }
    }
    return true;
}
