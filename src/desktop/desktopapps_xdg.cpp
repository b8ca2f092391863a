// The applications of the freedesktop desktops: the desktop entries under
// $XDG_DATA_HOME and $XDG_DATA_DIRS (applications/, sub-folders joined to
// the id by '-', the first entry of an id the one in force) and the
// mimeapps.list files in the order the association rules give them.

#include "desktopapps.h"

#include "desktoprunner.h"
#include "prefs/desktopentry.h"
#include "prefs/keyfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>
#include <QSet>

#include <algorithm>

namespace {

const QByteArray entryGroup("Desktop Entry");

// Larger files are no desktop entries or lists (bytes).
constexpr qint64 keyFileLimit = 1 << 20;

// The items of a colon-separated variable, or of fallback when it is unset or empty. Empty items
// are skipped and paths tidied: "/a::/b/" gives "/a" and "/b".
QStringList envList(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    QStringList out;
    for (const QString &item : (value.isEmpty() ? fallback : value).split(QLatin1Char(':'))) {
        if (!item.isEmpty())
            out.append(QDir::cleanPath(item));
    }
    return out;
}

QString envHome(const char *name, const char *belowHome)
{
    const QString value = qEnvironmentVariable(name);
    return QDir::cleanPath(value.isEmpty() ? QDir::homePath() + QLatin1String(belowHome) : value);
}

// The user's folder comes before the system's, and the callers rely on that order:
// installedEntries() keeps the first entry of an id, and mimeAppsLists() asks the lists in this
// sequence.
QStringList dataDirs()
{
    return QStringList {envHome("XDG_DATA_HOME", "/.local/share")}
           + envList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
}

QStringList configDirs()
{
    return QStringList {envHome("XDG_CONFIG_HOME", "/.config")}
           + envList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
}

// The desktops named in XDG_CURRENT_DESKTOP, as written.
QStringList currentDesktops()
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

// A file that is too large or cannot be opened gives a default-constructed KeyFile; the caller
// gets no other sign of the failure.
KeyFile readKeyFile(const QString &path)
{
    QFile file(path);
    if (file.size() > keyFileLimit || !file.open(QIODevice::ReadOnly))
        return KeyFile();
    return KeyFile(file.readAll());
}

// The lists in the order they are asked: per folder the desktops' own
// lists first, the configuration folders before the data folders'
// applications/.
QStringList mimeAppsLists()
{
    QStringList folders = configDirs();
    for (const QString &data : dataDirs())
        folders.append(data + QLatin1String("/applications"));
    QStringList lists;
    for (const QString &folder : qAsConst(folders)) {
        // With XDG_CURRENT_DESKTOP set to "ubuntu:GNOME", a folder gives ubuntu-mimeapps.list,
        // gnome-mimeapps.list and then mimeapps.list; the names are lowered because these files
        // are named in lower case.
        for (const QString &desktop : currentDesktops())
            lists.append(folder + QLatin1Char('/') + desktop.toLower()
                         + QLatin1String("-mimeapps.list"));
        lists.append(folder + QLatin1String("/mimeapps.list"));
    }
    return lists;
}

// Every installed entry by id, the first one found in force.
QHash<QString, QString> installedEntries()
{
    QHash<QString, QString> entries;
    for (const QString &data : dataDirs()) {
        const QString root = data + QLatin1String("/applications");
        QDirIterator it(root,
                        {QStringLiteral("*.desktop")},
                        QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString id = QDir(root).relativeFilePath(path);
            // applications/kde/paint.desktop gets the id "kde-paint.desktop", the form in which
            // the association lists name it.
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            // The path is kept without looking into the file. A user's copy marked Hidden=true
            // therefore masks the system's entry of the same id: usable() refuses the copy later,
            // and the system's one is not tried in its place.
            if (!entries.contains(id))
                entries.insert(id, path);
        }
    }
    return entries;
}

// Looks from the most exact language to none: for "de_DE" and the key Name it tries Name[de_DE],
// then Name[de], then plain Name. An empty translation counts as missing.
QString localised(const KeyFile &entry, const QByteArray &key)
{
    const QString locale = QLocale().name(); // "de_DE"
    const QStringList tries {locale, locale.section(QLatin1Char('_'), 0, 0)};
    for (const QString &tag : tries) {
        const QByteArray value = entry.value(entryGroup, key + '[' + tag.toLatin1() + ']');
        if (!value.isEmpty())
            return KeyFile::unescape(value);
    }
    return KeyFile::unescape(entry.value(entryGroup, key));
}

// An absolute path is tested directly, while a bare name is looked up through DesktopRunner, as
// DesktopApps::start() does, so both judge a program's presence alike.
bool programExists(const QString &program)
{
    if (program.isEmpty())
        return false;
    if (QFileInfo(program).isAbsolute())
        return QFileInfo(program).isExecutable();
    return !DesktopRunner::instance().findProgram(program).isEmpty();
}

// Whether the entry is one that may be offered at all.
bool usable(const KeyFile &entry)
{
    if (entry.value(entryGroup, "Type") != "Application"
        || entry.value(entryGroup, "Hidden") == "true")
        return false;
    const QByteArray tryExec = entry.value(entryGroup, "TryExec");
    if (!tryExec.isEmpty() && !programExists(KeyFile::unescape(tryExec)))
        return false;
    // commandLine() splits the value the same way before a start, so an entry that fails here
    // could not be started either and is not offered.
    QStringList arguments;
    if (!DesktopEntry::splitExec(entry.value(entryGroup, "Exec"), &arguments)
        || arguments.isEmpty())
        return false;
    const QStringList desktops = currentDesktops();
    const auto named = [&desktops](const QByteArray &raw) {
        for (const QByteArray &item : KeyFile::listItems(raw)) {
            if (desktops.contains(QString::fromUtf8(item), Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
    // Without XDG_CURRENT_DESKTOP, named() is false for whatever list it gets: an entry limited by
    // OnlyShowIn is then refused, while one with NotShowIn passes.
    const QByteArray onlyIn = entry.value(entryGroup, "OnlyShowIn");
    if (!onlyIn.isEmpty() && !named(onlyIn))
        return false;
    return !named(entry.value(entryGroup, "NotShowIn"));
}

// The type and the other names it goes by.
QStringList namesOf(const QString &mimeType)
{
    // Lists and entries may name a type by an alias, so forType() matches against all of these.
    // The name asked for stays first and is kept even when the MIME database does not know it.
    QStringList names {mimeType};
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    if (type.isValid()) {
        if (!names.contains(type.name()))
            names.append(type.name());
        for (const QString &alias : type.aliases()) {
            if (!names.contains(alias))
                names.append(alias);
        }
    }
    return names;
}

} // namespace

// Works in three passes: the association lists give the default, the additions and the removals;
// the default and the additions are then added in that order; last, the installed entries that
// claim the type themselves follow, sorted. Each pass gets its entries through entryOf(), so this
// program's own entry, ids that are not installed and unusable entries drop out everywhere.
QList<DesktopApp> DesktopApps::forType(const QString &mimeType)
{
    const QStringList types = namesOf(mimeType);
    const QHash<QString, QString> installed = installedEntries();
    const QString own = DesktopEntry::id();

    // Holds each entry file from its first use, so one that several lists name is read once a
    // call. entryOf() returns a pointer into this hash; use it before the next entryOf() call,
    // which may insert.
    QHash<QString, KeyFile> read;
    const auto entryOf = [&](const QString &id) -> const KeyFile * {
        if (id == own || !installed.contains(id))
            return nullptr;
        auto it = read.find(id);
        if (it == read.end())
            it = read.insert(id, readKeyFile(installed.value(id)));
        return usable(*it) ? &*it : nullptr;
    };

    QString defaultId;
    QStringList explicitIds;
    QSet<QString> removed;
    for (const QString &listPath : mimeAppsLists()) {
        if (!QFileInfo(listPath).isFile())
            continue;
        const KeyFile list = readKeyFile(listPath);
        // Collected apart from removed until all names of the type are done. Otherwise a removal
        // under one alias would block an addition that the same list makes under the next.
        QStringList removedHere;
        for (const QString &type : types) {
            const QByteArray key = type.toUtf8();
            // The first usable default wins and later lists cannot replace it. A default that is
            // not installed or not usable is passed over, and the search goes on with the next
            // item, name or list.
            if (defaultId.isEmpty()) {
                for (const QByteArray &item :
                     KeyFile::listItems(list.value("Default Applications", key))) {
                    if (entryOf(QString::fromUtf8(item))) {
                        defaultId = QString::fromUtf8(item);
                        break;
                    }
                }
            }
            for (const QByteArray &item :
                 KeyFile::listItems(list.value("Added Associations", key))) {
                const QString id = QString::fromUtf8(item);
                // Only the lists before this one have put anything into removed so far, so a list
                // nearer the front outranks the additions of those behind it.
                if (!removed.contains(id) && !explicitIds.contains(id))
                    explicitIds.append(id);
            }
            for (const QByteArray &item :
                 KeyFile::listItems(list.value("Removed Associations", key)))
                removedHere.append(QString::fromUtf8(item));
        }
        // A removal hides the associations of the lists after this one.
        for (const QString &id : qAsConst(removedHere))
            removed.insert(id);
    }

    QList<DesktopApp> apps;
    QSet<QString> listed;
    const auto add = [&](const QString &id, bool isDefault) {
        const KeyFile *entry = entryOf(id);
        // The default is often among the added associations too; listed keeps it from appearing a
        // second time without its default mark.
        if (!entry || listed.contains(id))
            return;
        listed.insert(id);
        apps.append({id, localised(*entry, "Name"), entry->value(entryGroup, "Exec"), isDefault});
    };
    if (!defaultId.isEmpty())
        add(defaultId, true);
    for (const QString &id : qAsConst(explicitIds))
        add(id, false);

    QList<DesktopApp> others;
    for (auto it = installed.cbegin(); it != installed.cend(); ++it) {
        // A removal also overrules what the entry claims in its own MimeType line, so removed is
        // asked again here.
        if (listed.contains(it.key()) || removed.contains(it.key()))
            continue;
        const KeyFile *entry = entryOf(it.key());
        // NoDisplay is tested only in this pass: an entry that carries it can still appear when a
        // list names it as the default or an addition.
        if (!entry || entry->value(entryGroup, "NoDisplay") == "true")
            continue;
        bool handles = false;
        for (const QByteArray &item : KeyFile::listItems(entry->value(entryGroup, "MimeType")))
            handles = handles || types.contains(QString::fromUtf8(item));
        if (handles)
            others.append(
                    {it.key(), localised(*entry, "Name"), entry->value(entryGroup, "Exec"), false});
    }
    // A QHash has no fixed order, so without sorting the menu could change between runs. Entries
    // of the same name are ordered by id, which is unique here.
    std::sort(others.begin(), others.end(), [](const DesktopApp &a, const DesktopApp &b) {
        const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.id < b.id;
    });
    return apps + others;
}
