/*
 * Shows files by the most exact way available, falling back to a plainer one: first the platform's
 * means of selecting them, then just opening the folder as a URL. A way that fails says nothing
 * and passes on to the next; error is set only after the last.
 */
#include "fileshower.h"

#include "base/pathspelling.h"
#include "desktoprunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {
const char service[] = "org.freedesktop.FileManager1";
}

bool FileShower::show(const QStringList &files, QString *error)
{
    if (files.isEmpty())
        return false;
    DesktopRunner &runner = DesktopRunner::instance();
    // Taken from the first file alone, and used just for the fallback and its message.
    const QString folder = QFileInfo(files.first()).absolutePath();
#ifdef Q_OS_WIN
    if (runner.startDetached(QStringLiteral("explorer.exe"),
                             {QStringLiteral("/select,"), QDir::toNativeSeparators(files.first())}))
        return true;
#else
    if (runner.hasService(QLatin1String(service))) {
        QStringList uris;
        for (const QString &file : files)
            uris.append(PathSpelling::fileUrl(file));
        // The reason is dropped because opening the folder may still succeed.
        QString ignored;
        // The empty startup id: no launch feedback to hand on.
        if (runner.call(QLatin1String(service),
                        QStringLiteral("/org/freedesktop/FileManager1"),
                        QLatin1String(service),
                        QStringLiteral("ShowItems"),
                        {uris, QString()},
                        &ignored))
            return true;
    }
#endif
    // fromEncoded() reads the text as a URL that is already percent-encoded, so a "%20" in it
    // stands for a space.
    if (runner.openUrl(QUrl::fromEncoded(PathSpelling::fileUrl(folder).toLatin1())))
        return true;
    *error = QCoreApplication::translate("FileShower", "No file manager could show %1.")
                     .arg(QDir::toNativeSeparators(folder));
    return false;
}
