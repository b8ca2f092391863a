// Arbitrary bytes as the picture settings database. A file the store
// refuses must be left byte for byte as it was, with no journal beside it;
// a file it opens is used as
// the program uses it: a folder's records read, changed and added, the batch
// committed, a picture and the folder renamed, a picture removed, and the
// folder read again.

#include "base/settingskeys.h"
#include "fuzzsupport.h"
#include "imageview/picstate.h"
#include "promptlog.h"
#include "store/picstore.h"

#include <QFile>
#include <QHash>

#include <cstdio>
#include <cstdlib>

namespace {

QString databasePath;

void removeDatabase()
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(databasePath + QLatin1String(suffix));
}

void releaseAll(QHash<QString, PicState *> &records)
{
    for (PicState *record : qAsConst(records))
        record->release();
    records.clear();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    databasePath = FuzzSupport::scratchPath(QStringLiteral("store.db"));
    Keys::DatabasePath.write(databasePath);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    removeDatabase();
    if (!FuzzSupport::writeFile(databasePath, data, size))
        return 0;
    PicStore::resetInstance();
    PicStore &store = PicStore::instance();

    if (!store.open()) {
        const QByteArray after = FuzzSupport::readFile(databasePath);
        if (after != QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size))) {
            std::fprintf(stderr,
                         "a database the store refused was changed: %zu bytes before, %d after\n",
                         size,
                         int(after.size()));
            std::abort();
        }
        for (const char *suffix : {"-journal", "-wal", "-shm"}) {
            if (QFile::exists(databasePath + QLatin1String(suffix))) {
                std::fprintf(stderr, "a database the store refused got a %s file\n", suffix);
                std::abort();
            }
        }
        PromptLog::instance().clear();
        return 0;
    }

    const QString folder = QStringLiteral("/fuzz/a");
    QHash<QString, PicState *> records;
    int folderId = 0;
    if (store.loadFolder(folder, records, folderId)) {
        QList<PicState *> batch;
        for (PicState *record : qAsConst(records)) {
            record->setRotation(90, false);
            record->recordZoom(QPointF(0.5, 0.5), 10, 0);
            batch.append(record);
        }
        PicState *added = new PicState(QStringLiteral("added.jpg"), false);
        added->setRotation(45, true);
        records.insert(added->name, added);
        batch.append(added);
        store.commit(batch, folderId);
        store.renameEntry(folder + QStringLiteral("/added.jpg"),
                          folder + QStringLiteral("/renamed.jpg"),
                          folderId);
        store.renameEntry(folder, QStringLiteral("/fuzz/b"), -1);
        store.removeEntries({QStringLiteral("/fuzz/b/renamed.jpg")}, folderId);
        releaseAll(records);
        int again = 0;
        store.loadFolder(QStringLiteral("/fuzz/b"), records, again);
        releaseAll(records);
    }
    PicStore::resetInstance();
    PromptLog::instance().clear();
    return 0;
}
