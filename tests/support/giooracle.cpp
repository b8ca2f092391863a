/*
 * Asks the command-line tools gio, xdg-mime and xdg-open what they make of MIME types and files,
 * and turns their printed text into values. Each query goes through run(), which starts the tool
 * in an environment built from nothing: a short list of passed variables plus data and config
 * folders under the test home. The parsers then look for fixed English phrases in the merged
 * output. A text starting with "error:" marks a tool that did not finish, which a plain non-zero
 * exit does not produce.
 */
#include "giooracle.h"

#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

namespace {
enum class Desktop { Passed, None };

// Starts from an empty environment and copies the listed variables, so anything else set around
// the test run does not reach the tools.
QProcessEnvironment gioEnvironment(Desktop desktop = Desktop::Passed)
{
    QProcessEnvironment env;
    const QProcessEnvironment here = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME",
                             "XDG_CONFIG_HOME",
                             "XDG_DATA_HOME",
                             "XDG_CACHE_HOME",
                             "XDG_RUNTIME_DIR",
                             "XDG_CURRENT_DESKTOP",
                             "PATH"}) {
        const QString key = QLatin1String(name);
        // An unset variable stays unset here too, instead of being passed on as an empty string.
        if (here.contains(key))
            env.insert(key, here.value(key));
    }
    if (desktop == Desktop::None)
        env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    // System folders of the test's own: the shared MIME database and what
    // the test installs.
    const QString home = TestHome::instance() ? TestHome::instance()->path() : QDir::tempPath();
    const QString dataDirs = GioOracle::systemDataFolder();
    const QString configDirs = home + QStringLiteral("/system-config");
    QDir().mkpath(dataDirs);
    QDir().mkpath(configDirs);
    // This runs for each query. From the second time on the link exists, link() fails and the
    // first link stays, so the result is ignored.
    QFile::link(QStringLiteral("/usr/share/mime"), dataDirs + QStringLiteral("/mime"));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), dataDirs);
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), configDirs);
    // The parsers below match English phrases such as "Registered applications", so the tools must
    // not translate their output.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

// On false, output tells two cases apart: "error: ..." when the program did not start or finish,
// its own text when it ended with a non-zero code or crashed.
bool run(const QString &program,
         const QStringList &arguments,
         const QProcessEnvironment &env,
         QString *output)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // False both when the program could not start and when 20 seconds have passed. The error text
    // is read before kill(), which would put an error of its own in its place.
    if (!process.waitForFinished(20000)) {
        *output = QStringLiteral("error: %1 did not run (%2); scripts/setup.sh installs it")
                          .arg(program, process.errorString());
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool runGio(const QStringList &arguments, QString *output)
{
    return run(QStringLiteral("gio"), arguments, gioEnvironment(), output);
}

// xdg-utils as on a desktop it does not know: no XDG_CURRENT_DESKTOP nor any
// other sign of one, a display named (xdg-open asks the MIME lists only
// then) that no server answers, no session bus and no browser to fall back on.
QProcessEnvironment xdgEnvironment()
{
    QProcessEnvironment env = gioEnvironment(Desktop::None);
    const QString home = TestHome::instance() ? TestHome::instance()->path() : QDir::tempPath();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":4711"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + home + QStringLiteral("/no-bus"));
    env.insert(QStringLiteral("BROWSER"), QStringLiteral("false"));
    return env;
}
} // namespace

QString GioOracle::systemDataFolder()
{
    const QString home = TestHome::instance() ? TestHome::instance()->path() : QDir::tempPath();
    return home + QStringLiteral("/system-data");
}

// When gio fails, both lists keep what they held, because they are cleared after the call.
bool GioOracle::applicationsFor(const QString &mimeType,
                                QStringList *registered,
                                QStringList *recommended)
{
    QString output;
    if (!runGio({QStringLiteral("mime"), mimeType}, &output))
        return false;
    registered->clear();
    recommended->clear();
    QStringList *into = nullptr;
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // A heading chooses the list, tab-indented lines go into it, and any other line closes it,
        // so indented text under another heading is dropped.
        if (line.startsWith(QLatin1String("Registered applications")))
            into = registered;
        else if (line.startsWith(QLatin1String("Recommended applications")))
            into = recommended;
        else if (line.startsWith(QLatin1Char('\t')) && into)
            into->append(line.trimmed());
        else
            into = nullptr;
    }
    return true;
}

QMap<QString, QString> GioOracle::info(const QString &path, const QString &attributes)
{
    QMap<QString, QString> found;
    QString output;
    if (!runGio({QStringLiteral("info"), QStringLiteral("-a"), attributes, path}, &output))
        return found;
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString item = line.trimmed();
        const int colon = item.indexOf(QLatin1String(": "));
        if (colon < 0)
            continue;
        const QString name = item.left(colon);
        // Compares whole names, so attributes must spell each one out; a wildcard would match none
        // of the printed names.
        if (name == QLatin1String("uri") || attributes.split(QLatin1Char(',')).contains(name))
            found.insert(name, item.mid(colon + 2));
    }
    return found;
}

QString GioOracle::xdgDefaultFor(const QString &mimeType)
{
    QString output;
    // A non-zero exit counts as no default and gives ""; the "error:" text is passed on when the
    // tool did not run.
    if (!run(QStringLiteral("xdg-mime"),
             {QStringLiteral("query"), QStringLiteral("default"), mimeType},
             xdgEnvironment(),
             &output))
        return output.startsWith(QLatin1String("error:")) ? output : QString();
    return output.trimmed();
}

bool GioOracle::xdgOpen(const QString &path, QString *output)
{
    return run(QStringLiteral("xdg-open"), {path}, xdgEnvironment(), output);
}

QString GioOracle::defaultFor(const QString &mimeType)
{
    QString output;
    // A non-zero exit alone does not end the query: the text is still searched for a known answer
    // below.
    if (!runGio({QStringLiteral("mime"), mimeType}, &output)
        && output.startsWith(QLatin1String("error:")))
        return output;
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("Default application for"))) {
            // The id follows the last ": " of the line; without one the line itself comes back
            // behind "error: ".
            const int colon = line.lastIndexOf(QLatin1String(": "));
            return colon < 0 ? QStringLiteral("error: ") + line : line.mid(colon + 2).trimmed();
        }
        if (line.startsWith(QLatin1String("No default applications")))
            return QString();
    }
    return QStringLiteral("error: unexpected answer: ") + output;
}

// id serves as both file name and displayed name, so it has to carry its ".desktop" ending.
// XDG_DATA_HOME must be set; gioEnvironment() hands the same value to gio.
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
