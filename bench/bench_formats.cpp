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
// Runs in a private temporary home; prints the figures; checks nothing.
//
// Usage: bench_formats [rounds]   (default 5)

#include "app/mainwindow.h"
#include "app/viewids.h"
#include "app/viewstack.h"
#include "base/prompts.h"
#include "benchsupport.h"
#include "browser/baseview.h"
#include "decode/guardedreader.h"
#include "fixtures.h"
#include "imageview/picscene.h"
#include "imageview/picview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QTemporaryDir>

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

    std::printf("%-12s %10s %10s %8s %10s\n", "format", "bytes", "open ms", "ratio", "plugin ms");
    for (const QByteArray kind : {"jpeg", "webp", "avif", "heif", "jxl", "dng-preview", "dng"}) {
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
    return 0;
}
