/*
 * Follows a set of folders and emits changed with the folder's name when something in one happens.
 * The constructor picks inotify or, failing that, Qt's watcher, and a non-null fallback tells the
 * other methods which one is in use. With inotify, setFolders keeps watches in step with the
 * kernel and readEvents, run by the notifier, turns descriptors back into folders.
 */
#include "directoryevents.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QSet>
#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {
#ifdef Q_OS_LINUX
// Written and closed, besides what Qt's watcher asks for on a folder.
constexpr uint32_t folderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE
                                | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
#endif
} // namespace

DirectoryEvents::DirectoryEvents(QObject *parent)
    : QObject(parent)
{
#ifdef Q_OS_LINUX
    // Non-blocking, so that readEvents can read until nothing is left without stalling the event
    // loop.
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd >= 0) {
        notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &DirectoryEvents::readEvents);
        return;
    }
#endif
    // Without inotify (or off Linux) Qt's watcher tells what it can.
    fallback = new QFileSystemWatcher(this);
    connect(fallback, &QFileSystemWatcher::directoryChanged, this, &DirectoryEvents::changed);
}

DirectoryEvents::~DirectoryEvents()
{
#ifdef Q_OS_LINUX
    if (fd >= 0) {
        // The notifier goes first: it must not go on polling a descriptor that is closed.
        delete notifier;
        ::close(fd);
    }
#endif
}

QStringList DirectoryEvents::folders() const
{
    return fallback ? fallback->directories() : watches.values();
}

void DirectoryEvents::setFolders(const QStringList &wanted)
{
    if (fallback) {
        const QStringList now = fallback->directories();
        QStringList gone;
        for (const QString &folder : now) {
            if (!wanted.contains(folder))
                gone.append(folder);
        }
        if (!gone.isEmpty())
            fallback->removePaths(gone);
        QStringList added;
        for (const QString &folder : wanted) {
            if (!folder.isEmpty() && !now.contains(folder) && !added.contains(folder))
                added.append(folder);
        }
        if (!added.isEmpty())
            fallback->addPaths(added);
        return;
    }
#ifdef Q_OS_LINUX
    for (auto it = watches.begin(); it != watches.end();) {
        if (wanted.contains(it.value())) {
            ++it;
            continue;
        }
        inotify_rm_watch(fd, it.key());
        it = watches.erase(it);
    }
    // Taken after the removals. A folder named twice in wanted gets the same descriptor from
    // inotify again, so its entry is replaced, not doubled.
    const QList<QString> have = watches.values();
    for (const QString &folder : wanted) {
        if (folder.isEmpty() || have.contains(folder))
            continue;
        const int wd = inotify_add_watch(fd, QFile::encodeName(folder).constData(), folderMask);
        // A folder that cannot be watched (gone, or the watch limit
        // reached) is only not followed.
        if (wd >= 0)
            watches.insert(wd, folder);
    }
#endif
}

void DirectoryEvents::watchAhead(const QString &folder)
{
    QStringList wanted = folders();
    if (folder.isEmpty() || wanted.contains(folder))
        return;
    wanted.append(folder);
    setFolders(wanted);
}

void DirectoryEvents::readEvents()
{
#ifdef Q_OS_LINUX
    // Many events of one folder, such as a copy of 500 files, become one signal per read-out.
    QSet<QString> touched;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break; // EAGAIN: all read
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // Events of a watch that setFolders has removed find no entry here and are passed
            // over.
            const auto folder = watches.constFind(event->wd);
            if (folder != watches.constEnd())
                touched.insert(folder.value());
            // The kernel's queue was full and events were dropped, of any
            // folder watched: each may have changed.
            if (event->mask & IN_Q_OVERFLOW) {
                for (const QString &watched : qAsConst(watches))
                    touched.insert(watched);
            }
            if (event->mask & IN_IGNORED)
                watches.remove(event->wd); // the folder went, and its watch
            // Records vary in length: a 16-byte header followed by a padded name of len bytes, so
            // a len of 16 moves on by 32.
            at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
        }
    }
    // Emitted from the local set once reading is done, so a slot may call setFolders without
    // disturbing a loop over watches.
    for (const QString &folder : qAsConst(touched))
        emit changed(folder);
#endif
}
