#pragma once

#include "browser/baseview.h"

class PicScene;

// The page of the Image View: it shows the image scene scaled and flipped.
class PicView : public BaseView
{
    Q_OBJECT

public:
    PicView(PicScene *scene, QWidget *parent);

    void setShown(bool shown) override;
    PicView *asPicView() override { return this; }
};
