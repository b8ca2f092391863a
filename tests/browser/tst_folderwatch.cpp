#include "testmain.h"

#include "app/mainwindow.h"
#include "app/viewids.h"
#include "base/pathspelling.h"
#include "base/ref.h"
#include "base/settingskeys.h"
#include "browser/directoryevents.h"
#include "browser/folderlist.h"
#include "browser/folderwatch.h"
#include "browser/thumb.h"
#include "browser/thumbscene.h"
#include "fixtures.h"
#include "imageview/pic.h"
#include "imageview/picscene.h"
#include "imageview/picstate.h"
#include "imageview/toolids.h"
#include "testfolder.h"

#include <QFile>
#include <QSignalSpy>

namespace {

QString nameOf(const Thumb *thumb)
{
    const QString picture = thumb->data(Thumb::PictureNameKey).toString();
    return picture.isEmpty() ? thumb->data(Thumb::FolderNameKey).toString() : picture;
}

// The browser's cells and the listing's entries, which must agree, as one text.
QString cellsOf(ThumbScene *scene)
{
    QStringList names;
    for (const Thumb *thumb : scene->thumbnails())
        names << nameOf(thumb);
    const Ref<FolderList> listing(scene->listing());
    QStringList entries;
    if (listing) {
        for (const PicState *entry : listing->entries)
            entries << entry->name;
    }
    return names == entries
                   ? names.join(',')
                   : QStringLiteral("cells %1, entries %2").arg(names.join(','), entries.join(','));
}

} // namespace

// What other programs do to the folder and the picture on show reaches the
// window: cells and counts follow, the picture is read again, its view kept.
class TestFolderWatch : public QObject
{
    Q_OBJECT

private:
    TestFolder folder;

    QString path(const QString &name) const { return folder.filePath(name); }
    void write(const QString &name, const QSize &size = QSize(40, 30))
    {
        QVERIFY(Fixtures::writePicture(path(name), size, "png"));
    }
    static void start(MainWindow &window)
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }
    static int shownCount(MainWindow &window) { return window.imageScene()->info().count; }

private slots:
    void init()
    {
        TestHome::reset();
        FolderList::listingPatience = TestHome::listingPatience;
        QVERIFY(folder.clear());
        Keys::FolderDisplay.write(0); // pictures only: the cells are the files
    }

    void browserFollows_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("cells");
        QTest::newRow("added") << "add b2.png, add a0.png"
                               << "a.png,a0.png,b.png,b2.png,c.png";
        QTest::newRow("removed") << "remove b.png"
                                 << "a.png,c.png";
        QTest::newRow("renamed") << "rename a.png d.png"
                                 << "b.png,c.png,d.png";
        QTest::newRow("not a picture added") << "add notes.txt"
                                             << "a.png,b.png,c.png";
    }
    void browserFollows()
    {
        QFETCH(QString, change);
        QFETCH(QString, cells);
        for (const char *name : {"a.png", "b.png", "c.png"})
            write(name);
        MainWindow window;
        start(window);
        window.openFolder(folder.path());
        ThumbScene *scene = window.browserScene();
        QCOMPARE(cellsOf(scene), QStringLiteral("a.png,b.png,c.png"));
        QSignalSpy followed(window.folderWatcher(), &FolderWatch::folderFollowed);
        for (const QString &step : change.split(", ")) {
            const QStringList words = step.split(' ');
            if (words.at(0) == "add")
                write(words.at(1));
            else if (words.at(0) == "remove")
                QVERIFY(QFile::remove(path(words.at(1))));
            else
                QVERIFY(QFile::rename(path(words.at(1)), path(words.at(2))));
        }
        QTRY_VERIFY_WITH_TIMEOUT(followed.count() > 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(cellsOf(scene), cells, 10000);
        // Every cell is in its place of the grid and gets its picture.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(scene->thumbnails().cbegin(),
                                             scene->thumbnails().cend(),
                                             [](const Thumb *thumb) { return thumb->hasResult(); }),
                                 10000);
    }

    // A folder watched ahead of its listing joins the folders watched, once,
    // without dropping any; its changes are told; the next full set of
    // folders decides whether it stays. The window watches the folder it
    // opens that way, and keeps one watch on it once it shows it.
    void watchedAhead()
    {
        TestFolder other;
        QVERIFY(other.clear());
        const QString here = PathSpelling::canonical(folder.path());
        const QString there = PathSpelling::canonical(other.path());
        {
            DirectoryEvents events(nullptr);
            events.setFolders({here});
            events.watchAhead(there);
            events.watchAhead(there);
            QStringList watched = events.folders();
            watched.sort();
            QStringList both {here, there};
            both.sort();
            QCOMPARE(watched, both);
            QSignalSpy changed(&events, &DirectoryEvents::changed);
            QVERIFY(Fixtures::writePicture(other.filePath("new.png"), QSize(8, 8), "png"));
            QTRY_VERIFY_WITH_TIMEOUT(changed.contains(QVariantList {there}), 10000);
            events.setFolders({here});
            QCOMPARE(events.folders(), QStringList {here});
        }
        write("a.png");
        MainWindow window;
        start(window);
        window.openFolder(folder.path());
        QCOMPARE(cellsOf(window.browserScene()), QStringLiteral("a.png"));
        QSignalSpy followed(window.folderWatcher(), &FolderWatch::folderFollowed);
        write("b.png");
        QTRY_VERIFY_WITH_TIMEOUT(followed.count() > 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(cellsOf(window.browserScene()),
                                  QStringLiteral("a.png,b.png"),
                                  10000);
    }

    // A file rewritten by another program gets its cell made anew, from
    // what it holds now; the others keep theirs.
    void rewrittenCellRedrawn()
    {
        for (const char *name : {"a.png", "b.png"})
            write(name, QSize(40, 30));
        MainWindow window;
        start(window);
        window.openFolder(folder.path());
        ThumbScene *scene = window.browserScene();
        const auto shapeOf = [scene](int i) {
            const Thumb *thumb = scene->thumbnails().value(i);
            const QImage *image = thumb ? thumb->thumbImage() : nullptr;
            return image && !image->isNull() && thumb->hasResult()
                           ? (image->width() > image->height() ? "wide" : "tall")
                           : "none";
        };
        QTRY_COMPARE_WITH_TIMEOUT(QString(shapeOf(1)), QStringLiteral("wide"), 10000);
        const Thumb *first = scene->thumbnails().at(0);
        write("b.png", QSize(20, 60));
        QTRY_COMPARE_WITH_TIMEOUT(QString(shapeOf(1)), QStringLiteral("tall"), 10000);
        QCOMPARE(scene->thumbnails().at(0), first);
        QCOMPARE(cellsOf(scene), QStringLiteral("a.png,b.png"));
    }

    // The image view's count follows the folder, and the picture on show
    // renamed by another program stays on show under its new name with its
    // view; one removed stays on show with a note.
    void imageViewFollows()
    {
        for (const char *name : {"a.png", "b.png", "c.png"})
            write(name);
        MainWindow window;
        start(window);
        window.openFile(path("b.png"));
        PicScene *scene = window.imageScene();
        scene->setRotation(90, false);
        QCOMPARE(shownCount(window), 3);

        write("d.png");
        QTRY_COMPARE_WITH_TIMEOUT(shownCount(window), 4, 10000);
        QVERIFY(QFile::rename(path("b.png"), path("e.png")));
        QTRY_COMPARE_WITH_TIMEOUT(scene->info().name, QStringLiteral("e.png"), 10000);
        QCOMPARE(scene->info().count, 4);
        QCOMPARE(scene->rotation(), 90.0);
        QCOMPARE(scene->currentFilePath(), PathSpelling::canonical(path("e.png")));
        QVERIFY(window.windowTitle().startsWith("e.png"));

        QSignalSpy followed(window.folderWatcher(), &FolderWatch::folderFollowed);
        QVERIFY(QFile::remove(path("e.png")));
        QVERIFY(followed.wait(10000));
        QCOMPARE(scene->info().name, QStringLiteral("e.png"));
        QVERIFY(!scene->isPictureEmpty());
        // Stepping goes on from the picture, which then leaves the folder.
        scene->navigate(NavCode::Next);
        QCOMPARE(scene->info().name, QStringLiteral("a.png"));
        QTRY_COMPARE_WITH_TIMEOUT(scene->info().count, 3, 10000);
    }

    // The picture on show rewritten by another program is read again, with
    // its view, once the file settles: a file written in steps is read once.
    void pictureReadAgain()
    {
        write("a.png", QSize(40, 30));
        // Far longer than the steps' pauses, however busy the machine.
        const int settle = FolderWatch::settleMs;
        FolderWatch::settleMs = 1500;
        const auto restore = qScopeGuard([settle] { FolderWatch::settleMs = settle; });
        MainWindow window;
        start(window);
        window.openFile(path("a.png"));
        PicScene *scene = window.imageScene();
        scene->setRotation(180, false);
        FolderWatch *watch = window.folderWatcher();
        QCOMPARE(scene->picture()->pictureSize(), QSize(40, 30));

        // Written in five steps, 40 ms apart, as a slow program would.
        const QByteArray bytes = Fixtures::pngData(Fixtures::gradient(QSize(64, 20)));
        QFile file(path("a.png"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        int written = 0;
        QTimer steps;
        connect(&steps, &QTimer::timeout, this, [&] {
            const int part = bytes.size() / 5 + 1;
            file.write(bytes.mid(written, part));
            file.flush();
            written += part;
            if (written >= bytes.size()) {
                file.close();
                steps.stop();
            }
        });
        steps.start(40);
        QTRY_VERIFY_WITH_TIMEOUT(!file.isOpen(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(scene->picture()->pictureSize(), QSize(64, 20), 10000);
        QCOMPARE(watch->picturesReread(), 1);
        QCOMPARE(scene->rotation(), 180.0);

        // Replaced whole by a rename over it, as careful programs save.
        const QString temporary = path(".a.png.part");
        QVERIFY(Fixtures::write(temporary, Fixtures::gradient(QSize(50, 50)), "png"));
        QVERIFY(QFile::remove(path("a.png")) && QFile::rename(temporary, path("a.png")));
        QTRY_COMPARE_WITH_TIMEOUT(scene->picture()->pictureSize(), QSize(50, 50), 10000);
        QCOMPARE(scene->rotation(), 180.0);
    }

    // The program's own rename and removal reach the listing first: the
    // batch after them leaves no second entry and loses none.
    void ownChangesNotTwice()
    {
        for (const char *name : {"a.png", "b.png", "c.png"})
            write(name);
        MainWindow window;
        start(window);
        window.openFolder(folder.path());
        ThumbScene *scene = window.browserScene();
        QSignalSpy followed(window.folderWatcher(), &FolderWatch::folderFollowed);
        QVERIFY(QFile::rename(path("a.png"), path("z.png")));
        QVERIFY(scene->renameFile(path("a.png"), path("z.png")));
        QVERIFY(QFile::remove(path("b.png")));
        scene->removeFiles({path("b.png")}, true);
        QCOMPARE(cellsOf(scene), QStringLiteral("c.png,z.png"));
        QVERIFY(followed.wait(10000));
        QCOMPARE(cellsOf(scene), QStringLiteral("c.png,z.png"));
    }

    // A burst of files is taken in as it comes, in batches.
    void burstInBatches()
    {
        write("a.png");
        MainWindow window;
        start(window);
        window.openFolder(folder.path());
        ThumbScene *scene = window.browserScene();
        const QByteArray bytes = Fixtures::pngData(Fixtures::gradient(QSize(8, 8)));
        const auto nameOfFile
                = [](int i) { return QStringLiteral("p%1.png").arg(i, 4, 10, QLatin1Char('0')); };
        QStringList expected {QStringLiteral("a.png")};
        for (int i = 0; i < 400; ++i)
            expected << nameOfFile(i);
        int made = 0;
        QTimer copier;
        connect(&copier, &QTimer::timeout, this, [&] {
            for (int i = 0; i < 25 && made < 400; ++i, ++made) {
                QFile file(path(nameOfFile(made)));
                if (file.open(QIODevice::WriteOnly))
                    file.write(bytes);
            }
            if (made >= 400)
                copier.stop();
        });
        copier.start(20);
        QTRY_COMPARE_WITH_TIMEOUT(cellsOf(scene), expected.join(','), 20000);
        QVERIFY2(window.folderWatcher()->batchesTaken() >= 1,
                 qPrintable(QString::number(window.folderWatcher()->batchesTaken())));
    }

    // A burst in one folder that overflows the kernel's queue of events
    // drops the events of the other folder watched too: after an overflow
    // every folder is told, so none is left behind.
    void overflowTellsEveryFolder()
    {
#ifndef Q_OS_LINUX
        QSKIP("inotify only");
#endif
        QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
        const int limit
                = limitFile.open(QIODevice::ReadOnly) ? limitFile.readAll().trimmed().toInt() : 0;
        if (limit <= 0 || limit > 100000)
            QSKIP("no inotify queue of a size to fill here");
        const QString burst = path("burst");
        const QString other = path("other");
        QVERIFY(QDir().mkpath(burst) && QDir().mkpath(other));
        DirectoryEvents events(nullptr);
        events.setFolders({burst, other});
        QSignalSpy told(&events, &DirectoryEvents::changed);
        // No events are read meanwhile: nothing returns to the event loop.
        for (int i = 0; i <= limit; ++i) {
            QFile file(QDir(burst).filePath(QString::number(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QFile late(QDir(other).filePath(QStringLiteral("late.png")));
        QVERIFY(late.open(QIODevice::WriteOnly));
        late.close();
        QTRY_VERIFY([&] {
            for (const QList<QVariant> &signal : qAsConst(told)) {
                if (signal.value(0).toString() == other)
                    return true;
            }
            return false;
        }());
    }
};

VARNEL_TEST_MAIN(TestFolderWatch)
#include "tst_folderwatch.moc"
