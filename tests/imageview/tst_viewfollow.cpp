#include "testmain.h"

#include "base/pathspelling.h"
#include "base/settingskeys.h"
#include "browser/folderlist.h"
#include "fixtures.h"
#include "promptlog.h"
#include "sqlpeek.h"
#include "store/contentprint.h"
#include "store/picstore.h"
#include "testfolder.h"
#include "unwritable.h"
#include "viewharness.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace ViewHarness;

// A remembered view finds its file again by the file's content print after
// another program moved, renamed or copied it.
class TestViewFollow : public QObject
{
    Q_OBJECT

private:
    TestFolder folder;

    QString path(const QString &name) const { return folder.filePath(name); }
    // The stored view names as "folder/name" under the test folder, sorted.
    QString storedNames() const
    {
        SqlPeek peek(PicStore::instance().fileName());
        return peek
                .rows(QStringLiteral("SELECT Folders.path || '/' || Pics.name FROM Pics JOIN "
                                     "Folders USING (folderId) ORDER BY 1"))
                .replace(folder.path() + QLatin1Char('/'), QString());
    }
    // Shows the picture at name (written first when size is valid), turns it
    // by degrees and writes the view to the store.
    bool turnAndStore(MainWindow &window, const QString &name, double degrees)
    {
        window.openFile(path(name));
        if (ViewHarness::shownState(window.imageScene()) == nullptr)
            return false;
        window.imageScene()->setRotation(degrees, false);
        FolderList::commitCurrent();
        return true;
    }
    double shownRotation(MainWindow &window, const QString &name)
    {
        window.openFile(path(name));
        const PicState *state = ViewHarness::shownState(window.imageScene());
        return state && state->name == QFileInfo(name).fileName() ? state->rotation : -1;
    }

private slots:
    void init()
    {
        TestHome::reset();
        FolderList::listingPatience = TestHome::listingPatience;
        QVERIFY(folder.clear());
        QVERIFY(QDir().mkpath(path(QStringLiteral("other"))));
    }

    void printOfFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 0;
        QTest::newRow("shorter than the three blocks") << 5000;
        QTest::newRow("three blocks exactly") << 3 * ContentPrint::blockSize;
        QTest::newRow("long") << 200000;
    }
    // The print names the bytes: equal for a copy, different when a byte of
    // a sampled block changes, invalid for what is not a regular file.
    void printOfFile()
    {
        QFETCH(int, size);
        QByteArray bytes(size, 'x');
        for (int i = 0; i < size; ++i)
            bytes[i] = char((i * 7919) & 255);
        const auto writeBytes = [](const QString &to, const QByteArray &data) {
            QFile file(to);
            return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
        };
        QVERIFY(writeBytes(path("a.bin"), bytes));
        QVERIFY(writeBytes(path("b.bin"), bytes));
        const ContentPrint a = ContentPrint::of(path("a.bin"));
        QVERIFY(a.isValid());
        QCOMPARE(a.size, qint64(size));
        QVERIFY(a == ContentPrint::of(path("b.bin")));
        if (size > 0) {
            bytes[size - 1] = char(bytes.at(size - 1) ^ 1); // the last block
            QVERIFY(writeBytes(path("b.bin"), bytes));
            QVERIFY(a != ContentPrint::of(path("b.bin")));
        }
        QVERIFY(!ContentPrint::of(path("none.bin")).isValid());
        QVERIFY(!ContentPrint::of(folder.path()).isValid());
    }

    void followsFile_data()
    {
        QTest::addColumn<QString>("change");  // what another program does to a.png
        QTest::addColumn<bool>("copies");     // the "FollowCopies" preference
        QTest::addColumn<QString>("opened");  // the file opened afterwards
        QTest::addColumn<double>("rotation"); // its view's rotation; 0: no view came
        QTest::addColumn<QString>("stored");  // the stored views afterwards

        QTest::newRow("renamed") << "rename b.png" << false << "b.png" << 90.0 << "b.png";
        QTest::newRow("moved to another folder")
                << "rename other/a.png" << false << "other/a.png" << 90.0 << "other/a.png";
        QTest::newRow("moved, copies followed too")
                << "rename other/a.png" << true << "other/a.png" << 90.0 << "other/a.png";
        QTest::newRow("copied, moves only") << "copy c.png" << false << "c.png" << 0.0 << "a.png";
        QTest::newRow("copied, copies followed")
                << "copy c.png" << true << "c.png" << 90.0 << "a.png; c.png";
        QTest::newRow("edited then moved")
                << "edit, rename b.png" << false << "b.png" << 0.0 << "a.png";
        QTest::newRow("gone, no new file") << "remove" << false << "d.png" << 0.0 << "a.png";
    }
    void followsFile()
    {
        QFETCH(QString, change);
        QFETCH(bool, copies);
        QFETCH(QString, opened);
        QFETCH(double, rotation);
        QFETCH(QString, stored);
        Keys::FollowCopies.write(copies);

        MainWindow window;
        QVERIFY(showPicture(window, path("a.png"), QSize(64, 48)));
        QVERIFY(Fixtures::writePicture(path("d.png"), QSize(30, 20), "png"));
        QVERIFY(turnAndStore(window, "a.png", 90));
        // Another picture is on show while the other program works.
        window.openFile(path("d.png"));

        if (change.startsWith("edit")) {
            QVERIFY(Fixtures::writePicture(path("a.png"), QSize(65, 48), "png"));
            change = change.mid(change.indexOf(", ") + 2);
        }
        if (change.startsWith("rename"))
            QVERIFY(QFile::rename(path("a.png"), path(change.mid(7))));
        else if (change.startsWith("copy"))
            QVERIFY(QFile::copy(path("a.png"), path(change.mid(5))));
        else if (change == "remove")
            QVERIFY(QFile::remove(path("a.png")));

        QCOMPARE(shownRotation(window, opened), rotation);
        QCOMPARE(storedNames(), stored);
        // The view stays with its new file in the next run too.
        FolderList::commitCurrent();
        if (rotation != 0) {
            FolderList::releaseAll();
            QCOMPARE(shownRotation(window, opened), rotation);
        }
    }

    // Two copies of a picture whose own file went: the first opened takes
    // the view; the second, with moves only, starts afresh, since the view's
    // file (the first copy) is there.
    void twoIdenticalCopies()
    {
        MainWindow window;
        QVERIFY(showPicture(window, path("a.png"), QSize(64, 48)));
        QVERIFY(Fixtures::writePicture(path("d.png"), QSize(30, 20), "png"));
        QVERIFY(turnAndStore(window, "a.png", 180));
        window.openFile(path("d.png"));
        QVERIFY(QFile::copy(path("a.png"), path("c2.png")));
        QVERIFY(QFile::rename(path("a.png"), path("c1.png")));

        QCOMPARE(shownRotation(window, "c2.png"), 180.0);
        QCOMPARE(shownRotation(window, "c1.png"), 0.0);
        QCOMPARE(storedNames(), QStringLiteral("c2.png"));
    }

    // A file rewritten in place gets its new print stored, so that its view
    // follows it when it is moved afterwards.
    void printFollowsEdits()
    {
        MainWindow window;
        QVERIFY(showPicture(window, path("a.png"), QSize(64, 48)));
        QVERIFY(Fixtures::writePicture(path("d.png"), QSize(30, 20), "png"));
        QVERIFY(turnAndStore(window, "a.png", 90));
        window.openFile(path("d.png"));
        QVERIFY(Fixtures::writePicture(path("a.png"), QSize(70, 40), "png"));
        QCOMPARE(shownRotation(window, "a.png"), 90.0);
        window.openFile(path("d.png")); // the batch goes with the step
        QVERIFY(QFile::rename(path("a.png"), path("other/b.png")));
        QCOMPARE(shownRotation(window, "other/b.png"), 90.0);
    }

    // The database file the older-database tests use.
    static QString olderFile()
    {
        return TestHome::instance()->path() + QStringLiteral("/older.db");
    }
    // A database as made before prints were kept, with one view.
    void makeOlderDatabase()
    {
        const QString file = olderFile();
        QFile::remove(file);
        {
            SqlPeek old(file);
            QCOMPARE(old.exec("CREATE TABLE Pics (folderId INTEGER, name TEXT, centerx REAL, "
                              "centery REAL, zoomx REAL, zoomy REAL, rotation REAL, cropx REAL, "
                              "cropy REAL, cropw REAL, croph REAL, flip INTEGER, bars INTEGER, "
                              "flags INTEGER, UNIQUE(folderId, name) ON CONFLICT REPLACE)"),
                     QString());
            QCOMPARE(old.exec("CREATE TABLE Folders (folderId INTEGER PRIMARY KEY, path TEXT, "
                              "flags INTEGER)"),
                     QString());
            QCOMPARE(old.exec(QStringLiteral("INSERT INTO Folders VALUES (1, '%1', 0)")
                                      .arg(PathSpelling::canonical(folder.path()))),
                     QString());
            QCOMPARE(old.exec("INSERT INTO Pics VALUES (1, 'a.png', 0, 0, 0, 0, 270, 0, 0, 0, 0, "
                              "0, 0, 0)"),
                     QString());
        }
    }

    // A database made before prints were kept gets their table, and its
    // views, rows and statements are as they were.
    void olderDatabaseUpgrades()
    {
        makeOlderDatabase();
        if (QTest::currentTestFailed())
            return;
        const QString file = olderFile();
        Keys::DatabasePath.write(file);
        MainWindow window;
        QVERIFY(showPicture(window, path("a.png"), QSize(64, 48)));
        const PicState *shown = ViewHarness::shownState(window.imageScene());
        QVERIFY(shown);
        QCOMPARE(shown->rotation, 270.0);
        QVERIFY(PicStore::instance().keepsPrints());
        QVERIFY(Fixtures::writePicture(path("d.png"), QSize(30, 20), "png"));
        window.openFile(path("d.png"));
        SqlPeek peek(file);
        QCOMPARE(peek.rows("SELECT name FROM Prints"), QStringLiteral("a.png"));
        // What an older program writes still goes in.
        QCOMPARE(peek.exec("INSERT INTO Pics VALUES (1, 'e.png', 0, 0, 0, 0, 90, 0, 0, 0, 0, 0, "
                           "0, 0)"),
                 QString());
        QCOMPARE(peek.rows("SELECT name, rotation FROM Pics ORDER BY name"),
                 QStringLiteral("a.png|270; e.png|90"));
    }

    // One that cannot be written still gives its views, only without prints,
    // and is left as it was.
    void readOnlyOlderDatabaseOpens()
    {
        makeOlderDatabase();
        if (QTest::currentTestFailed())
            return;
        const QString file = olderFile();
        QFile original(file);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();
        Unwritable locked(file);
        Unwritable lockedFolder(QFileInfo(file).path());
        if (!locked.isActive() || !lockedFolder.isActive())
            QSKIP("cannot make the database unwritable here");
        Keys::DatabasePath.write(file);
        MainWindow window;
        QVERIFY(showPicture(window, path("a.png"), QSize(64, 48)));
        const PicState *shown = ViewHarness::shownState(window.imageScene());
        QVERIFY(shown);
        QCOMPARE(shown->rotation, 270.0);
        QVERIFY(!PicStore::instance().keepsPrints());
        // No message about the store (the Open dialog of the start may come).
        QCOMPARE(PromptLog::instance().count(Prompts::Critical)
                         + PromptLog::instance().count(Prompts::Warning),
                 0);
        PicStore::instance().close();
        QVERIFY(original.open(QIODevice::ReadOnly));
        QVERIFY(original.readAll() == before);
    }

    // A Prints table another program made in another shape: the views are
    // still read and written, only without prints, and nothing is said.
    void printsTableOfAnotherShape_data()
    {
        QTest::addColumn<QString>("schema");
        QTest::newRow("other columns")
                << "CREATE TABLE Prints (folderId INTEGER, name TEXT, digest BLOB)";
        QTest::newRow("one column more")
                << "CREATE TABLE Prints (folderId INTEGER, name TEXT, size INTEGER, "
                   "hash INTEGER, taken INTEGER)";
    }
    void printsTableOfAnotherShape()
    {
        QFETCH(QString, schema);
        makeOlderDatabase();
        if (QTest::currentTestFailed())
            return;
        const QString file = olderFile();
        {
            SqlPeek old(file);
            QCOMPARE(old.exec(schema), QString());
        }
        Keys::DatabasePath.write(file);
        MainWindow window;
        QVERIFY(showPicture(window, path("a.png"), QSize(64, 48)));
        QCOMPARE(ViewHarness::shownState(window.imageScene())->rotation, 270.0);
        QVERIFY(!PicStore::instance().keepsPrints());
        QVERIFY(Fixtures::writePicture(path("b.png"), QSize(30, 20), "png"));
        QVERIFY(turnAndStore(window, "b.png", 90));
        QCOMPARE(PromptLog::instance().count(Prompts::Critical)
                         + PromptLog::instance().count(Prompts::Warning),
                 0);
        SqlPeek peek(file);
        QCOMPARE(peek.rows("SELECT name, rotation FROM Pics ORDER BY name"),
                 QStringLiteral("a.png|270; b.png|90"));
    }
};

VARNEL_TEST_MAIN(TestViewFollow)
#include "tst_viewfollow.moc"
