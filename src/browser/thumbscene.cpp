#include "thumbscene.h"

#include "folderlist.h"
#include "thumb.h"
#include "thumbview.h"
#include "app/mainwindow.h"

#include <QCursor>
#include <QDir>

ThumbScene::ThumbScene(MainWindow *parent)
    : BaseScene(parent)
    , mainWindow(parent)
{
    Thumb::setBrowserScene(this);
}

ThumbScene::~ThumbScene()
{
    if (Thumb::browserScene() == this)
        Thumb::setBrowserScene(nullptr);
}

void ThumbScene::titleInfo(QString &path, QString &name)
{
    if (!folderList)
        return;
    path = folderList->path;
    name = QDir(path).dirName();
}

void ThumbScene::selectedFiles(QStringList &out)
{
    Q_UNUSED(out)
}

void ThumbScene::setViewCursor(int code)
{
    Q_UNUSED(code)
    if (view)
        view->viewport()->setCursor(QCursor(Qt::ArrowCursor));
}

void ThumbScene::attachView(BaseView *newView)
{
    view = newView ? newView->asThumbView() : nullptr;
}

void ThumbScene::setFolder(FolderList *folder)
{
    if (!folder)
        return;
    setListing(folder);
}

void ThumbScene::syncToImage()
{
}

void ThumbScene::finished()
{
    update(sceneRect());
    if (folderList)
        folderList->thumbsComplete = true;
}
