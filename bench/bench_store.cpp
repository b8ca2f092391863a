// Times the picture store's batch write: 1,000 records of one folder written
// by one commit, first as inserts, then, after the folder is read back, as
// updates. Runs in a private temporary home; prints milliseconds, asserts nothing.

#include "app/prompts.h"
#include "imageview/picstate.h"
#include "store/picstore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int recordCount = 1000;
constexpr int rounds = 5;

double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

void releaseAll(const QList<PicState *> &records)
{
    for (PicState *record : records)
        record->release();
}

} // namespace

int main(int argc, char *argv[])
{
    // The home is private before the application object reads the environment.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/.local/share")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));

    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Talvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Varnel"));
    // A failing store would show a box; here it is printed and answered.
    Prompts::setResponder([](const Prompts::Request &request) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(request.title), qPrintable(request.text));
        return QVariant(int(QMessageBox::Ok));
    });

    PicStore &store = PicStore::instance();
    if (!store.open())
        return 1;

    std::printf("PicStore::commit of %d records of one folder, ms\n", recordCount);
    std::printf("%-6s %10s %10s %10s\n", "round", "insert", "load", "update");
    for (int round = 1; round <= rounds; ++round) {
        const QString folder = QStringLiteral("/bench/folder-%1").arg(round);
        QHash<QString, PicState *> loaded;
        int folderId = 0;
        store.loadFolder(folder, loaded, folderId);

        QList<PicState *> records;
        for (int i = 0; i < recordCount; ++i) {
            PicState *record
                    = new PicState(QStringLiteral("picture %1.jpg").arg(i, 4, 10, QLatin1Char('0')),
                                   false);
            record->recordView(QPointF(100.5 + i, 200.25), QRectF(1, 2, 300, 200));
            record->recordZoom(QPointF(0.75, 0.5), 1, 0);
            record->setRotation(90, true);
            records.append(record);
        }
        QElapsedTimer timer;
        timer.start();
        const bool inserted = store.commit(records, folderId);
        const double insertMs = msSince(timer);
        releaseAll(records);

        timer.restart();
        store.loadFolder(folder, loaded, folderId);
        const double loadMs = msSince(timer);
        records = loaded.values();
        for (PicState *record : qAsConst(records))
            record->flip(true);
        timer.restart();
        const bool updated = store.commit(records, folderId);
        const double updateMs = msSince(timer);
        releaseAll(records);

        std::printf("%-6d %10.2f %10.2f %10.2f%s\n",
                    round,
                    insertMs,
                    loadMs,
                    updateMs,
                    inserted && updated && records.size() == recordCount ? "" : "  (failed)");
    }
    store.close();
    return 0;
}
