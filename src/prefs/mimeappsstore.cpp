/*
 * Keeps the default handlers of picture types in mimeapps.list, and a desktop entry and its MIME
 * cache in step with them. The list is read once, on first need, changed in memory by setDefault()
 * and removeDefault(), and written by flush(); the entry, the cache and the desktop-specific lists
 * are written at once by their own methods. writeHandler() does its work once per object, and a
 * failure there makes every later flush() return false, so no default is stored for an entry that
 * could not be set up. A list that failed to load stays so for the object's life, and edits to it
 * are dropped.
 */
#include "mimeappsstore.h"

#include "desktopentry.h"

#include "decode/pictureformats.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace {
const QByteArray defaultsGroup = QByteArrayLiteral("Default Applications");
const QByteArray cacheGroup = QByteArrayLiteral("MIME Cache");
const QByteArray entryGroup = QByteArrayLiteral("Desktop Entry");
// A list larger than this is not one the program understands; it is left alone.
constexpr qint64 largestList = 4 * 1024 * 1024; // bytes

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback under the home folder (relative values are to be ignored).
QString baseFolder(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + QLatin1Char('/') + fallback;
}

// The folders of XDG_DATA_DIRS that count (absolute ones), or the default ones.
QStringList dataFolders()
{
    // The order of the variable is kept, because installedEntryPath() takes the first folder that
    // has the entry.
    QStringList folders;
    const QStringList values
            = qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &value : values) {
        if (QDir::isAbsolutePath(value))
            folders.append(QDir::cleanPath(value));
    }
    if (folders.isEmpty())
        folders = QStringList {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    return folders;
}

// An entry without a MimeType line gives an empty list: isIndexed() then has nothing to miss, and
// writeIndex() takes the id out of every line.
QList<QByteArray> handledTypes(const QByteArray &entry)
{
    return KeyFile::listItems(KeyFile(entry).value(entryGroup, "MimeType"));
}

// A stored value as text, every byte of it (NULs included).
QString text(const QByteArray &raw)
{
    return QString::fromUtf8(raw.constData(), raw.size());
}

// An extension of no picture type gives an empty key, which no parsed line can have, so lookups
// find nothing.
QByteArray mimeKey(const QString &ext)
{
    return MimeAppsStore::mimeType(ext).toLatin1();
}
} // namespace

MimeAppsStore::MimeAppsStore(const QString &program)
    : configHome(baseFolder("XDG_CONFIG_HOME", QStringLiteral(".config")))
    , dataHome(baseFolder("XDG_DATA_HOME", QStringLiteral(".local/share")))
    , dataDirs(dataFolders())
    , binary(program.isEmpty() ? QCoreApplication::applicationFilePath() : program)
{
    const QStringList names = qEnvironmentVariable("XDG_CURRENT_DESKTOP")
                                      .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        // A name is part of a file name, never a path.
        if (name.contains(QLatin1Char('/')) || name == QLatin1String(".")
            || name == QLatin1String(".."))
            continue;
        // The order stays, as userChoice() lets the first list with a value win. "ubuntu:GNOME"
        // leads to ubuntu-mimeapps.list and then gnome-mimeapps.list.
        desktops.append(name.toLower());
    }
}

QString MimeAppsStore::mimeType(const QString &ext)
{
    return PictureFormats::mimeType(ext);
}

QString MimeAppsStore::listPath() const
{
    return configHome + QLatin1String("/mimeapps.list");
}

QString MimeAppsStore::entryPath() const
{
    return dataHome + QLatin1String("/applications/") + DesktopEntry::id();
}

QString MimeAppsStore::installedEntryPath() const
{
    for (const QString &folder : dataDirs) {
        const QString path = folder + QLatin1String("/applications/") + DesktopEntry::id();
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

QString MimeAppsStore::cachePath() const
{
    return dataHome + QLatin1String("/applications/mimeinfo.cache");
}

QStringList MimeAppsStore::desktopListPaths() const
{
    QStringList paths;
    for (const QString &desktop : desktops)
        paths.append(configHome + QLatin1Char('/') + desktop + QLatin1String("-mimeapps.list"));
    return paths;
}

bool MimeAppsStore::readList(const QString &path, KeyFile *into)
{
    const QFileInfo info(path);
    // exists() follows links, so a link to nowhere looks like a missing file; isSymLink() tells
    // them apart. A missing list reads as an empty one that may be created, while the dangling
    // link goes on and fails isFile().
    if (!info.exists() && !info.isSymLink()) {
        into->parse(QByteArray());
        return true;
    }
    if (!info.isFile() || info.size() > largestList)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Asks for one byte more than allowed, so a file that grew after the size check is noticed
    // rather than cut short.
    const QByteArray bytes = file.read(largestList + 1);
    // A read that broke off must not pass for the whole list: writing it back later would lose the
    // lines that were not read.
    if (bytes.size() > largestList || file.error() != QFileDevice::NoError)
        return false;
    into->parse(bytes);
    return true;
}

bool MimeAppsStore::canReplace(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return info.isFile() && info.isReadable() && info.isWritable();
}

bool MimeAppsStore::writeFile(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // The bytes go to a temporary file that commit() puts in the place of the old one, so a
    // failure on the way leaves the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool MimeAppsStore::loadList()
{
    if (!loaded) {
        // Set before reading, so that a failure is remembered as well and not tried again.
        loaded = true;
        readable = readList(listPath(), &list);
    }
    return readable;
}

bool MimeAppsStore::isWritable()
{
    // Loads the list as a side effect. Whether it could be read is remembered from the first time,
    // but canReplace() looks at the disk on each call.
    return QDir::isAbsolutePath(configHome) && loadList() && canReplace(listPath());
}

QString MimeAppsStore::handlerId(const QString &) const
{
    return DesktopEntry::id();
}

QStringList MimeAppsStore::companions(const QString &) const
{
    return {}; // one MIME type covers every extension of a picture type
}

QString MimeAppsStore::defaultValue(const QString &ext)
{
    if (!loadList())
        return QString();
    return text(list.value(defaultsGroup, mimeKey(ext)));
}

bool MimeAppsStore::valueNames(const QString &value, const QString &id) const
{
    const QList<QByteArray> items = KeyFile::listItems(value.toUtf8());
    // Only the first item counts as the default: "a.desktop;b.desktop;" names a.desktop and not
    // b.desktop.
    return !items.isEmpty() && items.first() == id.toUtf8();
}

void MimeAppsStore::setDefault(const QString &ext, const QString &value)
{
    if (!loadList())
        return;
    const QByteArray key = mimeKey(ext);
    QByteArray written = value.toUtf8();
    // Our id moves to the front and is not listed twice: with the id v.desktop,
    // "a.desktop;v.desktop;" becomes "v.desktop;a.desktop;".
    if (value == handlerId(ext)) {
        written = written + ';';
        const QList<QByteArray> before = KeyFile::listItems(list.value(defaultsGroup, key));
        for (const QByteArray &item : before) {
            if (item != value.toUtf8())
                written += item + ';';
        }
    }
    list.setValue(defaultsGroup, key, written);
    listChanged = true;
}

void MimeAppsStore::removeDefault(const QString &ext)
{
    if (!loadList())
        return;
    const QByteArray key = mimeKey(ext);
    const QByteArray own = handlerId(ext).toUtf8();
    const QList<QByteArray> items = KeyFile::listItems(list.value(defaultsGroup, key));
    QByteArray rest;
    for (const QByteArray &item : items) {
        if (item != own)
            rest += item + ';';
    }
    // remove() drops every duplicate line of the key, so an earlier one cannot come into force in
    // place of the line that was emptied.
    if (rest.isEmpty())
        list.remove(defaultsGroup, key);
    else
        list.setValue(defaultsGroup, key, rest);
    listChanged = true;
}

// A missing, unreadable and empty entry all give empty bytes; callers cannot tell them apart.
QByteArray MimeAppsStore::readEntry(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(largestList);
}

bool MimeAppsStore::startsThisBinary(const QString &path) const
{
    return !path.isEmpty() && DesktopEntry::startsProgram(readEntry(path), binary);
}

bool MimeAppsStore::isIndexed(const QString &path) const
{
    // A missing cache reads as empty, so an entry that handles any type then counts as not
    // indexed.
    KeyFile cache;
    if (!readList(cachePath(), &cache))
        return false;
    const QByteArray id = DesktopEntry::id().toUtf8();
    const QList<QByteArray> types = handledTypes(readEntry(path));
    for (const QByteArray &type : types) {
        if (!KeyFile::listItems(cache.value(cacheGroup, type)).contains(id))
            return false;
    }
    return true;
}

bool MimeAppsStore::writeIndex(const QByteArray &entry)
{
    KeyFile cache;
    if (!readList(cachePath(), &cache))
        return false;
    const QByteArray id = DesktopEntry::id().toUtf8();
    const QList<QByteArray> types = handledTypes(entry);
    // The id goes into the lines of the entry's types and out of all others;
    // the other programs stay as they are listed.
    QList<QByteArray> lines = cache.keys(cacheGroup);
    for (const QByteArray &type : types) {
        if (!lines.contains(type))
            lines.append(type);
    }
    bool changed = false;
    for (const QByteArray &type : qAsConst(lines)) {
        const QList<QByteArray> before = KeyFile::listItems(cache.value(cacheGroup, type));
        QList<QByteArray> after = before;
        if (!types.contains(type))
            after.removeAll(id);
        else if (!after.contains(id))
            after.append(id);
        // A line that needs no change is not rewritten and keeps its bytes.
        if (after == before)
            continue;
        changed = true;
        if (after.isEmpty()) {
            cache.remove(cacheGroup, type);
            continue;
        }
        QByteArray value;
        for (const QByteArray &item : qAsConst(after))
            value += item + ';';
        cache.setValue(cacheGroup, type, value);
    }
    // Nothing to write is a success, even when the cache itself is read-only.
    if (!changed)
        return true;
    return canReplace(cachePath()) && writeFile(cachePath(), cache.toBytes());
}

bool MimeAppsStore::hasHandler(const QString &)
{
    // The desktop sees the user's entry first, the installed one otherwise.
    if (QFileInfo::exists(entryPath()) || QFileInfo(entryPath()).isSymLink()) {
        // The user's entry hides the installed one, so it has to pass by itself: it must start
        // this binary, be in the cache for all its types, and already be spelled as respelled()
        // would spell it.
        const QByteArray entry = readEntry(entryPath());
        return DesktopEntry::startsProgram(entry, binary) && isIndexed(entryPath())
               && DesktopEntry::respelled(entry, binary) == entry;
    }
    return startsThisBinary(installedEntryPath());
}

void MimeAppsStore::writeHandler(const QString &)
{
    if (handlerWritten)
        return;
    // One entry serves all extensions, so calls after the first do nothing, also when the first
    // one failed.
    handlerWritten = true;
    const QByteArray before = readEntry(entryPath());
    QByteArray entry = DesktopEntry::respelled(before, binary);
    // An existing entry is kept and respelled if that makes it start this binary; otherwise a new
    // one is made from the installed entry.
    if (!DesktopEntry::startsProgram(entry, binary)) {
        const QByteArray installed = DesktopEntry::installedEntry();
        entry = installed.isEmpty() ? QByteArray() : DesktopEntry::forProgram(installed, binary);
    }
    // Empty bytes never overwrite an entry that had content. An entry that came out the same is
    // not written again, but its cache lines are still brought up to date.
    if (entry != before && (entry.isEmpty() || !writeFile(entryPath(), entry))) {
        failed = true;
        return;
    }
    if (!writeIndex(entry))
        failed = true;
}

QString MimeAppsStore::userChoice(const QString &ext)
{
    const QStringList paths = desktopListPaths();
    for (const QString &path : paths) {
        KeyFile desktopList;
        // A list that cannot be read is passed over and the next desktop's list is asked.
        if (!readList(path, &desktopList))
            continue;
        const QByteArray value = desktopList.value(defaultsGroup, mimeKey(ext));
        if (!KeyFile::listItems(value).isEmpty())
            return text(value);
    }
    return QString();
}

void MimeAppsStore::removeUserChoice(const QString &ext)
{
    const QByteArray key = mimeKey(ext);
    const QStringList paths = desktopListPaths();
    for (const QString &path : paths) {
        KeyFile desktopList;
        if (!readList(path, &desktopList) || !canReplace(path))
            continue;
        const QByteArray value = desktopList.value(defaultsGroup, key);
        // A line that lists nothing, or names our own entry first, does not stand in the way and
        // stays.
        if (KeyFile::listItems(value).isEmpty() || valueNames(text(value), handlerId(ext)))
            continue;
        desktopList.remove(defaultsGroup, key);
        writeFile(path, desktopList.toBytes()); // whether it went, userChoice tells
    }
}

bool MimeAppsStore::flush()
{
    // The list keeps its old content when the entry or its cache could not be written.
    if (failed)
        return false;
    if (!listChanged)
        return true;
    // The file may have changed since it was loaded, so this asks again. On failure listChanged
    // stays set and a later flush() tries once more.
    if (!isWritable() || !writeFile(listPath(), list.toBytes()))
        return false;
    listChanged = false;
    return true;
}
