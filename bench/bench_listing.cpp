// Times the folder listing on large folders of pictures with other files and
// sub-folders among them (sidecars, raw files, notes): QDir's own name order,
// the EntrySorter name and date orders, a whole FolderList::load (listing,
// store look-up and one record per entry) in both orders, and QDir's date
// order for reference (10,000 pictures only; it takes seconds). The sides are
// timed in turn, run after run, and each ratio is the median of the runs'
// ratios to the QDir name listing of the same run. Prints the figures; checks
// nothing. Runs in a private home, so the store it opens is its own.
//
// Usage: bench_listing [parent folder]   (default: the system temporary folder)
//        bench_listing --burst [parent folder]   (listingburst.h)

#include "listingburst.h"

#include "base/appglobals.h"
#include "base/settingskeys.h"
#include "browser/entrysorter.h"
#include "browser/folderlist.h"
#include "browser/quicklisting.h"
#include "store/picstore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QStringList picturePatterns = {QStringLiteral("*.jpg"),
                                     QStringLiteral("*.png"),
                                     QStringLiteral("*.jpeg"),
                                     QStringLiteral("*.tiff"),
                                     QStringLiteral("*.tif"),
                                     QStringLiteral("*.bmp"),
                                     QStringLiteral("*.gif")};
const QDir::Filters withFolders = QDir::Files | QDir::Readable | QDir::AllDirs | QDir::NoDot;
const QDir::SortFlags byName = QDir::Name | QDir::IgnoreCase | QDir::DirsFirst;
// Oldest first, as the listing asks QDir for it.
const QDir::SortFlags byDate = QDir::Time | QDir::Reversed | QDir::DirsFirst;

// One empty file at path with a modification time of ms since the epoch.
bool makeFile(const QString &file, qint64 ms)
{
    const QByteArray native = QFile::encodeName(file);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_t(ms / 1000);
    times[0].tv_nsec = times[1].tv_nsec = long(ms % 1000) * 1000000;
    const bool dated = futimens(fd, times) == 0;
    ::close(fd);
    return dated;
}

// count empty pictures with modification times spread over about six years,
// to the ms, from a fixed seed so that every run sorts the same folder; a
// sidecar beside every second picture, a raw file beside every fifth, a few
// notes and twenty sub-folders, none of which the listing shows as pictures.
bool fillFolder(const QString &path, int count)
{
    quint64 seed = 20240611;
    for (int i = 1; i <= count; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const qint64 ms = 1500000000000LL + qint64((seed >> 16) % 200000000000ULL);
        if (!makeFile(path + QString::asprintf("/IMG_%05d.jpg", i), ms))
            return false;
        if (i % 2 == 0 && !makeFile(path + QString::asprintf("/IMG_%05d.jpg.xmp", i), ms))
            return false;
        if (i % 5 == 0 && !makeFile(path + QString::asprintf("/IMG_%05d.cr2", i), ms))
            return false;
    }
    for (const char *name : {"notes.txt", "Thumbs.db", "desktop.ini", ".hidden.jpg"}) {
        if (!makeFile(path + QLatin1Char('/') + QLatin1String(name), 1500000000000LL))
            return false;
    }
    for (int i = 1; i <= 20; ++i) {
        if (!QDir(path).mkdir(QString::asprintf("folder %02d", i)))
            return false;
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A side of the comparison: what it lists, its times and its ratios to the
// bare side of the same run.
struct Side
{
    Side(const char *what, std::function<QFileInfoList()> listing)
        : what(what)
        , listing(std::move(listing))
    { }
    const char *what;
    std::function<QFileInfoList()> listing;
    std::vector<double> ms;
    std::vector<double> ratios;
    QFileInfoList last;
};

// Times every side once per run, in turn, so that a change in the machine's
// speed meets all of them alike; the first side is the bare one.
void timeInTurn(int runs, std::vector<Side> &sides)
{
    for (int run = 0; run < runs; ++run) {
        double bare = 0;
        for (size_t i = 0; i < sides.size(); ++i) {
            QElapsedTimer timer;
            timer.start();
            sides[i].last = sides[i].listing();
            const double ms = timer.nsecsElapsed() / 1e6;
            if (i == 0)
                bare = ms;
            sides[i].ms.push_back(ms);
            sides[i].ratios.push_back(ms / bare);
        }
    }
}

bool sameOrder(const QFileInfoList &a, const QFileInfoList &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).fileName() != b.at(i).fileName())
            return false;
    }
    return true;
}

struct Figures
{
    double qdirName = 0;
    double sorterName = 0;
    double sorterDate = 0;
    double loadName = 0;
    double loadDate = 0;
    double qdirDate = -1; // not measured
};

bool measure(const QString &parent, int count, bool withQDirDate, Figures *figures)
{
    QTemporaryDir dir(parent + QStringLiteral("/varnel-bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a folder in %s\n", qPrintable(parent));
        return false;
    }
    std::printf("\n%d pictures in %s\n", count, qPrintable(dir.path()));
    std::fflush(stdout);
    QElapsedTimer made;
    made.start();
    if (!fillFolder(dir.path(), count)) {
        std::fprintf(stderr, "cannot create the files\n");
        return false;
    }
    std::printf("  created in %.0f ms, %d entries in all\n",
                made.nsecsElapsed() / 1e6,
                int(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size()));

    const QString path = dir.path();
    const int runs = count > 20000 ? 5 : 9;
    // One listing first, so that every timed run finds the folder cached alike.
    QDir(path).entryInfoList(picturePatterns, withFolders, byName);

    // A whole listing as the viewer makes it, in the stored sort order.
    const auto load = [&path](int sortOrder) {
        return [&path, sortOrder] {
            Keys::SortOrder.write(sortOrder);
            FolderList *listing = new FolderList;
            listing->load(path);
            listing->release();
            return QFileInfoList();
        };
    };
    std::vector<Side> sides = {
            {"QDir by name (bare)",
             [&] { return QDir(path).entryInfoList(picturePatterns, withFolders, byName); }},
            {"EntrySorter by name",
             [&] { return EntrySorter::list(path, picturePatterns, withFolders, byName); }},
            {"EntrySorter by date",
             [&] { return EntrySorter::list(path, picturePatterns, withFolders, byDate); }},
            {"FolderList::load by name", load(16)},
            {"FolderList::load by date", load(1)},
            // The first listing a huge folder's first screen waits for.
            {"QuickListing by name",
             [&] {
                 QStringList names;
                 QVector<bool> folders;
                 QuickListing::list(path, picturePatterns, 16, true, names, folders);
                 return QFileInfoList();
             }},
            {"FolderList::prepareQuickly by name",
             [&] {
                 Keys::SortOrder.write(16);
                 FolderList::prepareQuickly(path).waitForFinished();
                 return QFileInfoList();
             }},
    };
    timeInTurn(runs, sides);
    figures->qdirName = median(sides[0].ms);
    figures->sorterName = median(sides[1].ms);
    figures->sorterDate = median(sides[2].ms);
    figures->loadName = median(sides[3].ms);
    figures->loadDate = median(sides[4].ms);
    QFileInfoList qdirByDate;
    if (withQDirDate) {
        QElapsedTimer timer;
        timer.start();
        qdirByDate = QDir(path).entryInfoList(picturePatterns, withFolders, byDate);
        figures->qdirDate = timer.nsecsElapsed() / 1e6;
    }

    std::printf("  (sides in turn, %d runs; median time; median of the runs' ratios to the\n"
                "   QDir name listing)\n",
                runs);
    for (const Side &side : sides)
        std::printf("  %-34s %9.1f ms  %6.2fx\n", side.what, median(side.ms), median(side.ratios));
    if (withQDirDate)
        std::printf("  %-34s %9.1f ms  %6.2fx\n",
                    "QDir by date (one run)",
                    figures->qdirDate,
                    figures->qdirDate / figures->qdirName);
    std::printf("  listed: %d entries (pictures and folders)\n", int(sides[0].last.size()));
    std::printf("  EntrySorter by name in QDir's order: %s\n",
                sameOrder(sides[1].last, sides[0].last) ? "yes" : "NO");
    if (withQDirDate)
        std::printf("  EntrySorter by date in QDir's order: %s\n",
                    sameOrder(sides[2].last, qdirByDate) ? "yes" : "NO");
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--burst") == 0)
        return runListingBurst(argc, argv);
    // A private home before anything reads the environment.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/.local/share")));
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Talvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Varnel"));
    AppGlobals::nameFilters = &picturePatterns;
    const QString parent = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();

    Figures small, large;
    if (!measure(parent, 10000, true, &small) || !measure(parent, 100000, false, &large))
        return 1;

    std::printf("\ngrowth from 10,000 to 100,000 pictures (10 would be linear)\n");
    std::printf("  QDir by name (bare)   %6.2f\n", large.qdirName / small.qdirName);
    std::printf("  EntrySorter by name   %6.2f\n", large.sorterName / small.sorterName);
    std::printf("  EntrySorter by date   %6.2f\n", large.sorterDate / small.sorterDate);
    std::printf("  FolderList by name    %6.2f\n", large.loadName / small.loadName);
    std::printf("  FolderList by date    %6.2f\n", large.loadDate / small.loadDate);
    PicStore::instance().close();
    return 0;
}
