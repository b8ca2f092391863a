#include "thumb.h"

Thumb::Thumb()
{
    setFlag(QGraphicsItem::ItemIsSelectable);
}

void Thumb::addRef()
{
    refs.ref();
}

void Thumb::release()
{
    if (!refs.deref())
        delete this;
}

void Thumb::refreshFromRecord(PicState *record)
{
    Q_UNUSED(record)
    update();
}

QRectF Thumb::boundingRect() const
{
    return QRectF();
}

void Thumb::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(painter)
    Q_UNUSED(option)
    Q_UNUSED(widget)
}
