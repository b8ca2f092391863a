#pragma once

#include "baseview.h"

class QGraphicsItem;
class ThumbScene;

// The page of the Browser View: the thumbnail grid scrolled vertically.
class ThumbView : public BaseView
{
public:
    ThumbView(ThumbScene *scene, QWidget *parent);

    void setShown(bool shown) override;
    void setWindowMode(bool fullScreen, bool before) override;
    ThumbView *asThumbView() override { return this; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The thumbnail at the viewport centre when a window-mode switch began.
    QGraphicsItem *anchor = nullptr;
};
