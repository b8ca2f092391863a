#pragma once

#include "assocstore.h"
#include "keyfile.h"

// The associations of the freedesktop desktops: the defaults in the user's
// $XDG_CONFIG_HOME/mimeapps.list ([Default Applications], one line per MIME
// type, so .jpg and .jpeg, .tif and .tiff go together), the program's own
// desktop entry in $XDG_DATA_HOME/applications whose Exec starts this
// binary, and, outranking the defaults, the desktop-specific lists
// ($XDG_CONFIG_HOME/<desktop>-mimeapps.list for each desktop named in
// $XDG_CURRENT_DESKTOP) as the desktop's own per-user choice. Each list is
// changed line by line and written whole or not at all; a list that cannot
// be written (read-only, unreadable, not a file) is never replaced.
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
    QString entryPath() const;
    QStringList desktopListPaths() const;

private:
    // Reads a list; false when it exists but is no readable regular file of
    // a sane size (then it must not be replaced).
    static bool readList(const QString &path, KeyFile *list);
    static bool canReplace(const QString &path);
    static bool writeFile(const QString &path, const QByteArray &bytes);
    bool loadList();

    QString configHome;
    QString dataHome;
    QStringList desktops; // lower case, as the file names use them
    QString binary;

    KeyFile list;
    bool loaded = false;
    bool readable = false;
    bool listChanged = false;
    bool handlerWritten = false;
    bool failed = false;
};
