#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

class QToolBar;

// The tool bar of full-screen mode: the main tool bar's commands without
// "&Open", on large icons, in a widget that sits centred at the top edge of
// its parent (the image view). ProxyToolBar makes it, slides it in and out
// and asks it for its geometry; its parent widget owns it.
class FSToolBar : public QWidget
{
    Q_OBJECT

public:
    // Where the sliding item keeps the bar, in the parent's coordinates
    // (pixels of the view) for the parent's width at the time of asking.
    struct Geometry
    {
        int edgeSign = 0;  // -1: the bar hides above the top edge
        int barX = 0;      // centred
        int hiddenY = 0;   // just outside the view
        int shownY = 0;    // against the top edge
        QRect triggerZone; // the top rows that call the bar
        QRect barZone;     // the strip the shown bar occupies
    };

    explicit FSToolBar(QWidget *parent);

    // Sizes the widget to its tool bar and works out where it belongs.
    void place();
    // The geometry for the parent as it is now; places the widget too.
    Geometry layout();

    QToolBar *tools() const { return toolBar; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int parentWidth() const;

    QToolBar *toolBar;
    QPoint pressPos;                 // the last left-button press
    QRect placedRect {0, 0, -1, -1}; // where the widget belongs; invalid until placed
    bool hasParent;
    int edge = 1; // 1 = top edge, the only one in use
};
