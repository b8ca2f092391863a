/*
 * Enables or disables a menu as the view id changes.
 */
#include "enmenu.h"

EnMenu::EnMenu(const QString &title, QWidget *parent, int viewMask)
    : QMenu(title, parent)
    , viewMask(viewMask)
{ }

void EnMenu::viewChanged(int newView)
{
    setEnabled((newView & viewMask) != 0);
}
