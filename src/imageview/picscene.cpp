#include "picscene.h"

#include "pic.h"
#include "picstate.h"
#include "picview.h"
#include "app/appglobals.h"
#include "app/mainwindow.h"
#include "browser/folderlist.h"

#include <QDir>
#include <QFileInfo>
#include <QUndoStack>

PicScene::PicScene(MainWindow *parent)
    : BaseScene(parent)
    , pic(new Pic)
    , mainWindow(parent)
{
    addItem(pic);
    pic->setAcceptHoverEvents(true);
}

PicScene::~PicScene()
{
    if (state)
        state->release();
    removeItem(pic);
    delete pic;
}

void PicScene::titleInfo(QString &path, QString &name)
{
    if (!state)
        return;
    path = currentFilePath();
    name = state->name;
}

QRectF PicScene::contentRect()
{
    return pic->boundingRect();
}

void PicScene::selectedFiles(QStringList &out)
{
    out.append(currentFilePath());
}

void PicScene::setViewCursor(int code)
{
    Q_UNUSED(code)
}

void PicScene::attachView(BaseView *newView)
{
    view = newView ? newView->asPicView() : nullptr;
}

void PicScene::setPicture(FolderList *folder, PicState *newState)
{
    if (!folder || !newState) {
        if (folder)
            folder->release();
        if (newState)
            newState->release();
        return;
    }
    const bool sameListing = !setListing(folder);
    if (sameListing && newState == state) {
        newState->release();
        showState();
        return;
    }
    if (state) {
        state->recordView(viewCenter(), cropRect());
        state->release();
    }
    state = newState;
    pic->load(currentFilePath());
    showState();
    if (AppGlobals::undoStack)
        AppGlobals::undoStack->clear();
}

void PicScene::showState()
{
    if (!state)
        return;
    setSceneRect(pic->boundingRect());
    if (view)
        view->fitInView(pic, Qt::KeepAspectRatio);
}

PicState *PicScene::currentState(QString &folderPath) const
{
    if (!state || !folderList)
        return nullptr;
    folderPath = folderList->path;
    state->addRef();
    return state;
}

QString PicScene::currentFilePath() const
{
    if (!folderList || !state)
        return QString();
    return QFileInfo(QDir(folderList->path), state->name).canonicalFilePath();
}

void PicScene::recordCurrent()
{
    if (state)
        state->recordView(viewCenter(), cropRect());
}

QPointF PicScene::viewCenter() const
{
    if (!view)
        return QPointF();
    const QWidget *port = view->viewport();
    return view->mapToScene((port->width() - 1) / 2, (port->height() - 1) / 2);
}

QRectF PicScene::cropRect() const
{
    return QRectF(0, 0, 0, 0);
}
