/*
 * Makes a picture the desktop's background through whatever means that desktop has. On Windows one
 * system call does it; elsewhere set() finds the desktop from XDG_CURRENT_DESKTOP and passes the
 * absolute path to one of three setters, which use gsettings, a script sent to Plasma over the
 * session bus, or xfconf-query. The setters reach programs and the bus through DesktopRunner. Two
 * tables hold the desktops' names and their gsettings keys, so a further gsettings desktop needs a
 * row in both and a case in set().
 */
#include "wallpaper.h"

#include "base/pathspelling.h"
#include "desktoprunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

using Wallpaper::Desktop;

// XDG_CURRENT_DESKTOP's names (upper case) and the desktop each means.
const struct
{
    const char *name;
    Desktop desktop;
} desktopNames[] = {{"GNOME", Desktop::Gnome},
                    {"GNOME-CLASSIC", Desktop::Gnome},
                    {"GNOME-FLASHBACK", Desktop::Gnome},
                    {"UNITY", Desktop::Gnome},
                    {"BUDGIE", Desktop::Gnome},
                    {"PANTHEON", Desktop::Gnome},
                    {"X-CINNAMON", Desktop::Cinnamon},
                    {"CINNAMON", Desktop::Cinnamon},
                    {"MATE", Desktop::Mate},
                    {"KDE", Desktop::Plasma},
                    {"XFCE", Desktop::Xfce}};

// The gsettings keys of the desktops that keep the wallpaper there; the
// keys after the first are set where the desktop has them (GNOME before 42
// has no dark variant).
const struct
{
    Desktop desktop;
    const char *schema;
    // The first key must be accepted for the wallpaper to count as set. A nullptr marks an unused
    // place, which setThroughGsettings() skips.
    const char *keys[2];
    bool asUrl; // the key holds a file URL, else a path
} gsettingsRows[] = {
        {Desktop::Gnome, "org.gnome.desktop.background", {"picture-uri", "picture-uri-dark"}, true},
        {Desktop::Cinnamon, "org.cinnamon.desktop.background", {"picture-uri", nullptr}, true},
        {Desktop::Mate, "org.mate.background", {"picture-filename", nullptr}, false},
};

const char xfceChannel[] = "xfce4-desktop";

QString fileUrl(const QString &file)
{
    return PathSpelling::fileUrl(file);
}

// True means the caller must stop, with error already set; on false, program holds the path to
// run.
bool missingProgram(const QString &name, QString *program, QString *error)
{
    *program = DesktopRunner::instance().findProgram(name);
    if (!program->isEmpty())
        return false;
    *error = QCoreApplication::translate("Wallpaper",
                                         "The wallpaper cannot be set: %1 is not installed.")
                     .arg(name);
    return true;
}

// desktop must have a row in gsettingsRows: without one the loop sets nothing and the result is
// still true. set() passes only Gnome, Cinnamon and Mate, which have theirs.
bool setThroughGsettings(Desktop desktop, const QString &file, QString *error)
{
    QString program;
    if (missingProgram(QStringLiteral("gsettings"), &program, error))
        return false;
    for (const auto &row : gsettingsRows) {
        if (row.desktop != desktop)
            continue;
        const QString value = Wallpaper::gvariantString(row.asUrl ? fileUrl(file) : file);
        for (const char *key : row.keys) {
            if (!key)
                continue;
            QString why;
            const bool done = DesktopRunner::instance().run(program,
                                                            {QStringLiteral("set"),
                                                             QLatin1String(row.schema),
                                                             QLatin1String(key),
                                                             value},
                                                            nullptr,
                                                            &why);
            // Only the first key's failure counts, so a desktop without picture-uri-dark still
            // gets its wallpaper. Comparing the pointers is enough, as key is copied from this
            // same array.
            if (!done && key == row.keys[0]) {
                *error = QCoreApplication::translate("Wallpaper",
                                                     "The desktop's settings refused the "
                                                     "wallpaper (%1).")
                                 .arg(why);
                return false;
            }
        }
    }
    return true;
}

// Success means the bus call brought back no error; what the script did inside Plasma is not
// looked at.
bool setThroughPlasma(const QString &file, QString *error)
{
    QString why;
    if (DesktopRunner::instance().call(QStringLiteral("org.kde.plasmashell"),
                                       QStringLiteral("/PlasmaShell"),
                                       QStringLiteral("org.kde.PlasmaShell"),
                                       QStringLiteral("evaluateScript"),
                                       {Wallpaper::plasmaScript(file)},
                                       &why))
        return true;
    *error = QCoreApplication::translate("Wallpaper", "Plasma refused the wallpaper (%1).")
                     .arg(why);
    return false;
}

// The property names depend on the machine's monitors and workspaces, so they are listed first and
// each match is then set by a run of its own.
bool setThroughXfconf(const QString &file, QString *error)
{
    QString program;
    if (missingProgram(QStringLiteral("xfconf-query"), &program, error))
        return false;
    DesktopRunner &runner = DesktopRunner::instance();
    QByteArray listed;
    QString why;
    if (!runner.run(program,
                    {QStringLiteral("-c"), QLatin1String(xfceChannel), QStringLiteral("-l")},
                    &listed,
                    &why)) {
        *error = QCoreApplication::translate("Wallpaper", "Xfce's settings could not be read (%1).")
                         .arg(why);
        return false;
    }
    // One property a monitor and workspace: /backdrop/screen0/monitorX/workspace0/last-image.
    int set = 0;
    for (const QByteArray &line : listed.split('\n')) {
        // The listing has one property a line. Trimming takes off stray white space that would
        // spoil the suffix test, and the empty piece after the last line break fails the prefix
        // test.
        const QString property = QString::fromUtf8(line.trimmed());
        if (!property.startsWith(QLatin1String("/backdrop/"))
            || !property.endsWith(QLatin1String("/last-image")))
            continue;
        // The first refusal ends the loop; backdrops set before it keep the new picture.
        if (!runner.run(program,
                        {QStringLiteral("-c"),
                         QLatin1String(xfceChannel),
                         QStringLiteral("-p"),
                         property,
                         QStringLiteral("-s"),
                         file},
                        nullptr,
                        &why)) {
            *error = QCoreApplication::translate("Wallpaper", "Xfce refused the wallpaper (%1).")
                             .arg(why);
            return false;
        }
        ++set;
    }
    // A listing can succeed and still hold no matching property, in which case nothing has changed
    // and true would be wrong.
    if (set == 0) {
        *error = QCoreApplication::translate("Wallpaper", "Xfce names no backdrop to set.");
        return false;
    }
    return true;
}

} // namespace

// The first name found in the table decides: "ubuntu:GNOME" passes over "ubuntu", which has no
// row, and gives Gnome. An empty string gives Unknown.
Wallpaper::Desktop Wallpaper::desktopOf(const QString &currentDesktop)
{
    for (const QString &name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        for (const auto &row : desktopNames) {
            if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
                return row.desktop;
        }
    }
    return Desktop::Unknown;
}

// gsettings parses its value argument as GVariant text, so a string has to come in quotes of its
// own, besides being a separate argument.
QString Wallpaper::gvariantString(const QString &text)
{
    QString escaped = text;
    // Backslashes go first. In the other order it's would become it\'s and then it\\'s, where the
    // quote is no longer escaped and ends the string early.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString Wallpaper::plasmaScript(const QString &file)
{
    QString json = QString::fromUtf8(
            QJsonDocument(QJsonArray {fileUrl(file)}).toJson(QJsonDocument::Compact));
    json = json.mid(1, json.size() - 2); // the string, without the array's brackets
    // Line and paragraph separators end a line in older script engines.
    json.replace(QChar(0x2028), QLatin1String("\\u2028"));
    json.replace(QChar(0x2029), QLatin1String("\\u2029"));
    // The template has one %1 and gets one arg() call, so escapes such as %20 in the URL stay as
    // they are. A second arg() chained to it would take them for place markers.
    return QStringLiteral("var image = %1;\n"
                          "var all = desktops();\n"
                          "for (var i = 0; i < all.length; i++) {\n"
                          "    var d = all[i];\n"
                          "    d.wallpaperPlugin = \"org.kde.image\";\n"
                          "    d.currentConfigGroup = Array(\"Wallpaper\", \"org.kde.image\", "
                          "\"General\");\n"
                          "    d.writeConfig(\"Image\", image);\n"
                          "}\n")
            .arg(json);
}

bool Wallpaper::set(const QString &givenFile, QString *error)
{
    // The path is handed to other processes, whose working folder may differ, so a relative one
    // would point elsewhere.
    const QString file = QFileInfo(givenFile).absoluteFilePath();
#ifdef Q_OS_WIN
    // The call takes a pointer that is not const, hence a buffer of its own that lives until the
    // call returns.
    std::wstring path = QDir::toNativeSeparators(file).toStdWString();
    if (SystemParametersInfoW(SPI_SETDESKWALLPAPER,
                              0,
                              path.data(),
                              SPIF_UPDATEINIFILE | SPIF_SENDCHANGE))
        return true;
    *error = QCoreApplication::translate("Wallpaper", "Windows refused the wallpaper.");
    return false;
#else
    const QString named = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    switch (desktopOf(named)) {
    case Desktop::Gnome:
    case Desktop::Cinnamon:
    case Desktop::Mate:
        return setThroughGsettings(desktopOf(named), file, error);
    case Desktop::Plasma:
        return setThroughPlasma(file, error);
    case Desktop::Xfce:
        return setThroughXfconf(file, error);
    // Leaves the switch for the message below, which tells a variable that is unset or empty from
    // a desktop that has no row in desktopNames.
    case Desktop::Unknown:
        break;
    }
    *error = named.isEmpty()
                     ? QCoreApplication::translate(
                             "Wallpaper",
                             "The wallpaper cannot be set: the desktop does not say which it is.")
                     : QCoreApplication::translate("Wallpaper",
                                                   "The wallpaper cannot be set on this desktop "
                                                   "(%1): Varnel knows GNOME, Cinnamon, MATE, KDE "
                                                   "Plasma and Xfce.")
                               .arg(named);
    return false;
#endif
}
