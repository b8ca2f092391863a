#pragma once

#include <QGraphicsScene>
#include <QRectF>
#include <QStringList>

class BaseView;
class FolderList;
class PicScene;
class ProxyToolBar;
class ThumbScene;

// What the image scene and the browser scene share: the folder listing they
// show (one reference held) and the operations through which the window, the
// view stack and the commands reach whichever scene is current.
class BaseScene : public QGraphicsScene
{
public:
    explicit BaseScene(QObject *parent);
    ~BaseScene() override;

    // Takes over one reference the caller holds. False (and the extra
    // reference given back) when l is null or already the listing.
    bool setListing(FolderList *l);
    // The listing with a new reference for the caller, or null.
    FolderList *listing() const;

    virtual void layoutItems() { }
    virtual void titleInfo(QString &path, QString &name);
    virtual QRectF contentRect() { return QRectF(0, 0, 0, 0); }
    virtual PicScene *asPicScene() { return nullptr; }
    virtual ThumbScene *asThumbScene() { return nullptr; }
    virtual void setTool(int toolId);
    // Codes: 1 next, 2 previous, 4 first, 8 last.
    virtual void navigate(int code);
    virtual bool saveAs(QString &outPath, bool &sameFolder);
    // Re-sorts every cached listing; false without a listing.
    virtual bool setSortOrder(int sortFlags);
    virtual bool refresh() { return false; }
    virtual void selectedFiles(QStringList &out) = 0;
    virtual void removeFiles(const QStringList &filePaths, bool current);
    virtual void setViewCursor(int code) = 0;
    virtual ProxyToolBar *toolBarProxy() { return proxy; }
    virtual void attachView(BaseView *view) = 0;

protected:
    // Takes the listing out of the scene without giving back its reference,
    // which passes to the caller.
    FolderList *takeListing();

    FolderList *folderList = nullptr; // one reference held
    ProxyToolBar *proxy = nullptr;    // not owned here
};
