/*
 * Copies or moves one file by preparing it under a temporary name and switching names last.
 * transfer() checks both paths and then picks one of three ways: copyVerified() for a copy, a
 * plain rename for a move within one file system, and moveAcross() for the rest, which wraps
 * copyVerified() and can bring a replaced file back. These ways share renameTo(), which decides at
 * the moment of renaming whether an existing name is overwritten, so the earlier checks serve
 * mainly to give clear messages. Failures travel up as false with the sentence in *error.
 */
#include "filetransfer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::function<void(const QString &)> verifyHook;

// Bytes read and written at a time.
constexpr qint64 chunkBytes = 1 << 20;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Reads errno as it stands, so call it right after the failed call, before any clean-up can change
// it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A hidden name in target's folder that no file has: where the copy is
// written before it is checked.
// The most bytes a file's name may have.
constexpr int longestNameBytes = 255;

// Bytes of target's name a temporary name keeps: with what it adds it stays
// within the 255 bytes a name may have, also beside a file of the longest
// name.
constexpr int keptNameBytes = 200;

// The start of name that encodes to at most keptNameBytes, never half of a
// character.
QString shortenedName(QString name)
{
    // Counts encoded bytes but cuts UTF-16 units: 100 characters of three bytes each (300 bytes)
    // shrink to 66 (198 bytes). When a cut takes the low half of a surrogate pair, the high half
    // left behind goes too.
    while (QFile::encodeName(name).size() > keptNameBytes) {
        name.chop(1);
        if (!name.isEmpty() && name.at(name.size() - 1).isHighSurrogate())
            name.chop(1);
    }
    return name;
}

QString temporaryBeside(const QString &target, const char *kind)
{
    const QFileInfo info(target);
    const QString kept = shortenedName(info.fileName());
    for (;;) {
        // The additions come to 22 bytes for a four-letter kind (1 for the dot, 8 for the fixed
        // part, 4, 1 for the dash and 8 hex digits), so at most 222 in all.
        const QString name
                = QStringLiteral(".%1.varnel-%2-%3")
                          .arg(kept, QLatin1String(kind))
                          .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QString path = info.dir().filePath(name);
        // exists() follows links and is false for a dangling one, which still occupies the name;
        // hence the second test.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return path;
    }
}

bool syncFile(QFile &file)
{
#ifdef Q_OS_UNIX
    // fsync sees only what has left QFile's own buffer, so the caller flushes first.
    return ::fsync(file.handle()) == 0;
#else
    return file.flush();
#endif
}

// The folder's entry for a new name is on the disk too.
void syncFolder(const QString &folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder)
#endif
}

// Gives from the name to; an existing to is left alone (false, errno EEXIST)
// unless replace.
bool renameTo(const QString &from, const QString &to, bool replace)
{
#ifdef Q_OS_UNIX
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    // POSIX rename swaps the target in one step, so the name never goes missing in between.
    if (replace)
        return ::rename(a.constData(), b.constData()) == 0;
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL and ENOSYS mean that the file system or kernel lacks the flag, and the link below is
    // tried. Any other error, such as EEXIST, is the answer, and errno is left for the caller to
    // read.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without a no-replace rename: a hard link fails on an
    // existing name, then the old name goes.
    if (::link(a.constData(), b.constData()) != 0)
        return false;
    ::unlink(a.constData());
    return true;
#else
    // QFile::rename refuses an existing target, so a file to be replaced has to go first.
    if (replace && QFileInfo::exists(to) && !QFile::remove(to))
        return false;
    return QFile::rename(from, to);
#endif
}

// Whether the two open files hold the same bytes, read from their start.
bool sameBytes(QFile &a, QFile &b)
{
    // The seek matters for the source, which stands at its end after copying.
    if (a.size() != b.size() || !a.seek(0) || !b.seek(0))
        return false;
    for (;;) {
        const QByteArray x = a.read(chunkBytes);
        const QByteArray y = b.read(chunkBytes);
        if (x != y)
            return false;
        // Both reads are empty here, at the end or after a failed read; only the error state tells
        // these apart.
        if (x.isEmpty())
            return !a.error() && !b.error();
    }
}

// Writes a checked copy of source under a temporary name beside target and
// gives it target's name. False with *error, and nothing left behind.
bool copyVerified(const QString &source, const QString &target, bool replace, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QCoreApplication::translate("FileTransfer", "%1 cannot be read (%2).")
                         .arg(native(source), in.errorString());
        return false;
    }
    const QString temporary = temporaryBeside(target, "copy");
    QFile out(temporary);
    // NewOnly refuses a file created since the name was chosen, so nobody else's file is written
    // over.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = QCoreApplication::translate(
                         "FileTransfer", "%1 cannot be copied: no file can be written in %2 (%3).")
                         .arg(native(source),
                              native(QFileInfo(target).absolutePath()),
                              out.errorString());
        return false;
    }
    // Used once the temporary file exists: it removes that file and returns false, so a caller can
    // return its result directly.
    auto fail = [&](const QString &text) {
        out.close();
        QFile::remove(temporary);
        *error = text;
        return false;
    };
    // A file of 2.5 MiB takes three chunks and then an empty read. Flushing each chunk brings a
    // full disk to light here, where the message can name the cause.
    for (;;) {
        const QByteArray chunk = in.read(chunkBytes);
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                return fail(QCoreApplication::translate("FileTransfer", "%1 cannot be read (%2).")
                                    .arg(native(source), in.errorString()));
            break;
        }
        if (out.write(chunk) != chunk.size() || !out.flush())
            return fail(QCoreApplication::translate("FileTransfer",
                                                    "The copy of %1 cannot be written in %2 (%3).")
                                .arg(native(source),
                                     native(QFileInfo(target).absolutePath()),
                                     out.errorString()));
    }
    // The time is set after the last write, which would otherwise move it on, and before the sync.
    out.setPermissions(in.permissions());
    out.setFileTime(in.fileTime(QFileDevice::FileModificationTime),
                    QFileDevice::FileModificationTime);
    if (!syncFile(out))
        return fail(
                QCoreApplication::translate("FileTransfer",
                                            "The copy of %1 cannot be written to the disk (%2).")
                        .arg(native(source), systemError()));
    if (verifyHook)
        verifyHook(temporary);
    {
        QFile check(temporary);
        // Reads through a second handle opened by name, so the file that gets target's name is the
        // one compared.
        if (!check.open(QIODevice::ReadOnly) || !sameBytes(in, check))
            return fail(QCoreApplication::translate(
                                "FileTransfer",
                                "The copy of %1 differs from the original; it was removed.")
                                .arg(native(source)));
    }
    // Windows does not rename a file that is held open this way; the reading handle went with the
    // block above.
    out.close();
    if (!renameTo(temporary, target, replace)) {
        // The reason is taken before fail() closes and removes the file, which may change errno.
        const QString why
                = errno == EEXIST ? QCoreApplication::translate("FileTransfer",
                                                                "a file of that name is there now")
                                  : systemError();
        return fail(
                QCoreApplication::translate("FileTransfer", "The copy cannot be called %1 (%2).")
                        .arg(native(target), why));
    }
    syncFolder(QFileInfo(target).absolutePath());
    return true;
}

// Moves across file systems: the verified copy first, the original last.
bool moveAcross(const QString &source, const QString &target, bool replace, QString *error)
{
    const QString sourceFolder = QFileInfo(source).absolutePath();
    // Asked before copying, so a long copy is not made in vain; a removal that fails later is
    // still handled below.
    if (!QFileInfo(sourceFolder).isWritable()) {
        *error = QCoreApplication::translate("FileTransfer",
                                             "%1 cannot be moved: nothing can be removed from %2.")
                         .arg(native(source), native(sourceFolder));
        return false;
    }
    // The file replaced stays reachable under a second name until the
    // original is gone, so that a failure can put it back.
    QString kept;
    if (replace && QFileInfo::exists(target)) {
        kept = temporaryBeside(target, "kept");
#ifdef Q_OS_UNIX
        const bool linked
                = ::link(QFile::encodeName(target).constData(), QFile::encodeName(kept).constData())
                  == 0;
#else
        const bool linked = false;
#endif
        // A hard link leaves target in place during the copy. Where links are not possible the
        // file is renamed, and target's name stays empty until the copy takes it.
        if (!linked && !QFile::rename(target, kept)) {
            *error = QCoreApplication::translate("FileTransfer", "%1 cannot be replaced (%2).")
                             .arg(native(target), systemError());
            return false;
        }
    }
    // A second link to the file still there goes; the file a failure
    // replaced comes back.
    auto putBack = [&] {
        if (kept.isEmpty())
            return;
        // One file under both names means that target was never replaced. A POSIX rename between
        // two links to the same file does nothing and would leave the kept name behind.
        if (FileTransfer::isSameFile(kept, target))
            QFile::remove(kept);
        else
            renameTo(kept, target, true);
    };
    if (!copyVerified(source, target, replace, error)) {
        putBack();
        return false;
    }
    if (!QFile::remove(source)) {
        const QString why = systemError();
        // Without a kept file, target is the copy just made and is removed; otherwise the old file
        // is renamed over that copy.
        if (kept.isEmpty())
            QFile::remove(target);
        else
            putBack();
        *error = QCoreApplication::translate(
                         "FileTransfer",
                         "%1 cannot be removed after copying (%2); nothing was moved.")
                         .arg(native(source), why);
        return false;
    }
    if (!kept.isEmpty())
        QFile::remove(kept);
    // copyVerified() has synced target's folder already, so the new entry was passed to the disk
    // before the old one went.
    syncFolder(sourceFolder);
    return true;
}

} // namespace

bool FileTransfer::sameFileSystem(const QString &a, const QString &folder)
{
#ifdef Q_OS_UNIX
    struct stat x;
    struct stat y;
    // A failed stat gives false, which sends a move down the copying way; that works on one file
    // system as well.
    return ::stat(QFile::encodeName(a).constData(), &x) == 0
           && ::stat(QFile::encodeName(folder).constData(), &y) == 0 && x.st_dev == y.st_dev;
#else
    return QFileInfo(a)
                   .absoluteFilePath()
                   .left(2)
                   .compare(QFileInfo(folder).absoluteFilePath().left(2), Qt::CaseInsensitive)
           == 0;
#endif
}

bool FileTransfer::isSameFile(const QString &a, const QString &b)
{
#ifdef Q_OS_UNIX
    struct stat x;
    struct stat y;
    // stat follows symbolic links, so a link and the file it points to count as one.
    return ::stat(QFile::encodeName(a).constData(), &x) == 0
           && ::stat(QFile::encodeName(b).constData(), &y) == 0 && x.st_dev == y.st_dev
           && x.st_ino == y.st_ino;
#else
    const QString ca = QFileInfo(a).canonicalFilePath();
    // The canonical path of a missing file is empty; without this test two missing files would
    // match.
    return !ca.isEmpty() && ca.compare(QFileInfo(b).canonicalFilePath(), Qt::CaseInsensitive) == 0;
#endif
}

QString FileTransfer::freeName(const QString &folder,
                               const QString &fileName,
                               const QStringList &taken)
{
    const QDir dir(folder);
    // The search starts at 1, so a leading dot is no suffix: "a.tar.gz" becomes "a (2).tar.gz",
    // and ".hidden" becomes ".hidden (2)".
    const int dot = fileName.indexOf(QLatin1Char('.'), 1);
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    const QString suffix = dot > 0 ? fileName.mid(dot) : QString();
    for (int n = 2;; ++n) {
        // A name of the longest length gives up the end of its base for the
        // number, as a name may have only so many bytes.
        QString shortBase = base;
        QString name;
        for (;;) {
            name = QStringLiteral("%1 (%2)%3").arg(shortBase).arg(n).arg(suffix);
            // With 251 ASCII letters and ".jpg", adding " (2)" makes 259 bytes, so four letters
            // go. One character of the base is kept even if the name is then still too long.
            if (QFile::encodeName(name).size() <= longestNameBytes || shortBase.size() <= 1)
                break;
            shortBase.chop(1);
            if (shortBase.size() > 1 && shortBase.at(shortBase.size() - 1).isHighSurrogate())
                shortBase.chop(1);
        }
        const QString path = dir.filePath(name);
        // taken holds names the caller has reserved, which need not be on the disk yet.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink() && !taken.contains(name))
            return name;
    }
}

bool FileTransfer::transfer(
        const QString &source, const QString &target, Mode mode, bool replace, QString *error)
{
    const QFileInfo from(source);
    if (!from.isFile()) {
        *error = QCoreApplication::translate("FileTransfer", "%1 is no longer there.")
                         .arg(native(source));
        return false;
    }
    const QFileInfo to(target);
    if (to.exists() || to.isSymLink()) {
        // Tested ahead of replace, because replacing a file with itself must be refused even when
        // replacing is allowed.
        if (isSameFile(source, target)) {
            *error = QCoreApplication::translate("FileTransfer", "%1 and %2 are the same file.")
                             .arg(native(source), native(target));
            return false;
        }
        if (!replace) {
            *error = QCoreApplication::translate("FileTransfer", "%1 is there already.")
                             .arg(native(target));
            return false;
        }
        if (to.isDir()) {
            *error = QCoreApplication::translate("FileTransfer",
                                                 "%1 is a folder and cannot be replaced.")
                             .arg(native(target));
            return false;
        }
    }
    if (!QFileInfo(to.absolutePath()).isDir()) {
        *error = QCoreApplication::translate("FileTransfer", "The folder %1 is not there.")
                         .arg(native(to.absolutePath()));
        return false;
    }
    if (mode == Mode::Copy)
        return copyVerified(source, target, replace, error);
    // The folder is compared, not target, which may not exist yet.
    if (!sameFileSystem(source, to.absolutePath()))
        return moveAcross(source, target, replace, error);
    if (!renameTo(source, target, replace)) {
        const QString why
                = errno == EEXIST ? QCoreApplication::translate("FileTransfer",
                                                                "a file of that name is there now")
                                  : systemError();
        *error = QCoreApplication::translate("FileTransfer", "%1 cannot be moved to %2 (%3).")
                         .arg(native(source), native(target), why);
        return false;
    }
    syncFolder(to.absolutePath());
    return true;
}

void FileTransfer::setVerifyHook(std::function<void(const QString &)> hook)
{
    verifyHook = std::move(hook);
}
