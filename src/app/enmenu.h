#pragma once

#include <QMenu>

// A menu enabled only in the views of its mask (app/viewids.h). Disabling it
// disables its entry in the parent menu; the actions inside keep their own
// enabled state (and shortcuts).
class EnMenu : public QMenu
{
    Q_OBJECT

public:
    EnMenu(const QString &title, QWidget *parent, int viewMask);

    int views() const { return viewMask; }

public slots:
    void viewChanged(int newView);

private:
    int viewMask;
};
