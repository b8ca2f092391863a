#pragma once

#include "keymap.h"

#include <QObject>

// The keys the window binds now: one process-wide KeyMap that the command
// catalogue fills when it is built (with the keys the user stored), that the
// Keyboard tab of the preferences copies, edits and hands back, and whose
// changes the window follows at once (changed()).
class KeyBindings : public QObject
{
    Q_OBJECT

public:
    static KeyBindings &instance();

    const KeyMap &map() const { return current; }
    // The catalogue's rows, made while it is built.
    KeyMap &building() { return current; }
    // Makes map the keys in use, stores what differs from the defaults and
    // tells the window.
    void apply(const KeyMap &map);

signals:
    void changed();

private:
    KeyMap current;
};
