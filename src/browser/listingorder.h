#pragma once

#include <QFileInfoList>
#include <QString>

// The orders of a folder listing beyond the name and date orders of the
// "SortOrder" bits (QDir::SortFlags). In memory a listing's order is one int:
// those bits, with the kind above them (kindShift); in the settings the kind
// has a key of its own, which older versions ignore, while "SortOrder" keeps
// the name order (and the reversal) that they read as one of theirs.
class ListingOrder
{
public:
    enum Kind {
        Specified = 0, // the "SortOrder" bits alone: by name or by date
        Natural = 1,   // by name, runs of digits by their value
        Size = 2,      // smallest first
        Type = 3,      // by suffix, ignoring case
        Taken = 4,     // by the EXIF date taken, else the file's date; oldest first
        Random = 5,    // shuffled, the same each time until chosen again
        KindCount
    };
    static constexpr int kindShift = 16;
    static constexpr int reversedBit = 8; // QDir::Reversed

    // The order the settings hold, as one int.
    static int current();
    // The kind within an order (Specified for any value it does not know).
    static Kind kindOf(int order);
    // Stores kind, with reversal kept; Specified leaves "SortOrder" as it is.
    static void choose(Kind kind);

    // Sorts entries by an order of a kind other than Specified; folders
    // first when foldersFirst. Any thread.
    static void sort(QFileInfoList &entries, int order, bool foldersFirst);

    // Compares names as people read them: ignoring case, digit runs by value
    // ("img2" before "img10"), then exactly, so that no two names tie.
    static int naturalCompare(const QString &a, const QString &b);
    // A new shuffle for the random order.
    static void reseedRandom();
};
