/*
 * Swaps in a new key map, stores it, then tells listeners.
 */
#include "keybindings.h"

KeyBindings &KeyBindings::instance()
{
    static KeyBindings bindings;
    return bindings;
}

void KeyBindings::apply(const KeyMap &map)
{
    current = map;
    current.writeStored();
    emit changed();
}
