#pragma once

// One preference as the preferences dialog edits it: what the user has chosen
// (pending) and what was last read from or written to the settings store
// (applied).
struct PrefValue
{
    int pending = 0;
    int applied = 0;

    bool isChanged() const { return pending != applied; }
    void set(int value) { pending = applied = value; }
};
