/*
 * Tests how a PicState tracks edits to one picture's view and how that state travels to and from
 * the Pics table in a private SQLite database. A test changes a record through its setters, lets
 * bindForCommit choose and fill one of three prepared statements, runs it, then builds a second
 * PicState from the stored row and compares the two. Rotation, flips and change detection are also
 * checked in memory, as are the current FolderList's count of changes and the reference counts.
 * The tests share one database connection, opened once, and the table is emptied before each run.
 */
#include "testmain.h"

#include "browser/folderlist.h"
#include "browser/thumb.h"
#include "imageview/picstate.h"
#include "testfolder.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// The unique key on folderId and name, with REPLACE, lets a second INSERT for the same picture
// overwrite its row instead of failing.
const char schemaPics[]
        = "CREATE TABLE Pics (folderId INTEGER, name TEXT, centerx REAL, centery REAL, zoomx REAL, "
          "zoomy REAL, rotation REAL, cropx REAL, cropy REAL, cropw REAL, croph REAL, flip "
          "INTEGER, "
          "bars INTEGER, flags INTEGER, UNIQUE(folderId, name) ON CONFLICT REPLACE)";
// Names no columns, so the fourteen values must be bound in schema order, folderId and name first.
const char insertSql[] = "INSERT INTO Pics VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Placeholders are positional: the twelve data fields come first, then name and folderId, the
// reverse of the key order used by the INSERT.
const char updateSql[] = "UPDATE Pics SET centerx=?, centery=?, zoomx=?, zoomy=?, rotation=?, "
                         "cropx=?, cropy=?, cropw=?, croph=?, flip=?, bars=?, flags=? "
                         "WHERE name=? AND folderId=?";
const char removeSql[] = "DELETE FROM Pics WHERE name=? AND folderId=?";
// The PicState constructor is handed a query on this select, and readBack relies on name being
// column 0. %1 is replaced by the folder id as text, not bound.
const char selectSql[] = "SELECT name, centerx, centery, zoomx, zoomy, rotation, cropx, cropy, "
                         "cropw, croph, flip, bars FROM Pics WHERE (folderId=%1)";

// Owns one PicState reference for the length of a test.
struct Held
{
    PicState *state;
    explicit Held(PicState *s)
        : state(s)
    { }
    // Gives back the reference a new PicState starts with. The constructor adds none, so the
    // pointer passed in must carry a reference that nobody else will release.
    ~Held() { state->release(); }
    PicState *operator->() const { return state; }
};
} // namespace

class TestPicState : public QObject
{
    Q_OBJECT

    TestFolder dbDir;
    // Declared after dbDir, so this handle is destroyed before the folder object that holds its
    // file.
    QSqlDatabase db;

    // Reports failure through the result so that QVERIFY can sit in the test slot itself, where
    // its early return ends the test.
    bool exec(const QString &sql)
    {
        QSqlQuery query(db);
        if (!query.exec(sql)) {
            qWarning() << sql << query.lastError().text();
            return false;
        }
        return true;
    }

    // Binds the record for commit and runs the statement it chose; returns
    // the statement's text, or empty when no statement was chosen.
    QString commitOne(PicState *state, int folderId)
    {
        QSqlQuery insert(db), update(db), remove(db);
        insert.prepare(QLatin1String(insertSql));
        update.prepare(QLatin1String(updateSql));
        remove.prepare(QLatin1String(removeSql));
        // The result points at one of the three local queries, so it must be run and read before
        // this function returns.
        QSqlQuery *chosen = state->bindForCommit(insert, update, remove, folderId);
        if (!chosen)
            return QString();
        if (!chosen->exec())
            qWarning() << chosen->lastError().text();
        // The text tells which statement was chosen, not whether it succeeded; a failed run only
        // logs a warning, so the rows need checking separately.
        return chosen->lastQuery();
    }

    // Gives -1 when the count can't be read, which keeps a failed query from passing as an empty
    // folder.
    int rowCount(int folderId)
    {
        QSqlQuery query(db);
        query.exec(QStringLiteral("SELECT COUNT(*) FROM Pics WHERE folderId=%1").arg(folderId));
        return query.next() ? query.value(0).toInt() : -1;
    }

    // Builds a new PicState from the matching row, and the caller owns its reference. The name is
    // compared here rather than in the SQL, so one with an apostrophe needs no quoting.
    PicState *readBack(const QString &name, int folderId)
    {
        QSqlQuery query(db);
        query.exec(QString::fromLatin1(selectSql).arg(folderId));
        while (query.next()) {
            if (query.value(0).toString() == name)
                return new PicState(query);
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        // A named connection is not Qt's default one, so each QSqlQuery must be given db
        // explicitly.
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("picstate"));
        db.setDatabaseName(dbDir.filePath(QStringLiteral("t.db")));
        QVERIFY(db.open());
        QVERIFY(exec(QLatin1String(schemaPics)));
    }

    // Qt Test calls this before every test function and every data row, so a row left by one data
    // set can't be found by the next.
    void init()
    {
        TestHome::reset();
        QVERIFY(exec(QStringLiteral("DELETE FROM Pics")));
    }

    void newEntryDefaults()
    {
        Held s(new PicState(QStringLiteral("a.jpg"), false));
        QCOMPARE(s->name, QStringLiteral("a.jpg"));
        QCOMPARE(s->zoomx, 0.0);
        QCOMPARE(s->zoomy, 0.0);
        QCOMPARE(s->rotation, 0.0);
        QCOMPARE(s->hflip, 1);
        QCOMPARE(s->vflip, 1);
        QVERIFY(s->crop.isNull());
        QCOMPARE(s->refCount(), 1);
        QVERIFY(!s->changed);
        QVERIFY(!s->inStore);
        QVERIFY(!s->isFolder);
        Held folder(new PicState(QStringLiteral("sub"), true));
        QVERIFY(folder->isFolder);
    }

    // The flip signs decide the direction of a relative turn. With hflip -1 and vflip 1, +90 from
    // 0 becomes -90 and wraps to 270; with both at -1 the reversals cancel and the result is 90.
    // Absolute angles skip this and are only brought into range: 390 gives 30 and -30 gives 330.
    void setRotation_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<int>("hflip");
        QTest::addColumn<int>("vflip");
        QTest::addColumn<double>("degrees");
        QTest::addColumn<bool>("absolute");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("changed");
        QTest::newRow("+90 with horizontal flip turns the other way")
                << 0.0 << -1 << 1 << 90.0 << false << 270.0 << true;
        QTest::newRow("+90 with both flips turns clockwise")
                << 0.0 << -1 << -1 << 90.0 << false << 90.0 << true;
        QTest::newRow("-90 from 0 wraps to 270")
                << 0.0 << 1 << 1 << -90.0 << false << 270.0 << true;
        QTest::newRow("+90 from 270 gives 0, not 360")
                << 270.0 << 1 << 1 << 90.0 << false << 0.0 << true;
        QTest::newRow("absolute 390 normalised once")
                << 300.0 << 1 << 1 << 390.0 << true << 30.0 << true;
        QTest::newRow("absolute -30 normalised once")
                << 10.0 << 1 << 1 << -30.0 << true << 330.0 << true;
        QTest::newRow("absolute to the current value")
                << 45.0 << 1 << 1 << 45.0 << true << 45.0 << false;
        QTest::newRow("absolute ignores flips") << 0.0 << -1 << 1 << 90.0 << true << 90.0 << true;
    }
    void setRotation()
    {
        QFETCH(double, start);
        QFETCH(int, hflip);
        QFETCH(int, vflip);
        QFETCH(double, degrees);
        QFETCH(bool, absolute);
        QFETCH(double, expected);
        QFETCH(bool, changed);
        Held s(new PicState(QStringLiteral("a.jpg"), false));
        s->rotation = start;
        s->hflip = hflip;
        s->vflip = vflip;
        // The returned angle must equal the stored one. Where 0 is expected, the comparison of
        // doubles has no tolerance, so a result of 360 or a tiny remainder fails.
        QCOMPARE(s->setRotation(degrees, absolute), expected);
        QCOMPARE(s->rotation, expected);
        QCOMPARE(s->changed, changed);
    }

    void flipNegatesOneSign()
    {
        Held s(new PicState(QStringLiteral("a.jpg"), false));
        s->flip(true);
        QCOMPARE(s->hflip, -1);
        QCOMPARE(s->vflip, 1);
        QVERIFY(s->changed);
        // From hflip -1 and vflip 1, these two calls give vflip -1 and bring hflip back to 1,
        // showing that each axis toggles on its own.
        s->flip(false);
        s->flip(true);
        QCOMPARE(s->hflip, 1);
        QCOMPARE(s->vflip, -1);
    }

    // Flip packs as 1 for horizontal plus 2 for vertical, and bars likewise for nonzero sizes.
    // Sizes are not stored: a vertical bar of 17 packs to 2 and comes back as 2, and a horizontal
    // bar of 250 comes back as 1.
    void packingRoundTrip_data()
    {
        QTest::addColumn<int>("hflip");
        QTest::addColumn<int>("vflip");
        QTest::addColumn<int>("hbar");
        QTest::addColumn<int>("vbar");
        QTest::addColumn<int>("flip");
        QTest::addColumn<int>("bars");
        QTest::addColumn<int>("hbarBack");
        QTest::addColumn<int>("vbarBack");
        QTest::newRow("both flipped, vertical bar 17") << -1 << -1 << 0 << 17 << 3 << 2 << 0 << 2;
        QTest::newRow("horizontal flip, horizontal bar") << -1 << 1 << 250 << 0 << 1 << 1 << 1 << 0;
        QTest::newRow("vertical flip, both bars") << 1 << -1 << 3 << 4 << 2 << 3 << 1 << 2;
        QTest::newRow("nothing") << 1 << 1 << 0 << 0 << 0 << 0 << 0 << 0;
    }
    void packingRoundTrip()
    {
        QFETCH(int, hflip);
        QFETCH(int, vflip);
        QFETCH(int, hbar);
        QFETCH(int, vbar);
        Held s(new PicState(QStringLiteral("p.jpg"), false));
        s->hflip = hflip;
        s->vflip = vflip;
        // Assigning hflip and vflip directly doesn't mark the record changed; this call does, so
        // even the row without flips or bars has something to commit.
        s->recordZoom(QPointF(0.5, 0.25), hbar, vbar);
        QTEST(s->packedFlip(), "flip");
        QTEST(s->packedBars(), "bars");
        QVERIFY(!commitOne(s.state, 7).isEmpty());

        QSqlQuery row(db);
        QVERIFY(row.exec(QStringLiteral("SELECT flip, bars, flags FROM Pics WHERE name='p.jpg'")));
        QVERIFY(row.next());
        QTEST(row.value(0).toInt(), "flip");
        QTEST(row.value(1).toInt(), "bars");
        QCOMPARE(row.value(2).toInt(), 0);

        Held back(readBack(QStringLiteral("p.jpg"), 7));
        QVERIFY(back.state);
        QCOMPARE(back->hflip, hflip);
        QCOMPARE(back->vflip, vflip);
        QTEST(back->hbar, "hbarBack");
        QTEST(back->vbar, "vbarBack");
        QCOMPARE(back->zoomx, 0.5);
        QCOMPARE(back->zoomy, 0.25);
        QVERIFY(back->inStore);
        QVERIFY(!back->changed);
    }

    // A 7 by 0 rectangle is not null to QRectF, which needs both sizes to be zero, so the null
    // crop expected here shows that loading drops the whole rectangle, its position included.
    void storedRowWithZeroCropHeightHasNoCrop()
    {
        QVERIFY(exec(QStringLiteral("INSERT INTO Pics VALUES (3, 'c.jpg', 1, 2, 0.5, 0.5, 90, "
                                    "5, 6, 7, 0, 0, 0, 0)")));
        Held back(readBack(QStringLiteral("c.jpg"), 3));
        QVERIFY(back.state);
        QCOMPARE(back->crop, QRectF());
        QVERIFY(back->crop.isNull());
        QCOMPARE(back->rotation, 90.0);
        QCOMPARE(back->centerx, 1.0);
        QCOMPARE(back->centery, 2.0);

        QVERIFY(exec(QStringLiteral("INSERT INTO Pics VALUES (3, 'd.jpg', 0, 0, 0, 0, 0, "
                                    "5, 6, 7, 8, 0, 0, 0)")));
        Held cropped(readBack(QStringLiteral("d.jpg"), 3));
        QCOMPARE(cropped->crop, QRectF(5, 6, 7, 8));
    }

    // Follows one picture through the choices: unchanged gives no statement, changed but not
    // loaded from the table gives INSERT, loaded and changed gives UPDATE, loaded and marked
    // deleted gives DELETE.
    void bindChoosesStatement()
    {
        Held fresh(new PicState(QStringLiteral("n.jpg"), false));
        QVERIFY2(commitOne(fresh.state, 1).isEmpty(), "an unchanged record writes nothing");

        fresh->setRotation(90, false);
        QVERIFY(commitOne(fresh.state, 1).startsWith(QLatin1String("INSERT")));
        QVERIFY(!fresh->changed);
        QVERIFY2(!fresh->inStore, "inStore stays false after an insert");
        QCOMPARE(rowCount(1), 1);

        // Inserted again on the next change; the unique key replaces the row.
        fresh->setRotation(90, false);
        QVERIFY(commitOne(fresh.state, 1).startsWith(QLatin1String("INSERT")));
        QCOMPARE(rowCount(1), 1);
        Held back(readBack(QStringLiteral("n.jpg"), 1));
        // Two relative turns of 90 add up to 180, so the surviving row is the one from the second
        // insert.
        QCOMPARE(back->rotation, 180.0);

        back->flip(true);
        QVERIFY(commitOne(back.state, 1).startsWith(QLatin1String("UPDATE")));
        Held again(readBack(QStringLiteral("n.jpg"), 1));
        QCOMPARE(again->hflip, -1);
        QCOMPARE(again->rotation, 180.0);

        again->markDeleted();
        QVERIFY(commitOne(again.state, 1).startsWith(QLatin1String("DELETE")));
        QCOMPARE(rowCount(1), 0);
    }

    // With no row to remove, a deletion chooses no statement, even though the earlier flip had
    // marked the record changed.
    void deletedRecordNeverStoredWritesNothing()
    {
        Held s(new PicState(QStringLiteral("x.jpg"), false));
        s->flip(true);
        s->markDeleted();
        QVERIFY(commitOne(s.state, 1).isEmpty());
        QVERIFY2(s->changed, "its changed mark stays as it was");
        QCOMPARE(rowCount(1), 0);
    }

    // Nearly every field gets a different value, so two swapped bindings would show up on reading
    // back. The apostrophe in the name would break SQL built by pasting text together.
    void fieldsBoundInOrder()
    {
        Held s(new PicState(QStringLiteral("it's.jpg"), false));
        s->recordView(QPointF(12.5, -3.25), QRectF(1, 2, 30, 40));
        s->recordZoom(QPointF(1.004, 0.75), 0, 9);
        s->setRotation(45, true);
        s->flip(false);
        QVERIFY(!commitOne(s.state, 4).isEmpty());
        Held back(readBack(QStringLiteral("it's.jpg"), 4));
        QVERIFY(back.state);
        QCOMPARE(back->centerx, 12.5);
        QCOMPARE(back->centery, -3.25);
        QCOMPARE(back->crop, QRectF(1, 2, 30, 40));
        QCOMPARE(back->zoomx, 1.004);
        QCOMPARE(back->zoomy, 0.75);
        QCOMPARE(back->rotation, 45.0);
        QCOMPARE(back->vflip, -1);
        QCOMPARE(back->vbar, 2);
    }

    // The crop tolerance is relative: 300 * (1 + 1e-13) is about 3e-11 wider, more than 1e-12 in
    // absolute terms, yet counts as equal. Widening by 1e-6 is a relative change of about 3e-9 and
    // counts as a change.
    void recordViewComparisons_data()
    {
        QTest::addColumn<QPointF>("center");
        QTest::addColumn<QRectF>("crop");
        QTest::addColumn<bool>("changed");
        QTest::newRow("same centre and crop")
                << QPointF(100, 50) << QRectF(10, 20, 300, 200) << false;
        QTest::newRow("centre within 1e-12")
                << QPointF(100 + 5e-13, 50) << QRectF(10, 20, 300, 200) << false;
        QTest::newRow("centre off by 1e-9")
                << QPointF(100 + 1e-9, 50) << QRectF(10, 20, 300, 200) << true;
        QTest::newRow("crop within relative 1e-12")
                << QPointF(100, 50) << QRectF(10, 20, 300 * (1 + 1e-13), 200) << false;
        QTest::newRow("crop wider by 1e-6")
                << QPointF(100, 50) << QRectF(10, 20, 300.000001, 200) << true;
        QTest::newRow("crop removed") << QPointF(100, 50) << QRectF() << true;
    }
    void recordViewComparisons()
    {
        QFETCH(QPointF, center);
        QFETCH(QRectF, crop);
        Held s(new PicState(QStringLiteral("a.jpg"), false));
        // Set directly so that changed is still false when recordView makes its comparison.
        s->centerx = 100;
        s->centery = 50;
        s->crop = QRectF(10, 20, 300, 200);
        s->recordView(center, crop);
        QTEST(s->changed, "changed");
        if (s->changed) {
            QCOMPARE(s->centerx, center.x());
            QCOMPARE(s->crop, crop);
        }
    }

    void changesCountedAgainstCurrentListing()
    {
        FolderList *listing = new FolderList;
        // The records are never added to this listing; their changes reach its counter because it
        // is the current one.
        FolderList::setCurrentFolderList(listing);
        QList<PicState *> states;
        for (int i = 0; i < 25; ++i)
            states.append(new PicState(QStringLiteral("%1.jpg").arg(i), false));

        for (int i = 0; i < 20; ++i)
            states[i]->flip(true);
        QCOMPARE(listing->pendingChanges, 20);
        // Changing an already changed record again does not count.
        states[0]->flip(true);
        states[1]->setRotation(90, false);
        QCOMPARE(listing->pendingChanges, 20);
        // Absolute rotation to the same value does not touch the counter.
        states[21]->setRotation(0, true);
        QCOMPARE(listing->pendingChanges, 20);
        // The 21st record to become changed writes the batch.
        states[20]->flip(false);
        QCOMPARE(listing->pendingChanges, 0);

        for (PicState *state : states)
            state->release();
        FolderList::setCurrentFolderList(nullptr);
        listing->release();
    }

    // Held is not used, because the moment of each release is what is being tested. The test keeps
    // its own thumb reference so the count can still be read after the record is gone.
    void releaseDropsThumbnail()
    {
        Thumb *thumb = new Thumb;
        thumb->addRef(); // the reference the record's link will hold
        PicState *state = new PicState(QStringLiteral("a.jpg"), false);
        state->setThumb(thumb);
        state->addRef();
        QCOMPARE(state->refCount(), 2);
        state->release();
        // One reference belongs to the test and one to the record's link. The record still has a
        // holder, so its link must remain.
        QCOMPARE(thumb->refCount(), 2);
        state->release(); // last reference: the record goes and gives back its link
        QCOMPARE(thumb->refCount(), 1);
        thumb->release();
    }
};

// The moc include below has to follow the class, since Q_OBJECT is used in a .cpp file and the
// generated code needs the full definition.
VARNEL_TEST_MAIN(TestPicState)
#include "tst_picstate.moc"
