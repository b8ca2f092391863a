#include "recyclebin.h"

#include "prefs/settingskeys.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <cstdio>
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

namespace {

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
bool ownFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    return lstatOf(path, st) && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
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
bool prepareTrash(const QByteArray &trash)
{
    return ownFolder(trash) && ownFolder(trash + "/files") && ownFolder(trash + "/info");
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

bool trashFor(const QByteArray &path, Trash &trash)
{
    struct stat file;
    if (!lstatOf(path, file))
        return false;
    const QString data = dataHome();
    if (data.isEmpty() || !QDir().mkpath(data))
        return false;
    const QByteArray home = QFile::encodeName(data) + "/Trash";
    struct stat dataStat;
    if (lstatOf(QFile::encodeName(data), dataStat) && dataStat.st_dev == file.st_dev) {
        trash = {home, QByteArray()};
        return prepareTrash(home);
    }
    const QByteArray top = topDirOf(path, file.st_dev);
    const QByteArray uid = QByteArray::number(qulonglong(::getuid()));
    const QByteArray shared = (top == "/" ? QByteArray() : top) + "/.Trash";
    struct stat st;
    if (lstatOf(shared, st) && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)
        && prepareTrash(shared + '/' + uid)) {
        trash = {shared + '/' + uid, top};
        return true;
    }
    const QByteArray own = (top == "/" ? QByteArray() : top) + "/.Trash-" + uid;
    trash = {own, top};
    return prepareTrash(own);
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
bool reserve(const Trash &trash, const QByteArray &path, Moved &moved)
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
        if (::close(fd) != 0 || !written) {
            ::unlink(info.constData());
            return false;
        }
        moved = {path, target, info};
        return true;
    }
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
        bool ok = QFileInfo(QFile::decodeName(path)).fileName().size() > 0
                  && trashFor(path, trash) && reserve(trash, path, moved);
        if (ok) {
            const bool renamed = renameNoReplace(moved.original, moved.trashed);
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
            return false;
        }
    }
    return true;
}
