/*
 * Packs the sort settings into one int and sorts a folder's entries by it. The kind sits above the
 * flag bits, so the sort unpacks it, derives one key for each entry up front, and then compares
 * keys, with names deciding ties. The random seed and the table of dates taken outlive a sort and
 * are shared between threads, the first as an atomic, the second under a mutex.
 */
#include "listingorder.h"

#include "base/settingskeys.h"
#include "decode/exiftaken.h"

#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

// 0 means no seed drawn yet; the generated values have their lowest bit set, so none of them is 0.
std::atomic<uint> randomSeed {0};

uint seed()
{
    uint s = randomSeed.load();
    if (s == 0) {
        uint fresh = QRandomGenerator::global()->generate() | 1u;
        // When another thread stored a seed first, the failed exchange loads that seed into s, so
        // both threads shuffle alike.
        if (!randomSeed.compare_exchange_strong(s, fresh))
            return s;
        return fresh;
    }
    return s;
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Digit runs of a and b compared by value; 0 when equal. Moves both on.
int compareNumbers(const QChar *&p, const QChar *pe, const QChar *&q, const QChar *qe)
{
    // Leading zeros are skipped but the last digit stays: "007" is compared as "7" and "000" as
    // "0".
    while (p < pe - 1 && p->unicode() == '0' && isDigit(p[1]))
        ++p;
    while (q < qe - 1 && q->unicode() == '0' && isDigit(q[1]))
        ++q;
    const QChar *pStart = p;
    const QChar *qStart = q;
    while (p < pe && isDigit(*p))
        ++p;
    while (q < qe && isDigit(*q))
        ++q;
    const qptrdiff pLength = p - pStart;
    const qptrdiff qLength = q - qStart;
    // Without leading zeros the longer run is the larger number, so "10" follows "9". Nothing is
    // converted to an integer, so a run of any length cannot overflow.
    if (pLength != qLength)
        return pLength < qLength ? -1 : 1;
    for (qptrdiff i = 0; i < pLength; ++i) {
        if (pStart[i] != qStart[i])
            return pStart[i].unicode() < qStart[i].unicode() ? -1 : 1;
    }
    return 0;
}

// fold: compares the characters' case-folded forms (one code unit each,
// which is enough for an order), without making folded copies.
int naturalWalk(const QString &a, const QString &b, bool fold)
{
    const QChar *p = a.constData();
    const QChar *pe = p + a.size();
    const QChar *q = b.constData();
    const QChar *qe = q + b.size();
    while (p < pe && q < qe) {
        if (isDigit(*p) && isDigit(*q)) {
            if (const int r = compareNumbers(p, pe, q, qe))
                return r;
            continue;
        }
        const ushort c = fold ? p->toCaseFolded().unicode() : p->unicode();
        const ushort d = fold ? q->toCaseFolded().unicode() : q->unicode();
        if (c != d)
            return c < d ? -1 : 1;
        ++p;
        ++q;
    }
    return (p < pe) ? 1 : (q < qe) ? -1 : 0;
}

// The wall-clock modification time, compared as the date order compares it.
qint64 fileTime(const QFileInfo &info)
{
    QDateTime modified = info.lastModified();
    // Relabels the local clock reading as UTC without shifting it.
    modified.setTimeSpec(Qt::UTC);
    return modified.isValid() ? modified.toMSecsSinceEpoch() : 0;
}

// Dates taken already read, by path, with the file's time they were read at:
// a second sort of the same folder reads no file again.
qint64 takenTime(const QFileInfo &info)
{
    struct Known
    {
        qint64 modified;
        qint64 taken;
    };
    static std::mutex mutex;
    static QHash<QString, Known> known;
    const QString path = info.absoluteFilePath();
    const qint64 modified = fileTime(info);
    {
        // Held for the lookup only, so a slow file read does not block other sorts; two threads
        // may then read the same file.
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = known.constFind(path);
        if (found != known.constEnd() && found->modified == modified)
            return found->taken;
    }
    const QDateTime taken = ExifTaken::read(path);
    // The fallback is remembered too, so a file without a date taken is not read again until its
    // time changes.
    const qint64 value = taken.isValid() ? taken.toMSecsSinceEpoch() : modified;
    std::lock_guard<std::mutex> lock(mutex);
    known.insert(path, {modified, value});
    return value;
}

struct Item
{
    QString folded;
    qint64 key = 0;
    QString suffix;
    bool isDir = false;
    int index = 0;
};

} // namespace

int ListingOrder::current()
{
    const int kind = Keys::SortOrderKind.read();
    const int bits = Keys::SortOrder.read();
    if (kind <= Specified || kind >= KindCount)
        return bits;
    // Natural reversed gives 8 | (1 << 16) = 65544; the other "SortOrder" bits are dropped.
    return (bits & reversedBit) | (kind << kindShift);
}

ListingOrder::Kind ListingOrder::kindOf(int order)
{
    const int kind = order >> kindShift;
    return kind > Specified && kind < KindCount ? Kind(kind) : Specified;
}

void ListingOrder::choose(Kind kind)
{
    Keys::SortOrderKind.write(int(kind));
    if (kind == Specified)
        return;
    // An older version reads the name order, reversed as this one shows it.
    const int old = Keys::SortOrder.read();
    Keys::SortOrder.write((old & reversedBit) | 16);
    if (kind == Random)
        reseedRandom();
}

void ListingOrder::reseedRandom()
{
    randomSeed.store(QRandomGenerator::global()->generate() | 1u);
}

int ListingOrder::naturalCompare(const QString &a, const QString &b)
{
    const int folded = naturalWalk(a, b, true);
    if (folded)
        return folded;
    // Reached by names such as "IMG1" and "img1"; "a01" and "a1" tie here as well and are told
    // apart by the plain comparison.
    const int exact = naturalWalk(a, b, false);
    return exact ? exact : a.compare(b);
}

void ListingOrder::sort(QFileInfoList &entries, int order, bool foldersFirst)
{
    const Kind kind = kindOf(order);
    if (kind == Specified || entries.size() < 2)
        return;
    const bool reversed = order & reversedBit;
    const uint shuffle = kind == Random ? seed() : 0;
    std::vector<Item> items(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const QFileInfo &info = entries.at(i);
        Item &item = items[i];
        item.index = i;
        item.isDir = foldersFirst && info.isDir();
        item.folded = info.fileName().toCaseFolded();
        switch (kind) {
        case Size:
            // Folders sorted ahead share the key 0, so their names order them.
            item.key = item.isDir ? 0 : info.size();
            break;
        case Type:
            item.suffix = info.suffix().toCaseFolded();
            break;
        case Taken:
            item.key = item.isDir ? 0 : takenTime(info);
            break;
        case Random:
            // The key depends only on name and seed, so files added or removed leave the others in
            // the same relative order.
            item.key = qHash(info.fileName(), shuffle);
            break;
        default:
            break;
        }
    }
    std::sort(items.begin(), items.end(), [&](const Item &a, const Item &b) {
        // Decided before the reversal is applied, so folders lead in a reversed order too.
        if (a.isDir != b.isDir)
            return a.isDir;
        int r = 0;
        if (kind == Type)
            r = a.suffix.compare(b.suffix);
        else if (a.key != b.key)
            r = a.key < b.key ? -1 : 1;
        if (r == 0)
            r = naturalWalk(a.folded, b.folded, false);
        if (r == 0)
            r = naturalCompare(entries.at(a.index).fileName(), entries.at(b.index).fileName());
        return reversed ? r > 0 : r < 0;
    });
    QFileInfoList sorted;
    sorted.reserve(entries.size());
    // The comparison looks names up in entries by index, so entries must stay unmoved until the
    // sort is done.
    for (const Item &item : items)
        sorted.append(entries.at(item.index));
    entries.swap(sorted);
}
