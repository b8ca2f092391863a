#pragma once

#include <QAtomicInt>
#include <QGraphicsItem>

class PicState;

// One cell of the browser grid. Shared by reference count between the browser
// scene's list and the entry's PicState, so a folder shown again reuses it.
class Thumb : public QGraphicsItem
{
public:
    Thumb();

    void addRef();
    void release();
    int refCount() const { return refs.loadRelaxed(); }

    // After a rename: take the record's name again and redraw.
    void refreshFromRecord(PicState *record);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    ~Thumb() override = default;

    QAtomicInt refs{1};
};
