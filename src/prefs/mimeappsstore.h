#pragma once

#include "assocstore.h"
#include "keyfile.h"

// The associations of the freedesktop desktops: the defaults in the user's
// $XDG_CONFIG_HOME/mimeapps.list ([Default Applications], one line per MIME
// type, so .jpg and .jpeg, .tif and .tiff go together), the program's own
// desktop entry whose Exec starts this binary, and, outranking the
// defaults, the desktop-specific lists
// ($XDG_CONFIG_HOME/<desktop>-mimeapps.list for each desktop named in
// $XDG_CURRENT_DESKTOP) as the desktop's own per-user choice. Each list is
// changed line by line and written whole or not at all; a list that cannot
// be written (read-only, unreadable, not a file) is never replaced.
//
// The entry is the installed one ($XDG_DATA_DIRS/applications) when that
// starts this binary: a copy of it in the user's folder would hide it from
// the desktop's lists of programs for a type, which are read from each
// folder's mimeinfo.cache. Only when none is installed (or it starts another
// binary) is a copy written into $XDG_DATA_HOME/applications, and then that
// folder's mimeinfo.cache is brought up to date with the copy's types.
class MimeAppsStore : public AssocStore
{
public:
    // Folders from the environment; binary is the program the entry starts
    // (empty: this process's executable).
    explicit MimeAppsStore(const QString &binary = QString());

    bool isWritable() override;
    QString handlerId(const QString &ext) const override;
    QStringList companions(const QString &ext) const override;
    QString defaultValue(const QString &ext) override;
    bool valueNames(const QString &value, const QString &id) const override;
    // Setting the program's own id puts it in front of the handlers listed
    // before; any other value is written as it stands.
    void setDefault(const QString &ext, const QString &value) override;
    // Takes the program's own id out of the list, and the line when nothing
    // else is left in it.
    void removeDefault(const QString &ext) override;
    bool hasHandler(const QString &ext) override;
    void writeHandler(const QString &ext) override;
    QString userChoice(const QString &ext) override;
    void removeUserChoice(const QString &ext) override;
    bool flush() override;

    // The MIME type of a picture extension; empty for others.
    static QString mimeType(const QString &ext);

    QString listPath() const;
    // The user's copy of the entry (which may not exist).
    QString entryPath() const;
    // The first installed entry under the data folders, "" when there is none.
    QString installedEntryPath() const;
    QString cachePath() const; // mimeinfo.cache beside entryPath()
    QStringList desktopListPaths() const;

private:
    // Reads a list; false when it exists but is no readable regular file of
    // a sane size (then it must not be replaced).
    static bool readList(const QString &path, KeyFile *list);
    static bool canReplace(const QString &path);
    static bool writeFile(const QString &path, const QByteArray &bytes);
    bool loadList();
    static QByteArray readEntry(const QString &path);
    bool startsThisBinary(const QString &path) const;
    // Whether the cache lists the id for every type the entry at path handles.
    bool isIndexed(const QString &path) const;
    // Lists the id in the cache for exactly the types the entry handles.
    bool writeIndex(const QByteArray &entry);

    QString configHome;
    QString dataHome;
    QStringList dataDirs;
    QStringList desktops; // lower case, as the file names use them
    QString binary;

    KeyFile list;
    bool loaded = false;
    bool readable = false;
    bool listChanged = false;
    bool handlerWritten = false;
    bool failed = false;
};
