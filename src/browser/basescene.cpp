/*
 * Holds one counted reference to a listing for the scene and gives do-nothing answers for the
 * operations a scene may leave out. setListing moves a caller's reference in, listing hands out a
 * further one and takeListing moves it out, so the destructor releases whatever is still held.
 */
#include "basescene.h"

#include "folderlist.h"

BaseScene::BaseScene(QObject *parent)
    : QGraphicsScene(parent)
{ }

BaseScene::~BaseScene()
{
    if (folderList)
        folderList->release();
}

bool BaseScene::setListing(FolderList *l)
{
    if (!l)
        return false;
    if (l == folderList) {
        l->release();
        return false;
    }
    // The same-listing case has returned by now, so this release cannot delete the listing about
    // to be stored.
    if (folderList)
        folderList->release();
    folderList = l;
    return true;
}

FolderList *BaseScene::listing() const
{
    if (folderList)
        folderList->addRef();
    return folderList;
}

FolderList *BaseScene::takeListing()
{
    FolderList *taken = folderList;
    folderList = nullptr;
    return taken;
}

void BaseScene::titleInfo(QString &path, QString &name)
{
    Q_UNUSED(path)
    Q_UNUSED(name)
}

void BaseScene::setTool(int toolId)
{
    Q_UNUSED(toolId)
}

void BaseScene::navigate(int code)
{
    Q_UNUSED(code)
}

bool BaseScene::saveAs(QString &outPath, bool &sameFolder)
{
    Q_UNUSED(outPath)
    Q_UNUSED(sameFolder)
    return false;
}

bool BaseScene::setSortOrder(int sortFlags)
{
    if (!folderList)
        return false;
    return folderList->resortAll(sortFlags, nullptr);
}

void BaseScene::removeFiles(const QStringList &filePaths, bool current)
{
    Q_UNUSED(filePaths)
    Q_UNUSED(current)
}
