/*
 * Turns crop, zoom, rotation, flip and reset edits into steps that can be taken back and repeated.
 * The constructor reads the state before the edit from the scene, so for a drag the command must
 * exist before the first movement changes anything. QUndoStack::push then calls redo() at once,
 * which either performs the edit or, when it is already on screen, records where it ended. Later
 * calls set stored values, except that flips are toggled and Reset All fits the zoom anew.
 */
#include "twundocmd.h"

#include "picscene.h"
#include "toolids.h"

#include <QCoreApplication>

TwundoCmd::TwundoCmd(PicScene *scene, int kind, int param)
    : scene(scene)
    , kind(kind)
    , param(param)
{
    switch (kind) {
    case Crop:
        setText(QCoreApplication::translate("TwundoCmd", "Cropping"));
        if (scene)
            cropBefore = scene->cropRect();
        break;
    case Zoom:
        setText(QCoreApplication::translate("TwundoCmd", "Zoom"));
        if (scene) {
            zoomBefore = scene->zoomRatios();
            scaleBefore = scene->zoomScale();
        }
        break;
    case Rotation:
        setText(QCoreApplication::translate("TwundoCmd", "Rotation"));
        if (scene)
            rotationBefore = scene->rotation();
        // The step is added unchanged by the flip signs; the scene normalises
        // the target (300 + 90 is shown as 30).
        if (param != RotateDragParam)
            rotationAfter = rotationBefore + param;
        break;
    case Flip:
        setText(QCoreApplication::translate("TwundoCmd", "Flip"));
        break;
    case Reset:
        if (param == ResetCrop) {
            setText(QCoreApplication::translate("TwundoCmd", "Remove Cropping"));
            if (scene)
                cropBefore = scene->cropRect();
            this->kind = Crop;
            // ResetCrop and CropToolParam are both 8: without this 0, redo() would record the
            // present rectangle instead of applying cropAfter, which is still empty.
            this->param = 0;
        } else if (param == ResetRotation) {
            setText(QCoreApplication::translate("TwundoCmd", "Remove Rotation"));
            if (scene)
                rotationBefore = scene->rotation();
            this->kind = Rotation;
            // The same clash at 64: left in place, it would make redo() store the current angle
            // rather than set rotationAfter, still 0.
            this->param = 0;
        } else {
            setText(QCoreApplication::translate("TwundoCmd", "Reset All"));
            if (scene) {
                cropBefore = scene->cropRect();
                rotationBefore = scene->rotation();
                zoomBefore = scene->zoomRatios();
                scaleBefore = scene->zoomScale();
                const QPoint flips = scene->flips();
                hflipBefore = flips.x();
                vflipBefore = flips.y();
            }
        }
        break;
    default:
        break;
    }
}

TwundoCmd::~TwundoCmd() = default;

// The stack offers a merge when two neighbours share an id(); refusing keeps two +90 turns as two
// undo steps.
bool TwundoCmd::mergeWith(const QUndoCommand *other)
{
    Q_UNUSED(other)
    return false;
}

void TwundoCmd::redo()
{
    if (!scene)
        return;
    switch (kind) {
    case Crop:
        if (param == CropToolParam) {
            // Pushed when the Crop tool is left: the rectangle is already drawn.
            cropAfter = scene->cropRect();
            param = 0;
        } else {
            scene->setCrop(cropAfter);
        }
        break;
    case Zoom:
        // A ratio of 0 marks a zoom not yet recorded. Once it is, redo() restores the result
        // instead of calling zoomBy() again, which would start from the current zoom.
        if (zoomAfter.x() != 0) {
            scene->setZoom(zoomAfter, scaleAfter);
        } else {
            if (param != ZoomDragParam)
                scene->zoomBy(param);
            zoomAfter = scene->zoomRatios();
            scaleAfter = scene->zoomScale();
        }
        break;
    case Rotation:
        // A drag from 10 to 25 degrees stores 25 here without turning anything; after an undo to
        // 10, the cleared param makes the next redo set 25.
        if (param == RotateDragParam) {
            rotationAfter = scene->rotation();
            param = 0;
        } else {
            scene->setRotation(rotationAfter, true);
        }
        break;
    case Flip:
        scene->flipView(param != FlipVertical);
        break;
    case Reset:
        scene->setCrop(cropAfter);
        scene->setRotation(rotationAfter, true);
        scene->zoomBy(ZoomKind::FitLimited);
        if (hflipBefore == -1)
            scene->flipView(true);
        if (vflipBefore == -1)
            scene->flipView(false);
        break;
    default:
        break;
    }
}

void TwundoCmd::undo()
{
    if (!scene)
        return;
    switch (kind) {
    case Crop:
        scene->setCrop(cropBefore);
        break;
    case Zoom:
        scene->setZoom(zoomBefore, scaleBefore);
        break;
    case Rotation:
        scene->setRotation(rotationBefore, true);
        break;
    case Flip:
        scene->flipView(param != FlipVertical); // a flip is its own inverse
        break;
    case Reset:
        scene->setZoom(zoomBefore, scaleBefore);
        // The same test as in redo(): an axis at -1 was toggled there and is toggled back here,
        // while any other value leaves it alone both times.
        if (hflipBefore == -1)
            scene->flipView(true);
        if (vflipBefore == -1)
            scene->flipView(false);
        scene->setRotation(rotationBefore, true);
        scene->setCrop(cropBefore);
        break;
    default:
        break;
    }
}
