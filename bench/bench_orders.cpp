// Sorting 100,000 names in the natural order: the listing's own comparator
// against QCollator's numeric mode and the plain name order, and the
// further orders over a generated folder of files (size, type, date taken).
#include "browser/listingorder.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {
// The fixed seed yields the same list on every run. Numbers run from 1 to 199999 without zero
// padding, and names may repeat.
QStringList cameraNames(int count)
{
    QStringList names;
    names.reserve(count);
    QRandomGenerator random(7);
    const char *const prefixes[] = {"IMG_", "DSC", "img", "Holiday 2019 - ", "P"};
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("%1%2.jpg")
                         .arg(QLatin1String(prefixes[random.bounded(5)]))
                         .arg(random.bounded(1, 200000));
    return names;
}

// The list comes in by value, so each comparator starts from the same unsorted order and the
// caller's list stays as it was.
template<typename Less>
double timeSort(QStringList names, Less less)
{
    QElapsedTimer timer;
    timer.start();
    // begin() detaches the shared list, so that copy is part of the measured time for each
    // comparator alike.
    std::sort(names.begin(), names.end(), less);
    return timer.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = 100000;
    const QStringList names = cameraNames(count);

    std::printf("sorting %d names (ms)\n", count);
    std::printf("  natural, own comparator     %8.1f\n",
                timeSort(names, [](const QString &a, const QString &b) {
                    // Turns the three-way result into the strict "less" that std::sort needs:
                    // equal names must give false.
                    return ListingOrder::naturalCompare(a, b) < 0;
                }));
    QCollator collator;
    // Numeric mode compares runs of digits by value, so IMG_9 comes before IMG_10.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::printf("  natural, QCollator numeric  %8.1f\n",
                timeSort(names, [&collator](const QString &a, const QString &b) {
                    return collator.compare(a, b) < 0;
                }));
    {
        // The infos are built before the timer starts, so only the sort is measured. The paths
        // need not exist for an order that goes by name.
        QFileInfoList infos;
        infos.reserve(count);
        for (const QString &name : names)
            infos.append(QFileInfo(QStringLiteral("/nonexistent/") + name));
        QElapsedTimer timer;
        timer.start();
        // The kind sits in the bits from kindShift up; the bits below stay zero here.
        ListingOrder::sort(infos, ListingOrder::Natural << ListingOrder::kindShift, false);
        std::printf("  natural, a listing's sort   %8.1f  (keys folded once)\n",
                    timer.nsecsElapsed() / 1e6);
    }
    std::printf("  plain, ignoring case        %8.1f\n",
                timeSort(names, [](const QString &a, const QString &b) {
                    return a.compare(b, Qt::CaseInsensitive) < 0;
                }));

    // The whole ListingOrder::sort over a folder of small files.
    const int files = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 20000;
    QTemporaryDir dir;
    for (int i = 0; i < files; ++i) {
        // A repeated name opens the same file again and truncates it, so the folder can hold fewer
        // files than were asked for.
        QFile file(dir.filePath(names.at(i)));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(64 + i % 1000, 'x'));
    }
    // Unsorted keeps the directory's own order, so the sorts below are not handed a list already
    // in name order.
    const QFileInfoList listed = QDir(dir.path()).entryInfoList(QDir::Files, QDir::Unsorted);
    std::printf("sorting a folder of %lld files (ms)\n", qlonglong(listed.size()));
    // Taken stands here twice so that a repeated sort in the same process can be set beside the
    // first.
    const struct
    {
        const char *name;
        ListingOrder::Kind kind;
    } kinds[] = {{"natural", ListingOrder::Natural},
                 {"size", ListingOrder::Size},
                 {"type", ListingOrder::Type},
                 {"date taken, first", ListingOrder::Taken},
                 {"date taken, again", ListingOrder::Taken},
                 {"random", ListingOrder::Random}};
    for (const auto &k : kinds) {
        // A fresh copy per kind, so no order profits from the one sorted before it.
        QFileInfoList list = listed;
        QElapsedTimer timer;
        timer.start();
        ListingOrder::sort(list, k.kind << ListingOrder::kindShift, false);
        std::printf("  %-26s %8.1f\n", k.name, timer.nsecsElapsed() / 1e6);
    }
    return 0;
}
