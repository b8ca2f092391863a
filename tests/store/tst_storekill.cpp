#include "testmain.h"

#include "app/mainwindow.h"
#include "base/settingskeys.h"
#include "browser/folderlist.h"
#include "fixtures.h"
#include "imageview/picstate.h"
#include "sqlpeek.h"
#include "store/picstore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

// The store under kill -9: children commit batches through the store's own
// operations and are killed at random moments (a fixed seed); after every
// kill the file must pass SQLite's integrity check, every batch must be
// there whole or not at all, and the next run must commit again.

namespace {

const char childOption[] = "--store-child";

// Records in each batch; batch b writes all of them, in folder b % folders,
// with b as their zoom ratios and centre.
constexpr int batchSize = 12;
constexpr int folders = 4;
// Pictures in the folder whose pending changes the closing window commits.
constexpr int closingEntries = 1500;

// The columns that carry a committing child's batch number.
const QStringList commitColumns = {QStringLiteral("zoomx"),
                                   QStringLiteral("zoomy"),
                                   QStringLiteral("centerx"),
                                   QStringLiteral("centery")};

QString folderOf(int batch)
{
    return QStringLiteral("/kill/folder%1").arg(batch % folders);
}

void report(const char *what, int value)
{
    std::printf("%s %d\n", what, value);
    std::fflush(stdout);
}

// "commit FIRST COUNT": commits batches FIRST, FIRST+1, ... (COUNT of them,
// or until killed when COUNT is 0), printing "committed B" after each.
int commitBatches(int first, int count)
{
    PicStore &store = PicStore::instance();
    if (!store.open())
        return 5;
    report("opened", first);
    for (int batch = first; count == 0 || batch < first + count; ++batch) {
        QHash<QString, PicState *> stored;
        int folderId = 0;
        if (!store.loadFolder(folderOf(batch), stored, folderId))
            return 6;
        QList<PicState *> records;
        for (int i = 0; i < batchSize; ++i) {
            const QString name = QStringLiteral("p%1.jpg").arg(i);
            PicState *record = stored.take(name);
            if (!record)
                record = new PicState(name, false);
            record->recordZoom(QPointF(batch, batch), 0, 0);
            record->recordView(QPointF(batch, batch), QRectF());
            records.append(record);
        }
        const bool written = store.commit(records, folderId);
        for (PicState *record : qAsConst(records))
            record->release();
        for (PicState *record : qAsConst(stored))
            record->release();
        if (!written)
            return 7;
        report("committed", batch);
    }
    store.close();
    return 0;
}

// "close FOLDER MARK": shows the folder's first picture in the main window,
// gives every entry of the listing a turn of MARK degrees, then closes the
// window, whose destructor commits them as one batch.
int closeWindow(const QString &folder, int mark)
{
    {
        MainWindow window;
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 3;
        QCoreApplication::processEvents();
        window.openFile(QDir(folder).filePath(QStringLiteral("0000.png")));
        // The picture shows at once; its folder's listing may come a moment
        // later from its own thread.
        const bool listed = QTest::qWaitFor(
                [] {
                    const FolderList *shown = FolderList::currentFolderList();
                    return shown && !shown->pending;
                },
                20000);
        if (!listed)
            return 4;
        FolderList *listing = FolderList::currentFolderList();
        if (!listing || listing->entryCount(false) != closingEntries)
            return 4;
        // Changed behind the listing's count, so no batch is written before
        // the window closes. The turn carries the mark: the scene itself
        // records the centre and zoom of the picture on show.
        for (PicState *record : qAsConst(listing->entries)) {
            if (record->isFolder)
                continue;
            record->rotation = mark;
            record->changed = true;
        }
        listing->pendingChanges = closingEntries;
        report("closing", mark);
        window.close();
    }
    report("closed", mark);
    return 0;
}

int storeChild(int argc, char *argv[])
{
    if (argc < 5)
        return 2;
    const QString phase = QString::fromLocal8Bit(argv[2]);
    if (phase == QLatin1String("commit"))
        return commitBatches(atoi(argv[3]), atoi(argv[4]));
    if (phase == QLatin1String("close"))
        return closeWindow(QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    return 2;
}

using Look = SqlPeek;

// A child of this test binary on the parent's private home.
class Child
{
public:
    explicit Child(const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QCoreApplication::applicationFilePath(),
                      QStringList {QLatin1String(childOption)} + arguments);
    }
    ~Child()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    bool started() { return process.waitForStarted(10000); }

    // Reads what the child printed until it printed word or msecs passed;
    // true when it did.
    bool waitFor(const QString &word, int msecs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!said(word)) {
            const qint64 left = msecs - clock.elapsed();
            if (left <= 0 || process.state() == QProcess::NotRunning)
                break;
            process.waitForReadyRead(int(left));
            take();
        }
        take();
        return said(word);
    }

    // Reads what the child printed for up to msecs.
    void run(int msecs) { waitFor(QStringLiteral("\x01never printed"), msecs); }

    // kill -9, then everything it printed before.
    void kill()
    {
        process.kill();
        process.waitForFinished(10000);
        take();
    }

    bool finishedWell(int msecs)
    {
        if (!process.waitForFinished(msecs))
            return false;
        take();
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    // Values of the lines "word N" the child printed.
    QList<int> values(const QString &word) const
    {
        QList<int> out;
        for (const QString &line : lines) {
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() == 2 && parts.at(0) == word)
                out.append(parts.at(1).toInt());
        }
        return out;
    }
    bool said(const QString &word) const { return !values(word).isEmpty(); }
    QString output() const
    {
        return lines.join(QLatin1String(" / "))
               + QStringLiteral(" (exit %1, stderr: ").arg(process.exitCode())
               + QString::fromLocal8Bit(errors.right(2000)) + QLatin1Char(')');
    }

private:
    void take()
    {
        pending += process.readAllStandardOutput();
        errors += process.readAllStandardError();
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            lines.append(QString::fromLocal8Bit(pending.left(end)));
            pending.remove(0, end + 1);
        }
    }

    QProcess process;
    QByteArray pending;
    QByteArray errors;
    QStringList lines;
};

} // namespace

// A child killed between creating the settings lock file and writing its
// owner into it leaves the lock empty; Qt then holds every settings write of
// the next run until the lock is 30 s old. The next run here starts at once,
// so that wait is taken off: the lock of a dead child goes.
void forgetEmptySettingsLock()
{
    const QString lock = QSettings().fileName() + QStringLiteral(".lock");
    if (QFileInfo(lock).exists() && QFileInfo(lock).size() == 0)
        QFile::remove(lock);
}

class TestStoreKill : public QObject
{
    Q_OBJECT

    QString databasePath;

    // Empty when the file is sound, else what is wrong with it.
    static QString unsound(const Look &look)
    {
        const QString integrity = look.rows(QStringLiteral("PRAGMA integrity_check"));
        if (integrity != QLatin1String("ok"))
            return QStringLiteral("integrity check: ") + integrity;
        // Killed before the tables were made: all are missing, or none.
        const QString tables = look.rows(
                QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
        if (tables.isEmpty())
            return QString();
        if (tables != QLatin1String("Folders; Pics; Prints"))
            return QStringLiteral("tables: ") + tables;
        const QString twice = look.rows(
                QStringLiteral("SELECT path FROM Folders GROUP BY path HAVING COUNT(*) > 1"));
        if (!twice.isEmpty())
            return QStringLiteral("folders stored twice: ") + twice;
        const QString orphans
                = look.rows(QStringLiteral("SELECT DISTINCT folderId FROM Pics WHERE folderId NOT "
                                           "IN (SELECT folderId FROM Folders)"));
        if (!orphans.isEmpty())
            return QStringLiteral("pictures of no folder: ") + orphans;
        return QString();
    }

    static bool prepared(const Look &look)
    {
        return !look.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"))
                        .isEmpty();
    }

    // The mark of one folder's records in the given columns: "" when it has
    // none, else the one mark every row carries in all of them, or what the
    // rows hold when they disagree or are not all there.
    static QString batchOf(const Look &look,
                           const QString &folder,
                           int expectedRows,
                           const QStringList &columns)
    {
        QStringList ranges;
        for (const QString &column : columns)
            ranges << QStringLiteral("MIN(%1), MAX(%1)").arg(column);
        const QString rows = look.rows(
                QStringLiteral("SELECT COUNT(*), %1 FROM Pics "
                               "WHERE folderId = (SELECT folderId FROM Folders WHERE path = '%2')")
                        .arg(ranges.join(QLatin1String(", ")), folder));
        const QStringList v = rows.split(QLatin1Char('|'));
        if (v.size() != 1 + 2 * columns.size())
            return QStringLiteral("rows: ") + rows;
        if (v.at(0) == QLatin1String("0"))
            return QString();
        if (v.at(0).toInt() != expectedRows
            || v.mid(1).removeDuplicates() != 2 * columns.size() - 1)
            return QStringLiteral("a broken batch: ") + rows;
        return v.at(1);
    }

private slots:
    void init()
    {
        TestHome::reset();
        databasePath = QDir(TestHome::instance()->dataHome()).filePath(QStringLiteral("kill.db"));
        Keys::DatabasePath.write(databasePath);
    }
    void cleanupTestCase() { TestHome::reset(); }

    void batchesSurviveKills()
    {
        QRandomGenerator random(20240917);
        // The batch each folder's rows must hold: the last one a child said it
        // committed there (-1: none yet).
        QHash<QString, int> committed;
        int next = 0;
        int killedAfterOpen = 0;
        int inFlightLanded = 0;
        const int kills = 30;
        for (int kill = 0; kill < kills; ++kill) {
            Child child({QStringLiteral("commit"), QString::number(next), QStringLiteral("0")});
            QVERIFY(child.started());
            // Every fifth kill somewhere in start-up and the open; the others
            // within the first few dozen batches after the open.
            if (kill % 5 == 0)
                child.run(int(random.bounded(0, 120)));
            else if (child.waitFor(QStringLiteral("opened"), 30000))
                child.run(int(random.bounded(0, 60)));
            child.kill();
            const QList<int> done = child.values(QStringLiteral("committed"));
            killedAfterOpen += child.said(QStringLiteral("opened")) ? 1 : 0;
            for (const int batch : done)
                committed.insert(folderOf(batch), batch);
            // The batch in flight may or may not have landed.
            const int inFlight = done.isEmpty() ? next : done.last() + 1;

            if (!QFile::exists(databasePath))
                continue; // killed before the store made its file
            const Look look(databasePath);
            const QString wrong = unsound(look);
            QVERIFY2(wrong.isEmpty(),
                     qPrintable(QStringLiteral("after kill %1: %2").arg(kill).arg(wrong)));
            if (!prepared(look))
                continue; // killed before the store made its tables
            for (int f = 0; f < folders; ++f) {
                const QString folder = folderOf(f);
                const QString seen = batchOf(look, folder, batchSize, commitColumns);
                const QString before = committed.contains(folder)
                                               ? QString::number(committed.value(folder))
                                               : QString();
                const bool landed
                        = folderOf(inFlight) == folder && seen == QString::number(inFlight);
                QVERIFY2(seen == before || landed,
                         qPrintable(
                                 QStringLiteral("after kill %1, %2 holds batch '%3', expected '%4' "
                                                "or the batch in flight %5; the child said: %6")
                                         .arg(kill)
                                         .arg(folder, seen, before)
                                         .arg(inFlight)
                                         .arg(child.output())));
                if (landed) {
                    committed.insert(folder, inFlight);
                    ++inFlightLanded;
                }
            }
            next = inFlight + 1;
        }
        qInfo("%d of %d kills hit an open store; after %d the batch in flight had landed",
              killedAfterOpen,
              kills,
              inFlightLanded);
        // Most kills must have hit a child that was committing.
        QVERIFY2(killedAfterOpen >= kills / 2,
                 qPrintable(QStringLiteral("%1 of %2 kills hit an open store")
                                    .arg(killedAfterOpen)
                                    .arg(kills)));

        // The next run opens the file and commits again.
        Child last({QStringLiteral("commit"), QString::number(next), QStringLiteral("5")});
        QVERIFY(last.started());
        QVERIFY2(last.finishedWell(30000), qPrintable(last.output()));
        QCOMPARE(last.values(QStringLiteral("committed")).size(), 5);
        const Look look(databasePath);
        QCOMPARE(unsound(look), QString());
        QCOMPARE(batchOf(look, folderOf(next + 4), batchSize, commitColumns),
                 QString::number(next + 4));
    }

    void closingWindowSurvivesKills()
    {
        QTemporaryDir pictures;
        QVERIFY(pictures.isValid());
        const QString folder = QDir(pictures.path()).canonicalPath();
        QVERIFY(Fixtures::writePicture(QDir(folder).filePath(QStringLiteral("0000.png")),
                                       QSize(64, 48),
                                       "png"));
        for (int i = 1; i < closingEntries; ++i)
            QVERIFY(Fixtures::writeEmpty(QDir(folder).filePath(
                    QStringLiteral("%1.png").arg(i, 4, 10, QLatin1Char('0')))));

        QRandomGenerator random(20240918);
        QString stored; // the mark of the last close that finished, "" before any
        int killedWhileClosing = 0;
        int landedUnreported = 0;
        const int kills = 24;
        for (int kill = 1; kill <= kills; ++kill) {
            Child child({QStringLiteral("close"), folder, QString::number(kill)});
            QVERIFY(child.started());
            QVERIFY2(child.waitFor(QStringLiteral("closing"), 30000), qPrintable(child.output()));
            child.run(int(random.bounded(0, 24)));
            child.kill();
            forgetEmptySettingsLock();
            const bool closed = child.said(QStringLiteral("closed"));
            killedWhileClosing += closed ? 0 : 1;

            const Look look(databasePath);
            const QString wrong = unsound(look);
            QVERIFY2(wrong.isEmpty(),
                     qPrintable(QStringLiteral("after kill %1: %2").arg(kill).arg(wrong)));
            const QString seen
                    = batchOf(look, folder, closingEntries, {QStringLiteral("rotation")});
            const QString mark = QString::number(kill);
            QVERIFY2(seen == stored || seen == mark,
                     qPrintable(
                             QStringLiteral(
                                     "after kill %1 the folder holds '%2', expected '%3' or '%4'")
                                     .arg(kill)
                                     .arg(seen, stored, mark)));
            QVERIFY2(!closed || seen == mark, "a close that finished lost its batch");
            landedUnreported += !closed && seen == mark ? 1 : 0;
            stored = seen;
        }
        qInfo("%d of %d kills hit the closing window; after %d of those its batch had landed",
              killedWhileClosing,
              kills,
              landedUnreported);
        QVERIFY2(killedWhileClosing >= kills / 3,
                 qPrintable(QStringLiteral("%1 of %2 kills hit the closing window")
                                    .arg(killedWhileClosing)
                                    .arg(kills)));

        // The next run closes and commits again.
        Child last({QStringLiteral("close"), folder, QStringLiteral("100")});
        QVERIFY(last.started());
        QVERIFY2(last.finishedWell(30000), qPrintable(last.output()));
        const Look look(databasePath);
        QCOMPARE(unsound(look), QString());
        QCOMPARE(batchOf(look, folder, closingEntries, {QStringLiteral("rotation")}),
                 QStringLiteral("100"));
    }
};

VARNEL_TEST_MAIN_WITH_CHILD(TestStoreKill, childOption, storeChild)
#include "tst_storekill.moc"
