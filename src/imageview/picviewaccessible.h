#pragma once

#include <QAccessibleWidget>

class PicView;

// What assistive technology reads of the Image View: a picture named by its
// file, described by its zoom (and its turn, when turned). The texts are read
// from the view when asked; a watcher on the viewport tells listeners when
// they change, after each repaint that changed them. Made by
// AccessibleFactory; Qt's cache owns it.
class PicViewAccessible : public QAccessibleWidget
{
public:
    explicit PicViewAccessible(PicView *view);

    QString text(QAccessible::Text t) const override;

    // The name and description the view has now.
    static QString nameOf(PicView *view);
    static QString descriptionOf(PicView *view);

private:
    PicView *view() const;
};
