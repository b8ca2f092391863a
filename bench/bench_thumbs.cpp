// Times the Browser View's thumbnail decoding on folders of 12-megapixel
// JPEGs, a quarter of them progressive, next to a bare baseline over the same
// files: QImageReader with setQuality(55) and setScaledSize, on one thread,
// then through QtConcurrent::map on all cores. The browser is measured:
//   cold      a ThumbScene in a ThumbView on its own (grid order), with an
//             empty thumbnail cache;
//   window    inside the main window with the middle picture shown in the
//             Image View (its screen first), empty cache;
//   warm      the same folder again in a new process, with the cache the cold
//             run left behind;
//   embedded  the same pictures carrying EXIF thumbnails, empty cache;
//   jump      a cold run in which End is pressed once the first screen is
//             filled: the time until the cells then in view are filled.
// Reports the time until the run's watcher finished, the peak memory above
// the start of each phase next to the thumbnails' own size, and whether the
// first screen's cells all reached the grid before any other (from the order
// their results arrived on the GUI thread) and how many other cells the pool
// had finished by then. Every run is a fresh process with a home of its own,
// so that its memory and its cache are its own. Prints the figures; checks
// nothing. Runs offscreen.
//
// Usage: bench_thumbs [--quality Q] [--seed S] [cache folder] [count ...]
//   counts default to 200 and 2000; the corpus is generated once per seed,
//   quality and count into the cache folder (default: the temporary folder).
//
// bench_thumbs --scale [cache folder] [count ...] measures the browser at
// scale instead (counts default to 2,000, 20,000 and 100,000): folders whose
// entries are hard links to 20 distinct 1200 x 800 JPEGs (so that a folder of
// 100,000 costs seconds and a few megabytes to make; the decoder still reads
// and decodes every entry as its own file, and the thumbnail cache keys each
// by its own path), opened in a fresh process and home, through the main
// window as main() starts it (its start-up held work included), from
// process start: with the folder on the command line (cmdline), and with
// the middle picture on the command line, then B 1.5 s later (picture; its
// "first" counts from B). Per run: first screen filled; after End (pressed
// 1 s after that), the cells then in view filled; the longest an event
// posted from another thread every 10 ms waited for the GUI thread (a key
// would wait as long); the pictures decoded in the first 10 s (the cache
// files written); peak and resident memory 20 s after the folder opened.
// nsxiv's thumbnail mode (nsxiv -t FOLDER) on the same folder is timed from
// outside by screen_settles.sh: screenshots of its own Xvfb until its grid
// (the rows above its status bar) stops changing, from its start.
//
// bench_thumbs --seen [cache folder] [count] (default 200): a folder seen
// before. The folder (hard links as above) from the command line in a fresh
// process, from process start until every cell has its picture and the view
// has painted since: cold (an empty thumbnail cache) and seen (the cache a
// cold run left), alternated over 7 rounds, and the start-up floor, the same
// start on an empty folder until its view painted.
//
// Figures of one run, 15 threads, offscreen (Debian 12, Qt 5.15.8), on a
// shared machine (load 7-12; repeated runs vary by up to 2x). "now": a
// folder opened from the command line is listed twice on the listing
// pool, quickly (one plain read, QuickListing) and then exactly (its names
// alone), the grid shown from the quick one and reconciled with the exact
// one; "before": the exact listing alone, its records made with it.
//   entries  opened   first  after-End  worst-key  decoded/10 s  peak  at 20 s   nsxiv
//   2,000    cmdline     75       5         23          2000       130    129     127 ms
//            picture     53      26         36          2000       137    136
//   20,000   cmdline    115      13         59          2666       178    177     227 ms
//            picture     97      26         60          2621       177    175
//   100,000  cmdline    184      18         59          2666       295    286     606 ms
//            picture    101      14         59          2666       273    267
//   before:  100,000 cmdline 509 (2,000: 77), picture 176 (2,000: 35); peak 279
// (ms; MiB; nsxiv's resident memory 12-30 MiB.) Other runs of this build:
// 100,000 cmdline 160-212 ms against 2,000's 73-155; picture 85-111 against
// 29-54. Against the goals:
// - first screen within 1.5x nsxiv: cmdline 0.59x, 0.51x, 0.30x; after B
//   (from B) met as before. Met.
// - 100,000 within 2x 2,000: from the command line 2.45x in this run
//   (184 against 75; 2.1-2.4x in others; before 6.6x). The quick listing
//   (0.09 s of one plain read and sort for 100,000 names, 0.14 s with the
//   records; bench_listing) now comes before the first cell, where the exact
//   listing's 0.5 s did. After B 1.9x (101 against 53; 2.0x, 3.2x in
//   others): unchanged, the first turn still makes the cells down to the
//   image view's picture. Not met.
// - a key answered within 100 ms throughout: met, 59 ms at 100,000.
// - after End at 100,000 within 2x a first screen: met (14-18 ms).
// - peak memory at 100,000 entries: 273-295 MiB, under 300. While a folder's
//   listing is quick its run decodes the first screen alone, so that the
//   exact listing's memory (about 50 MiB while it is made) and the budget's
//   96 MiB of pictures are not held at once. Met.
// - never all of a huge folder: 2,621-2,666 decoded (the budget's worth).
//
// Later, with the quick listing's ASCII names decoded, matched and ordered
// on their bytes, and the opened folder watched before it is listed
// (adding the watch after the listing made the kernel mark each of the
// 100,000 entries the listing had brought into memory: 12-18 ms on the
// window's turn between the quick listing and the first screen). Medians
// of 6 runs, load under 1 (2,000 and 100,000 only):
//   2,000    cmdline  79 (59-85)   picture 30 (29-30)
//   100,000  cmdline 166 (155-185) picture 90 (82-101); after End 7-32,
//            worst key 65-70, peak 297-298 MiB
// - 100,000 within 2x 2,000 from the command line: 2.18x, the median of
//   the runs' ratios (1.94-2.63). Not met by a little. Where it goes
//   (VARNEL_STARTUP_TRACE and timers, one run): the quick listing 77-100 ms
//   of it (the plain read 35-40, the sort 16, the 100,000 records and name
//   index 23-38), showing its cells 6 ms, the first screen's decoding
//   about 25 ms as at 2,000.
// - after B: 3.0x (90 against 30); the first turn still makes every cell
//   down to the picture (52,000 cells, 38-57 ms). Not met: cells made
//   from the picture's row first would take that part out.
//
// Seen before (--seen, 200 pictures, medians of 7): cold 131 ms, seen
// 46 ms (0.35x); the start-up floor, an empty folder until its view
// painted, is 39 ms, 0.30x of the cold run on its own, so the aim of 0.1x
// (13 ms) lies below what starting the process takes. Seen less the floor:
// 7 ms. Where the seen run's time goes, from process start (marks of
// VARNEL_STARTUP_TRACE, one run): 15 ms until the window's constructor
// runs (loading, QApplication, resources, style), views built 15, commands
// built 20, opening 21, folder opened (its listing and store records
// waited for, 200 cells made, the run started) 30-33, held work (the
// window icon) done 34-38, every cell painted 39-41.

#include "app/mainwindow.h"
#include "app/quickiconstyle.h"
#include "app/resources.h"
#include "app/viewstack.h"
#include "base/appglobals.h"
#include "base/settingskeys.h"
#include "browser/folderlist.h"
#include "browser/thumb.h"
#include "browser/thumbscene.h"
#include "browser/thumbview.h"
#include "decode/colourmanager.h"
#include "decode/guardedreader.h"
#include "fixtures.h"
#include "prefs/prefdialog.h"
#include "procstatus.h"
#include "store/picstore.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QImageReader>
#include <QImageWriter>
#include <QKeyEvent>
#include <QPainter>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {

const QStringList picturePatterns = {QStringLiteral("*.jpg"),
                                     QStringLiteral("*.png"),
                                     QStringLiteral("*.jpeg"),
                                     QStringLiteral("*.tiff"),
                                     QStringLiteral("*.tif"),
                                     QStringLiteral("*.bmp"),
                                     QStringLiteral("*.gif")};
const QSize pictureSize(4000, 3000);
// Browser viewport: 7 columns, 5 rows of cells in view.
const QSize viewportSize(1000, 700);

// splitmix64: every picture's content follows from the seed and its number.
quint64 mix(quint64 &state)
{
    quint64 z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

QString pictureName(int i)
{
    return QString::asprintf("IMG_%05d.jpg", i);
}

// A gradient under translucent shapes with a little grain, like a photo in
// file size and decoding cost.
QImage makePicture(quint64 seed, int index)
{
    quint64 state = seed * 1000003ULL + quint64(index);
    const auto colour = [&state](int alpha) {
        const quint64 v = mix(state);
        return QColor(int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255), alpha);
    };
    QImage image(pictureSize, QImage::Format_RGB32);
    QPainter painter(&image);
    const quint64 angle = mix(state);
    QLinearGradient fill(0, 0, double(angle % 4000), double((angle >> 20) % 3000) + 1);
    fill.setColorAt(0, colour(255));
    fill.setColorAt(1, colour(255));
    painter.fillRect(image.rect(), fill);
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 24; ++i) {
        painter.setBrush(colour(int(80 + mix(state) % 150)));
        const quint64 v = mix(state);
        const QRect box(int(v % 4000) - 500,
                        int((v >> 16) % 3000) - 400,
                        int(200 + (v >> 32) % 1500),
                        int(200 + (v >> 44) % 1200));
        if (i % 2)
            painter.drawEllipse(box);
        else
            painter.drawRect(box);
    }
    painter.end();
    quint64 grain = mix(state) | 1;
    const auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            grain ^= grain << 13;
            grain ^= grain >> 7;
            grain ^= grain << 17;
            const int n = int(grain & 15) - 8;
            const QRgb c = line[x];
            line[x] = qRgb(clamp(qRed(c) + n), clamp(qGreen(c) + n), clamp(qBlue(c) + n));
        }
    }
    return image;
}

// Every fourth picture is written progressive, as pictures from the web often
// are: their decoder keeps every coefficient of the picture while it runs.
bool isProgressive(int index)
{
    return index % 4 == 3;
}

bool writeCorpusPicture(const QString &path, quint64 seed, int quality, int index)
{
    QSaveFile out(path);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(isProgressive(index));
    return out.open(QIODevice::WriteOnly) && writer.write(makePicture(seed, index)) && out.commit();
}

// The same picture with a 160 x 120 EXIF thumbnail, as cameras write them.
bool writeExifPicture(const QString &plain, const QString &path)
{
    QFile in(plain);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray jpeg = in.readAll();
    QImageReader reader(plain);
    reader.setScaledSize(QSize(160, 120));
    const QImage small = reader.read();
    if (small.isNull())
        return false;
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly)
           && out.write(Fixtures::withExif(jpeg, 1, Fixtures::jpegData(small, 80))) > 0
           && out.commit();
}

// Runs make for every index on all cores; false when any failed.
bool forEachIndex(int count, const std::function<bool(int)> &make)
{
    std::vector<int> indices(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        indices[size_t(i)] = i;
    QAtomicInt failures;
    QtConcurrent::blockingMap(indices, [&](int i) {
        if (!make(i))
            failures.ref();
    });
    if (failures.loadRelaxed() != 0)
        std::fprintf(stderr, "could not write %d pictures\n", failures.loadRelaxed());
    return failures.loadRelaxed() == 0;
}

// The corpus folder for count pictures, generated unless a complete one is
// there; with exif, the same pictures carrying EXIF thumbnails.
QString corpus(const QString &cache, quint64 seed, int quality, int count, bool exif = false)
{
    const QString base
            = QStringLiteral("%1/varnel-bench-thumbs-s%2-q%3-p4").arg(cache).arg(seed).arg(quality);
    const QString folder = base + (exif ? QStringLiteral("-exif") : QString())
                           + QStringLiteral("/n%1").arg(count);
    const QString marker = folder + QStringLiteral("/.complete");
    if (QFile::exists(marker))
        return folder;
    QString plain;
    if (exif) {
        plain = corpus(cache, seed, quality, count);
        if (plain.isEmpty())
            return QString();
    }
    QDir().mkpath(folder);
    std::printf("generating %d pictures in %s ...\n", count, qPrintable(folder));
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    const bool made = forEachIndex(count, [&](int i) {
        const QString path = folder + QLatin1Char('/') + pictureName(i);
        if (QFileInfo(path).size() > 0)
            return true;
        return exif ? writeExifPicture(plain + QLatin1Char('/') + pictureName(i), path)
                    : writeCorpusPicture(path, seed, quality, i);
    });
    if (!made)
        return QString();
    QFile(marker).open(QIODevice::WriteOnly);
    std::printf("  generated in %.1f s\n", timer.nsecsElapsed() / 1e9);
    return folder;
}

QStringList picturePaths(const QString &folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << folder + QLatin1Char('/') + pictureName(i);
    return paths;
}

// Reads every file once, so that every phase finds them in the page cache.
qint64 warmCache(const QStringList &paths)
{
    qint64 bytes = 0;
    QByteArray buffer(1 << 20, 0);
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        qint64 got;
        while ((got = file.read(buffer.data(), buffer.size())) > 0)
            bytes += got;
    }
    return bytes;
}

// A field of /proc/self/status, in kB.
qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Resident memory now, and from here on the peak starts over; bytes.
qint64 beginPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return statusKb("VmRSS") * 1024;
}

// Peak resident memory above start since beginPeak(); bytes.
qint64 peakAbove(qint64 start)
{
    return statusKb("VmHWM") * 1024 - start;
}

// The browser's box for a picture shown at size.
QSize thumbBox(const QSize &shown)
{
    const int side = Thumb::thumbSize();
    QSize box(side, side);
    if (shown.height() < shown.width())
        box.setHeight(qMax(1, int(std::floor(double(side) / shown.width() * shown.height()))));
    else
        box.setWidth(qMax(1, int(std::floor(double(side) / shown.height() * shown.width()))));
    return box;
}

QImage bareRead(const QString &path)
{
    QImageReader reader(path);
    reader.setQuality(Thumb::decodeQuality);
    reader.setScaledSize(thumbBox(reader.size()));
    return reader.read();
}

// The figures of one run, or the medians of several.
struct Phase
{
    double ms = 0;         // until the run ended
    double firstMs = 0;    // until the first screen was complete
    double setupMs = 0;    // the GUI thread building the grid and starting the run
    double jumpMs = 0;     // after End, until the cells then in view were filled
    qint64 peakGrowth = 0; // bytes of resident memory above the phase's start
    qint64 thumbBytes = 0; // decoded thumbnails kept
    int decoded = 0;
    int firstScreen = 0; // cells of the first screen
    QString firstRange;
    // Other cells finished by the pool, and handed to the grid, before the
    // last cell of the first screen.
    int finishedBefore = 0;
    int arrivedBefore = 0;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void countImages(const QVector<QImage> &images, Phase &phase)
{
    phase.thumbBytes = 0;
    phase.decoded = 0;
    for (const QImage &image : images) {
        phase.thumbBytes += image.sizeInBytes();
        phase.decoded += !image.isNull();
    }
}

Phase bareSingle(const QStringList &paths)
{
    Phase phase;
    QVector<QImage> images;
    images.reserve(paths.size());
    const qint64 start = beginPeak();
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : paths)
        images.append(bareRead(path));
    phase.ms = timer.nsecsElapsed() / 1e6;
    phase.peakGrowth = peakAbove(start);
    countImages(images, phase);
    return phase;
}

// QtConcurrent::map on the global pool while this thread waits in its event
// loop, as the browser's run does.
Phase bareParallel(const QStringList &paths)
{
    Phase phase;
    QVector<QImage> images(paths.size());
    std::vector<int> indices(static_cast<size_t>(paths.size()));
    for (int i = 0; i < paths.size(); ++i)
        indices[size_t(i)] = i;
    const qint64 start = beginPeak();
    QElapsedTimer timer;
    timer.start();
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(
            QtConcurrent::map(indices, [&](int i) { images[i] = bareRead(paths.at(i)); }));
    loop.exec();
    phase.ms = timer.nsecsElapsed() / 1e6;
    phase.peakGrowth = peakAbove(start);
    countImages(images, phase);
    return phase;
}

QList<int> cellsInView(const ThumbScene &scene, const QGraphicsView &view)
{
    const QRectF shown = view.mapToScene(view.viewport()->rect()).boundingRect();
    QList<int> cells;
    for (int i = 0; i < scene.thumbnails().size(); ++i) {
        if (shown.intersects(scene.thumbnails().at(i)->sceneBoundingRect()))
            cells << i;
    }
    return cells;
}

bool allArrived(const ThumbScene &scene, const QList<int> &cells)
{
    for (int i : cells) {
        if (!scene.thumbnails().at(i)->hasResult())
            return false;
    }
    return true;
}

// Runs the event loop until done() holds, sleeping between events (results,
// the run's progress and end arrive as events); false after limitMs.
bool waitUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer limit;
    limit.start();
    // Only so that the limit is seen when nothing else happens.
    QTimer tick;
    tick.start(100);
    while (!done()) {
        if (limit.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Waits for the run of the listing shown to be marked complete, noting when
// the first screen's cells all had their results; false after 90 s.
bool waitComplete(const ThumbScene &scene,
                  const QList<int> &first,
                  const QElapsedTimer &timer,
                  double *firstMs)
{
    FolderList *listing = scene.listing();
    if (!listing)
        return false;
    *firstMs = -1;
    const bool done = waitUntil(
            [&] {
                if (*firstMs < 0 && allArrived(scene, first))
                    *firstMs = timer.nsecsElapsed() / 1e6;
                return listing->thumbsComplete && *firstMs >= 0;
            },
            90000);
    listing->release();
    return done;
}

// The thumbnails kept, and how many cells outside cells the pool finished,
// and handed to the grid, before the last cell of cells.
void orderFigures(const ThumbScene &scene, const QList<int> &cells, Phase &phase)
{
    const QList<Thumb *> &thumbs = scene.thumbnails();
    int lastFinished = 0;
    int lastArrived = 0;
    for (int i : cells) {
        lastFinished = qMax(lastFinished, thumbs.at(i)->finishOrder());
        lastArrived = qMax(lastArrived, thumbs.at(i)->arrival());
    }
    const QSet<int> inside(cells.cbegin(), cells.cend());
    phase.thumbBytes = 0;
    phase.decoded = 0;
    phase.finishedBefore = 0;
    phase.arrivedBefore = 0;
    for (int i = 0; i < thumbs.size(); ++i) {
        const Thumb *thumb = thumbs.at(i);
        if (thumb->thumbImage() && !thumb->thumbImage()->isNull()) {
            phase.thumbBytes += thumb->thumbImage()->sizeInBytes();
            ++phase.decoded;
        }
        if (inside.contains(i))
            continue;
        phase.finishedBefore += thumb->finishOrder() != 0 && thumb->finishOrder() < lastFinished;
        phase.arrivedBefore += thumb->arrival() != 0 && thumb->arrival() < lastArrived;
    }
    phase.firstScreen = cells.size();
    phase.firstRange = cells.isEmpty()
                               ? QStringLiteral("none")
                               : QStringLiteral("%1..%2").arg(cells.first()).arg(cells.last());
}

// A ThumbScene in a ThumbView, no main window: the run follows the grid and
// the first screen is the cells in view at the top. With jump, End is
// pressed once the first screen is filled, and the phase ends when the
// cells then in view are filled.
Phase browserAlone(const QString &folder, bool jump)
{
    Phase phase;
    ThumbScene scene(nullptr);
    ThumbView view(&scene, nullptr);
    scene.attachView(&view);
    view.resize(viewportSize);
    view.show();
    QCoreApplication::processEvents();
    FolderList *listing = FolderList::acquire(folder);
    const qint64 start = beginPeak();
    QElapsedTimer timer;
    timer.start();
    scene.setFolder(listing);
    phase.setupMs = timer.nsecsElapsed() / 1e6;
    const QList<int> first = cellsInView(scene, view);
    if (jump) {
        if (!waitUntil([&] { return allArrived(scene, first); }, 90000))
            std::fprintf(stderr, "the first screen was not filled\n");
        phase.firstMs = timer.nsecsElapsed() / 1e6;
        QElapsedTimer after;
        after.start();
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
        QCoreApplication::sendEvent(&scene, &end);
        const QList<int> last = cellsInView(scene, view);
        if (!waitUntil([&] { return allArrived(scene, last); }, 90000))
            std::fprintf(stderr, "the cells after End were not filled\n");
        phase.jumpMs = after.nsecsElapsed() / 1e6;
        phase.ms = timer.nsecsElapsed() / 1e6;
        phase.peakGrowth = peakAbove(start);
        orderFigures(scene, last, phase);
        return phase;
    }
    if (!waitComplete(scene, first, timer, &phase.firstMs))
        std::fprintf(stderr, "the run did not finish\n");
    phase.ms = timer.nsecsElapsed() / 1e6;
    phase.peakGrowth = peakAbove(start);
    orderFigures(scene, first, phase);
    return phase;
}

// The main window with the middle picture in the Image View, then switched to
// the Browser View: the first screen is the first block of the load order,
// n cells either side of the picture.
Phase browserInWindow(const QString &folder, int count)
{
    Phase phase;
    Keys::RecentFileList.write({folder + QLatin1Char('/') + pictureName(count / 2)});
    MainWindow window;
    window.show();
    QCoreApplication::processEvents();
    window.resize(viewportSize + QSize(0, 40));
    QCoreApplication::processEvents();
    ThumbScene *scene = window.browserScene();
    const qint64 start = beginPeak();
    QElapsedTimer timer;
    timer.start();
    window.setView(8);
    phase.setupMs = timer.nsecsElapsed() / 1e6;
    const BaseView *page = window.views()->view(8);
    const int k = count / 2;
    const int n = page->viewport()->height() / Thumb::cellWidth() * scene->columnCount();
    QList<int> first;
    if (n > 0 && k >= 2 * n) {
        for (int i = k - n; i < qMin(k + n, count); ++i)
            first << i;
    } else {
        first = cellsInView(*scene, *page);
    }
    if (!waitComplete(*scene, first, timer, &phase.firstMs))
        std::fprintf(stderr, "the run did not finish\n");
    phase.ms = timer.nsecsElapsed() / 1e6;
    phase.peakGrowth = peakAbove(start);
    orderFigures(*scene, first, phase);
    return phase;
}

// One run of a phase in this process; its figures as one line on standard
// output.
int runPhase(const QString &which, const QString &folder, int count)
{
    Phase phase;
    if (which == QLatin1String("single"))
        phase = bareSingle(picturePaths(folder, count));
    else if (which == QLatin1String("parallel"))
        phase = bareParallel(picturePaths(folder, count));
    else if (which == QLatin1String("alone"))
        phase = browserAlone(folder, false);
    else if (which == QLatin1String("jump"))
        phase = browserAlone(folder, true);
    else if (which == QLatin1String("window"))
        phase = browserInWindow(folder, count);
    else
        return 2;
    std::printf("RESULT %f %f %f %lld %lld %d %d %s %d %d %f\n",
                phase.ms,
                phase.firstMs,
                phase.setupMs,
                phase.peakGrowth,
                phase.thumbBytes,
                phase.decoded,
                phase.firstScreen,
                qPrintable(phase.firstRange.isEmpty() ? QStringLiteral("none") : phase.firstRange),
                phase.finishedBefore,
                phase.arrivedBefore,
                phase.jumpMs);
    FolderList::releaseAll();
    PicStore::instance().close();
    return 0;
}

// Runs one run of a phase in a child process. cacheHome, when given, is the
// thumbnail cache's home for the child (kept across children); otherwise the
// child's private home has an empty one.
bool childPhase(const QString &which,
                const QString &folder,
                int count,
                Phase *phase,
                const QString &cacheHome = QString())
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments = {QStringLiteral("--phase"), which, QStringLiteral("--folder"), folder};
    if (!cacheHome.isEmpty())
        arguments << QStringLiteral("--cache-home") << cacheHome;
    arguments << QString::number(count);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(30 * 60 * 1000) || child.exitCode() != 0) {
        std::fprintf(stderr, "phase %s failed\n", qPrintable(which));
        return false;
    }
    const QStringList lines = QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n');
    for (const QString &line : lines) {
        const QStringList f = line.split(' ');
        if (f.value(0) != QLatin1String("RESULT") || f.size() < 12)
            continue;
        phase->ms = f.at(1).toDouble();
        phase->firstMs = f.at(2).toDouble();
        phase->setupMs = f.at(3).toDouble();
        phase->peakGrowth = f.at(4).toLongLong();
        phase->thumbBytes = f.at(5).toLongLong();
        phase->decoded = f.at(6).toInt();
        phase->firstScreen = f.at(7).toInt();
        phase->firstRange = f.at(8);
        phase->finishedBefore = f.at(9).toInt();
        phase->arrivedBefore = f.at(10).toInt();
        phase->jumpMs = f.at(11).toDouble();
        return true;
    }
    std::fprintf(stderr, "phase %s printed no figures\n", qPrintable(which));
    return false;
}

// Medians of the rounds' figures; the order figures are the worst round's.
Phase medianPhase(const QList<Phase> &rounds)
{
    Phase out = rounds.last();
    std::vector<double> ms, first, setup, jump, peak;
    for (const Phase &p : rounds) {
        ms.push_back(p.ms);
        first.push_back(p.firstMs);
        setup.push_back(p.setupMs);
        jump.push_back(p.jumpMs);
        peak.push_back(double(p.peakGrowth));
        out.finishedBefore = qMax(out.finishedBefore, p.finishedBefore);
        out.arrivedBefore = qMax(out.arrivedBefore, p.arrivedBefore);
    }
    out.ms = median(ms);
    out.firstMs = median(first);
    out.setupMs = median(setup);
    out.jumpMs = median(jump);
    out.peakGrowth = qint64(median(peak));
    return out;
}

void printPhase(const char *what, const Phase &phase, double ratio)
{
    std::printf("  %-30s %8.0f ms %6.2fx %8.1f MB %8.1f MB %+8.1f MB\n",
                what,
                phase.ms,
                ratio,
                phase.peakGrowth / 1048576.0,
                phase.thumbBytes / 1048576.0,
                (phase.peakGrowth - phase.thumbBytes) / 1048576.0);
}

void printOrder(const char *what, const Phase &phase)
{
    std::printf("  %s:\n"
                "    grid built and run started in %.1f ms; first screen %s (%d cells)\n"
                "    complete after %.0f ms; other cells before its last: finished by the\n"
                "    pool %d, reached the grid %d (worst round)\n",
                what,
                phase.setupMs,
                qPrintable(phase.firstRange),
                phase.firstScreen,
                phase.firstMs,
                phase.finishedBefore,
                phase.arrivedBefore);
}

struct Figures
{
    Phase single, parallel, alone, window, warm, embedded, jump;
    // Medians of the rounds' ratios to the bare map, and to the cold run.
    double aloneRatio = 0;
    double windowRatio = 0;
    double warmRatio = 0;
    double warmToCold = 0;
    double embeddedRatio = 0;
    double embeddedToCold = 0;
    double jumpToFirst = 0;
    bool hasJump = false;
};

// A folder for one child's thumbnail cache, emptied.
QString freshCacheHome(const QString &name)
{
    QDir home(QDir::home());
    home.mkpath(name);
    QDir cacheHome(home.filePath(name));
    cacheHome.removeRecursively();
    home.mkpath(name);
    return cacheHome.absolutePath();
}

bool measure(const QString &cache, quint64 seed, int quality, int count, Figures *figures)
{
    const QString folder = corpus(cache, seed, quality, count);
    const QString exifFolder = corpus(cache, seed, quality, count, true);
    if (folder.isEmpty() || exifFolder.isEmpty())
        return false;
    const qint64 bytes
            = warmCache(picturePaths(folder, count)) + warmCache(picturePaths(exifFolder, count));
    std::printf("\n%d JPEGs of %dx%d, quality %d, one in four progressive, %.1f MB each on "
                "average, %d pool threads\n",
                count,
                pictureSize.width(),
                pictureSize.height(),
                quality,
                bytes / 2 / 1048576.0 / qMax(1, count),
                QThreadPool::globalInstance()->maxThreadCount());
    std::fflush(stdout);

    // Rounds of the parallel phases, taken in turn so that a change in the
    // machine's load meets all alike.
    const int rounds = count <= 500 ? 7 : 3;
    figures->hasJump = count >= 1000;
    if (count <= 500 && !childPhase(QStringLiteral("single"), folder, count, &figures->single))
        return false;
    QList<Phase> parallel, alone, window, warm, embedded, jump;
    std::vector<double> aloneRatios, windowRatios, warmRatios, warmToCold, embeddedRatios,
            embeddedToCold, jumpToFirst;
    for (int round = 0; round < rounds; ++round) {
        Phase p, a, w, c, e, j;
        const QString cacheHome = freshCacheHome(QStringLiteral("cache-round"));
        if (!childPhase(QStringLiteral("parallel"), folder, count, &p)
            || !childPhase(QStringLiteral("alone"), folder, count, &a, cacheHome)
            || !childPhase(QStringLiteral("window"), folder, count, &w)
            || !childPhase(QStringLiteral("alone"), folder, count, &c, cacheHome)
            || !childPhase(QStringLiteral("alone"), exifFolder, count, &e))
            return false;
        if (figures->hasJump && !childPhase(QStringLiteral("jump"), folder, count, &j))
            return false;
        parallel << p;
        alone << a;
        window << w;
        warm << c;
        embedded << e;
        aloneRatios.push_back(a.ms / p.ms);
        windowRatios.push_back(w.ms / p.ms);
        warmRatios.push_back(c.ms / p.ms);
        warmToCold.push_back(c.ms / a.ms);
        embeddedRatios.push_back(e.ms / p.ms);
        embeddedToCold.push_back(e.ms / a.ms);
        if (figures->hasJump) {
            jump << j;
            jumpToFirst.push_back(j.jumpMs / j.firstMs);
        }
    }
    figures->parallel = medianPhase(parallel);
    figures->alone = medianPhase(alone);
    figures->window = medianPhase(window);
    figures->warm = medianPhase(warm);
    figures->embedded = medianPhase(embedded);
    figures->aloneRatio = median(aloneRatios);
    figures->windowRatio = median(windowRatios);
    figures->warmRatio = median(warmRatios);
    figures->warmToCold = median(warmToCold);
    figures->embeddedRatio = median(embeddedRatios);
    figures->embeddedToCold = median(embeddedToCold);
    if (figures->hasJump) {
        figures->jump = medianPhase(jump);
        figures->jumpToFirst = median(jumpToFirst);
    }

    std::printf("  (every run in its own process; medians of %d rounds, one run on one\n"
                "   thread; ratio: median of the rounds' ratios to the bare map; peak:\n"
                "   resident memory above the phase's start)\n",
                rounds);
    std::printf("  %-30s %11s %7s %11s %11s %11s\n",
                "",
                "time",
                "ratio",
                "peak",
                "thumbnails",
                "peak-thumbs");
    if (count <= 500)
        printPhase("bare QImageReader, one thread",
                   figures->single,
                   figures->single.ms / figures->parallel.ms);
    printPhase("bare QImageReader, map", figures->parallel, 1.0);
    printPhase("cold: ThumbScene in a ThumbView", figures->alone, figures->aloneRatio);
    printPhase("cold: in the main window", figures->window, figures->windowRatio);
    printPhase("warm: the cache of a cold run", figures->warm, figures->warmRatio);
    printPhase("embedded EXIF thumbnails", figures->embedded, figures->embeddedRatio);
    std::printf("  decoded: %d, %d, %d, %d, %d of %d\n",
                figures->parallel.decoded,
                figures->alone.decoded,
                figures->window.decoded,
                figures->warm.decoded,
                figures->embedded.decoded,
                count);
    std::printf("  warm / cold %.3f (aim: at most 0.1); embedded / cold %.3f (aim: at most 0.35)\n",
                figures->warmToCold,
                figures->embeddedToCold);
    // (MB here are 2^20 bytes.)
    std::printf("  peak - thumbnails, cold: %+.1f MB (aim: at most +150 MB)\n",
                (figures->alone.peakGrowth - figures->alone.thumbBytes) / 1048576.0);
    printOrder("ThumbScene alone (grid order; first screen: the cells in view)", figures->alone);
    printOrder("main window, picture at the middle (first screen: the load order's first block)",
               figures->window);
    if (figures->hasJump)
        std::printf("  jump: first screen filled after %.0f ms; after End, the cells in view "
                    "(%s) filled after %.0f ms: %.2fx the first screen (aim: at most 2)\n",
                    figures->jump.firstMs,
                    qPrintable(figures->jump.firstRange),
                    figures->jump.jumpMs,
                    figures->jumpToFirst);
    std::fflush(stdout);
    return true;
}

// ---- Folders at scale, through the main window from process start ----

// Distinct pictures behind a scale folder; its entries are hard links to
// them, so that a folder of 100,000 costs a few megabytes and seconds to make.
constexpr int scaleDistinct = 20;
const QSize scalePictureSize(1200, 800);

QString scaleName(int i)
{
    return QString::asprintf("IMG_%06d.jpg", i);
}

// CLOCK_MONOTONIC in ms: the same clock in the parent and its children.
double monotonicMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// A folder of count hard links to scaleDistinct JPEGs of 1200 x 800.
QString scaleFolder(const QString &cache, quint64 seed, int count)
{
    const QString base = QStringLiteral("%1/varnel-bench-scale-s%2").arg(cache).arg(seed);
    const QString distinct = base + QStringLiteral("/distinct");
    const QString folder = base + QStringLiteral("/n%1").arg(count);
    if (QFile::exists(folder + QStringLiteral("/.complete")))
        return folder;
    QDir().mkpath(distinct);
    const bool made = forEachIndex(scaleDistinct, [&](int i) {
        const QString path = distinct + QLatin1Char('/') + scaleName(i);
        if (QFileInfo(path).size() > 0)
            return true;
        QSaveFile out(path);
        QImageWriter writer(&out, "jpeg");
        writer.setQuality(90);
        const QImage picture = makePicture(seed, i).scaled(scalePictureSize,
                                                           Qt::IgnoreAspectRatio,
                                                           Qt::SmoothTransformation);
        return out.open(QIODevice::WriteOnly) && writer.write(picture) && out.commit();
    });
    if (!made)
        return QString();
    QDir().mkpath(folder);
    std::printf("linking %d entries in %s ...\n", count, qPrintable(folder));
    std::fflush(stdout);
    for (int i = 0; i < count; ++i) {
        const QByteArray from
                = QFile::encodeName(distinct + QLatin1Char('/') + scaleName(i % scaleDistinct));
        const QByteArray to = QFile::encodeName(folder + QLatin1Char('/') + scaleName(i));
        if (::link(from.constData(), to.constData()) != 0 && errno != EEXIST) {
            std::perror("link");
            return QString();
        }
    }
    QFile(folder + QStringLiteral("/.complete")).open(QIODevice::WriteOnly);
    return folder;
}

// Files in the thumbnail cache: the pictures the run decoded (and wrote).
int cacheFiles()
{
    const QString root = qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/thumbnails");
    int files = 0;
    for (const char *size : {"normal", "large"})
        files += QDir(root + QLatin1Char('/') + QLatin1String(size))
                         .entryList(QDir::Files | QDir::NoDotAndDotDot)
                         .size();
    return files;
}

// Records how late events posted from another thread every 10 ms reach the
// GUI thread: a key pressed then would wait as long.
class LatencyProbe : public QObject
{
public:
    double worstMs = 0;
    int probes = 0;

    LatencyProbe()
    {
        poster = std::thread([this] {
            while (!stopping.load()) {
                QCoreApplication::postEvent(this, new Probe(monotonicMs()));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~LatencyProbe() override
    {
        stopping.store(true);
        poster.join();
        QCoreApplication::removePostedEvents(this);
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != Probe::type)
            return QObject::event(event);
        worstMs = qMax(worstMs, monotonicMs() - static_cast<Probe *>(event)->postedMs);
        ++probes;
        return true;
    }

private:
    struct Probe : QEvent
    {
        static constexpr QEvent::Type type = QEvent::Type(QEvent::User + 71);
        explicit Probe(double ms)
            : QEvent(type)
            , postedMs(ms)
        { }
        double postedMs;
    };
    std::atomic<bool> stopping {false};
    std::thread poster;
};

// The last time a widget painted.
class PaintWatch : public QObject
{
public:
    double lastMs = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            lastMs = monotonicMs();
        return QObject::eventFilter(watched, event);
    }
};

QList<int> allCells(const ThumbScene &scene)
{
    QList<int> cells;
    for (int i = 0; i < scene.thumbnails().size(); ++i)
        cells << i;
    return cells;
}

// One child: the program as main() starts it, with the folder on the command
// line (cmdline), or its middle picture first and then B (picture). Prints
// SCALE with the times from process start (startedMs, the parent's clock
// before it started the child), the peak memory 20 s after the folder
// opened, and the cache files written in its first 10 s.
int scalePhase(const char *program,
               const QString &mode,
               const QString &folder,
               int count,
               double startedMs)
{
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    const QByteArray argument = QFile::encodeName(
            mode == QLatin1String("picture") ? folder + QLatin1Char('/') + scaleName(count / 2)
                                             : folder);
    char *arguments[]
            = {const_cast<char *>(program), const_cast<char *>(argument.constData()), nullptr};
    int argc = 2;
    QApplication application(argc, arguments);
    initResources();
    QuickIconStyle::install();
    ColourManager::setPlatform(QGuiApplication::platformName());
    MainWindow window;
    window.show();

    LatencyProbe probe;
    double openedMs = mode == QLatin1String("picture") ? -1 : startedMs;
    double firstMs = -1;
    double endPressedMs = -1;
    double endFilledMs = -1;
    int decodedIn10s = -1;
    QList<int> endCells;
    // seen: every cell of the folder has its picture and the view has
    // painted since; then the process ends.
    const bool seen = mode == QLatin1String("seen");
    double allInMs = -1;
    double paintedMs = -1;
    PaintWatch paints;
    if (BaseView *page = window.views()->view(8))
        page->viewport()->installEventFilter(&paints);
    QTimer poll;
    poll.setInterval(seen ? 1 : 5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const double now = monotonicMs();
        ThumbScene *scene = window.browserScene();
        BaseView *page = window.views()->view(8);
        if (seen) {
            if (allInMs < 0 && scene && scene->hasListing() && scene->thumbnails().size() >= count
                && allArrived(*scene, allCells(*scene))) {
                allInMs = now;
                page->viewport()->update();
            } else if (allInMs >= 0 && paints.lastMs >= allInMs) {
                paintedMs = paints.lastMs;
                firstMs = paintedMs;
                QCoreApplication::quit();
            } else if (now - startedMs > 30000) {
                QCoreApplication::quit();
            }
            return;
        }
        if (openedMs < 0) {
            // The picture on show and a moment later, B.
            if (now - startedMs < 1500)
                return;
            for (QAction *action : window.findChildren<QAction *>()) {
                if (action->shortcuts().contains(QKeySequence(Qt::Key_B)) && action->isEnabled()) {
                    openedMs = monotonicMs();
                    action->trigger();
                    break;
                }
            }
            return;
        }
        if (firstMs < 0) {
            if (scene && page && !scene->thumbnails().isEmpty()
                && allArrived(*scene, cellsInView(*scene, *page)))
                firstMs = now;
        } else if (endPressedMs < 0 && now - firstMs > 1000) {
            endPressedMs = now;
            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
            QCoreApplication::sendEvent(scene, &end);
            endCells = cellsInView(*scene, *page);
        } else if (endPressedMs >= 0 && endFilledMs < 0 && allArrived(*scene, endCells)) {
            endFilledMs = now;
        }
        if (decodedIn10s < 0 && now - openedMs >= 10000)
            decodedIn10s = cacheFiles();
        if (now - openedMs >= 20000)
            QCoreApplication::quit();
    });
    poll.start();
    application.exec();
    const struct mallinfo2 heap = mallinfo2();
    std::fprintf(stderr,
                 "heap in use %.1f MiB, held %.1f MiB, mmapped %.1f MiB; pictures kept %.1f MiB\n",
                 heap.uordblks / 1048576.0,
                 heap.arena / 1048576.0,
                 heap.hblkhd / 1048576.0,
                 Thumb::keptPictureBytes() / 1048576.0);
    std::printf("SCALE %f %f %f %f %d %lld %lld %f %d\n",
                openedMs - startedMs,
                firstMs < 0 ? -1 : firstMs - openedMs,
                endFilledMs < 0 ? -1 : endFilledMs - endPressedMs,
                probe.worstMs,
                decodedIn10s,
                ProcStatus::statusKb("VmHWM"),
                ProcStatus::statusKb("VmRSS"),
                firstMs < 0 ? -1 : firstMs - startedMs,
                probe.probes);
    std::fflush(stdout);
    return 0;
}

struct ScaleFigures
{
    double openMs = 0;      // from process start until the folder was asked for
    double firstMs = 0;     // from that until the first screen was filled
    double fromStartMs = 0; // the same from process start
    double endMs = 0;       // after End, until the cells in view were filled
    double worstKeyMs = 0;  // the longest a posted event waited
    int decoded10s = 0;     // cache files written in the first 10 s
    qint64 peakKb = 0;
    qint64 residentKb = 0;
};

bool scaleChild(const QString &mode,
                const QString &folder,
                int count,
                ScaleFigures *figures,
                const QString &cacheHome = QString())
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments;
    if (!cacheHome.isEmpty())
        arguments << QStringLiteral("--cache-home") << cacheHome;
    const double started = monotonicMs();
    child.start(QCoreApplication::applicationFilePath(),
                arguments
                        + QStringList {QStringLiteral("--phase"),
                                       QStringLiteral("scale-") + mode,
                                       QStringLiteral("--folder"),
                                       folder,
                                       QStringLiteral("--started"),
                                       QString::number(started, 'f', 3),
                                       QString::number(count)});
    if (!child.waitForFinished(5 * 60 * 1000) || child.exitCode() != 0) {
        std::fprintf(stderr, "scale phase %s failed\n", qPrintable(mode));
        return false;
    }
    for (const QString &line : QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n')) {
        const QStringList f = line.split(' ');
        if (f.value(0) != QLatin1String("SCALE") || f.size() < 10)
            continue;
        figures->openMs = f.at(1).toDouble();
        figures->firstMs = f.at(2).toDouble();
        figures->endMs = f.at(3).toDouble();
        figures->worstKeyMs = f.at(4).toDouble();
        figures->decoded10s = f.at(5).toInt();
        figures->peakKb = f.at(6).toLongLong();
        figures->residentKb = f.at(7).toLongLong();
        figures->fromStartMs = f.at(8).toDouble();
        return true;
    }
    std::fprintf(stderr, "scale phase %s printed no figures\n", qPrintable(mode));
    return false;
}

// nsxiv's thumbnail mode on folder, timed from outside on a virtual X server
// until its grid stops changing; -1 when nsxiv or the tools are missing.
double nsxivFirstScreen(const QString &folder, qint64 *residentKb)
{
    if (QStandardPaths::findExecutable(QStringLiteral("nsxiv")).isEmpty())
        return -1;
    QProcess peer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ROWS"), QStringLiteral("580"));
    peer.setProcessEnvironment(environment);
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(QStringLiteral(VARNEL_BENCH_DIR "/screen_settles.sh"),
               {QStringLiteral("5"), QStringLiteral("nsxiv"), QStringLiteral("-t"), folder});
    if (!peer.waitForFinished(60000))
        return -1;
    const QStringList f = QString::fromLocal8Bit(peer.readAllStandardOutput()).trimmed().split(' ');
    if (f.value(0) != QLatin1String("SETTLED"))
        return -1;
    *residentKb = f.value(2).toLongLong();
    return f.value(1).toDouble();
}

// A folder seen before: the same folder from the command line in a fresh
// process, first with an empty thumbnail cache (cold), then with the one the
// cold run left (seen), alternated round by round; from process start until
// every cell has its picture and the view has painted it.
int measureSeen(const QString &cache, quint64 seed, int count, int rounds)
{
    const QString folder = scaleFolder(cache, seed, count);
    if (folder.isEmpty())
        return 1;
    warmCache(QStringList(QDir(folder).absoluteFilePath(scaleName(0))));
    const QString shared = freshCacheHome(QStringLiteral("seen-cache"));
    std::vector<double> cold, seen;
    for (int round = 0; round < rounds; ++round) {
        for (const bool again : {false, true}) {
            const QString cacheHome = again ? shared : freshCacheHome(QStringLiteral("cold-cache"));
            if (!again && round == 0) {
                // The cache that every seen run finds: a cold run's.
                ScaleFigures f;
                if (!scaleChild(QStringLiteral("seen"), folder, count, &f, shared))
                    return 1;
            }
            ScaleFigures f;
            if (!scaleChild(QStringLiteral("seen"), folder, count, &f, cacheHome))
                return 1;
            (again ? seen : cold).push_back(f.fromStartMs);
        }
    }
    // The floor: the same start with an empty folder, until the view painted.
    const QString empty = scaleFolder(cache, seed, 0);
    std::vector<double> floor;
    for (int round = 0; round < rounds; ++round) {
        ScaleFigures f;
        if (empty.isEmpty() || !scaleChild(QStringLiteral("seen"), empty, 0, &f))
            return 1;
        floor.push_back(f.fromStartMs);
    }
    const double c = median(cold);
    const double w = median(seen);
    const double e = median(floor);
    std::printf("\nseen before: %d pictures (hard links to %d distinct %dx%d JPEGs) from the\n"
                "command line, from process start until every cell is painted; medians of %d\n"
                "  cold %.0f ms, seen before %.0f ms: %.2fx (aim: at most 0.1x)\n"
                "  start-up floor (an empty folder until its view painted) %.0f ms: %.2fx\n"
                "  of the cold run; seen before less that floor %.0f ms\n",
                count,
                scaleDistinct,
                scalePictureSize.width(),
                scalePictureSize.height(),
                rounds,
                c,
                w,
                w / c,
                e,
                e / c,
                w - e);
    return 0;
}

// The scale table: each count opened from the command line and from its
// middle picture with B, each in a fresh process and home.
int measureScale(const QString &cache, quint64 seed, const QList<int> &counts)
{
    std::printf("\nscale: folders of hard links to %d distinct %dx%d JPEGs, through the main\n"
                "window from process start, empty thumbnail cache, %d pool threads\n",
                scaleDistinct,
                scalePictureSize.width(),
                scalePictureSize.height(),
                QThreadPool::globalInstance()->maxThreadCount());
    std::printf("  %-8s %-8s %9s %9s %9s %9s %9s %9s %9s\n",
                "entries",
                "opened",
                "first",
                "from-exec",
                "after-End",
                "worst-key",
                "decoded",
                "peak",
                "at-20s");
    std::printf("  %-8s %-8s %9s %9s %9s %9s %9s %9s %9s\n",
                "",
                "",
                "ms",
                "ms",
                "ms",
                "ms",
                "in 10 s",
                "MiB",
                "MiB");
    for (int count : counts) {
        const QString folder = scaleFolder(cache, seed, count);
        if (folder.isEmpty())
            return 1;
        warmCache(QStringList(QDir(folder).absoluteFilePath(scaleName(0))));
        for (const QString &mode : {QStringLiteral("cmdline"), QStringLiteral("picture")}) {
            ScaleFigures f;
            if (!scaleChild(mode, folder, count, &f))
                return 1;
            std::printf("  %-8d %-8s %9.0f %9.0f %9.0f %9.0f %9d %9.1f %9.1f\n",
                        count,
                        qPrintable(mode),
                        f.firstMs,
                        f.fromStartMs,
                        f.endMs,
                        f.worstKeyMs,
                        f.decoded10s,
                        f.peakKb / 1024.0,
                        f.residentKb / 1024.0);
            std::fflush(stdout);
        }
        qint64 peerKb = 0;
        const double peer = nsxivFirstScreen(folder, &peerKb);
        std::printf("  %-8d %-8s %9s %9.0f %39s %9.1f\n",
                    count,
                    "nsxiv -t",
                    "",
                    peer,
                    "",
                    peerKb / 1024.0);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // A private home before anything reads the environment.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/varnel-bench-home-XXXXXX"));
    const auto point = [&home](const char *variable, const QString &sub) {
        const QString path = home.path() + sub;
        QDir().mkpath(path);
        qputenv(variable, QFile::encodeName(path));
    };
    point("HOME", QString());
    point("XDG_CONFIG_HOME", QStringLiteral("/.config"));
    point("XDG_DATA_HOME", QStringLiteral("/.local/share"));
    point("XDG_CACHE_HOME", QStringLiteral("/.cache"));
    point("XDG_RUNTIME_DIR", QStringLiteral("/runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    GuardedReader::initDecoderLimits();
    // The offscreen platform's remark about size hints is noise here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (!text.contains(QLatin1String("propagateSizeHints")))
            std::fprintf(stderr, "%s%s\n", type == QtDebugMsg ? "" : "warning: ", qPrintable(text));
    });

    QString cache = QDir::tempPath();
    QString phase;
    QString folder;
    quint64 seed = 20261218;
    int quality = 90;
    QList<int> counts;
    double started = -1;
    bool scale = false;
    bool seenBefore = false;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        const bool hasValue = i + 1 < argc;
        bool number = false;
        const int value = argument.toInt(&number);
        if (argument == QLatin1String("--quality") && hasValue)
            quality = QString::fromLocal8Bit(argv[++i]).toInt();
        else if (argument == QLatin1String("--seed") && hasValue)
            seed = QString::fromLocal8Bit(argv[++i]).toULongLong();
        else if (argument == QLatin1String("--phase") && hasValue)
            phase = QString::fromLocal8Bit(argv[++i]);
        else if (argument == QLatin1String("--folder") && hasValue)
            folder = QString::fromLocal8Bit(argv[++i]);
        else if (argument == QLatin1String("--started") && hasValue)
            started = QString::fromLocal8Bit(argv[++i]).toDouble();
        else if (argument == QLatin1String("--scale"))
            scale = true;
        else if (argument == QLatin1String("--seen"))
            seenBefore = true;
        else if (argument == QLatin1String("--cache-home") && hasValue)
            qputenv("XDG_CACHE_HOME", argv[++i]);
        else if (number && value > 0)
            counts << value;
        else
            cache = argument;
    }

    if (phase.startsWith(QLatin1String("scale-")))
        return scalePhase(argv[0], phase.mid(6), folder, counts.value(0), started);

    // The main window opens its first argument as a picture: it gets none.
    int appArgc = 1;
    QApplication app(appArgc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Talvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Varnel"));
    initResources();
    AppGlobals::nameFilters = &picturePatterns;
    PrefDialog::initPrefs();
    Keys::FolderDisplay.write(0); // pictures only: cell i is picture i

    if (!phase.isEmpty())
        return runPhase(phase, folder, counts.value(0));

    if (seenBefore)
        return measureSeen(cache, seed, counts.value(0, 200), 7);
    if (scale)
        return measureScale(cache,
                            seed,
                            counts.isEmpty() ? QList<int>({2000, 20000, 100000}) : counts);
    if (counts.isEmpty())
        counts = {200, 2000};
    QList<Figures> all;
    for (int count : qAsConst(counts)) {
        Figures figures;
        if (!measure(cache, seed, quality, count, &figures))
            return 1;
        all << figures;
    }
    if (all.size() > 1) {
        std::printf("\ngrowth from %d to %d pictures (%.1f would be linear)\n",
                    counts.first(),
                    counts.last(),
                    double(counts.last()) / counts.first());
        const auto growth = [&](const char *what, Phase Figures::*phase, double Figures::*ratio) {
            const Phase &a = all.first().*phase;
            const Phase &b = all.last().*phase;
            std::printf("  %-30s time %6.2f  peak %6.2f  ratio to the bare map %5.2f -> %5.2f\n",
                        what,
                        b.ms / a.ms,
                        double(b.peakGrowth) / qMax<qint64>(1, a.peakGrowth),
                        ratio ? all.first().*ratio : 1.0,
                        ratio ? all.last().*ratio : 1.0);
        };
        growth("bare QImageReader, map", &Figures::parallel, nullptr);
        growth("cold: ThumbScene in a ThumbView", &Figures::alone, &Figures::aloneRatio);
        growth("cold: in the main window", &Figures::window, &Figures::windowRatio);
    }
    return 0;
}
