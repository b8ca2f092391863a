/*
 * Binds a key to a parent's slot and switches it by view id.
 */
#include "enshortcut.h"

EnShortcut::EnShortcut(const QKeySequence &key, QWidget *parent, const char *member, int viewMask)
    : QShortcut(key, parent, member, nullptr, Qt::WindowShortcut)
    , viewMask(viewMask)
{ }

void EnShortcut::viewChanged(int newView)
{
    setEnabled((newView & viewMask) != 0);
}
