#pragma once

#include "basescene.h"

class MainWindow;
class ThumbView;

// The scene of the Browser View: the entries of one folder listing as a grid
// of thumbnails. Thumbnails hand their decoded pictures to its thread.
class ThumbScene : public BaseScene
{
    Q_OBJECT

public:
    explicit ThumbScene(MainWindow *parent);
    ~ThumbScene() override;

    void titleInfo(QString &path, QString &name) override;
    ThumbScene *asThumbScene() override { return this; }
    void selectedFiles(QStringList &out) override;
    void setViewCursor(int code) override;
    void attachView(BaseView *view) override;

    // Shows a listing; takes over the caller's reference.
    void setFolder(FolderList *folder);
    bool hasListing() const { return folderList != nullptr; }
    // Selects the image view's picture, opening its folder first if needed.
    void syncToImage();

public slots:
    void finished();

private:
    ThumbView *view = nullptr;
    MainWindow *mainWindow;
};
