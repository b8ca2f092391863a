/*
 * Times two things against real windows and temporary folders: how the browser keeps up while
 * another thread writes 5,000 pictures into the folder it shows, and what content prints cost when
 * pictures are opened or listed. The entry point redirects the home folders, creates the
 * application, runs the burst unpaced and then paced, then the print timings, and prints the
 * results to standard output. During a burst the GUI thread pumps events and counts cells while
 * the writer thread touches only files, the prepared bytes and one atomic flag. Event-loop stalls
 * are sampled by a timer running on that same GUI thread.
 */
#include "listingburst.h"

#include "app/mainwindow.h"
#include "browser/folderlist.h"
#include "browser/folderwatch.h"
#include "browser/thumbscene.h"
#include "imageview/picscene.h"
#include "imageview/picstate.h"
#include "imageview/viewfollow.h"
#include "store/contentprint.h"
#include "store/picstore.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// The seed picks both gradient hues, so nearby seeds give different files: seed 3 gives hues 3 and
// 21. Seeds 360 apart give the same picture.
QByteArray smallJpeg(int seed)
{
    QImage image(160, 120, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 160, 120);
    gradient.setColorAt(0, QColor::fromHsv(seed % 360, 200, 220));
    gradient.setColorAt(1, QColor::fromHsv((seed * 7) % 360, 150, 90));
    painter.fillRect(image.rect(), gradient);
    // The painter has to let go of the image before it is encoded below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// True only if the file opened and took every byte. An existing file of that name is truncated.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The longest gap between ticks of a zero-delay timer, in ms: how long the
// event loop was held at most.
struct StallMeter
{
    QTimer tick;
    QElapsedTimer clock;
    qint64 last = 0;
    // Only a tick closes a gap, so a stall still under way when this is read is not in it. Ticks
    // at 3, 5 and 45 ms after the start leave 40 ms here.
    qint64 longestNs = 0;
    void start()
    {
        clock.start();
        last = clock.nsecsElapsed();
        longestNs = 0;
        // The lambda holds this, so the meter must stay where it is while ticking. Each call of
        // start() adds another connection; call it once per meter.
        QObject::connect(&tick, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            longestNs = std::max(longestNs, now - last);
            last = now;
        });
        tick.start(0);
    }
    double longestMs() const { return longestNs / 1e6; }
};

// pauseEvery: the writer rests a millisecond after that many files (0: never),
// as a camera import or a copy from a slower disk goes.
void burst(const QString &parent, int pauseEvery)
{
    QTemporaryDir dir(parent + QStringLiteral("/varnel-burst-XXXXXX"));
    const QByteArray first = smallJpeg(0);
    // Number 0 is in place before the folder is opened; the writer starts at 1 and so never
    // overwrites it.
    writeFile(dir.filePath(QStringLiteral("IMG_00000.jpg")), first);
    MainWindow window;
    window.resize(1200, 800);
    window.show();
    QCoreApplication::processEvents();
    window.openFolder(dir.path());
    ThumbScene *scene = window.browserScene();

    // A second without new files gives the baseline stall that is printed beside the burst's own.
    StallMeter idle;
    idle.start();
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double idleMs = idle.longestMs();
    // Stopped so that its zero-delay ticks do not add work to the loop measured next.
    idle.tick.stop();

    constexpr int count = 5000;
    // Encoded before the clock starts, so the writer's time holds no JPEG work. File 5 gets the
    // bytes of seed 6, file 16 those of seed 1.
    std::vector<QByteArray> contents;
    for (int i = 0; i < 16; ++i)
        contents.push_back(smallJpeg(i + 1));
    std::atomic<bool> written {false};
    StallMeter meter;
    meter.start();
    QElapsedTimer clock;
    clock.start();
    qint64 writtenMs = 0;
    // Counted before the writer starts: with one cell already shown, the target is 5,001.
    const int cells = scene->thumbnails().size() + count;
    // The thread borrows dir, contents and written by reference, so it must be joined before they
    // go out of scope.
    std::thread writer([&] {
        for (int i = 1; i <= count; ++i) {
            writeFile(dir.filePath(QString::asprintf("IMG_%05d.jpg", i)), contents[i % 16]);
            // The test for zero comes first and guards the modulo. With 1, the sleeps alone add at
            // least 5 seconds over the 5,000 files.
            if (pauseEvery > 0 && i % pauseEvery == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        written = true;
    });
    // Ends when all cells are in or after two minutes, so lost files cannot hang the run; the
    // printed cell count shows which it was.
    while (scene->thumbnails().size() < cells && clock.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Polled between event passes, so the figure can be late by the length of one pass.
        if (written && writtenMs == 0)
            writtenMs = clock.elapsed();
    }
    // Read before the join, so waiting for the writer does not count.
    const qint64 allInMs = clock.elapsed();
    writer.join();
    std::printf("\nburst of %d new pictures into a shown folder (browser), %s\n",
                count,
                pauseEvery > 0 ? "paced" : "as fast as the disk takes them");
    std::printf("  written by the other thread in  %8lld ms\n", (long long)writtenMs);
    std::printf("  every cell in after             %8lld ms (%d cells)\n",
                (long long)allInMs,
                int(scene->thumbnails().size()));
    std::printf("  batches taken                   %8d\n", window.folderWatcher()->batchesTaken());
    std::printf("  longest event-loop stall        %8.1f ms (idle window: %.1f ms)\n",
                meter.longestMs(),
                idleMs);
    meter.tick.stop();
}

// Sorts its own copy, leaving the caller's order alone. The list must not be empty; nine values
// give the one at index 4.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The prints beside the opening of pictures: each picture of a folder opened
// in the image view with the view-follow look-up on and off, in turn; and
// what printing every file of a 10,000-picture folder would add to its
// listing (the prints are not made when a folder is listed).
void printCosts(const QString &parent)
{
    QTemporaryDir dir(parent + QStringLiteral("/varnel-prints-XXXXXX"));
    constexpr int pictures = 120;
    for (int i = 0; i < pictures; ++i)
        writeFile(dir.filePath(QString::asprintf("P_%04d.jpg", i)), smallJpeg(i));
    MainWindow window;
    window.resize(1200, 800);
    window.show();
    QCoreApplication::processEvents();
    std::vector<double> on, off, ratios;
    for (int round = 0; round < 9; ++round) {
        // Both settings run within each round, so a slow drift of the machine affects the two
        // about equally.
        for (bool follow : {true, false}) {
            ViewFollow::enabled = follow;
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < pictures; ++i) {
                window.openFile(dir.filePath(QString::asprintf("P_%04d.jpg", i)));
                // Inside the timed span, so events that opening leaves pending count towards its
                // cost.
                QCoreApplication::processEvents();
            }
            (follow ? on : off).push_back(timer.nsecsElapsed() / 1e6 / pictures);
        }
        // Both lists have just gained this round's value, so the pair belongs together. 2.2 ms
        // against 2.0 ms gives 1.1, which is printed as +10.0 %.
        ratios.push_back(on.back() / off.back());
    }
    // The switch is shared state and the last pass left it off.
    ViewFollow::enabled = true;
    const double withPrints = median(on);
    const double without = median(off);
    std::printf("\nopening a picture (160 x 120 JPEG, %d in turn, 9 rounds, median; the\n"
                "ratio is the median of the rounds' ratios)\n",
                pictures);
    std::printf("  with the print and its look-up  %8.3f ms\n", withPrints);
    std::printf("  without                         %8.3f ms  (with: %+.1f %%)\n",
                without,
                (median(ratios) - 1) * 100);

    QTemporaryDir large(parent + QStringLiteral("/varnel-prints-XXXXXX"));
    const QByteArray bytes = smallJpeg(3);
    for (int i = 0; i < 10000; ++i)
        writeFile(large.filePath(QString::asprintf("L_%05d.jpg", i)), bytes);
    std::vector<double> listing, printing;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        FolderList *list = new FolderList;
        list->load(large.path());
        listing.push_back(timer.nsecsElapsed() / 1e6);
        // Restarted so that the printing time does not include the load.
        timer.restart();
        for (const PicState *entry : list->entries)
            ContentPrint::of(list->entryPath(entry->name));
        printing.push_back(timer.nsecsElapsed() / 1e6);
        // Released after both figures are stored, so giving the list up is in neither.
        list->release();
    }
    std::printf("\n10,000 pictures, 5 rounds, median\n");
    std::printf("  first opening (FolderList::load) %7.1f ms; the prints add nothing to it\n",
                median(listing));
    std::printf("  printing all 10,000 (not done)   %7.1f ms  (%.0f %% of the listing)\n",
                median(printing),
                median(printing) / median(listing) * 100);
}

} // namespace

int runListingBurst(int argc, char *argv[])
{
    // Declared before the application, so the folder is removed only after the application is
    // destroyed.
    QTemporaryDir home;
    // The environment must be set before QApplication is constructed, which reads the platform
    // from it.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/.local/share")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + QStringLiteral("/.cache")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The second argument names where the test folders go, which decides the disk being measured;
    // without it the system's temporary folder is used.
    const QString parent = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
    burst(parent, 0);
    burst(parent, 1);
    printCosts(parent);
    // Closed while the application and the temporary home both still exist.
    PicStore::instance().close();
    return 0;
}
