#pragma once

// What the command-surface tests share beside the image-view harness (a real
// main window shown offscreen): the catalogue's actions by name, the Sort
// Order menu and the Return shortcuts, and folders of generated pictures.

#include "../imageview/viewharness.h"
#include "app/actionfactory.h"
#include "app/enaction.h"
#include "app/enmenu.h"
#include "app/enshortcut.h"
#include "app/mainactions.h"
#include "app/mainwindow.h"
#include "app/viewids.h"
#include "browser/thumb.h"
#include "browser/thumbscene.h"
#include "fixtures.h"
#include "imageview/picscene.h"
#include "imageview/picstate.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QShortcut>
#include <QtTest>

namespace CommandHarness {

using ViewHarness::start;

inline QAction *action(const QString &name)
{
    return ActionFactory::actionByName(name);
}

inline EnMenu *sortMenu(MainWindow &window)
{
    return window.findChild<EnMenu *>();
}

// The Return or Enter shortcut that syncs the browser from the Image View.
inline EnShortcut *syncShortcut(MainWindow &window, Qt::Key key)
{
    const QList<EnShortcut *> shortcuts = window.findChildren<EnShortcut *>();
    for (EnShortcut *shortcut : shortcuts) {
        if (shortcut->key() == QKeySequence(key))
            return shortcut;
    }
    return nullptr;
}

// Writes small PNG pictures of the given names into folder (made if needed).
inline bool writePictures(const QString &folder,
                          const QStringList &names,
                          const QSize &size = QSize(64, 48))
{
    QDir().mkpath(folder);
    for (const QString &name : names) {
        if (!Fixtures::writePicture(QDir(folder).filePath(name), size, "png"))
            return false;
    }
    return true;
}

// The file name of the picture on show, or "" without one.
inline QString shownName(MainWindow &window)
{
    return QFileInfo(window.imageScene()->currentFilePath()).fileName();
}

// The record of the picture on show (the scene keeps its reference).
inline PicState *shownState(MainWindow &window)
{
    return ViewHarness::shownState(window.imageScene());
}

// The picture names of the browser's cells in grid order ("" for folders).
inline QStringList browserNames(MainWindow &window)
{
    QStringList names;
    for (Thumb *thumb : window.browserScene()->thumbnails())
        names.append(thumb->data(Thumb::PictureNameKey).toString());
    return names;
}

// What answers a key: a catalogue action by name, or one of the extra
// shortcuts ("sync" Return/Enter, "swap forward", "swap back", "context menu",
// "menu bar").
inline QString shortcutLabel(const QShortcut *shortcut)
{
    if (qobject_cast<const EnShortcut *>(shortcut))
        return QStringLiteral("sync");
    const QKeySequence key = shortcut->key();
    if (key == QKeySequence(Qt::Key_Tab))
        return QStringLiteral("swap forward");
    if (key == QKeySequence(Qt::SHIFT | Qt::Key_Tab))
        return QStringLiteral("swap back");
    if (key == QKeySequence(Qt::Key_F10))
        return QStringLiteral("menu bar");
    return QStringLiteral("context menu");
}

// Records which actions and extra shortcuts of a window fire.
class Fired : public QObject
{
public:
    explicit Fired(MainWindow &window)
    {
        const QStringList names = ActionFactory::actionNames();
        for (const QString &name : names)
            connect(action(name), &QAction::triggered, this, [this, name] { seen << name; });
        const QList<QShortcut *> shortcuts = window.findChildren<QShortcut *>();
        for (QShortcut *shortcut : shortcuts) {
            const QString label = shortcutLabel(shortcut);
            connect(shortcut, &QShortcut::activated, this, [this, label] { seen << label; });
        }
    }
    QStringList seen;
};

// Sends one key press and release as the keyboard would.
inline void pressKey(QWidget *target, const QKeySequence &key)
{
    const int code = key[0];
    QTest::keyClick(target,
                    Qt::Key(code & ~Qt::KeyboardModifierMask),
                    Qt::KeyboardModifiers(code & Qt::KeyboardModifierMask));
}

// Every key bound in the window (actions added to it, and its shortcuts),
// with the view mask of each owner (15 for owners of every view).
struct KeyOwner
{
    QString name;
    int views;
};
inline QHash<QString, QList<KeyOwner>> boundKeys(MainWindow &window)
{
    QHash<QString, QList<KeyOwner>> owners;
    const QList<QAction *> actions = static_cast<QWidget &>(window).actions();
    for (QAction *entry : actions) {
        const EnAction *masked = qobject_cast<EnAction *>(entry);
        for (const QKeySequence &key : entry->shortcuts())
            owners[key.toString()].append({entry->text(), masked ? masked->views() : 15});
    }
    const QList<QShortcut *> shortcuts = window.findChildren<QShortcut *>();
    for (QShortcut *shortcut : shortcuts) {
        const EnShortcut *masked = qobject_cast<EnShortcut *>(shortcut);
        owners[shortcut->key().toString()].append(
                {QStringLiteral("shortcut"), masked ? masked->views() : 15});
    }
    return owners;
}

// Keys that reach two owners in one view (or an empty key), as text; "" when
// none. Two owners of one key are fine only when their view masks never meet.
inline QString keyConflicts(MainWindow &window)
{
    QStringList conflicts;
    const QHash<QString, QList<KeyOwner>> owners = boundKeys(window);
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        if (it.key().isEmpty())
            conflicts << QStringLiteral("an empty key");
        const QList<KeyOwner> &list = it.value();
        for (int i = 0; i < list.size(); ++i) {
            for (int j = i + 1; j < list.size(); ++j) {
                if (list.at(i).views & list.at(j).views)
                    conflicts << QStringLiteral("%1: %2 and %3")
                                         .arg(it.key(), list.at(i).name, list.at(j).name);
            }
        }
    }
    conflicts.sort();
    return conflicts.join(QLatin1String("; "));
}

// The keys with more than one owner.
inline QStringList sharedKeys(MainWindow &window)
{
    QStringList shared;
    const QHash<QString, QList<KeyOwner>> owners = boundKeys(window);
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        if (it.value().size() > 1)
            shared << it.key();
    }
    shared.sort();
    return shared;
}

} // namespace CommandHarness
