#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class AssocStore;
class QSettings;

// Makes the program the default viewer of a picture type, named by its
// primary extension (".jpg"), and takes that back, over the association store
// of the platform (AssocStore). The handler a type had before is kept in the
// program's own settings ("Varnel" + ext + ".backup") and put back when the
// program gives the type up. Lives for one reading of the associations or one
// association step of the preferences dialog.
class FileAssoc
{
public:
    FileAssoc();
    explicit FileAssoc(std::unique_ptr<AssocStore> store);
    ~FileAssoc();

    void setKeys(const QString &ext);
    bool isAssociated(const QString &ext);
    // 0 done, 1 the store cannot be written (nothing of it changed then).
    int unassociate(const QString &ext);
    // Takes ext over; overriddenTypes (may be null) loses ext unless the
    // desktop's own choice still names another program. Written by the next
    // associateAll or unassociate, or when this object goes.
    void associate(const QString &ext, QStringList *overriddenTypes);
    // 0 done, 1 cannot write (nothing of it changed then), 2 done but the
    // desktop's own choice still names another program for the extensions
    // left in the list.
    int associateAll(QStringList &extensions);

private:
    void unassociateOne(const QString &ext);
    QString backupOf(const QString &key) const;
    // Writes the store, then the backups; false when a write failed.
    bool commit();

    std::unique_ptr<QSettings> appSettings;
    std::unique_ptr<AssocStore> store;
    QString progId;
    QString backupKey;
    // Backups to write (value) or to remove (empty) with the store's changes.
    QMap<QString, QString> backupChanges;
    bool uncommitted = false; // associate() was called on its own
};
