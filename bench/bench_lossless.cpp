// Times a lossless Save As of a 24-megapixel JPEG against a re-encoding
// Save As of the same picture with the same edit.
//
// A generated 6000 x 4000 JPEG (4:2:0, quality 90, gradients under noise,
// 10.7 MB like a camera's, an EXIF block) is opened in a real main window, shown offscreen. Per
// round and edit (none; a quarter turn; a quarter turn with a crop off the block grid):
//   lossless:  the options dialog given the file (SaveDialog::setSource),
//              accepted, and the writer: the blocks moved, the metadata put
//              back, the file written whole into a temporary file that then
//              replaces the target;
//   re-encode: the same dialog and edit without the file, as before: the
//              picture rendered and written at the dialog's quality 80.
// Medians of the rounds are printed, with re-encode / lossless, and the
// sizes of the files.
//
// Measured (RelWithDebInfo, offscreen, a shared 16-core machine, 7 rounds):
//   as it is      lossless  46.5 ms   re-encode q80 145.4 ms   ratio 3.13
//   quarter turn  lossless 340.6 ms   re-encode q80 220.0 ms   ratio 0.65
//   turn + crop   lossless 175.4 ms   re-encode q80 123.2 ms   ratio 0.70
// Untouched, the file's own scans are written: reading and writing 10 MB.
// Moving blocks means undoing and redoing the whole entropy coding, which
// in this libjpeg-turbo (2.1) is plain C, while its encoder's colour
// conversion and DCT are SIMD: there the lossless save is the slower one.
// jpegtran -rotate 90 on the same file takes as long (0.27 s). On the
// gradient of bench_saveas (1.3 MB for 24 MP) the turns were about even
// (1.1 to 1.8 times in favour of lossless). What a turn buys is the pixels.
//
// The file is made on the writing thread (the blocks moved, or the render
// and the encoding), while the GUI thread's event loop runs: the longest
// gap between the ticks of a 5 ms timer during a save is printed. Measured
// (same machine, 5 rounds): 5-9 ms for every case, lossless or re-encoded;
// before, the window waited for the whole save (33-346 ms).
//
// Runs in a private temporary home. Prints the figures; checks nothing.
//
// Usage: bench_lossless [rounds]   (default 5)

#include "app/mainwindow.h"
#include "app/resources.h"
#include "base/prompts.h"
#include "benchsupport.h"
#include "decode/guardedreader.h"
#include "fileops/savedialog.h"
#include "fixtures.h"
#include "imageview/pic.h"
#include "imageview/picscene.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using Bench::median;

namespace {
QImage makePicture(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Gradients under sensor-like noise: about the bytes a camera's
            // 24 MP JPEG has (10 MB), which is what the entropy coding costs.
            quint32 n = (quint32(x) * 2654435761u) ^ (quint32(y) * 40503u);
            n ^= n >> 13;
            n *= 0x5bd1e995u;
            n ^= n >> 15;
            line[x] = qRgb(((x * 255) / size.width() + int(n & 31)) & 0xff,
                           ((y * 255) / size.height() + int((n >> 5) & 31)) & 0xff,
                           ((x ^ y) + int((n >> 10) & 31)) & 0xff);
        }
    }
    return image;
}

QString answerPath;
} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const QString path = home.path();
    pointHomeAt(path);
    GuardedReader::initDecoderLimits();
    QApplication app(argc, argv);
    initResources();
    const int rounds = argc >= 2 ? qMax(1, QByteArray(argv[1]).toInt()) : 5;

    Prompts::setResponder([](const Prompts::Request &request) -> QVariant {
        if (request.kind == Prompts::SaveFile)
            return QStringList {answerPath, SaveDialog::filterText(SaveDialog::Jpeg)};
        if (request.kind == Prompts::OpenFile)
            return QString();
        if (request.kind == Prompts::Dialog)
            return int(QDialog::Rejected);
        std::fprintf(stderr, "%s: %s\n", qPrintable(request.title), qPrintable(request.text));
        return int(QMessageBox::Ok);
    });

    const QString pics = path + QStringLiteral("/pics");
    QDir().mkpath(pics);
    const QString source = pics + QStringLiteral("/big.jpg");
    {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!makePicture(QSize(6000, 4000)).save(&buffer, "jpeg", 90))
            return 1;
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(Fixtures::withExif(jpeg, 1)) != file.size())
            return 1;
    }

    MainWindow window;
    window.resize(1200, 900);
    window.show();
    QCoreApplication::processEvents();
    window.openFile(source);
    QCoreApplication::processEvents();
    // The whole picture, not the reduced first decode shown until it is in.
    window.imageScene()->picture()->completeNow();
    QPixmap shown = window.imageScene()->picture()->picture();
    std::printf("picture %d x %d (%.1f MP), %lld bytes, %d rounds, medians in ms\n",
                shown.width(),
                shown.height(),
                shown.width() * shown.height() / 1e6,
                QFileInfo(source).size(),
                rounds);

    struct Edit
    {
        const char *name;
        double rotation;
        QRect crop;
    };
    const Edit edits[] = {
            {"as it is", 0, QRect()},
            {"quarter turn", 90, QRect()},
            {"turn + crop", 90, QRect(1001, 1503, 2000, 2500)},
    };
    for (const Edit &edit : edits) {
        std::vector<double> times[2];
        std::vector<double> stalls[2];
        qint64 sizes[2] = {0, 0};
        bool lossless[2] = {false, false};
        for (int round = 0; round < rounds; ++round) {
            for (int kind = 0; kind < 2; ++kind) {
                answerPath = pics
                             + (kind == 0 ? QStringLiteral("/lossless.jpg")
                                          : QStringLiteral("/reencoded.jpg"));
                QElapsedTimer t;
                t.start();
                // The GUI thread's longest time away from its event loop:
                // the gaps between the ticks of a 5 ms timer, and from the
                // start to the first and from the last to the end.
                double lastTick = 0;
                double longest = 0;
                QTimer ticks;
                ticks.setInterval(5);
                QObject::connect(&ticks, &QTimer::timeout, [&] {
                    const double now = t.nsecsElapsed() / 1e6;
                    longest = std::max(longest, now - lastTick);
                    lastTick = now;
                });
                ticks.start();
                {
                    SaveDialog dialog(&shown,
                                      QStringLiteral("big.jpg"),
                                      edit.crop,
                                      1.0,
                                      edit.rotation,
                                      1,
                                      1);
                    if (kind == 0)
                        dialog.setSource(source);
                    dialog.accept();
                    QString out;
                    bool sameFolder = false;
                    bool overwritten = false;
                    if (!SaveDialog::saveImage(source, out, sameFolder, overwritten))
                        return 1;
                    lossless[kind] = SaveDialog::savesLosslessly();
                }
                const double total = t.nsecsElapsed() / 1e6;
                ticks.stop();
                times[kind].push_back(total);
                stalls[kind].push_back(std::max(longest, total - lastTick));
                sizes[kind] = QFileInfo(answerPath).size();
            }
        }
        const double a = median(times[0]);
        const double b = median(times[1]);
        std::printf("%-13s lossless %7.1f (%s, %lld bytes)   re-encode q80 %7.1f (%lld bytes)   "
                    "ratio %.2f\n",
                    edit.name,
                    a,
                    lossless[0] ? "kept" : "NOT LOSSLESS",
                    sizes[0],
                    b,
                    sizes[1],
                    b / a);
        std::printf("%-13s longest GUI-thread stall: lossless %6.1f   re-encode %6.1f   "
                    "(aim: at most 50)\n",
                    "",
                    median(stalls[0]),
                    median(stalls[1]));
    }
    return 0;
}
