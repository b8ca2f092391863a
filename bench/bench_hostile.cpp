// Peak memory and time of the hostile-file table: every row's files go
// through the picture item (an animation playing for 300 ms) and the
// thumbnail decode, as the test suite sends
// them, and each row's peak resident size is measured on its own (the peak
// is started afresh before each row). Nothing is asserted; the figures are
// printed, largest peaks first at the end.
//
//   bench_hostile [text]   (only the rows whose name holds text)

#include "decodepaths.h"
#include "hostilefiles.h"
#include "procstatus.h"
#include "testhome.h"

#include "decode/guardedreader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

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

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char *argv[])
{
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
        const Figure figure {rows.at(i).name, int(paths.size()), ms, peakKb / 1024,
                             (peakKb - startKb) / 1024};
        figures.push_back(figure);
        std::printf("%-70s %6d %9.1f %9lld %9lld\n", qPrintable(figure.row), figure.files, figure.ms,
                    figure.peakMiB, figure.aboveStartMiB);
        std::fflush(stdout);
    }
    std::sort(figures.begin(), figures.end(),
              [](const Figure &a, const Figure &b) { return a.aboveStartMiB > b.aboveStartMiB; });
    std::printf("\nlargest peaks above the resident size before the row%s:\n",
                perRow ? "" : " (the kernel kept the peak across rows)");
    for (size_t i = 0; i < figures.size() && i < 8; ++i)
        std::printf("  %6lld MiB  %s\n", figures[i].aboveStartMiB, qPrintable(figures[i].row));
    std::printf("largest picture the reader lets through: %lld MiB decoded (%lld pixels)\n",
                GuardedReader::maxPixels * 4 / (1024 * 1024), GuardedReader::maxPixels);
    return 0;
}
