#pragma once

#include <QPointF>
#include <QRectF>
#include <QUndoCommand>

class PicScene;

// One view edit of the picture on show as a step of the one undo stack (owned
// by MainActions, reached through AppGlobals::undoStack). It keeps the zoom
// ratios, rotation, crop rectangle or flips from before the edit and, after
// its first redo, the state the edit led to, and switches between the two
// through the image scene's edit operations, which write the picture's state
// as they go. Commands never merge. The stack is cleared whenever another
// picture is shown, so a command only ever acts on the picture it was made on.
class TwundoCmd : public QUndoCommand
{
public:
    // Kinds given to the constructor; all but Reset are also stored kinds,
    // which id() reports.
    enum Kind { Crop = 8, Zoom = 32, Rotation = 64, Flip = 128, Reset = 256 };

    // Parameters of commands whose edit was made before their first redo,
    // which then only records the state reached.
    static constexpr int CropToolParam = 8;    // the Crop tool was left
    static constexpr int ZoomDragParam = 32;   // a Zoom tool drag
    static constexpr int RotateDragParam = 64; // a Rotate tool drag
    // Parameters of Reset: what is reset.
    static constexpr int ResetCrop = 8;
    static constexpr int ResetRotation = 64;
    static constexpr int ResetAll = 256;
    // Parameters of Flip.
    static constexpr int FlipVertical = 0;
    static constexpr int FlipHorizontal = 1;

    // param: for Zoom a zoom kind (ZoomKind) or ZoomDragParam; for Rotation
    // a step in degrees (-90, +90) or RotateDragParam; for Flip one of the
    // two flip parameters; for Crop CropToolParam; for Reset what is reset.
    TwundoCmd(PicScene *scene, int kind, int param);
    ~TwundoCmd() override;

    void undo() override;
    void redo() override;
    int id() const override { return kind; }
    bool mergeWith(const QUndoCommand *other) override;

    // The rotation a redo sets (degrees, not normalised; 0 unless set).
    double rotationTarget() const { return rotationAfter; }

private:
    PicScene *scene;
    QPointF zoomBefore {0, 0};
    QPointF zoomAfter {0, 0}; // (0, 0) until the first redo
    // The view scales the ratios were measured at: undo and redo bring back
    // the scale itself, since the ratios alone give another scale when the
    // scroll bars differ from those they were measured with.
    double scaleBefore = 0;
    double scaleAfter = 0;
    QRectF cropBefore {0, 0, 0, 0};
    QRectF cropAfter {0, 0, 0, 0}; // empty: no crop
    double rotationBefore = 0;     // clockwise degrees
    double rotationAfter = 0;
    int hflipBefore = 0; // Reset All only
    int vflipBefore = 0;
    int kind;
    int param;
};
