/*
 * Asks GLib's gio command line tool for default applications and launches entries through it, in
 * an environment built from scratch for each call. Both go through one runner, which hands back
 * gio's text and a success flag; the default lookup then searches that text. An entry written here
 * can be found by gio because both sides use the process's XDG_DATA_HOME.
 */
#include "giooracle.h"

#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

namespace {
QProcessEnvironment gioEnvironment()
{
    // Starting empty keeps out any variable not named here; a listed one that is unset stays unset
    // instead of becoming an empty string.
    QProcessEnvironment env;
    const QProcessEnvironment here = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_RUNTIME_DIR", "XDG_CURRENT_DESKTOP", "PATH"}) {
        const QString key = QLatin1String(name);
        if (here.contains(key))
            env.insert(key, here.value(key));
    }
    // System folders of the test's own: the shared MIME database and nothing else.
    const QString home = TestHome::instance() ? TestHome::instance()->path() : QDir::tempPath();
    const QString dataDirs = home + QStringLiteral("/system-data");
    const QString configDirs = home + QStringLiteral("/system-config");
    QDir().mkpath(dataDirs);
    QDir().mkpath(configDirs);
    // On later calls the link already exists and link() fails; the result is not needed, since the
    // first link still serves.
    QFile::link(QStringLiteral("/usr/share/mime"), dataDirs + QStringLiteral("/mime"));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), dataDirs);
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), configDirs);
    // defaultFor() matches English phrases, so the answer must not be translated.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

bool runGio(const QStringList &arguments, QString *output)
{
    QProcess gio;
    gio.setProcessEnvironment(gioEnvironment());
    // Error messages join the normal output, so the caller gets whatever gio said in one text.
    gio.setProcessChannelMode(QProcess::MergedChannels);
    gio.start(QStringLiteral("gio"), arguments);
    if (!gio.waitForFinished(20000)) {
        *output = QStringLiteral("error: gio did not run (%1); scripts/setup.sh installs it")
                          .arg(gio.errorString());
        gio.kill();
        gio.waitForFinished(5000);
        return false;
    }
    *output = QString::fromUtf8(gio.readAll());
    return gio.exitStatus() == QProcess::NormalExit && gio.exitCode() == 0;
}
} // namespace

QString GioOracle::defaultFor(const QString &mimeType)
{
    QString output;
    // A failed run alone is not final: only text starting with "error:" is returned at once,
    // anything else is still searched below.
    if (!runGio({QStringLiteral("mime"), mimeType}, &output) && output.startsWith(QLatin1String("error:")))
        return output;
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("Default application for"))) {
            // The id follows the last ": ", so a line ending in ": viewer.desktop" gives
            // "viewer.desktop".
            const int colon = line.lastIndexOf(QLatin1String(": "));
            return colon < 0 ? QStringLiteral("error: ") + line : line.mid(colon + 2).trimmed();
        }
        if (line.startsWith(QLatin1String("No default applications")))
            return QString();
    }
    return QStringLiteral("error: unexpected answer: ") + output;
}

bool GioOracle::writeOtherApplication(const QString &id)
{
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + id);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray name = id.toUtf8();
    return file.write("[Desktop Entry]\nType=Application\nName=" + name
                      + "\nExec=/bin/true %f\nMimeType=image/jpeg;image/png;image/tiff;"
                        "image/bmp;image/gif;\n")
           > 0;
}

bool GioOracle::launch(const QString &entryPath, const QString &argument, QString *output)
{
    return runGio({QStringLiteral("launch"), entryPath, argument}, output);
}
