/*
 * Wraps a tool bar for full-screen use and works out where it sits, shown and hidden, at the top
 * edge of the parent. The constructor finds its actions by name, so the catalogue must be built
 * first. layout() sizes the widget through place() before measuring it.
 */
#include "fstoolbar.h"

#include "actionfactory.h"

#include <QAction>
#include <QMouseEvent>
#include <QToolBar>

FSToolBar::FSToolBar(QWidget *parent)
    : QWidget(parent)
    , toolBar(new QToolBar(this))
    , hasParent(parent != nullptr)
{
    toolBar->setIconSize(QSize(32, 32));
    toolBar->move(0, 0);
    ActionFactory::addActionsByName(ActionFactory::fullScreenToolBarNames(), 0, nullptr, toolBar);
    toolBar->setStyleSheet(
            QStringLiteral("QToolBar { spacing: 6px; padding: 10px; background: lightgray; }"));
}

int FSToolBar::parentWidth() const
{
    return hasParent && parentWidget() ? parentWidget()->width() : 0;
}

void FSToolBar::place()
{
    // The style sheet's padding counts only once the tool bar is polished.
    toolBar->ensurePolished();
    const QSize hint = toolBar->sizeHint();
    const int y = 0; // the top edge
    const int x = (parentWidth() - hint.width()) / 2;
    // The corners are inclusive, hence the -1: a parent 1000 wide and a hint 400 wide give x 300
    // and right edge 699.
    placedRect = QRect(QPoint(x, y), QPoint(x + hint.width() - 1, y + hint.height() - 1));
    toolBar->resize(hint);
    resize(hint);
}

FSToolBar::Geometry FSToolBar::layout()
{
    place();
    const int w = width();
    const int h = height();
    const int viewWidth = parentWidth();
    Geometry g;
    g.edgeSign = -1;
    g.shownY = 0;
    // One full height above the top edge, so nothing shows.
    g.hiddenY = -h;
    g.barX = (viewWidth - w) / 2;
    // Inclusive corners again: y 0 to 7 is a strip eight pixels high.
    g.triggerZone = QRect(QPoint(0, 0), QPoint(viewWidth, 7));
    g.barZone = QRect(QPoint(0, 0), QPoint(viewWidth, h));
    return g;
}

void FSToolBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pressPos = event->pos();
    QWidget::mousePressEvent(event);
}

void FSToolBar::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
}

void FSToolBar::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
}

void FSToolBar::paintEvent(QPaintEvent *event)
{
    // A default QRect has its right edge left of its left edge, so this catches a first paint
    // before any placing.
    if (placedRect.right() < placedRect.left() || placedRect.bottom() < placedRect.top())
        place();
    QWidget::paintEvent(event);
}
