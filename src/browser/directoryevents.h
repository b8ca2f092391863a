#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QFileSystemWatcher;
class QSocketNotifier;

// Tells when something in a folder changed: a file made, removed, renamed,
// or written and closed. The file system watcher of Qt tells the first three
// on Linux but not a file written in place, so there the kernel's inotify
// is asked directly; elsewhere Qt's watcher does it all. Says only which
// folder; what changed is found by listing it. Owned by FolderWatch.
class DirectoryEvents : public QObject
{
    Q_OBJECT

public:
    explicit DirectoryEvents(QObject *parent);
    ~DirectoryEvents() override;

    // Watches exactly these folders (canonical paths) from now on.
    void setFolders(const QStringList &folders);
    // Watches folder too, keeping the others. Adding a watch makes the
    // kernel mark every entry of the folder it holds in memory, which a
    // listing puts there: a huge folder's watch costs next to nothing
    // before its listing and milliseconds after.
    void watchAhead(const QString &folder);
    QStringList folders() const;

signals:
    void changed(const QString &folder);

private:
    void readEvents();

    QHash<int, QString> watches; // inotify descriptor -> folder
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    QFileSystemWatcher *fallback = nullptr;
};
