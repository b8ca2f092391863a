#pragma once

#include <QAction>

// An action that enables itself from the main window's view id and selection
// state (app/viewids.h). The action factory connects viewChanged(int) unless
// the view mask is ViewId::AnyView and stateChanged(int) unless the state mask
// is StateId::AnyState; until the first signal the action is enabled.
//
// A state mask packs three fields: bits 0-2 the selection counts allowed,
// bits 4-6 the item kinds of which one must be selected, bits 8 and up the
// state bits that disable the action.
class EnAction : public QAction
{
    Q_OBJECT

public:
    EnAction(const QString &text, QObject *parent, int viewMask, int stateMask);

    int views() const { return viewMask; }
    int states() const { return (excludeMask << 8) | kindMask | countMask; }

public slots:
    void viewChanged(int newView);
    void stateChanged(int newState);

private:
    void update();

    int currentView;
    int currentState;
    int currentKind;
    int currentCount;
    int viewMask;
    int excludeMask;
    int kindMask;
    int countMask;
};
