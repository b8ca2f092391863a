#pragma once

// What the command-surface tests share beside the image-view harness (a real
// main window shown offscreen): the catalogue's actions by name, the Sort
// Order menu and the Return shortcuts, and folders of generated pictures.

#include "fixtures.h"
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
#include "imageview/picscene.h"
#include "imageview/picstate.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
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
inline bool writePictures(const QString &folder, const QStringList &names,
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

} // namespace CommandHarness
