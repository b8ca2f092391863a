#pragma once

#include "decode/filestamp.h"

#include <QElapsedTimer>
#include <QFileInfoList>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class DirectoryEvents;
class FolderList;
class MainWindow;
class PicState;

// Follows what other programs do on disk to what the window shows. The
// picture on show is read again, its view kept, once its file has changed
// and settled (no change for settleMs and the same stamp twice running), so
// a file written in steps is read whole. The folders of both views follow
// files added, removed, renamed and rewritten: a change (DirectoryEvents)
// marks its folder, and marked
// folders are listed again in batches (after batchMs without a change, at
// the latest batchMaxMs after the first), on a thread of the watch's own;
// on the GUI thread the listing then takes in the new entries and lets the
// gone ones go by name, keeping every record, thumbnail and stored view, so
// a burst of thousands of files never holds the window. The picture on show
// whose file went stays shown with a note until the user steps away; one
// renamed (the same file under a new name in its folder) keeps its entry
// under the new name; a file rewritten gets its cell made anew. The
// program's own renames, moves and removals reach
// the listing first, so the batch finds nothing left to do for them.
// Owned by the main window.
class FolderWatch : public QObject
{
    Q_OBJECT

public:
    // How long a file must rest before it is read again, ms; taken by each
    // watch when made.
    static inline int settleMs = 250;
    static constexpr int batchMs = 150;
    static constexpr int batchMaxMs = 1000;

    explicit FolderWatch(MainWindow *window);
    ~FolderWatch() override;

    // Watches the picture on show and the folders of both views as they are
    // now; the window calls it when either changes.
    void followWindow();
    // A folder about to be listed gets its watch before the listing (see
    // DirectoryEvents::watchAhead); its changes count once the window
    // shows it.
    void watchAhead(const QString &folder);
    // Batches taken in so far, for tests and benchmarks.
    int batchesTaken() const { return batches; }
    // Times the picture on show was read again.
    int picturesReread() const { return rereads; }

signals:
    // A batch of a folder was taken in (also when nothing had changed).
    void folderFollowed(const QString &folder);
    void pictureReread(const QString &path);

private slots:
    // The listing thread has results waiting.
    void takeListed();

private:
    struct Job
    {
        QString folder;
        QStringList nameFilters;
        int sortFlags = 0;
        bool withFolders = false;
        int folderId = 0;
        QString storeFile; // empty: no stored rows to read
        // Results.
        QFileInfoList listed;
        std::vector<qint64> modified;      // ms since the epoch, parallel to listed
        QHash<QString, PicState *> stored; // one reference each
    };

    void directoryChanged(const QString &folder);
    void fileChanged(const QString &path);
    void pictureSettled();
    void startBatch();
    // Takes one listed folder in.
    void apply(Job &job);
    // Whether the folder changed since job listed it, as far as the names
    // that differ from the listing tell.
    bool isStale(const Job &job, const FolderList &listing) const;
    void worker();
    void watchOnly(const QStringList &paths);

    MainWindow *window;
    QFileSystemWatcher watcher; // the picture on show
    DirectoryEvents *folderEvents;
    QString picturePath;
    FileStamp shownStamp; // of the picture on show as read
    FileStamp seenStamp;  // as the last settling check saw it
    QTimer pictureTimer;
    QSet<QString> marked;  // folders changed since the last batch
    QSet<QString> folders; // watched folders
    // When each folder was first watched (ms since the epoch), and the
    // modification times seen since of the files changed after that: a
    // file whose time moves on was rewritten, and its cell is made anew.
    QHash<QString, qint64> watchedSince;
    QHash<QString, QHash<QString, qint64>> seenTimes;
    // The files of listed that were rewritten since the last batch.
    QSet<QString> rewritten(const Job &job, const FolderList &listing);
    QTimer batchTimer;
    QElapsedTimer firstMark;
    int batches = 0;
    int rereads = 0;

    // The listing thread: jobs in, jobs out, under one lock.
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job *> waiting;
    std::deque<Job *> done;
    bool stopping = false;
    bool postPending = false;
    int jobsOut = 0; // given to the thread, not yet taken back (GUI thread only)
    std::thread thread;
};
