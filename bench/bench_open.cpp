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
// Runs in a private temporary home made before any application object;
// the children inherit it. Prints the figures; checks nothing.
//
// Usage: bench_open [rounds]   (default 3; the medians of the rounds are shown)

#include "app/mainwindow.h"
#include "app/prompts.h"
#include "app/resources.h"
#include "app/viewids.h"
#include "app/viewstack.h"
#include "decode/guardedreader.h"
#include "imageview/picscene.h"
#include "imageview/picview.h"
#include "imageview/toolids.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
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

// Runs one phase in a child process; its "key value" lines, or empty on failure.
QHash<QString, double> child(const QString &phase, const QString &target, const QString &warmUp)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QString::fromLatin1(phaseOption), phase, target, warmUp});
    QHash<QString, double> values;
    if (!process.waitForFinished(300000) || process.exitCode() != 0) {
        std::fprintf(stderr, "phase %s failed (exit %d)\n", qPrintable(phase), process.exitCode());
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

double mb(double kb)
{
    return kb / 1024.0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 2 && qstrcmp(argv[1], phaseOption) == 0)
        return runPhase(argc, argv);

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
    return 0;
}
