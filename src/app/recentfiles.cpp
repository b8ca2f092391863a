/*
 * Keeps the recent list in the settings store and mirrors it onto a fixed set of menu actions.
 * Each change reads the stored list, edits the copy, writes it back and ends in updateRecentMenu,
 * which reads the store again. The menu and actions belong to Qt's object tree and are held here
 * through QPointer, so they read as null once deleted; list changes still reach the store then,
 * and only the menu update is skipped.
 */
#include "recentfiles.h"

#include "base/pathspelling.h"

#include "actionfactory.h"
#include "base/settingskeys.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>

namespace {
QPointer<QMenu> recentMenu;
QList<QPointer<QAction>> entries;
QPointer<QAction> showLocation;
QPointer<QAction> clearMenu;
} // namespace

QMenu *RecentFiles::menu()
{
    return recentMenu;
}

QAction *RecentFiles::showLocationAction()
{
    return showLocation;
}

QAction *RecentFiles::clearMenuAction()
{
    return clearMenu;
}

void RecentFiles::buildRecentMenu(MenuBuilder &builder,
                                  const char *openSlot,
                                  const char *clearSlot,
                                  const char *formatSlot)
{
    // Drops the pointers of an earlier build, so entryActions returns only the actions made below.
    entries.clear();
    for (int i = 0; i < limit; ++i) {
        QAction *entry = new QAction(builder.actionParent);
        entry->setVisible(false);
        QObject::connect(entry, SIGNAL(triggered()), builder.receiver, openSlot);
        entries.append(entry);
    }
    recentMenu = builder.menu->addMenu(QCoreApplication::translate("RecentFiles", "Recent Files"));
    for (QAction *entry : entryActions())
        recentMenu->addAction(entry);

    showLocation = new QAction(QCoreApplication::translate("RecentFiles", "Show Location"),
                               builder.actionParent);
    showLocation->setCheckable(true);
    // setChecked does not emit triggered, so restoring the stored state never calls formatSlot.
    showLocation->setChecked(Keys::ShowRecentFilePaths.read());
    recentMenu->addSeparator();
    recentMenu->addAction(showLocation);
    QObject::connect(showLocation, SIGNAL(triggered()), builder.receiver, formatSlot);

    clearMenu = new QAction(QCoreApplication::translate("RecentFiles", "Clear Menu"),
                            builder.actionParent);
    recentMenu->addSeparator();
    recentMenu->addAction(clearMenu);
    QObject::connect(clearMenu, SIGNAL(triggered()), builder.receiver, clearSlot);

    builder.menu->addSeparator();
    updateRecentMenu();
}

QList<QAction *> RecentFiles::entryActions()
{
    QList<QAction *> actions;
    for (const QPointer<QAction> &entry : qAsConst(entries)) {
        if (entry)
            actions.append(entry);
    }
    return actions;
}

QString RecentFiles::entryText(int index, const QString &path, bool showPaths)
{
    QString label = showPaths ? QDir::toNativeSeparators(QFileInfo(path).filePath())
                              : QFileInfo(path).fileName();
    label.replace(QLatin1Char('&'), QLatin1String("&&"));
    // The label goes in last, so a file name that itself contains %1 is not filled in: index 0
    // with a%1.jpg gives "&1. a%1.jpg".
    return QStringLiteral("&%1. %2").arg(index + 1).arg(label);
}

void RecentFiles::updateRecentMenu()
{
    if (!recentMenu)
        return;
    const QStringList files = Keys::RecentFileList.read();
    const bool showPaths = Keys::ShowRecentFilePaths.read();
    const QList<QAction *> actions = entryActions();
    // The stored list and the set of actions can differ in length: with 3 files and 12 actions,
    // the last 9 actions are hidden.
    const int n = qMin(files.size(), int(actions.size()));
    for (int i = 0; i < actions.size(); ++i) {
        QAction *entry = actions.at(i);
        if (i < n) {
            entry->setText(entryText(i, files.at(i), showPaths));
            // The action carries the path exactly as stored, since its text may show only the file
            // name and has its ampersands doubled.
            entry->setData(files.at(i));
            entry->setVisible(true);
        } else {
            entry->setVisible(false);
        }
    }
    recentMenu->setEnabled(n > 0);
}

void RecentFiles::addRecentFile(const QString &path, bool add)
{
    QStringList files = Keys::RecentFileList.read();
    // Taking the path out first means that adding it again moves it to the front instead of
    // listing it twice. The match is on the exact string, without PathSpelling.
    files.removeOne(path);
    if (add) {
        files.prepend(path);
        // A loop, because the stored list may exceed the limit by more than one entry.
        while (files.size() > limit)
            files.removeLast();
    }
    Keys::RecentFileList.write(files);
    updateRecentMenu();
}

void RecentFiles::resetRecentFiles(bool toggleFormat)
{
    if (toggleFormat)
        Keys::ShowRecentFilePaths.write(!Keys::ShowRecentFilePaths.read());
    else
        Keys::RecentFileList.write(QStringList());
    updateRecentMenu();
}

namespace {
// The length of the part of entry that is path or a folder above it (path
// plus a separator), in entry's own spelling or the program's one spelling;
// -1 when entry lies elsewhere. spelled is the spelling that matched.
int matchedPrefix(const QString &entry, const QString &path, QString &spelled)
{
    const QString below = path + QLatin1Char('/');
    for (const QString &candidate : {entry, PathSpelling::entry(entry)}) {
        if (PathSpelling::same(candidate, path)) {
            spelled = candidate;
            return candidate.size();
        }
        if (PathSpelling::same(candidate.left(below.size()), below)) {
            spelled = candidate;
            // The separator is left out of the length so that it stays with the remainder. For
            // path /p/Trip and entry /p/Trip/x.jpg this is 7, and renamePath appends /x.jpg to the
            // new path.
            return path.size();
        }
    }
    return -1;
}
} // namespace

void RecentFiles::renamePath(const QString &givenOld, const QString &givenNew)
{
    const QString oldPath = PathSpelling::entry(givenOld);
    const QString newPath = PathSpelling::entry(givenNew);
    QStringList files = Keys::RecentFileList.read();
    bool changed = false;
    for (QString &file : files) {
        QString spelled;
        const int prefix = matchedPrefix(file, oldPath, spelled);
        if (prefix < 0)
            continue;
        // The cut is made in the spelling that matched, because the prefix length may not fit the
        // stored one. When the entry is the renamed path itself, nothing remains to append.
        file = newPath + spelled.mid(prefix);
        changed = true;
    }
    if (changed)
        Keys::RecentFileList.write(files);
    updateRecentMenu();
}

void RecentFiles::removePaths(const QStringList &paths)
{
    const QStringList gone = PathSpelling::entries(paths);
    QStringList files = Keys::RecentFileList.read();
    const int before = files.size();
    // Runs from the end, so that removing an entry does not shift those still to be checked.
    for (int i = files.size() - 1; i >= 0; --i) {
        const QString file = files.at(i);
        for (const QString &path : gone) {
            if (PathSpelling::same(file, path)
                || PathSpelling::same(PathSpelling::entry(file), path)) {
                files.removeAt(i);
                // Position i now holds another entry or none, so a further match must not remove
                // from it again.
                break;
            }
        }
    }
    if (files.size() != before)
        Keys::RecentFileList.write(files);
    updateRecentMenu();
}
