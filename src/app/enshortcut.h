#pragma once

#include <QShortcut>

// A window shortcut enabled only in the views of its mask (app/viewids.h).
class EnShortcut : public QShortcut
{
    Q_OBJECT

public:
    // Calls member (a SLOT) of parent when the key is pressed anywhere in
    // parent's window.
    EnShortcut(const QKeySequence &key, QWidget *parent, const char *member, int viewMask);

    int views() const { return viewMask; }

public slots:
    void viewChanged(int newView);

private:
    int viewMask;
};
