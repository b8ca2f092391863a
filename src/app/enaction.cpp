#include "enaction.h"

#include "viewids.h"

EnAction::EnAction(const QString &text, QObject *parent, int viewMask, int stateMask)
    : QAction(text, parent)
    , currentView(viewMask)
    , currentState(stateMask)
    , currentKind(stateMask & StateId::KindMask)
    , currentCount(stateMask & StateId::CountMask)
    , viewMask(viewMask)
    , excludeMask(stateMask >> 8)
    , kindMask(stateMask & StateId::KindMask)
    , countMask(stateMask & StateId::CountMask)
{ }

void EnAction::viewChanged(int newView)
{
    currentView = newView;
    update();
}

void EnAction::stateChanged(int newState)
{
    currentState = newState;
    currentKind = newState & StateId::KindMask;
    currentCount = newState & StateId::CountMask;
    update();
}

// The window sends the view before the state, so right after a view change
// the test runs against the previous state until the state follows.
void EnAction::update()
{
    setEnabled((currentView & viewMask) != 0 && (kindMask & currentKind) != 0
               && (countMask & currentCount) != 0 && (excludeMask & currentState) == 0);
}
