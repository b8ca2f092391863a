// Times opening a picture the way the program does, against the bare decoder.
//
// 1. A generated 6000 x 4000 JPEG: the time from MainWindow::openFile until
//    the image view has first painted it (a real window, shown offscreen),
//    against a bare QImageReader::read of the same file. Each is measured in
//    a child process of its own, so that one's peak memory (VmHWM) does not
//    hide the other's; both are set against the decoded size (w x h x 4).
// 2. A folder of 50 generated 4000 x 3000 JPEGs: the median time of a step
//    to the next picture (PicScene::navigate until painted).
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
// Runs in a private temporary home made before any application object;
// the children inherit it. Prints the figures; checks nothing.
//
// Usage: bench_open [rounds] [first]   (default 3; the medians of the rounds
//        are shown; with "first", only the first-pixel figures)

#include "app/mainwindow.h"
#include "app/prompts.h"
#include "app/resources.h"
#include "app/viewids.h"
#include "app/viewstack.h"
#include "decode/guardedreader.h"
#include "decode/picturedecoder.h"
#include "imageview/picscene.h"
#include "imageview/picview.h"
#include "imageview/toolids.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

const char phaseOption[] = "--phase";
const QSize bigSize(6000, 4000);
const QSize stepSize(4000, 3000);
constexpr int stepFiles = 50;

double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Kilobytes from a line of /proc/self/status ("VmHWM:  123456 kB").
qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A gradient with fine noise, so the JPEG carries about as much detail as a photo.
QImage photoLike(const QSize &size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 27); // 0..31
            const int r = x * 200 / size.width() + noise;
            const int g = y * 200 / size.height() + (noise ^ 17);
            const int b = ((x + y) * 150 / (size.width() + size.height())) + 2 * noise;
            line[x] = qRgb(qMin(r, 255), qMin(g, 255), qMin(b, 255));
        }
    }
    return image;
}

bool writeJpeg(const QString &path, const QImage &image)
{
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    return writer.write(image);
}

// Watches the viewport for paint events.
class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// Runs the event loop until the watched viewport has painted, at most 10 s.
// processEvents returns only once the paint event has been handled.
bool waitForPaint(PaintWatch &watch)
{
    QElapsedTimer limit;
    limit.start();
    while (!watch.painted && limit.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return watch.painted;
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

int phaseStep(const QString &folder, const QString &warmUp)
{
    MainWindow window;
    Shown shown {&window, nullptr, {}};
    if (!prepareWindow(shown, warmUp))
        return 1;
    shown.watch.painted = false;
    window.openFile(QDir(folder).filePath(QStringLiteral("step-00.jpg")));
    if (!waitForPaint(shown.watch))
        return 2;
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
        std::fprintf(stderr, "%s failed (exit %d)\n", qPrintable(arguments.join(' ')),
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

void pairUp(Pairing &pairs, const QString &kind, const QString &baseKind,
            const QString &target, const QString &key)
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
        pairUp(stepOn, QStringLiteral("program-step"), QStringLiteral("program-step-plain"),
               steps, stepKey);
        pairUp(stepBare, QStringLiteral("program-step"), QStringLiteral("bare-step"), steps,
               stepKey);
        pairUp(stepBareScaled, QStringLiteral("program-step"),
               QStringLiteral("bare-step-scaled"), steps, stepKey);
    }
    std::printf("\nFirst pixels, from the process's start (window %dx%d; medians of the "
                "pairs)\n",
                firstWindowSize.width(),
                firstWindowSize.height());
    printPairing("24 MP JPEG, the program", "bare, decoded whole", bigFull, "(aim: at most 0.8)");
    printPairing("24 MP JPEG, the program", "bare, at window size", bigScaled, "");
    printPairing("1200x800 JPEG, the program", "bare, decoded whole", smallFirst,
                 "(aim: at most 1.1)");
    std::printf("Next 12 MP picture after a pause of %d ms (median of %d steps)\n",
                stepPauseMs, firstSteps);
    printPairing("step, neighbour prefetched", "step, not prefetched", stepOn,
                 "(aim: at most 0.3)");
    printPairing("step, neighbour prefetched", "bare, decoded whole", stepBare, "");
    printPairing("step, neighbour prefetched", "bare, at window size", stepBareScaled, "");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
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
    qputenv("HOME", QFile::encodeName(path));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(path + QStringLiteral("/.local/share")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(path + QStringLiteral("/.cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path + QStringLiteral("/runtime")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QDir().mkpath(path + QStringLiteral("/runtime"));
    QFile::setPermissions(path + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCoreApplication app(argc, argv);
    const int rounds = argc >= 2 ? qMax(1, QByteArray(argv[1]).toInt()) : 3;

    QDir root(path);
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
    return measureFirstPixels(path, big, rounds);
}
