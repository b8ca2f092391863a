// Times the folder listing on large folders: QDir's own name order, the
// EntrySorter name and date orders, a whole FolderList::load (listing, store
// look-up and one record per entry) in both orders, and QDir's date order for
// reference (10,000 files only; it takes seconds). Prints the figures; checks
// nothing. Runs in a private home, so the store it opens is its own.
//
// Usage: bench_listing [parent folder]   (default: the system temporary folder)

#include "app/appglobals.h"
#include "browser/entrysorter.h"
#include "browser/folderlist.h"
#include "prefs/settingskeys.h"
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

// Empty pictures with modification times spread over about six years, to the
// ms, from a fixed seed so that every run sorts the same folder.
bool fillFolder(const QString &path, int count)
{
    quint64 seed = 20240611;
    for (int i = 1; i <= count; ++i) {
        const QString file = path + QString::asprintf("/IMG_%05d.jpg", i);
        const QByteArray native = QFile::encodeName(file);
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const qint64 ms = 1500000000000LL + qint64((seed >> 16) % 200000000000ULL);
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = time_t(ms / 1000);
        times[0].tv_nsec = times[1].tv_nsec = long(ms % 1000) * 1000000;
        const bool dated = futimens(fd, times) == 0;
        ::close(fd);
        if (!dated)
            return false;
    }
    return true;
}

// Median of runs, in ms; the last result is kept for comparing orders.
double timeMedian(int runs, const std::function<QFileInfoList()> &listing, QFileInfoList *result)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        *result = listing();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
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
    std::printf("\n%d files in %s\n", count, qPrintable(dir.path()));
    std::fflush(stdout);
    QElapsedTimer made;
    made.start();
    if (!fillFolder(dir.path(), count)) {
        std::fprintf(stderr, "cannot create the files\n");
        return false;
    }
    std::printf("  created in %.0f ms\n", made.nsecsElapsed() / 1e6);

    const QString path = dir.path();
    const int runs = count > 20000 ? 3 : 5;
    QFileInfoList qdirByName, sorterByName, sorterByDate, qdirByDate;
    // One listing first, so that every timed run finds the folder cached alike.
    QDir(path).entryInfoList(picturePatterns, withFolders, byName);

    figures->qdirName = timeMedian(
            runs,
            [&] { return QDir(path).entryInfoList(picturePatterns, withFolders, byName); },
            &qdirByName);
    figures->sorterName = timeMedian(
            runs,
            [&] { return EntrySorter::list(path, picturePatterns, withFolders, byName); },
            &sorterByName);
    figures->sorterDate = timeMedian(
            runs,
            [&] { return EntrySorter::list(path, picturePatterns, withFolders, byDate); },
            &sorterByDate);
    // A whole listing as the viewer makes it, in the stored sort order.
    const auto loadTime = [&](int sortOrder) {
        Keys::SortOrder.write(sortOrder);
        QFileInfoList unused;
        return timeMedian(
                runs,
                [&] {
                    FolderList *listing = new FolderList;
                    listing->load(path);
                    listing->release();
                    return QFileInfoList();
                },
                &unused);
    };
    figures->loadName = loadTime(16);
    figures->loadDate = loadTime(1);
    if (withQDirDate) {
        figures->qdirDate = timeMedian(
                1,
                [&] { return QDir(path).entryInfoList(picturePatterns, withFolders, byDate); },
                &qdirByDate);
    }

    const auto row = [&](const char *what, double ms) {
        std::printf("  %-34s %9.1f ms  %6.2fx\n", what, ms, ms / figures->qdirName);
    };
    std::printf("  (median of %d runs; ratio to the QDir name listing)\n", runs);
    row("QDir by name (bare)", figures->qdirName);
    row("EntrySorter by name", figures->sorterName);
    row("EntrySorter by date", figures->sorterDate);
    row("FolderList::load by name", figures->loadName);
    row("FolderList::load by date", figures->loadDate);
    if (withQDirDate)
        row("QDir by date (one run)", figures->qdirDate);
    std::printf("  EntrySorter by name in QDir's order: %s\n",
                sameOrder(sorterByName, qdirByName) ? "yes" : "NO");
    if (withQDirDate)
        std::printf("  EntrySorter by date in QDir's order: %s\n",
                    sameOrder(sorterByDate, qdirByDate) ? "yes" : "NO");
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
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

    std::printf("\ngrowth from 10,000 to 100,000 files (10 would be linear)\n");
    std::printf("  QDir by name (bare)   %6.2f\n", large.qdirName / small.qdirName);
    std::printf("  EntrySorter by name   %6.2f\n", large.sorterName / small.sorterName);
    std::printf("  EntrySorter by date   %6.2f\n", large.sorterDate / small.sorterDate);
    std::printf("  FolderList by name    %6.2f\n", large.loadName / small.loadName);
    std::printf("  FolderList by date    %6.2f\n", large.loadDate / small.loadDate);
    PicStore::instance().close();
    return 0;
}
