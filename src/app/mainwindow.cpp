#include "mainwindow.h"

#include "appglobals.h"
#include "mainactions.h"
#include "prompts.h"
#include "recentfiles.h"
#include "viewids.h"
#include "imageview/pic.h"
#include "imageview/toolids.h"
#include "prefs/settingskeys.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QUrl>

MainWindow::MainWindow()
    : currentView(ViewId::Start)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Talvane"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("talvane.example"));
    QCoreApplication::setApplicationName(QStringLiteral("Varnel"));

    nameFilters << QStringLiteral("*.jpg") << QStringLiteral("*.png") << QStringLiteral("*.jpeg")
                << QStringLiteral("*.tiff") << QStringLiteral("*.tif") << QStringLiteral("*.bmp")
                << QStringLiteral("*.gif");
    AppGlobals::nameFilters = &nameFilters;

    pictureScene = new QGraphicsScene(this);
    pictureScene->setBackgroundBrush(Qt::black);
    pic = new Pic();
    pictureScene->addItem(pic);
    pictureView = new QGraphicsView(pictureScene, this);
    pictureView->setFrameShape(QFrame::NoFrame);
    pictureView->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                                | QPainter::SmoothPixmapTransform);
    setCentralWidget(pictureView);

    appName = QStringLiteral("Varnel");

    actions = new MainActions(this);
    actions->setup(currentDirectory);

    setAcceptDrops(true);
    AppGlobals::mainActions = actions;

    restoreWindowState();
    QTimer::singleShot(0, this, &MainWindow::mainWindowOpened);
}

MainWindow::~MainWindow()
{
    if (AppGlobals::mainActions == actions)
        AppGlobals::mainActions = nullptr;
    if (AppGlobals::nameFilters == &nameFilters)
        AppGlobals::nameFilters = nullptr;
}

// Saved geometry, or a window of 6/8 by 8/10 of the primary screen's free area.
void MainWindow::restoreWindowState()
{
    if (!restoreGeometry(Keys::MainWindowGeometry.read())) {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const int w = available.width() / 8;
        const int h = available.height() / 10;
        move(w, h);
        resize(6 * w, 8 * h);
    }
    actions->applyBars(Keys::MainWindowToolbars.read());
}

void MainWindow::mainWindowOpened()
{
    restoreWindowState();

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() >= 2) {
        openFile(QDir::fromNativeSeparators(arguments.at(1)));
    } else {
        const QStringList recent = Keys::RecentFileList.read();
        if (Keys::OpenMostRecent.read() && !recent.isEmpty()) {
            if (!openFileChecked(recent.first()))
                actions->open();
        } else {
            actions->open();
        }
    }
}

void MainWindow::openFile(const QString &path)
{
    currentView = ViewId::Image;
    pic->load(path);
    if (pic->picture().isNull())
        return;
    pictureScene->setSceneRect(pic->boundingRect());
    pictureView->fitInView(pic, Qt::KeepAspectRatio);
    shownPath = QFileInfo(path).canonicalFilePath();
    updateTitle(shownPath, QFileInfo(path).fileName(), true);
    setRecentDirectory(path, true);
}

bool MainWindow::openFileChecked(const QString &path)
{
    if (QFile::exists(path)) {
        openFile(path);
        return true;
    }
    Prompts::warning(this, tr("Error"),
                     tr("<span style='font-weight: normal'>File could not be found: %1</span>")
                             .arg(path));
    RecentFiles::addRecentFile(path, false);
    return false;
}

void MainWindow::setRecentDirectory(const QString &path, bool isFile)
{
    currentDirectory = isFile ? QFileInfo(path).path() : path;
    Keys::RecentDirectory.write(currentDirectory);
}

void MainWindow::updateTitle(const QString &path, const QString &name, bool addToRecent)
{
    if (path.isEmpty())
        return;
    setTitle(name);
    if (addToRecent)
        RecentFiles::addRecentFile(path, true);
}

void MainWindow::setTitle(const QString &name)
{
    setWindowTitle(QStringLiteral("%1 - %2").arg(name, appName));
}

bool MainWindow::hasSupportedSuffix(const QString &path) const
{
    for (const QString &filter : nameFilters) {
        if (path.endsWith(filter.right(4), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (currentView == ViewId::Image)
        updateTitle(shownPath, QFileInfo(shownPath).fileName(), true);
    Keys::MRUTool.write(ToolId::current == ToolId::None ? ToolId::Move : ToolId::current);
    if (!fullScreen) {
        Keys::MainWindowGeometry.write(saveGeometry());
        Keys::MainWindowToolbars.write(actions->bars());
    }
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data->hasUrls() && data->urls().size() == 1
        && hasSupportedSuffix(data->urls().first().toLocalFile()))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data->hasUrls()) {
        openFile(data->urls().first().toLocalFile());
        event->acceptProposedAction();
    }
}
