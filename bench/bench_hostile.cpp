// Peak memory and time of the hostile-file table: every row's files go
// through the picture item (an animation playing for 300 ms) and the
// thumbnail decode, as the test suite sends
// them, and each row's peak resident size is measured on its own (the peak
// is started afresh before each row). Nothing is asserted; the figures are
// printed, largest peaks first at the end.
//
// Then a large PNG (16384 x 16384, the whole pixel budget) opened as the
// program opens a picture named on its command line (the early decodes
// started while the window is built) and as opened in a running window,
// each in a child process of its own, by the child's peak.
//
//   bench_hostile [text]   (only the rows whose name holds text; "command
//                           line" for the large PNG alone)

#include "decodepaths.h"
#include "hostilefiles.h"
#include "procstatus.h"
#include "testhome.h"

#include "app/mainwindow.h"
#include "decode/guardedreader.h"
#include "decode/picturedecoder.h"
#include "imageview/pic.h"
#include "imageview/picscene.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Figure
{
    QString row;
    int files;
    double ms;
    qint64 peakMiB;
    qint64 aboveStartMiB;
};

void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

const char openOption[] = "--open";

// The child: opens path in a main window, as named on the command line
// ("command-line") or opened in the running window ("opened"), until the whole picture is on
// show and no decode runs; prints its peak resident size.
int openChild(char *argv[])
{
    TestHome home;
    GuardedReader::initDecoderLimits();
    const bool commandLine = qstrcmp(argv[2], "command-line") == 0;
    // The application's arguments are the program's own: the picture alone.
    char *programArguments[] = {argv[0], argv[3], nullptr};
    int count = commandLine ? 2 : 1;
    QApplication app(count, programArguments);
    TestHome::prepareApplication();
    TestHome::reset();
    qInstallMessageHandler(quiet);
    const QString path = QString::fromLocal8Bit(argv[3]);
    MainWindow window;
    window.show();
    if (!commandLine)
        window.openFile(path);
    const bool shown = QTest::qWaitFor(
            [&window] {
                const Pic *pic = window.imageScene()->picture();
                return pic && !pic->picture().isNull() && !pic->isReduced();
            },
            120000);
    PictureDecoder::instance().endEarly();
    PictureDecoder::instance().waitForDecodes();
    std::printf("%s %lld\n", shown ? "shown" : "not-shown", ProcStatus::statusKb("VmHWM") / 1024);
    return 0;
}

// The large PNG opened both ways, each in a child.
void openLargePicture(const QString &folder, const char *program)
{
    const QString path = QDir(folder).filePath(QStringLiteral("large.png"));
    {
        QImage image(16384, 16384, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            std::fill_n(reinterpret_cast<QRgb *>(image.scanLine(y)),
                        image.width(),
                        qRgb(y & 0xFF, (y >> 6) & 0xFF, 128));
        QImageWriter writer(path, "png");
        writer.setCompression(1);
        if (!writer.write(image)) {
            std::printf("\ncannot write the large PNG\n");
            return;
        }
    }
    std::printf("\n16384 x 16384 PNG (one decoded copy: 1024 MiB), peak of the process:\n");
    for (const char *way : {"command-line", "opened"}) {
        QProcess child;
        child.start(QString::fromLocal8Bit(program),
                    {QString::fromLatin1(openOption), QString::fromLatin1(way), path});
        child.waitForFinished(300000);
        const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
        std::printf("  %-40s %s MiB%s\n",
                    qstrcmp(way, "opened") == 0 ? "opened in a running window"
                                                : "named on the command line",
                    words.value(1).constData(),
                    words.value(0) == "shown" ? "" : " (not shown)");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 4 && qstrcmp(argv[1], openOption) == 0)
        return openChild(argv);
    TestHome home;
    GuardedReader::initDecoderLimits();
    QApplication app(argc, argv);
    TestHome::prepareApplication();
    TestHome::reset();
    qInstallMessageHandler(quiet);

    QTemporaryDir dir;
    const QVector<HostileFiles::Row> rows = HostileFiles::table();
    const bool perRow = ProcStatus::resetPeak();
    std::printf("%-70s %6s %9s %9s %9s\n", "row", "files", "ms", "peak MiB", "+MiB");
    std::vector<Figure> figures;
    const QString only = argc >= 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (int i = 0; i < rows.size(); ++i) {
        if (!rows.at(i).name.contains(only))
            continue;
        const QString folder = dir.filePath(QString::number(i));
        QDir().mkpath(folder);
        const QStringList paths = rows.at(i).make(folder);
        const qint64 startKb = ProcStatus::statusKb("VmRSS");
        ProcStatus::resetPeak();
        QElapsedTimer clock;
        clock.start();
        for (const QString &path : paths) {
            DecodePaths::pictureItem(path, 300); // an animation plays a while
            DecodePaths::thumbnail(path);
        }
        const double ms = clock.nsecsElapsed() / 1e6;
        const qint64 peakKb = ProcStatus::statusKb("VmHWM");
        const Figure figure {rows.at(i).name,
                             int(paths.size()),
                             ms,
                             peakKb / 1024,
                             (peakKb - startKb) / 1024};
        figures.push_back(figure);
        std::printf("%-70s %6d %9.1f %9lld %9lld\n",
                    qPrintable(figure.row),
                    figure.files,
                    figure.ms,
                    figure.peakMiB,
                    figure.aboveStartMiB);
        std::fflush(stdout);
    }
    std::sort(figures.begin(), figures.end(), [](const Figure &a, const Figure &b) {
        return a.aboveStartMiB > b.aboveStartMiB;
    });
    std::printf("\nlargest peaks above the resident size before the row%s:\n",
                perRow ? "" : " (the kernel kept the peak across rows)");
    for (size_t i = 0; i < figures.size() && i < 8; ++i)
        std::printf("  %6lld MiB  %s\n", figures[i].aboveStartMiB, qPrintable(figures[i].row));
    std::printf("largest picture the reader lets through: %lld MiB decoded (%lld pixels)\n",
                GuardedReader::maxPixels * 4 / (1024 * 1024),
                GuardedReader::maxPixels);
    if (QStringLiteral("command line").contains(only))
        openLargePicture(dir.path(), argv[0]);
    return 0;
}
