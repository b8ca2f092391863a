#include "picview.h"

#include "picscene.h"

PicView::PicView(PicScene *scene, QWidget *parent)
    : BaseView(scene, parent)
{}

void PicView::setShown(bool shown)
{
    Q_UNUSED(shown)
}
