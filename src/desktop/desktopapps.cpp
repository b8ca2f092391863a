/*
 * Turns an Exec value and a file into a program with its arguments, and launches it. start() has
 * commandLine() build the list, takes the first item as the program, looks it up through
 * DesktopRunner unless it is an absolute path, and starts it with the rest. The value is split
 * before its field codes are expanded, so a file name with spaces or quotes stays within one
 * argument. Each way start() can fail sets its own sentence in error.
 */
#include "desktopapps.h"

#include "base/pathspelling.h"
#include "desktoprunner.h"
#include "prefs/desktopentry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// Stands for an escaped "%%" while the field codes are expanded.
const QChar percentMark(0xE000);

// Expands the field codes inside one argument; sets usedFile when the file
// went in.
QString expanded(const QString &argument, const QString &file, const QString &url, bool *usedFile)
{
    QString out;
    for (int i = 0; i < argument.size(); ++i) {
        const QChar c = argument.at(i);
        // A '%' that ends the argument has no code after it and is kept as it is.
        if (c != QLatin1Char('%') || i + 1 >= argument.size()) {
            out += c;
            continue;
        }
        const QChar code = argument.at(++i);
        if (code == QLatin1Char('f') || code == QLatin1Char('F')) {
            out += file;
            *usedFile = true;
        } else if (code == QLatin1Char('u') || code == QLatin1Char('U')) {
            out += url;
            *usedFile = true;
        }
        // Any other code (%i, %c, %k, the deprecated ones) is dropped.
    }
    return out;
}

} // namespace

bool DesktopApps::commandLine(const QByteArray &exec, const QString &file, QStringList *arguments)
{
    QByteArray marked = exec;
    // expanded() drops codes it does not know, a second '%' among them, so "%%" has to be out of
    // its way first: "50%%" reaches it as "50" and the mark, and comes out as "50%" after the
    // replacement below.
    marked.replace("%%", QString(percentMark).toUtf8());
    QStringList parts;
    if (!DesktopEntry::splitExec(marked, &parts) || parts.isEmpty())
        return false;
    const QString url = PathSpelling::fileUrl(file);
    QStringList out;
    bool usedFile = false;
    for (const QString &part : qAsConst(parts)) {
        QString argument = expanded(part, file, url, &usedFile);
        // An argument that was nothing but a dropped field code goes.
        if (argument.isEmpty() && !part.isEmpty())
            continue;
        argument.replace(percentMark, QLatin1Char('%'));
        out.append(argument);
    }
    if (out.isEmpty())
        return false;
    if (!usedFile)
        out.append(file);
    *arguments = out;
    return true;
}

bool DesktopApps::start(const DesktopApp &app, const QString &file, QString *error)
{
    QStringList arguments;
    if (!commandLine(app.exec, QDir::toNativeSeparators(file), &arguments)) {
        *error = QCoreApplication::translate("DesktopApps",
                                             "The entry of %1 does not say how to start it.")
                         .arg(app.name);
        return false;
    }
    DesktopRunner &runner = DesktopRunner::instance();
    // commandLine() returned true, so the list holds at least one item to take.
    QString program = arguments.takeFirst();
    // A bare name such as "paint" is searched for; an absolute path is used as written, and a
    // wrong one shows up only when the start fails.
    if (!QFileInfo(program).isAbsolute())
        program = runner.findProgram(program);
    if (program.isEmpty()) {
        *error = QCoreApplication::translate("DesktopApps", "%1 is not installed.").arg(app.name);
        return false;
    }
    if (!runner.startDetached(program, arguments)) {
        *error = QCoreApplication::translate("DesktopApps", "%1 could not be started.")
                         .arg(app.name);
        return false;
    }
    return true;
}
