/*
 * Takes write access away in the constructor and gives it back in release(), which the destructor
 * also calls. The active flag is cleared on the first release, so a second one does nothing.
 */
#include "unwritable.h"

#include <QFile>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

namespace {
bool chattr(const QString &flag, const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("chattr"), {flag, path});
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}
} // namespace

Unwritable::Unwritable(const QString &target)
    : path(target)
{
    struct stat info;
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &info) != 0)
        return;
    savedMode = info.st_mode & 07777;
    if (::geteuid() == 0) {
        immutable = chattr(QStringLiteral("+i"), path);
        active = immutable;
    } else {
        // Clears the three write bits only, so 0755 becomes 0555; savedMode keeps the full mode
        // for release().
        active = ::chmod(native.constData(), savedMode & ~0222) == 0;
    }
}

Unwritable::~Unwritable()
{
    release();
}

void Unwritable::release()
{
    if (!active)
        return;
    active = false;
    if (immutable)
        chattr(QStringLiteral("-i"), path);
    else
        ::chmod(QFile::encodeName(path).constData(), savedMode);
}
