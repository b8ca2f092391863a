#pragma once

#include "browser/basescene.h"

#include <QPointF>

class MainWindow;
class Pic;
class PicState;
class PicView;

// The scene of the Image View: the one picture item, the current picture's
// view state and the folder listing it belongs to.
class PicScene : public BaseScene
{
public:
    explicit PicScene(MainWindow *parent);
    ~PicScene() override;

    void titleInfo(QString &path, QString &name) override;
    QRectF contentRect() override;
    PicScene *asPicScene() override { return this; }
    void selectedFiles(QStringList &out) override;
    void setViewCursor(int code) override;
    void attachView(BaseView *view) override;

    // Shows that state of that listing; takes over one reference on each.
    void setPicture(FolderList *folder, PicState *newState);
    void showState();
    // The current record with a new reference, and its folder's path.
    PicState *currentState(QString &folderPath) const;
    QString currentFilePath() const;
    void recordCurrent();
    // Scene point under the viewport's middle pixel.
    QPointF viewCenter() const;
    QRectF cropRect() const;

    Pic *picture() const { return pic; }
    PicView *picView() const { return view; }

private:
    PicView *view = nullptr;
    Pic *pic;
    PicState *state = nullptr; // one reference held
    MainWindow *mainWindow;
};
