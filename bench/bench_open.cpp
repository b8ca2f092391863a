// Times opening a picture the way the program does, against the bare decoder.
//
// 1. A generated 6000 x 4000 JPEG: the time from MainWindow::openFile until
//    the image view has first painted it (a real window, shown offscreen),
//    against a bare QImageReader::read of the same file. Each is measured in
//    a child process of its own, so that one's peak memory (VmHWM) does not
//    hide the other's; both are set against the decoded size (w x h x 4).
// 2. A folder of 50 generated 4000 x 3000 JPEGs: the median time of a step
//    to the next picture (PicScene::navigate until painted).
//    "bench_open ROUNDS viewing" times the same steps with the navigator
//    off and on (hidden, the pictures fitted), with the checkerboard on
//    (the JPEGs are opaque), and at 100 % through Keep Zoom While Stepping
//    with the navigator off and showing. Measured on a shared, busy machine
//    (load 10-17 on 15 cores; medians of 7 rounds, ms): off 64.5 (min 34.0),
//    navigator hidden 63.8 (min 34.1), checkerboard 64.8 (min 33.7); at 100 %
//    navigator off 57.7, showing 59.1 (its overview made once per picture).
// 3. Start-up as the program runs it: a fresh process given a picture on
//    its command line, from entering main() until the image view has first
//    painted that picture (QApplication, MainWindow with its whole command
//    surface, show, the event loop, mainWindowOpened, openFile, the paint).
//    Done for a 4000 x 3000 photo and a 1600 x 1200 picture, several runs
//    each after one unmeasured run (which creates the database and settings).
//
// Start-up figures kept from before the menus, tool bar, context menus and
// shortcuts existed (RelWithDebInfo, offscreen, a shared 16-core machine;
// medians of 31 runs, two sessions of three):
//   4000 x 3000 photo:   100.4 ms (min 96.7), of which MainWindow 10.2 ms
//   1600 x 1200 picture:  31.4 ms (min 29.9), of which MainWindow  9.8 ms
// With the whole command surface, measured in five sessions that alternated
// the program from before with this one (31 runs each; the machine was busier
// than for the figures above, and session medians moved by up to 10 %):
//   4000 x 3000 photo:   session medians before 101.3-107.6 ms (median 103.0),
//                        now 104.3-116.9 ms (median 108.8); fastest runs
//                        97.9 ms before, 101.6 ms now
//   1600 x 1200 picture: before 32.7-39.4 ms (median 33.4), now 35.2-45.6 ms
//                        (median 35.7); fastest runs 30.5 ms and 33.8 ms
// The surface costs about 3 ms of a start-up, whatever the picture: building
// it (0.5 ms; its icons are decoded only when drawn), laying out the bars at
// show (0.5 ms), and painting the menu bar's text (the first text the program
// draws) and the tool bar's 13 buttons in the first frame (1.5 ms). For the
// 12-megapixel photo that is +3.8 % on the fastest runs (+5.6 % on the
// medians of this busy machine's sessions); for the 2-megapixel picture,
// whose whole start-up is 31-33 ms, it is +7 to +11 %.
//
// With the desktop's extra image plugins installed (HEIF, AVIF, JPEG XL,
// raw files...), Qt's readers that detect the format loaded all of them
// before the first picture: the style's extension arrows, the command
// icons and the picture itself each asked every plugin. Readers now name
// their format and detect nothing (same machine, two runs of 15 each, the
// two builds alternating, pinned to two cores):
//   4000 x 3000 photo:   100.5-101.9 ms before, 63.2-63.5 ms after
//   1600 x 1200 picture:  49.8-53.9 ms before, 30.0-32.0 ms after
//   (MainWindow 26-32 ms before, 8-12 ms after)
//
// 3. First pixels: from the moment a process is started until its first
//    paint shows the picture, the program (main's own path: the application,
//    the main window, the command-line picture) against a bare Qt program
//    doing the least that shows the picture (QImageReader, then drawImage in
//    a plain widget of the window's size), for the 24-megapixel JPEG (bare:
//    decoded whole, and decoded at window size) and for a 1200 x 800 JPEG;
//    and a step to the next 12-megapixel JPEG after a pause, with and
//    without the neighbour prefetched, against the bare program reading the
//    next file. Every run is a process of its own; ratios are the medians of
//    the rounds' ratios.
//
// 4. Real window, from outside (bench_open x [rounds]; also at the end of a
//    full run): the benchmark starts an Xvfb of its own (1920x1080, no window
//    manager) and, round by round, the program (build/bin/varnel), the floor
//    (bench/floorview: a bare Qt program, QApplication + QImageReader +
//    drawImage in a 1200x900 widget, QT_XCB_GL_INTEGRATION=none as the
//    program sets it) and feh, each on the same picture. Each is watched
//    from outside (xwatch.h): the clock runs from just before fork+exec until
//    the middle of its window shows the picture on the server; then, after
//    1.5 s (2.5 s for 24 MP) for the neighbour's prefetch and the held work,
//    its VmRSS is read from /proc/<pid>/status, as for feh. The program's
//    settings hold a 1200x900 window and its store exists (a second start).
//    Figures printed by the first run of this mode (9 rounds, the machine
//    shared with other builds, load 15-25, no D-Bus session bus):
//      1200x800 JPEG alone:    program 41.7 ms (mapped 29.0), floor 30.0 ms
//                              (22.7), feh 19.6 ms: 1.41x the floor, 2.14x feh
//                              (aims 1.1x and 1.2x: not met)
//      RSS:                    program 49.4 MiB, floor 31.9, feh 14.3:
//                              3.46x feh (aim 1.5x: not met; the floor alone
//                              is 2.2x feh)
//      with a 1200x800 neighbour: 53.1 MiB (+3.7, the neighbour decoded)
//      24 MP JPEG alone:       program 96.5 ms, floor 149.5, feh 139.7
//                              (0.70x feh); RSS 137.4 MiB, floor 120.0, feh
//                              102.2: 1.34x feh (aim 1.1x: not met)
//    Where the 1200x800 picture's milliseconds go (VARNEL_STARTUP_TRACE marks
//    against the watcher's clock, typical run before the change below):
//       0   -  9.0  exec until main: loading ~100 shared libraries (the floor
//                   takes 5.0 with 71); the Multimedia stack alone brings
//                   PulseAudio, its codecs, QtNetwork and Kerberos
//       9.0 - 17.9  QApplication (X connection, xcb plugin, input context);
//                   the floor takes the same
//      17.9 - 18.8  the picture read ahead on a thread, the views
//      18.8 - 21.5  the menu bar: Qt's platform theme connects to the D-Bus
//                   session bus and asks for a global menu (1.7 ms with a
//                   bus, 2.7 without: libdbus tries to autolaunch one)
//      21.5 - 26.3  the status bar's first font metrics (fontconfig's
//                   configuration, about 3 ms, then Qt's font database), the
//                   tool bar and the catalogue; the first button text
//                   creates the accessibility bridge, another D-Bus query
//      26.3 - 28.2  show: polish, layout, the X window
//      28.2 - 31.1  the start-up step: geometry restored and scenes attached
//                   (1.4), the store (QSQLITE plugin 1.0, open and schema
//                   0.4), the listing (0.2), the picture set (0.2)
//      31.1 - 35.7  the first frame: background 0.4, the picture 2.2 (drawn
//                   smoothly into a view a few pixels smaller than it), the
//                   menu bar's text 1.1 (the first glyphs), the tool bar 0.6
//      35.7 - ~40   the frame reaches the screen
//    Now the fonts' configuration is read on a thread from just before
//    QApplication (the commands take 4.7-6.5 ms instead of 7.5-8.4 by the
//    marks, though QApplication itself, sharing the process's memory map
//    with that thread, takes 11.5 instead of 9), and the SQLite driver's
//    library is mapped on a pool thread while the window is built (the
//    store's open went from 1.3-1.8 ms to 0.5). From outside, 11 rounds
//    alternating the program before these changes, now, the floor and feh
//    (load 8-12): before 38.9 ms, now 35.5 ms, floor 27.5, feh 18.0; that
//    is 1.29x the floor (was 1.41x) and 1.97x feh (was 2.16x). RSS did not
//    move (48.5 MiB).
//    Where the 49.4 MiB go (smaps, 1200x800 alone): file pages of shared
//    libraries 35 MiB (Qt Core/Gui/Widgets 12.6, C/C++ runtime 3.7,
//    Multimedia with PulseAudio, codecs, QtNetwork, Kerberos 3.6, xcb
//    platform and X libraries 3.3, ICU 2.4, fonts 2.3, glib and D-Bus 2.0,
//    LibRaw, lcms, JPEG, PNG and zlib 1.8, exiv2 1.8, SQLite and QtSql 1.5,
//    GL dispatch 1.0, the program 0.9, PrintSupport, Svg, Concurrent 0.5);
//    the X backing store shared with the server 4.1 (1200x900x4); anonymous
//    memory 6.8 (the picture 3.7, malloc's heap 1.5, thread stacks and
//    arenas 1.6). Private dirty memory is 9 MiB in all: what is left beyond
//    the picture is the libraries' pages, most of which any Qt program
//    shares (the floor's 31.9 MiB are 21.5 of libraries, 4.1 of backing
//    store and 6 of anonymous memory, its picture included).
//
// Runs in a private temporary home made before any application object;
// the children inherit it. Prints the figures; checks nothing.
//
// Usage: bench_open [rounds] [first]   (default 3; the medians of the rounds
//        are shown; with "first", only the first-pixel figures)
//        bench_open startup [runs]   (only measurement 3; default 15 runs)
//        bench_open x [rounds]       (only measurement 4; default 7 rounds)

#include "app/mainwindow.h"
#include "benchsupport.h"
#include "procstatus.h"
#ifdef VARNEL_BENCH_HAVE_XCB
#include "xwatch.h"
#endif
#include "app/quickiconstyle.h"
#include "app/resources.h"
#include "app/viewids.h"
#include "app/viewstack.h"
#include "base/backdrop.h"
#include "base/prompts.h"
#include "base/settingskeys.h"
#include "decode/guardedreader.h"
#include "decode/picturedecoder.h"
#include "imageview/pic.h"
#include "imageview/picscene.h"
#include "imageview/picview.h"
#include "imageview/toolids.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QKeyEvent>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using Bench::PaintWatch;
using Bench::photoLike;
using Bench::waitForPaint;

namespace {

const char phaseOption[] = "--phase";
// Set in the environment of a start-up child, whose first argument is then
// the picture, as the program's own would be.
const char startupVariable[] = "VARNEL_BENCH_STARTUP";
const QSize startupSmallSize(1600, 1200); // the start-up figures' small picture
const QSize bigSize(6000, 4000);
const QSize stepSize(4000, 3000);
constexpr int stepFiles = 50;

double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

using ProcStatus::statusKb;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool writeJpeg(const QString &path, const QImage &image)
{
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    return writer.write(image);
}

// Message boxes are printed and answered; the Open dialog is cancelled.
void answerPrompts()
{
    Prompts::setResponder([](const Prompts::Request &request) -> QVariant {
        if (request.kind == Prompts::OpenFile || request.kind == Prompts::SaveFile)
            return QString();
        std::fprintf(stderr, "%s: %s\n", qPrintable(request.title), qPrintable(request.text));
        return int(QMessageBox::Ok);
    });
}

struct Shown
{
    MainWindow *window;
    PicView *view;
    PaintWatch watch;
};

// A shown main window with a small picture opened, so that plugins, the store
// and the window's first paints are behind us.
bool prepareWindow(Shown &shown, const QString &warmUp)
{
    shown.window->resize(1200, 900);
    shown.window->show();
    QElapsedTimer limit;
    limit.start();
    while (!shown.window->isVisible() && limit.elapsed() < 5000)
        QCoreApplication::processEvents();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    BaseView *page = shown.window->views()->view(ViewId::Image);
    shown.view = page ? page->asPicView() : nullptr;
    if (!shown.view)
        return false;
    shown.view->viewport()->installEventFilter(&shown.watch);
    shown.window->openFile(warmUp);
    shown.watch.painted = false;
    shown.view->viewport()->update();
    return waitForPaint(shown.watch);
}

int phaseReader(const QString &file, const QString &warmUp)
{
    QImageReader(warmUp).read(); // the JPEG plugin is loaded before the clock runs
    const qint64 baseline = statusKb("VmHWM");
    QElapsedTimer timer;
    timer.start();
    QImageReader reader(file);
    const QImage image = reader.read();
    const double ms = msSince(timer);
    if (image.isNull())
        return 1;
    std::printf("ms %.3f\nbaselineKb %lld\npeakKb %lld\n", ms, baseline, statusKb("VmHWM"));
    return 0;
}

int phaseOpen(const QString &file, const QString &warmUp)
{
    MainWindow window;
    Shown shown {&window, nullptr, {}};
    if (!prepareWindow(shown, warmUp))
        return 1;
    const qint64 baseline = statusKb("VmHWM");
    shown.watch.painted = false;
    QElapsedTimer timer;
    timer.start();
    window.openFile(file);
    const double openMs = msSince(timer);
    if (!waitForPaint(shown.watch))
        return 2;
    const double totalMs = msSince(timer);
    if (window.imageScene()->contentRect().size() != QSizeF(bigSize))
        return 3;
    std::printf("ms %.3f\nopenMs %.3f\nbaselineKb %lld\npeakKb %lld\n",
                totalMs,
                openMs,
                baseline,
                statusKb("VmHWM"));
    window.close();
    return 0;
}

// options: the words after "step-" in the phase: "nonav" the navigator
// turned off, "checker" the checkerboard behind transparent pictures (the
// JPEGs have none), "zoomed" each picture at Actual Size through Keep Zoom
// While Stepping, so that the navigator shows at every step.
int phaseStep(const QString &folder, const QString &warmUp, const QStringList &options = {})
{
    MainWindow window;
    Shown shown {&window, nullptr, {}};
    if (!prepareWindow(shown, warmUp))
        return 1;
    Keys::ShowNavigator.write(!options.contains(QLatin1String("nonav")));
    if (BaseView *page = window.views()->view(ViewId::Image))
        page->loadPrefs();
    Backdrop::set(options.contains(QLatin1String("checker")) ? Backdrop::Checkerboard
                                                             : Backdrop::ViewBackground,
                  0);
    const bool zoomed = options.contains(QLatin1String("zoomed"));
    PicScene::setKeepZoom(zoomed);
    shown.watch.painted = false;
    window.openFile(QDir(folder).filePath(QStringLiteral("step-00.jpg")));
    if (!waitForPaint(shown.watch))
        return 2;
    if (zoomed) {
        window.imageScene()->setZoom(QPointF(), 1.0);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    const qint64 baseline = statusKb("VmHWM");
    std::vector<double> steps;
    for (int i = 0; i < stepFiles; ++i) {
        shown.watch.painted = false;
        QElapsedTimer timer;
        timer.start();
        window.imageScene()->navigate(NavCode::Next);
        if (!waitForPaint(shown.watch))
            return 3;
        steps.push_back(msSince(timer));
    }
    std::printf("medianMs %.3f\nminMs %.3f\nmaxMs %.3f\nbaselineKb %lld\npeakKb %lld\n",
                median(steps),
                *std::min_element(steps.begin(), steps.end()),
                *std::max_element(steps.begin(), steps.end()),
                baseline,
                statusKb("VmHWM"));
    window.close();
    return 0;
}

// Holding Right: the first press, then repeats at rate a second as a window
// system delivers them (the repeats that fell due while the program was
// busy arrive together, as queued X events do), let go half an interval
// after the last of heldRepeats.
// Prints the pictures painted (each file counted once), where the steps
// were when the key was let go (the position the presses give), the
// picture on screen at that moment, where the program came to rest, how
// long after the release it went on stepping or loading, and the longest
// time the window did not answer while the key was held.
// Measured offscreen (12 MP JPEGs, a 1200 x 900 window, 6 cores):
//   rate   painted   on screen at release   rest   stall (ms)
//   25/s   41 (41)   41 (41)                41     10 (40)
//   40/s   38 (11)   41 (38)                41      9 (331)
//   60/s   34 (6)    41 (23)                41      8 (392)
// in brackets every step loaded at once, as before: at 60/s it went on
// stepping 0.7 s after the release and came to rest 18 pictures past the
// one on screen. From outside, the real binary under Xvfb and openbox
// (xset r rate 250 RATE; xdotool keydown Right, keyup after 40 repeats'
// time; the picture on screen read from a screenshot's colour), it rested
// on the picture on screen at the release at 25, 40 and 60 a second.
constexpr int heldRepeats = 40;
// The pause before the key goes down: what the first picture started is over.
constexpr int heldPauseMs = 600;
void pause(int ms);

class HeldPaints : public QObject
{
public:
    PicScene *scene = nullptr;
    QSet<QString> painted;
    QString onScreen; // the picture last painted
    qint64 lastKey = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !scene->isLoadPending()) {
            const qint64 key = scene->picture()->picture().cacheKey();
            if (key != lastKey) {
                lastKey = key;
                onScreen = QFileInfo(scene->currentFilePath()).fileName();
                painted.insert(onScreen);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

int phaseHeld(const QString &folder, const QString &warmUp, int rate, bool coalescing)
{
    PicScene::setCoalescing(coalescing);
    MainWindow window;
    Shown shown {&window, nullptr, {}};
    if (!prepareWindow(shown, warmUp))
        return 1;
    shown.watch.painted = false;
    window.openFile(QDir(folder).filePath(QStringLiteral("step-00.jpg")));
    if (!waitForPaint(shown.watch))
        return 2;
    pause(heldPauseMs);
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    shown.view->setFocus();
    PicScene *scene = window.imageScene();
    HeldPaints paints;
    paints.scene = scene;
    shown.view->viewport()->installEventFilter(&paints);
    const auto key = [&](bool press, bool repeat) {
        QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease,
                        Qt::Key_Right,
                        Qt::NoModifier,
                        QString(),
                        repeat);
        if (press)
            QTest::simulateEvent(shown.view,
                                 press,
                                 Qt::Key_Right,
                                 Qt::NoModifier,
                                 QString(),
                                 repeat);
        else
            QCoreApplication::sendEvent(shown.view, &event);
    };
    const auto stepsFrom = [](const QString &name) { return name.mid(5, 2).toInt(); };

    QElapsedTimer clock;
    clock.start();
    key(true, false);
    int sent = 0;
    double releaseMs = 0;
    double longestGapMs = 0;
    double lastTickMs = 0;
    QString onScreenAtRelease;
    QEventLoop loop;
    QTimer sender;
    sender.setInterval(1);
    QObject::connect(&sender, &QTimer::timeout, [&] {
        const double now = msSince(clock);
        longestGapMs = qMax(longestGapMs, now - lastTickMs);
        lastTickMs = now;
        const int due = qMin(heldRepeats, int(now * rate / 1000));
        while (sent < due) {
            key(false, true);
            key(true, true);
            ++sent;
        }
        // Let go halfway to the repeat that would have come next, on time
        // whatever the program still has to do.
        if (sent == heldRepeats && releaseMs == 0 && now >= (heldRepeats + 0.5) * 1000 / rate) {
            releaseMs = now;
            onScreenAtRelease = paints.onScreen;
            key(false, false);
            sender.stop();
            loop.quit();
        }
    });
    sender.start();
    loop.exec();
    // Rest: no step waits and the picture reached is whole and painted.
    Pic *pic = scene->picture();
    QElapsedTimer limit;
    limit.start();
    while ((scene->isLoadPending() || pic->isReduced()) && limit.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    pause(50);
    const double restMs = msSince(clock) - releaseMs;
    const QString rest = QFileInfo(scene->currentFilePath()).fileName();
    std::printf("painted %d\nstepsAtRelease %d\nonScreenAtRelease %d\nrest %d\n"
                "afterReleaseMs %.3f\nlongestGapMs %.3f\n",
                int(paints.painted.size()),
                1 + heldRepeats,
                stepsFrom(onScreenAtRelease),
                stepsFrom(rest),
                restMs,
                longestGapMs);
    window.close();
    return 0;
}

// Ends the event loop once the image view has painted the picture of the
// given size; the time is taken when control is back in the loop, that is
// after the paint.
class FirstPicturePaint : public QObject
{
public:
    FirstPicturePaint(MainWindow &window, const QSize &size, const QElapsedTimer &clock)
        : window(window)
        , size(size)
        , clock(clock)
    { }
    double ms = -1;
    QWidget *viewport = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched == viewport && ms < 0 && !armed
            && window.imageScene()->contentRect().size() == QSizeF(size)) {
            armed = true;
            QTimer::singleShot(0, this, [this] {
                ms = msSince(clock);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    MainWindow &window;
    QSize size;
    const QElapsedTimer &clock;
    bool armed = false;
};

// The program's own main(), with a clock and a watch on the first paint.
int phaseStartup(int argc, char *argv[], const QElapsedTimer &clock)
{
    const QList<QByteArray> dimensions = qgetenv(startupVariable).split('x');
    const QSize size(dimensions.value(0).toInt(), dimensions.value(1).toInt());
    GuardedReader::initDecoderLimits();
    QApplication application(argc, argv);
    initResources();
    QuickIconStyle::install();
    answerPrompts();
    const double applicationMs = msSince(clock);
    int result;
    {
        MainWindow window;
        const double constructedMs = msSince(clock);
        FirstPicturePaint watch(window, size, clock);
        BaseView *page = window.views()->view(ViewId::Image);
        if (!page)
            return 1;
        watch.viewport = page->viewport();
        watch.viewport->installEventFilter(&watch);
        QTimer::singleShot(20000, &application, &QCoreApplication::quit);
        window.show();
        result = application.exec();
        if (result != 0 || watch.ms < 0)
            return 2;
        std::printf("ms %.3f\napplicationMs %.3f\nconstructMs %.3f\n",
                    watch.ms,
                    applicationMs,
                    constructedMs - applicationMs);
    }
    return result;
}

int runPhase(int argc, char *argv[])
{
    if (argc < 5)
        return 9;
    const QString phase = QString::fromLocal8Bit(argv[2]);
    const QString target = QString::fromLocal8Bit(argv[3]);
    const QString warmUp = QString::fromLocal8Bit(argv[4]);
    GuardedReader::initDecoderLimits();
    QApplication app(argc, argv);
    initResources();
    answerPrompts();
    if (phase == QLatin1String("reader"))
        return phaseReader(target, warmUp);
    if (phase == QLatin1String("open"))
        return phaseOpen(target, warmUp);
    if (phase == QLatin1String("step"))
        return phaseStep(target, warmUp);
    if (phase.startsWith(QLatin1String("step-")))
        return phaseStep(target, warmUp, phase.mid(5).split(QLatin1Char('-')));
    // "held-RATE", or "held-RATE-queued" with every step loaded at once
    if (phase.startsWith(QLatin1String("held-")))
        return phaseHeld(target,
                         warmUp,
                         phase.section(QLatin1Char('-'), 1, 1).toInt(),
                         !phase.endsWith(QLatin1String("-queued")));
    return 9;
}

// Runs this program with arguments in a child process; its "key value"
// lines, or empty on failure.
QHash<QString, double> childValues(const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    QHash<QString, double> values;
    if (!process.waitForFinished(timeoutMs) || process.exitCode() != 0) {
        std::fprintf(stderr,
                     "%s failed (exit %d)\n",
                     qPrintable(arguments.join(' ')),
                     process.exitCode());
        process.kill();
        process.waitForFinished(5000);
        return values;
    }
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            values.insert(QString::fromLatin1(parts.at(0)), parts.at(1).toDouble());
    }
    return values;
}

// Runs one phase in a child process; its "key value" lines, or empty on failure.
QHash<QString, double> child(const QString &phase, const QString &target, const QString &warmUp)
{
    return childValues({QString::fromLatin1(phaseOption), phase, target, warmUp}, 300000);
}

double mb(double kb)
{
    return kb / 1024.0;
}

// First pixels ---------------------------------------------------------------

const char firstOption[] = "--first";
const QSize smallSize(1200, 800);
// The window of the first-pixel runs (the program restores it from its
// settings; the bare program takes it as it is).
const QSize firstWindowSize(1200, 900);
constexpr int firstSteps = 12;
// Time a user looks at a picture before the next: what was started in the
// background has finished by then.
constexpr int stepPauseMs = 600;

qint64 monotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double msFrom(qint64 sinceNs)
{
    return (monotonicNs() - sinceNs) / 1e6;
}

// Runs the event loop for ms, sleeping between events.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Calls done() right after the first paint of widget for which ready() holds
// (the paint handled, not merely started).
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *widget, std::function<bool()> ready, std::function<void()> done)
        : ready(std::move(ready))
        , done(std::move(done))
    {
        widget->installEventFilter(this);
    }
    void arm() { armed = true; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (armed && event->type() == QEvent::Paint && ready()) {
            armed = false;
            QTimer::singleShot(0, this, [this] { done(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> ready;
    std::function<void()> done;
    bool armed = true;
};

// The bare program: one picture read by QImageReader (whole, or decoded at
// the size it is shown at), drawn scaled into a plain widget.
class BareView : public QWidget
{
public:
    QImage picture;

    static QRect fitted(const QSize &picture, const QSize &into)
    {
        QSize shown = picture.scaled(into, Qt::KeepAspectRatio);
        if (shown.width() > picture.width())
            shown = picture;
        QRect r(QPoint(0, 0), shown);
        r.moveCenter(QRect(QPoint(0, 0), into).center());
        return r;
    }
    void show(const QString &path, bool scaled)
    {
        QImageReader reader(path);
        if (scaled) {
            const QSize shown = fitted(reader.size(), size()).size();
            if (shown.width() < reader.size().width())
                reader.setScaledSize(shown);
        }
        picture = reader.read();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(fitted(picture.size(), size()), picture);
    }
};

// argv: --first KIND TARGET SINCE_NS. Prints "ms <first pixels>" and, for
// the step kinds, "stepMs <median>" after a pause per step.
int runFirstPixels(int argc, char *argv[])
{
    if (argc < 5)
        return 9;
    const QString kind = QString::fromLocal8Bit(argv[2]);
    const QString target = QString::fromLocal8Bit(argv[3]);
    const qint64 since = QByteArray(argv[4]).toLongLong();
    const bool steps = kind.contains(QLatin1String("step"));
    const bool bare = kind.startsWith(QLatin1String("bare"));
    const QString file = steps ? QDir(target).filePath(QStringLiteral("step-00.jpg")) : target;

    if (bare) {
        QApplication app(argc, argv);
        const bool scaled = kind.contains(QLatin1String("scaled"));
        BareView view;
        view.resize(firstWindowSize);
        double firstMs = -1;
        std::vector<double> stepMs;
        int next = 1;
        qint64 stepStart = 0;
        std::function<void()> step;
        FirstPaint *watch = nullptr;
        watch = new FirstPaint(
                &view,
                [&] { return !view.picture.isNull(); },
                [&] {
                    if (firstMs < 0)
                        firstMs = msFrom(since);
                    else
                        stepMs.push_back(msFrom(stepStart));
                    if (!steps || next > firstSteps) {
                        app.quit();
                        return;
                    }
                    pause(stepPauseMs);
                    stepStart = monotonicNs();
                    view.show(QDir(target).filePath(QString::asprintf("step-%02d.jpg", next++)),
                              scaled);
                    watch->arm();
                });
        view.show(file, scaled);
        view.QWidget::show();
        app.exec();
        delete watch;
        std::printf("ms %.3f\nstepMs %.3f\n", firstMs, median(stepMs));
        return firstMs < 0 ? 1 : 0;
    }

    // The program, as main() runs it: the picture is its one argument.
    GuardedReader::initDecoderLimits();
    if (kind.endsWith(QLatin1String("plain")))
        PictureDecoder::setPrefetching(false);
    QByteArray fileArgument = QFile::encodeName(file);
    char *programArgv[] = {argv[0], fileArgument.data(), nullptr};
    int programArgc = 2;
    QApplication app(programArgc, programArgv);
    initResources();
    QuickIconStyle::install();
    answerPrompts();
    double firstMs = -1;
    std::vector<double> stepMs;
    {
        MainWindow window;
        BaseView *page = window.views()->view(ViewId::Image);
        PicScene *scene = window.imageScene();
        if (!page || !scene)
            return 2;
        int done = 0;
        qint64 stepStart = 0;
        FirstPaint *watch = nullptr;
        watch = new FirstPaint(
                page->viewport(),
                [&] { return !scene->isPictureEmpty(); },
                [&] {
                    if (firstMs < 0)
                        firstMs = msFrom(since);
                    else
                        stepMs.push_back(msFrom(stepStart));
                    if (!steps || done++ >= firstSteps) {
                        app.quit();
                        return;
                    }
                    pause(stepPauseMs);
                    stepStart = monotonicNs();
                    scene->navigate(NavCode::Next);
                    watch->arm();
                });
        window.show();
        app.exec();
        delete watch;
    }
    std::printf("ms %.3f\nstepMs %.3f\n", firstMs, median(stepMs));
    return firstMs < 0 ? 1 : 0;
}

// One first-pixel run in a child process: its "key value" lines.
QHash<QString, double> firstChild(const QString &kind, const QString &target)
{
    const QString since = QString::number(monotonicNs());
    return childValues({QString::fromLatin1(firstOption), kind, target, since}, 120000);
}

// The program's window geometry as a user's settings would hold it, and the
// store created: the first-pixel runs start as a second start does.
int runFirstPrepare(int argc, char *argv[])
{
    char *programArgv[] = {argv[0], nullptr};
    int programArgc = 1;
    QApplication app(programArgc, programArgv);
    initResources();
    answerPrompts();
    MainWindow window;
    window.resize(firstWindowSize);
    window.show();
    pause(200);
    window.close();
    Q_UNUSED(argc)
    return 0;
}

// Pairs of runs, program and baseline in turn; figures of both and the
// median of the pairs' ratios.
struct Pairing
{
    std::vector<double> program, baseline, ratio;
};

void pairUp(Pairing &pairs,
            const QString &kind,
            const QString &baseKind,
            const QString &target,
            const QString &key)
{
    const QHash<QString, double> a = firstChild(kind, target);
    const QHash<QString, double> b = firstChild(baseKind, target);
    if (a.isEmpty() || b.isEmpty())
        return;
    pairs.program.push_back(a.value(key));
    pairs.baseline.push_back(b.value(key));
    pairs.ratio.push_back(a.value(key) / b.value(key));
}

void printPairing(const char *what, const char *against, const Pairing &pairs, const char *aim)
{
    std::printf("  %-34s %8.1f ms  %-26s %8.1f ms  ratio %5.2f  %s\n",
                what,
                median(pairs.program),
                against,
                median(pairs.baseline),
                median(pairs.ratio),
                aim);
}

int measureFirstPixels(const QString &root, const QString &big, int rounds)
{
    const QString small = QDir(root).filePath(QStringLiteral("small/photo-1200x800.jpg"));
    const QString steps = QDir(root).filePath(QStringLiteral("steps"));
    QDir(root).mkpath(QStringLiteral("small"));
    if (!writeJpeg(small, photoLike(smallSize, 3)))
        return 1;
    QProcess prepare;
    prepare.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    prepare.start(QCoreApplication::applicationFilePath(),
                  {QString::fromLatin1(firstOption), QStringLiteral("prepare")});
    prepare.waitForFinished(60000);

    Pairing bigFull, bigScaled, smallFirst, stepOn, stepOff, stepBare, stepBareScaled;
    for (int round = 0; round < qMax(rounds, 5); ++round) {
        const QString ms = QStringLiteral("ms");
        pairUp(bigFull, QStringLiteral("program"), QStringLiteral("bare"), big, ms);
        pairUp(bigScaled, QStringLiteral("program"), QStringLiteral("bare-scaled"), big, ms);
        pairUp(smallFirst, QStringLiteral("program"), QStringLiteral("bare"), small, ms);
    }
    const QString stepKey = QStringLiteral("stepMs");
    for (int round = 0; round < rounds; ++round) {
        pairUp(stepOn,
               QStringLiteral("program-step"),
               QStringLiteral("program-step-plain"),
               steps,
               stepKey);
        pairUp(stepBare,
               QStringLiteral("program-step"),
               QStringLiteral("bare-step"),
               steps,
               stepKey);
        pairUp(stepBareScaled,
               QStringLiteral("program-step"),
               QStringLiteral("bare-step-scaled"),
               steps,
               stepKey);
    }
    std::printf("\nFirst pixels, from the process's start (window %dx%d; medians of the "
                "pairs)\n",
                firstWindowSize.width(),
                firstWindowSize.height());
    printPairing("24 MP JPEG, the program", "bare, decoded whole", bigFull, "(aim: at most 0.8)");
    printPairing("24 MP JPEG, the program", "bare, at window size", bigScaled, "");
    printPairing("1200x800 JPEG, the program",
                 "bare, decoded whole",
                 smallFirst,
                 "(aim: at most 1.1)");
    std::printf("Next 12 MP picture after a pause of %d ms (median of %d steps)\n",
                stepPauseMs,
                firstSteps);
    printPairing("step, neighbour prefetched",
                 "step, not prefetched",
                 stepOn,
                 "(aim: at most 0.3)");
    printPairing("step, neighbour prefetched", "bare, decoded whole", stepBare, "");
    printPairing("step, neighbour prefetched", "bare, at window size", stepBareScaled, "");
    return 0;
}

// Real window, from outside ------------------------------------------------

#ifdef VARNEL_BENCH_HAVE_XCB

// An X server of the benchmark's own (no window manager), started on the
// first free display; stopped when the object goes.
class OwnXServer
{
public:
    bool start()
    {
        for (int number = 90; number < 140; ++number) {
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            if (QFile::exists(socket)
                || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            display = QStringLiteral(":%1").arg(number);
            server.setProcessChannelMode(QProcess::ForwardedOutputChannel);
            server.setStandardErrorFile(QProcess::nullDevice());
            server.start(QStringLiteral("Xvfb"),
                         {display,
                          QStringLiteral("-screen"),
                          QStringLiteral("0"),
                          QStringLiteral("1920x1080x24"),
                          QStringLiteral("-nolisten"),
                          QStringLiteral("tcp")});
            if (!server.waitForStarted(5000))
                return false;
            QElapsedTimer limit;
            limit.start();
            while (!QFile::exists(socket) && limit.elapsed() < 10000
                   && server.state() == QProcess::Running)
                server.waitForFinished(20);
            if (QFile::exists(socket) && server.state() == QProcess::Running)
                return true;
            server.kill();
            server.waitForFinished(5000);
        }
        return false;
    }
    ~OwnXServer()
    {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(5000))
                server.kill();
            server.waitForFinished(5000);
        }
    }
    QString display;

private:
    QProcess server;
};

// The environment of a watched program: the benchmark's private home, the
// X server, the X11 platform without OpenGL (as the program sets it).
QList<QByteArray> watchedEnvironment(const QString &display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    QList<QByteArray> list;
    for (const QString &entry : environment.toStringList())
        list.append(QFile::encodeName(entry));
    return list;
}

struct Watched
{
    const char *name;
    QString program;
    std::vector<double> mapped, painted, rssMiB, ratioToProgram;
};

// Each round starts the program, the floor and feh in turn on each picture;
// every process is watched from outside until its window shows the picture,
// then given settleMs (the neighbour's prefetch, the work held until after
// the first paint) before its resident size is read.
int measureRealWindow(const QString &root, int rounds)
{
    const QString here = QCoreApplication::applicationDirPath();
    const QString program = QDir(here).absoluteFilePath(QStringLiteral("../bin/varnel"));
    const QString floor = QDir(here).absoluteFilePath(QStringLiteral("floorview"));
    const QString feh = QStandardPaths::findExecutable(QStringLiteral("feh"));
    if (!QFile::exists(program) || !QFile::exists(floor)) {
        std::printf("\nReal window: %s or %s is missing; skipped\n",
                    qPrintable(program),
                    qPrintable(floor));
        return 0;
    }
    OwnXServer server;
    if (!server.start()) {
        std::printf("\nReal window: no X server (Xvfb) could be started; skipped\n");
        return 0;
    }
    qputenv("DISPLAY", server.display.toLocal8Bit());
    const QList<QByteArray> environment = watchedEnvironment(server.display);

    // Pictures: a 1200 x 800 JPEG alone in its folder, the same with a
    // neighbour of its size (which the program reads ahead), and the 24 MP
    // photo alone.
    QDir dir(root);
    dir.mkpath(QStringLiteral("x-alone"));
    dir.mkpath(QStringLiteral("x-pair"));
    dir.mkpath(QStringLiteral("x-big"));
    const QString alone = dir.filePath(QStringLiteral("x-alone/photo-1200x800.jpg"));
    const QString pair = dir.filePath(QStringLiteral("x-pair/a-1200x800.jpg"));
    const QString big = dir.filePath(QStringLiteral("x-big/photo-24mp.jpg"));
    if (!writeJpeg(alone, photoLike(smallSize, 3)) || !writeJpeg(pair, photoLike(smallSize, 3))
        || !writeJpeg(dir.filePath(QStringLiteral("x-pair/b-1200x800.jpg")),
                      photoLike(smallSize, 4))
        || !writeJpeg(big, photoLike(bigSize, 1)))
        return 1;

    // The program's window as a user's settings hold it (1200 x 900), the
    // store created: the runs start as a second start does.
    QProcess prepare;
    QProcessEnvironment prepared = QProcessEnvironment::systemEnvironment();
    prepared.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    prepare.setProcessEnvironment(prepared);
    prepare.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    prepare.start(QCoreApplication::applicationFilePath(),
                  {QString::fromLatin1(firstOption), QStringLiteral("prepare")});
    prepare.waitForFinished(60000);

    const struct
    {
        const char *label;
        QString file;
        int settleMs;
    } cases[] = {{"1200x800 JPEG alone", alone, 1500},
                 {"1200x800 JPEG and a neighbour", pair, 1500},
                 {"24 MP JPEG alone", big, 2500}};
    std::printf("\nReal window under Xvfb (1920x1080, no window manager), watched from "
                "outside: from fork+exec until the window shows the picture; resident size "
                "(VmRSS) after it settled; medians of %d rounds, the programs alternating\n",
                rounds);
    for (const auto &c : cases) {
        Watched runs[] = {{"program", program, {}, {}, {}, {}},
                          {"floor (bare Qt)", floor, {}, {}, {}, {}},
                          {"feh", feh, {}, {}, {}, {}}};
        for (int round = 0; round < rounds; ++round) {
            double programMs = -1;
            for (Watched &run : runs) {
                if (run.program.isEmpty())
                    continue;
                const XWatch::Result result
                        = XWatch::watch({QFile::encodeName(run.program), QFile::encodeName(c.file)},
                                        environment,
                                        c.settleMs);
                if (!result.ok()) {
                    std::fprintf(stderr,
                                 "%s showed nothing of %s (mapped at %.1f ms, "
                                 "ended with status %d)\n",
                                 run.name,
                                 qPrintable(c.file),
                                 result.mappedMs,
                                 result.exitStatus);
                    continue;
                }
                run.mapped.push_back(result.mappedMs);
                run.painted.push_back(result.paintedMs);
                run.rssMiB.push_back(result.rssKb / 1024.0);
                if (&run == &runs[0])
                    programMs = result.paintedMs;
                else if (programMs > 0)
                    run.ratioToProgram.push_back(programMs / result.paintedMs);
            }
        }
        std::printf("  %s\n", c.label);
        for (const Watched &run : runs) {
            if (run.painted.empty()) {
                std::printf("    %-18s not measured%s\n",
                            run.name,
                            run.program.isEmpty() ? " (not installed)" : "");
                continue;
            }
            std::printf("    %-18s shown %7.1f ms (mapped %6.1f)   RSS %7.1f MiB",
                        run.name,
                        median(run.painted),
                        median(run.mapped),
                        median(run.rssMiB));
            if (!run.ratioToProgram.empty())
                std::printf("   program/this: time %.2f, RSS %.2f",
                            median(run.ratioToProgram),
                            median(runs[0].rssMiB) / median(run.rssMiB));
            std::printf("\n");
        }
    }
    std::printf("  (aims: 1200x800 shown at most 1.1x the floor and 1.2x feh; RSS at most 1.5x "
                "feh's for 1200x800, 1.1x for 24 MP)\n");
    return 0;
}

#else
int measureRealWindow(const QString &, int)
{
    std::printf("\nReal window: built without XCB; skipped\n");
    return 0;
}
#endif

} // namespace

// One start-up child per run; the medians of its figures, or empty on failure.
QHash<QString, double> startupRuns(const QString &picture, const QSize &size, int runs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    environment.insert(QString::fromLatin1(startupVariable),
                       QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    QHash<QString, std::vector<double>> all;
    for (int run = 0; run <= runs; ++run) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(), {picture});
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            // The offscreen platform's chatter is shown only when a run fails.
            std::fprintf(stderr,
                         "start-up run failed (exit %d)\n%s\n",
                         process.exitCode(),
                         process.readAllStandardError().constData());
            process.kill();
            process.waitForFinished(5000);
            return {};
        }
        if (run == 0)
            continue; // creates the database and the settings
        for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2)
                all[QString::fromLatin1(parts.at(0))].push_back(parts.at(1).toDouble());
        }
    }
    QHash<QString, double> medians;
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        medians.insert(it.key(), median(it.value()));
    const std::vector<double> times = all.value(QStringLiteral("ms"));
    if (times.empty())
        return {};
    medians.insert(QStringLiteral("min"), *std::min_element(times.begin(), times.end()));
    return medians;
}

// Measurement 3: start-up until the command-line picture is painted, for a photo
// and a smaller picture; prints the medians.
bool reportStartup(const QDir &root, int runs)
{
    root.mkpath(QStringLiteral("startup"));
    const QString photo = root.filePath(QStringLiteral("startup/photo-12mp.jpg"));
    const QString small = root.filePath(QStringLiteral("startup/picture-2mp.jpg"));
    if (!writeJpeg(photo, photoLike(stepSize, 2))
        || !writeJpeg(small, photoLike(startupSmallSize, 3)))
        return false;
    const QHash<QString, double> photoRuns = startupRuns(photo, stepSize, runs);
    const QHash<QString, double> smallRuns = startupRuns(small, startupSmallSize, runs);
    if (photoRuns.isEmpty() || smallRuns.isEmpty())
        return false;
    std::printf("\nStart-up with a picture on the command line, until it is painted "
                "(medians of %d runs)\n",
                runs);
    std::printf("  (before the command surface: photo 100.4 ms, picture 31.4 ms; see the notes)\n");
    const struct
    {
        const char *label;
        const QHash<QString, double> &values;
    } rows[] = {{"4000 x 3000 photo", photoRuns}, {"1600 x 1200 picture", smallRuns}};
    for (const auto &row : rows) {
        std::printf("  %-38s %9.1f ms   (min %.1f; QApplication %.1f, MainWindow %.1f)\n",
                    row.label,
                    row.values.value(QStringLiteral("ms")),
                    row.values.value(QStringLiteral("min")),
                    row.values.value(QStringLiteral("applicationMs")),
                    row.values.value(QStringLiteral("constructMs")));
    }
    return true;
}

// The navigator and the checkerboard when unused or hidden, against both
// turned off, and the navigator when it shows at every step: medians of
// each round's median step.
bool reportViewing(const QString &steps, const QString &warmUp, int rounds)
{
    struct Row
    {
        const char *phase;
        const char *label;
    };
    const Row rows[] = {
            {"step-nonav", "navigator off, no checkerboard"},
            {"step", "navigator on (hidden: fitted)"},
            {"step-checker", "checkerboard on (opaque JPEGs)"},
            {"step-nonav-zoomed", "at 100 %, navigator off"},
            {"step-zoomed", "at 100 %, navigator showing"},
    };
    std::printf("\nStepping with the navigator and the checkerboard, medians of %d rounds\n",
                rounds);
    // Rounds interleave the rows, so that a machine busier for a while
    // weighs on every row alike.
    std::vector<std::vector<double>> times(std::size(rows));
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < std::size(rows); ++i) {
            const QHash<QString, double> step
                    = child(QString::fromLatin1(rows[i].phase), steps, warmUp);
            if (step.isEmpty())
                return false;
            times[i].push_back(step.value(QStringLiteral("medianMs")));
        }
    }
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row &row = rows[i];
        const std::vector<double> &ms = times[i];
        std::printf("  %-38s %9.1f ms   (min %.1f, max %.1f)\n",
                    row.label,
                    median(ms),
                    *std::min_element(ms.begin(), ms.end()),
                    *std::max_element(ms.begin(), ms.end()));
    }
    return true;
}

bool reportHeld(const QString &steps, const QString &warmUp)
{
    std::printf("\nHolding Right through %d %dx%d JPEGs: the first press and %d repeats, "
                "then let go\n",
                stepFiles,
                stepSize.width(),
                stepSize.height(),
                heldRepeats);
    std::printf("  %-22s %7s %9s %9s %6s %10s %10s %10s\n",
                "",
                "painted",
                "released",
                "on screen",
                "rest",
                "overshoot",
                "after (ms)",
                "stall (ms)");
    for (const bool coalescing : {true, false}) {
        for (const int rate : {25, 40, 60}) {
            const QString phase = QStringLiteral("held-%1%2")
                                          .arg(rate)
                                          .arg(coalescing ? QString() : QStringLiteral("-queued"));
            const QHash<QString, double> v = child(phase, steps, warmUp);
            if (v.isEmpty())
                return false;
            const int released = int(v.value(QStringLiteral("stepsAtRelease")));
            const int onScreen = int(v.value(QStringLiteral("onScreenAtRelease")));
            const int rest = int(v.value(QStringLiteral("rest")));
            std::printf("  %2d/s %-17s %7d %9d %9d %6d %10d %10.0f %10.0f\n",
                        rate,
                        coalescing ? "coalesced" : "every step loaded",
                        int(v.value(QStringLiteral("painted"))),
                        released,
                        onScreen,
                        rest,
                        rest - onScreen,
                        v.value(QStringLiteral("afterReleaseMs")),
                        v.value(QStringLiteral("longestGapMs")));
        }
    }
    std::printf("  (overshoot: pictures from the one on screen at the release to the one the\n"
                "   program rests on; aim at 60/s: 0, and pictures painted at least a peer's)\n");
    return true;
}

int main(int argc, char *argv[])
{
    QElapsedTimer clock;
    clock.start();
    if (!qEnvironmentVariableIsEmpty(startupVariable) && argc >= 2)
        return phaseStartup(argc, argv, clock);
    if (argc >= 2 && qstrcmp(argv[1], phaseOption) == 0)
        return runPhase(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], firstOption) == 0)
        return qstrcmp(argv[2], "prepare") == 0 ? runFirstPrepare(argc, argv)
                                                : runFirstPixels(argc, argv);

    // The home is private before the application object reads the environment.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString path = home.path();
    pointHomeAt(path);

    QCoreApplication app(argc, argv);
    QDir root(path);
    if (argc >= 2 && qstrcmp(argv[1], "x") == 0)
        return measureRealWindow(path, argc >= 3 ? qMax(1, QByteArray(argv[2]).toInt()) : 7);
    if (argc >= 2 && qstrcmp(argv[1], "startup") == 0)
        return reportStartup(root, argc >= 3 ? qMax(1, QByteArray(argv[2]).toInt()) : 15) ? 0 : 1;
    const int rounds = argc >= 2 ? qMax(1, QByteArray(argv[1]).toInt()) : 3;

    root.mkpath(QStringLiteral("warm"));
    root.mkpath(QStringLiteral("big"));
    root.mkpath(QStringLiteral("steps"));
    const QString warmUp = root.filePath(QStringLiteral("warm/small.jpg"));
    const QString big = root.filePath(QStringLiteral("big/photo-24mp.jpg"));
    const QString steps = root.filePath(QStringLiteral("steps"));

    std::printf("Generating the pictures...\n");
    std::fflush(stdout);
    if (!writeJpeg(warmUp, photoLike(QSize(320, 240), 7)) || !writeJpeg(big, photoLike(bigSize, 1))
        || !writeJpeg(root.filePath(QStringLiteral("steps/step-00.jpg")), photoLike(stepSize, 2))) {
        std::fprintf(stderr, "cannot write the pictures\n");
        return 1;
    }
    for (int i = 1; i < stepFiles; ++i) {
        const QString copy = QDir(steps).filePath(QString::asprintf("step-%02d.jpg", i));
        if (!QFile::copy(QDir(steps).filePath(QStringLiteral("step-00.jpg")), copy))
            return 1;
    }

    if (argc >= 3 && qstrcmp(argv[2], "first") == 0)
        return measureFirstPixels(path, big, rounds);
    if (argc >= 3 && qstrcmp(argv[2], "held") == 0)
        return reportHeld(steps, warmUp) ? 0 : 1;
    if (argc >= 3 && qstrcmp(argv[2], "viewing") == 0)
        return reportViewing(steps, warmUp, qMax(3, rounds)) ? 0 : 1;

    std::vector<double> readerMs, openMs, openOnlyMs, readerPeak, openPeak, readerBase, openBase;
    for (int round = 0; round < rounds; ++round) {
        const QHash<QString, double> reader = child(QStringLiteral("reader"), big, warmUp);
        const QHash<QString, double> open = child(QStringLiteral("open"), big, warmUp);
        if (reader.isEmpty() || open.isEmpty())
            return 1;
        readerMs.push_back(reader.value(QStringLiteral("ms")));
        readerPeak.push_back(reader.value(QStringLiteral("peakKb")));
        readerBase.push_back(reader.value(QStringLiteral("baselineKb")));
        openMs.push_back(open.value(QStringLiteral("ms")));
        openOnlyMs.push_back(open.value(QStringLiteral("openMs")));
        openPeak.push_back(open.value(QStringLiteral("peakKb")));
        openBase.push_back(open.value(QStringLiteral("baselineKb")));
    }
    const QHash<QString, double> step = child(QStringLiteral("step"), steps, warmUp);
    if (step.isEmpty())
        return 1;

    const double decodedKb = double(bigSize.width()) * bigSize.height() * 4 / 1024.0;
    const double stepDecodedKb = double(stepSize.width()) * stepSize.height() * 4 / 1024.0;
    const double ratio = median(openMs) / median(readerMs);
    std::printf("\nOpening a %dx%d JPEG of %.1f MB; decoded %.1f MB; medians of %d rounds\n",
                bigSize.width(),
                bigSize.height(),
                QFileInfo(big).size() / 1048576.0,
                mb(decodedKb),
                rounds);
    std::printf("  %-38s %9.1f ms   peak %7.1f MB (before: %6.1f MB)\n",
                "QImageReader::read",
                median(readerMs),
                mb(median(readerPeak)),
                mb(median(readerBase)));
    std::printf("  %-38s %9.1f ms   peak %7.1f MB (before: %6.1f MB)\n",
                "MainWindow::openFile until painted",
                median(openMs),
                mb(median(openPeak)),
                mb(median(openBase)));
    std::printf("  %-38s %9.1f ms\n", "  of which openFile itself", median(openOnlyMs));
    std::printf("  %-38s %9.2f        (aim: at most 1.2)\n", "time ratio", ratio);
    std::printf("  %-38s %9.2f        reader %.2f (aim: at most 1.5)\n",
                "peak / decoded size, open",
                median(openPeak) / decodedKb,
                median(readerPeak) / decodedKb);
    std::printf("  %-38s %9.2f        reader %.2f\n",
                "(peak - before) / decoded, open",
                (median(openPeak) - median(openBase)) / decodedKb,
                (median(readerPeak) - median(readerBase)) / decodedKb);
    std::printf("\nStepping to the next of %d %dx%d JPEGs (decoded %.1f MB each)\n",
                stepFiles,
                stepSize.width(),
                stepSize.height(),
                mb(stepDecodedKb));
    std::printf("  %-38s %9.1f ms   (min %.1f, max %.1f)\n",
                "median step until painted",
                step.value(QStringLiteral("medianMs")),
                step.value(QStringLiteral("minMs")),
                step.value(QStringLiteral("maxMs")));
    std::printf("  %-38s %9.1f MB   (before the steps: %.1f MB; %.2f decoded pictures)\n",
                "peak while stepping",
                mb(step.value(QStringLiteral("peakKb"))),
                mb(step.value(QStringLiteral("baselineKb"))),
                (step.value(QStringLiteral("peakKb")) - step.value(QStringLiteral("baselineKb")))
                        / stepDecodedKb);
    if (!reportHeld(steps, warmUp))
        return 1;
    const int first = measureFirstPixels(path, big, rounds);
    const bool startup = reportStartup(root, qMax(15, rounds * 5));
    const int real = measureRealWindow(path, qMax(7, rounds));
    return startup && first == 0 && real == 0 ? 0 : 1;
}
