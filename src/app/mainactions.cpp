#include "mainactions.h"

#include "appglobals.h"
#include "mainwindow.h"
#include "prompts.h"
#include "imageview/toolids.h"
#include "prefs/prefdialog.h"
#include "prefs/settingskeys.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileOpenEvent>
#include <QMenuBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>

namespace {
// Posted to ourselves when the window system's tool-bar button was pressed.
constexpr QEvent::Type toggleToolBarEvent = QEvent::Type(QEvent::User + 1);
} // namespace

MainActions::MainActions(QObject *parent)
    : QObject(parent)
{
    AppGlobals::mainWindow = qobject_cast<MainWindow *>(parent);
}

MainActions::~MainActions()
{
    if (AppGlobals::undoStack == &undoStack)
        AppGlobals::undoStack = nullptr;
}

void MainActions::setup(QString &directory)
{
    MainWindow *window = AppGlobals::mainWindow;
    qApp->installEventFilter(this);
    if (window) {
        connect(window, &MainWindow::viewChanged, this, &MainActions::viewChanged);
        window->setMenuBar(new QMenuBar());
    }
    AppGlobals::undoStack = &undoStack;

    if (window) {
        statusBar = window->statusBar();
        statusBar->hide();
        toolBar = new QToolBar(tr("ToolBar"), window);
        window->addToolBar(toolBar);
        toolBar->setFloatable(false);
        toolBar->setMovable(false);
    }

    directory = startDirectory();
    PrefDialog::initPrefs();
}

QString MainActions::startDirectory()
{
    QString directory = Keys::RecentDirectory.read();
    if (!directory.isEmpty())
        return directory;
    const QStandardPaths::StandardLocation fallbacks[] = {QStandardPaths::PicturesLocation,
                                                          QStandardPaths::DocumentsLocation,
                                                          QStandardPaths::HomeLocation};
    for (const QStandardPaths::StandardLocation location : fallbacks) {
        directory = QStandardPaths::writableLocation(location);
        if (!directory.isEmpty() && QDir(directory).exists())
            return directory;
    }
#ifdef Q_OS_WIN
    // The user's documents folder from the shell-folder table.
    QSettings shell(QStringLiteral("Microsoft"), QStringLiteral("Windows"));
    return shell.value(QStringLiteral("CurrentVersion/Explorer/Shell Folders/Personal")).toString();
#else
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#endif
}

void MainActions::applyBars(int mask)
{
    if ((mask & 1) != (barMask & 1))
        toggleToolBar();
    if ((mask & 2) != (barMask & 2))
        toggleStatusBar();
}

void MainActions::toggleBar(QWidget *bar, QAction *action, int bit)
{
    if (!bar || !action)
        return;
    if (barMask & bit) {
        bar->hide();
        action->setChecked(false);
        barMask &= ~bit;
    } else {
        bar->show();
        barMask |= bit;
    }
}

void MainActions::toggleToolBar()
{
    toggleBar(toolBar, toolBarAction, 1);
}

void MainActions::toggleStatusBar()
{
    toggleBar(statusBar, statusBarAction, 2);
}

void MainActions::open()
{
    MainWindow *window = AppGlobals::mainWindow;
    if (!window)
        return;
    const QString filter = tr(
            "All Picture Files (*.jpg *.jpeg *.png *.tiff *.tif *.bmp *.gif);;"
            "JPEG File Interchange Format (*.jpg *.jpeg);;"
            "Portable Network Graphics (*.png);;"
            "Tagged Image File Format (*.tiff *.tif);;"
            "Windows Bitmap (*.bmp);;"
            "Graphics Interchange Format (*.gif)");
    const QString path = Prompts::openFileName(window, tr("Open Image File"),
                                               window->directory(), filter);
    if (!path.isEmpty())
        window->openFile(path);
    window->activateWindow();
}

void MainActions::checkToolAction(int tool)
{
    const char *name = nullptr;
    switch (tool) {
    case ToolId::Crop:
        name = "Crop Tool";
        break;
    case ToolId::Move:
        name = "Move Tool";
        break;
    case ToolId::Zoom:
        name = "Zoom Tool";
        break;
    case ToolId::Rotate:
        name = "Rotate Tool";
        break;
    default:
        return;
    }
    // Actions are found by their untranslated name.
    if (MainWindow *window = AppGlobals::mainWindow) {
        if (QAction *action = window->findChild<QAction *>(QLatin1String(name)))
            action->setChecked(true);
    }
}

void MainActions::execContextMenu(const QPoint &globalPos, int menuKind)
{
    // The context menus come with the action catalogue; none exists yet.
    Q_UNUSED(globalPos)
    Q_UNUSED(menuKind)
}

void MainActions::close()
{
    if (AppGlobals::mainWindow)
        AppGlobals::mainWindow->close();
}

void MainActions::viewChanged(int view)
{
    Q_UNUSED(view)
    undoStack.clear();
}

bool MainActions::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ToolBarChange) {
        QCoreApplication::postEvent(this, new QEvent(toggleToolBarEvent));
        return true;
    }
    if (type == toggleToolBarEvent) {
        toggleBar(toolBar, toolBarAction, 1);
        return true;
    }
    if (type == QEvent::FileOpen) {
        MainWindow *window = AppGlobals::mainWindow;
        const QString file = static_cast<QFileOpenEvent *>(event)->file();
        if (window && window->hasSupportedSuffix(file))
            window->openFile(file);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
