#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Where the desktop keeps the current user's file-type associations, as
// FileAssoc reads and writes them: per picture type (named by its primary
// extension, ".jpg") a default-handler value, the program's own handler
// entry, and the desktop's own per-user choice, which outranks the default
// and which the desktop may protect. One implementation per platform:
// RegistryStore over the Windows registry, MimeAppsStore over the user's
// mimeapps.list and the program's desktop entry.
class AssocStore
{
public:
    virtual ~AssocStore() = default;

    // False when the store cannot be written now; nothing is tried then.
    virtual bool isWritable() = 0;

    // The id under which this program handles ext.
    virtual QString handlerId(const QString &ext) const = 0;
    // Further extensions that need their own association alongside ext.
    virtual QStringList companions(const QString &ext) const = 0;

    // The default handler of ext as stored ("" when there is none); written
    // back as it was when the program gives the type up.
    virtual QString defaultValue(const QString &ext) = 0;
    // Whether a stored value (a default or a choice) names id.
    virtual bool valueNames(const QString &value, const QString &id) const = 0;
    virtual void setDefault(const QString &ext, const QString &value) = 0;
    virtual void removeDefault(const QString &ext) = 0;

    // Whether the program's handler entry for ext is in place.
    virtual bool hasHandler(const QString &ext) = 0;
    virtual void writeHandler(const QString &ext) = 0;

    // The desktop's own per-user choice for ext ("" when there is none),
    // read from the store each time.
    virtual QString userChoice(const QString &ext) = 0;
    // Tries to delete that choice; userChoice tells whether it went.
    virtual void removeUserChoice(const QString &ext) = 0;

    // Writes what was changed; false when a write failed. Nothing the store
    // could not write completely is left half-written.
    virtual bool flush() = 0;

    // The store of this platform, or what a test installed.
    using Maker = std::function<std::unique_ptr<AssocStore>()>;
    static std::unique_ptr<AssocStore> create();
    static void setMaker(Maker maker);
};
