// Times opening a picture of each later format the way the program does
// (MainWindow::openFile until the image view has first painted it, a real
// window shown offscreen) against the bare plugin decode of the same file
// (QImageReader::read, the format's plugin chosen by content). The pictures
// are generated: a 3000 x 2000 photo-like gradient with noise, encoded by the
// formats' own tools (cwebp, avifenc, heif-enc, cjxl), and two DNGs of that
// sensor size made here, one with a full-size JPEG preview and one without
// (the bare decode there is KDE's raw plugin, which demosaics). Before each
// timed open a small picture of the same format is opened, so that the
// plugin is loaded and the window has painted; each round gets a fresh
// window. Medians of the rounds; JPEG first, for comparison.
//
// Then animations: the same 100 frames (1280 x 720, 40 ms each, a bar
// moving over a gradient) as an animated WebP (img2webp), an AVIF sequence
// (avifenc) and an animated JPEG XL (cjxl) play once round in the picture
// item: the time between frames (median, 95th percentile, longest) against
// the file's 40 ms, how many frames were announced ahead of the time the
// file gives them (the player reads one frame when the last one's time is
// up, so at most one), the frames shown, and the peak resident memory
// above that before the file was opened (VmHWM, reset first).
//
// Runs in a private temporary home; prints the figures; checks nothing.
//
// Usage: bench_formats [rounds] [animations]   (default 5 rounds; with
// "animations", only the animations)

#include "app/mainwindow.h"
#include "app/viewids.h"
#include "app/viewstack.h"
#include "base/prompts.h"
#include "benchsupport.h"
#include "browser/baseview.h"
#include "decode/guardedreader.h"
#include "fixtures.h"
#include "imageview/pic.h"
#include "imageview/picscene.h"
#include "imageview/picview.h"
#include "procstatus.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using Bench::PaintWatch;
using Bench::photoLike;
using Bench::waitForPaint;

namespace {

const QSize pictureSize(3000, 2000);

QByteArray make(const QByteArray &kind, const QImage &picture)
{
    if (kind == "dng-preview")
        return Fixtures::dngData(picture, 1, Fixtures::jpegData(picture, 90));
    if (kind == "dng")
        return Fixtures::dngData(picture);
    if (kind == "jpeg")
        return Fixtures::jpegData(picture, 90);
    return Fixtures::encodeWithTool(kind, picture);
}

QString suffixOf(const QByteArray &kind)
{
    if (kind.startsWith("dng"))
        return QStringLiteral("dng");
    if (kind == "heif")
        return QStringLiteral("heic");
    if (kind == "jpeg")
        return QStringLiteral("jpg");
    return QString::fromLatin1(kind);
}

const QSize frameSize(1280, 720);
constexpr int frameCount = 100;
constexpr int frameMs = 40;

QVector<QImage> movingBar()
{
    const QImage base = Fixtures::gradient(frameSize, QColor(40, 90, 160), QColor(220, 180, 60));
    QVector<QImage> frames;
    for (int i = 0; i < frameCount; ++i) {
        QImage frame = base.copy();
        const int x = i * (frameSize.width() - 64) / (frameCount - 1);
        for (int y = 0; y < frameSize.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
            std::fill(line + x, line + x + 64, qRgb(250, 250, 250));
        }
        frames.append(frame);
    }
    return frames;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

void playAnimations(const QString &folder)
{
    const QVector<QImage> frames = movingBar();
    std::printf("\n%d frames of %dx%d, %d ms each, played once round\n",
                frameCount,
                frameSize.width(),
                frameSize.height(),
                frameMs);
    std::printf("%-6s %9s %8s %8s %8s %6s %7s %9s\n",
                "format",
                "bytes",
                "med ms",
                "p95 ms",
                "max ms",
                "ahead",
                "frames",
                "peak MB");
    for (const QByteArray kind : {"webp", "avif", "jxl"}) {
        const QByteArray bytes = Fixtures::animationData(kind, frames, {frameMs});
        if (bytes.isEmpty()) {
            std::printf("%-6s (the encoder is missing)\n", kind.constData());
            continue;
        }
        const QString path = folder + QStringLiteral("/anim.") + QString::fromLatin1(kind);
        Fixtures::writeBytes(path, bytes);
        GuardedReader::releaseFreeMemory();
        const qint64 before = ProcStatus::statusKb("VmRSS");
        ProcStatus::resetPeak();
        std::vector<double> gaps;
        int ahead = 0;
        int shown = 0;
        {
            Pic pic;
            // Wakes the loop below even when no frame comes.
            QTimer tick;
            tick.start(50);
            QElapsedTimer clock;
            clock.start();
            pic.load(path);
            qint64 last = -1;
            int seen = -1;
            while (shown < frameCount && clock.elapsed() < frameCount * frameMs * 4) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                const int n = pic.lastFrameNumber();
                if (n == seen || n < 0)
                    continue;
                if (n == 0 && seen > 0)
                    break; // round again: done
                const qint64 now = clock.nsecsElapsed();
                if (last >= 0)
                    gaps.push_back((now - last) / 1e6);
                last = now;
                seen = n;
                ++shown;
                // Frames announced before the file's time for them.
                ahead = std::max(ahead, n - int(now / 1e6 / frameMs));
            }
        }
        const qint64 peak = ProcStatus::statusKb("VmHWM");
        std::printf("%-6s %9d %8.1f %8.1f %8.1f %6d %7d %9.1f\n",
                    kind.constData(),
                    int(bytes.size()),
                    Bench::median(gaps),
                    percentile(gaps, 0.95),
                    gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end()),
                    ahead,
                    shown,
                    before >= 0 && peak >= 0 ? (peak - before) / 1024.0 : -1.0);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    pointHomeAt(home.path());
    GuardedReader::initDecoderLimits();
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    setvbuf(stdout, nullptr, _IOLBF, 0);
    Prompts::setResponder([](const Prompts::Request &) -> QVariant { return QVariant(); });

    QTemporaryDir dir;
    const QImage big = photoLike(pictureSize, 7);
    const QImage small = photoLike(QSize(64, 48), 9);

    const bool stills = !(argc > 2 && QByteArray(argv[2]) == "animations");
    if (stills)
        std::printf("%-12s %10s %10s %8s %10s\n",
                    "format",
                    "bytes",
                    "open ms",
                    "ratio",
                    "plugin ms");
    for (const QByteArray kind : {"jpeg", "webp", "avif", "heif", "jxl", "dng-preview", "dng"}) {
        if (!stills)
            break;
        const QByteArray bytes = make(kind, big);
        const QByteArray warmBytes = make(kind, small);
        if (bytes.isEmpty() || warmBytes.isEmpty()) {
            std::printf("%-12s (the encoder is missing)\n", kind.constData());
            continue;
        }
        std::vector<double> opens, bares;
        for (int round = 0; round < rounds; ++round) {
            // A fresh name each round: nothing decoded before is reused.
            const QString path = dir.filePath(QStringLiteral("%1-%2.%3")
                                                      .arg(QString::fromLatin1(kind))
                                                      .arg(round)
                                                      .arg(suffixOf(kind)));
            const QString warm = dir.filePath(QStringLiteral("warm-%1-%2.%3")
                                                      .arg(QString::fromLatin1(kind))
                                                      .arg(round)
                                                      .arg(suffixOf(kind)));
            Fixtures::writeBytes(path, bytes);
            Fixtures::writeBytes(warm, warmBytes);
            // A window of its own for each round (in one window, a second
            // round painted nothing, whatever the format: left for a look).
            MainWindow window;
            window.resize(1200, 900);
            window.show();
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
            BaseView *page = window.views()->view(ViewId::Image);
            PicView *view = page ? page->asPicView() : nullptr;
            if (!view)
                return 1;
            PaintWatch watch;
            view->viewport()->installEventFilter(&watch);
            watch.painted = false;
            window.openFile(warm);
            waitForPaint(watch, 30000);

            watch.painted = false;
            QElapsedTimer timer;
            timer.start();
            window.openFile(path);
            const bool painted = waitForPaint(watch, 30000);
            const double ms = timer.nsecsElapsed() / 1e6;
            const QSizeF shown = window.imageScene()->contentRect().size();
            if (!painted || shown != QSizeF(pictureSize)) {
                std::printf("  (%s: %s after %.0f ms, %gx%g shown)\n",
                            kind.constData(),
                            painted ? "painted" : "no paint",
                            ms,
                            shown.width(),
                            shown.height());
                continue;
            }
            opens.push_back(ms);

            timer.restart();
            QImageReader reader(path);
            const QImage image = reader.read();
            bares.push_back(timer.nsecsElapsed() / 1e6);
            if (image.isNull())
                std::printf("  (the plugin did not read %s: %s)\n",
                            kind.constData(),
                            qPrintable(reader.errorString()));
        }
        const double open = Bench::median(opens);
        const double bare = Bench::median(bares);
        std::printf("%-12s %10d %10.1f %8.2f %10.1f\n",
                    kind.constData(),
                    int(bytes.size()),
                    open,
                    bare > 0 ? open / bare : 0.0,
                    bare);
    }
    playAnimations(dir.path());
    return 0;
}
