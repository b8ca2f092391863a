/*
 * Drives real main windows through start-up, opening, dropping, editing and closing, and checks
 * the outcome in the title, the stored settings, the SQLite database and the log of prompts. A
 * test first prepares settings and pictures, then builds the window, since the constructor and the
 * start-up step act on what is stored by then. Tests that depend on the start-up step call
 * started(), which shows the window and runs the event loop. Persistence is checked from outside
 * the window, through Keys, a second window or a separate database connection. The picture folder
 * belongs to the whole run, so files of an earlier test may still be in it.
 */
#include "testmain.h"

#include "app/actionfactory.h"
#include "app/mainactions.h"
#include "app/mainwindow.h"
#include "app/shutdownsignals.h"
#include "app/startupidle.h"
#include "app/viewids.h"
#include "base/appglobals.h"
#include "base/settingskeys.h"
#include "browser/folderlist.h"
#include "fixtures.h"
#include "imageview/picscene.h"
#include "imageview/picstate.h"
#include "promptlog.h"
#include "testfolder.h"

#include <QAction>
#include <QDateTime>
#include <QMimeData>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolBar>
#include <QUrl>

// Where a test needs two windows, the first lives in a scope of its own and is destroyed before
// the second is built, because AppGlobals holds a single mainWindow pointer.
class TestMainWindow : public QObject
{
    Q_OBJECT

    TestFolder dir;

    // Lets the zero-delay start-up step run.
    static void started(MainWindow &window)
    {
        window.show();
        // A failing QVERIFY returns from started() only, so the calling test goes on with the
        // failure already recorded.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }

    // Delivers a hand-made drag entry straight to the window and returns its answer; no pointer
    // moves and no drag loop runs.
    static bool dragAccepted(MainWindow &window, const QList<QUrl> &urls)
    {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent event(QPoint(10, 10),
                              Qt::CopyAction,
                              &data,
                              Qt::LeftButton,
                              Qt::NoModifier);
        // Starting from "refused" means that a true result can come only from a handler that
        // accepted the drag.
        event.setAccepted(false);
        QCoreApplication::sendEvent(&window, &event);
        return event.isAccepted();
    }

private slots:
    // Qt Test calls this before each test function and also before each data row, so the rows of
    // one test do not build on each other's settings.
    void init() { TestHome::reset(); }

    void constructionSetsNamesAndGlobals()
    {
        // started() is not called here: all that is checked below has to be in place when the
        // constructor returns.
        MainWindow window;
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Talvane"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Varnel"));
        QCOMPARE(AppGlobals::mainWindow, &window);
        QCOMPARE(AppGlobals::mainActions, window.mainActions());
        QVERIFY(AppGlobals::nameFilters);
        // Comparing string lists covers the order too. The open dialog's filter, checked in
        // startWithEmptyRecentListShowsOpenDialog(), names the same suffixes in a different order,
        // so a change of formats touches both tests.
        QCOMPARE(*AppGlobals::nameFilters,
                 QStringList({"*.jpg", "*.png",  "*.jpeg", "*.tiff", "*.tif",  "*.bmp",
                              "*.gif", "*.webp", "*.avif", "*.heic", "*.heif", "*.jxl",
                              "*.cr2", "*.cr3",  "*.nef",  "*.nrw",  "*.arw",  "*.dng",
                              "*.orf", "*.rw2",  "*.raf",  "*.pef",  "*.srw"}));
        // The view is 1 as long as no picture has been opened; the tests below see 2 after
        // openFile().
        QCOMPARE(window.view(), 1);
        QVERIFY(window.acceptDrops());
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral(VARNEL_APP_ID));
    }

    // The program's icon reaches the window once the first picture is shown.
    void windowGetsTheProgramsIcon()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("p.png"), QSize(30, 30), "png"));
        // A recent file that exists makes the start-up step open it, which gives this window its
        // first picture without a dialog.
        Keys::RecentFileList.write({dir.filePath("p.png")});
        // A widget without an icon of its own reports the application's, so one left by an earlier
        // window would end the wait below at once.
        QGuiApplication::setWindowIcon(QIcon());
        MainWindow window;
        started(window);
        QTRY_VERIFY(!window.windowIcon().isNull());
        // QIcon may return a smaller pixmap than asked for, so an exact match at 256 shows that
        // the icon really offers that size.
        for (int size : {16, 32, 48, 256})
            QCOMPARE(window.windowIcon().pixmap(size, size).size(), QSize(size, size));
    }

    // A settings lock left empty by a killed run would hold every settings
    // write of this one for half a minute; a lock that may be live stays.
    void abandonedSettingsLockIsRemoved_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("removed");
        // Only a lock that is both empty and old goes. Each of the next two rows changes one of
        // these conditions, first the age and then the content, and the lock stays.
        QTest::newRow("empty, a minute old") << QByteArray() << 60 << true;
        QTest::newRow("empty, just made") << QByteArray() << 0 << false;
        QTest::newRow("with its owner, a minute old")
                << QByteArray("4242\nvarnel\nhost\n") << 60 << false;
    }
    void abandonedSettingsLockIsRemoved()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, ageSeconds);
        QFETCH(bool, removed);
        // QSettings derives its file name from these two names. No window has set them yet in this
        // test, and the lock must lie beside the file the window will use.
        QCoreApplication::setOrganizationName(QStringLiteral("Talvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Varnel"));
        const QString lock = QSettings().fileName() + QStringLiteral(".lock");
        QDir().mkpath(QFileInfo(lock).path());
        {
            QFile file(lock);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
            file.close();
            // The file is closed and opened again so that the content is already written when the
            // time is set; a later flush would make the file look new. ReadWrite keeps the
            // content, and setFileTime() needs an open file.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                     QFileDevice::FileModificationTime));
        }
        {
            MainWindow window;
            // Looked at while the window still exists and before any event loop runs, so the
            // removal is the constructor's work.
            QCOMPARE(QFileInfo::exists(lock), !removed);
        }
        // In the rows where the lock stays, the test has to delete it, or it could hold up the
        // settings writes of the tests that follow.
        QFile::remove(lock);
    }

    void defaultGeometryFromScreen()
    {
        MainWindow window;
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // The division comes first and drops the remainder: for a width of 1366, w is 170 and the
        // window 6 * 170 = 1020 wide, where 6 * 1366 / 8 would give 1024.
        const int w = available.width() / 8;
        const int h = available.height() / 10;
        QCOMPARE(window.pos(), QPoint(w, h));
        QCOMPARE(window.size(), QSize(6 * w, 8 * h));
    }

    void geometryAndBarsSavedOnClose()
    {
        {
            MainWindow window;
            started(window);
            window.setGeometry(40, 50, 500, 400);
            // close() returns true only if the window accepted the close event. The geometry must
            // be stored by the time this block ends, as the next lines read it back.
            QVERIFY(window.close());
        }
        QVERIFY(!Keys::MainWindowGeometry.read().isEmpty());
        QCOMPARE(Keys::MainWindowToolbars.read(), 1);
        QCOMPARE(Keys::MRUTool.read(), 16);
        // Tested apart from the value, because reading 16 does not by itself show that closing the
        // window stored it.
        QVERIFY(Keys::MRUTool.isSet());

        MainWindow again;
        started(again);
        QCOMPARE(again.size(), QSize(500, 400));
    }

    void badSavedGeometryFallsBack()
    {
        // The value is not empty, so the window has something to restore and must notice that it
        // cannot. It then takes the size that defaultGeometryFromScreen() expects.
        Keys::MainWindowGeometry.write(QByteArray("not a geometry"));
        MainWindow window;
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(window.size(), QSize(6 * (available.width() / 8), 8 * (available.height() / 10)));
    }

    void hiddenToolBarStaysHidden()
    {
        // Written before the window is built, so the bar has to start hidden rather than be hidden
        // later.
        Keys::MainWindowToolbars.write(0);
        MainWindow window;
        started(window);
        QCOMPARE(window.mainActions()->bars(), 0);
        QVERIFY(!window.mainActions()->mainToolBar()->isVisible());
        QAction *toggle = ActionFactory::actionByName("ToolBar");
        QVERIFY(toggle);
        QVERIFY(!toggle->isChecked());
        // trigger() flips a checkable action and emits triggered(), as choosing the menu entry
        // does; setChecked() would not emit that signal.
        toggle->trigger();
        QCOMPARE(window.mainActions()->bars(), 1);
        QVERIFY(window.mainActions()->mainToolBar()->isVisible());
        QVERIFY(toggle->isChecked());
    }

    void supportedSuffix_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("supported");
        QTest::newRow("jpg") << "a.jpg" << true;
        QTest::newRow("capital JPG") << "x.JPG" << true;
        QTest::newRow("jpeg") << "/p/photo.jpeg" << true;
        QTest::newRow("tiff") << "scan.TIFF" << true;
        QTest::newRow("tif") << "scan.tif" << true;
        QTest::newRow("bmp") << "b.bmp" << true;
        QTest::newRow("gif") << "g.Gif" << true;
        QTest::newRow("png") << "p.png" << true;
        QTest::newRow("text") << "x.txt" << false;
        QTest::newRow("no suffix") << "README" << false;
        // This row and the next pin the rule for jpeg: the name must end in all four letters, but
        // a dot before them is not required.
        QTest::newRow("peg without j") << "x.peg" << false;
        QTest::newRow("name ending in jpeg letters") << "myjpeg" << true;
    }
    void supportedSuffix()
    {
        QFETCH(QString, path);
        MainWindow window;
        QTEST(window.hasSupportedSuffix(path), "supported");
    }

    void dragEnterAcceptance()
    {
        MainWindow window;
        // The test creates none of these files, so acceptance does not wait for a picture to be on
        // disk.
        QVERIFY(dragAccepted(window, {QUrl::fromLocalFile("/tmp/x.JPG")}));
        QVERIFY(!dragAccepted(window, {QUrl::fromLocalFile("/tmp/x.txt")}));
        // Each of the two names would do alone; together they are refused, as a drag has to carry
        // a single file.
        QVERIFY(!dragAccepted(window,
                              {QUrl::fromLocalFile("/tmp/a.jpg"),
                               QUrl::fromLocalFile("/tmp/b.jpg")}));
    }

    void dropOpensPicture()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("dropped.png"), QSize(40, 30), "png"));
        MainWindow window;
        started(window);
        // Both events keep only a pointer to this object, so it is declared before them and
        // outlives them.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(dir.filePath("dropped.png"))});
        // A drop follows the drag's entry, which makes this window Qt's drop
        // target (an earlier test's window may still be named there).
        QDragEnterEvent enter(QPoint(10, 10),
                              Qt::CopyAction,
                              &data,
                              Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent() returns after the handler has run, so the title can be compared without
        // waiting.
        QCoreApplication::sendEvent(&window, &drop);
        QCOMPARE(window.windowTitle(), QStringLiteral("dropped.png - Varnel"));
    }

    void openFileSetsTitleRecentAndDirectory()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("photo.jpg"), QSize(64, 48), "jpeg"));
        MainWindow window;
        started(window);
        window.openFile(dir.filePath("photo.jpg"));
        QCOMPARE(window.windowTitle(), QStringLiteral("photo.jpg - Varnel"));
        QCOMPARE(window.view(), 2);
        // The newest file is at the front, stored with links resolved. value(0) gives an empty
        // string for an empty list, so a missing entry fails the comparison instead of reading out
        // of range.
        QCOMPARE(Keys::RecentFileList.read().value(0),
                 QFileInfo(dir.filePath("photo.jpg")).canonicalFilePath());
        QCOMPARE(Keys::RecentDirectory.read(), dir.path());
        QCOMPARE(window.directory(), dir.path());
    }

    // "cd folderA && varnel p.jpg", then the same from folderB, each a run of
    // its own: each folder keeps its own record, stored, titled and
    // remembered under its absolute spelling.
    void relativeStartsInTwoFoldersKeepTwoRecords()
    {
        const QString a = dir.filePath("folderA");
        const QString b = dir.filePath("folderB");
        QVERIFY(QDir().mkpath(a) && QDir().mkpath(b));
        QVERIFY(Fixtures::writePicture(a + "/p.jpg", QSize(64, 48), "jpeg"));
        QVERIFY(Fixtures::writePicture(b + "/p.jpg", QSize(64, 48), "jpeg"));
        const QString before = QDir::currentPath();
        // Acts out one run from the given folder. "seen" receives the rotation found before
        // anything is turned, or -1 if the picture has no state, and a "turn" of 0 leaves the
        // picture alone. The window is destroyed on return, so the second call starts with a new
        // one.
        const auto runIn = [&](const QString &folder,
                               double turn,
                               double &seen,
                               QString &title,
                               QString &browserTitle) {
            QDir::setCurrent(folder);
            MainWindow window;
            started(window);
            window.openFile("p.jpg");
            title = window.windowTitle();
            QString path;
            PicState *state = window.imageScene()->currentState(path);
            seen = state ? state->rotation : -1;
            // A state obtained from currentState() has to be released again by the caller, and
            // there may be none.
            if (state)
                state->release();
            if (turn != 0)
                window.imageScene()->setRotation(turn, false);
            window.openFolder(".");
            browserTitle = window.windowTitle();
            window.close();
        };
        double seenA = 0, seenB = 0;
        QString titleA, titleB, browserA, browserB;
        runIn(a, 90, seenA, titleA, browserA);
        QCOMPARE(Keys::RecentDirectory.read(), QFileInfo(a).canonicalFilePath());
        runIn(b, 0, seenB, titleB, browserB);
        // Put back ahead of the comparisons below, since one that fails returns from the test at
        // once and would leave later tests in folder B.
        QDir::setCurrent(before);

        QCOMPARE(seenA, 0.0);
        QCOMPARE(seenB, 0.0); // not folder A's turn
        QCOMPARE(titleB, QStringLiteral("p.jpg - Varnel"));
        QCOMPARE(browserA, QStringLiteral("folderA - Varnel"));
        QCOMPARE(browserB, QStringLiteral("folderB - Varnel"));
        QCOMPARE(Keys::RecentDirectory.read(), QFileInfo(b).canonicalFilePath());
        QCOMPARE(Keys::RecentFileList.read().value(0), QFileInfo(b + "/p.jpg").canonicalFilePath());

        QStringList rows;
        {
            // The connection and its query live in this block because removeDatabase() must not be
            // called while either object still exists.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "peek");
            db.setDatabaseName(Keys::DatabasePath.read());
            QVERIFY(db.open());
            QSqlQuery query(db);
            // The left join keeps a folder that has no picture rows. Folder A, turned by 90, gives
            // "path|p.jpg|90"; folder B, left as it was, gives "path||".
            QVERIFY(query.exec("SELECT Folders.path, Pics.name, Pics.rotation FROM Folders "
                               "LEFT JOIN Pics ON Pics.folderId = Folders.folderId "
                               "ORDER BY Folders.path"));
            while (query.next())
                rows << QStringLiteral("%1|%2|%3")
                                .arg(query.value(0).toString(),
                                     query.value(1).toString(),
                                     query.value(2).toString());
        }
        QSqlDatabase::removeDatabase("peek");
        QCOMPARE(rows,
                 QStringList({QFileInfo(a).canonicalFilePath() + "|p.jpg|90",
                              QFileInfo(b).canonicalFilePath() + "||"}));
    }

    // A picture that came into a folder after the folder was listed (saved
    // there by another program) opens like any other, whether or not the
    // browser shows that folder, and what was done to the picture on show
    // is kept.
    void pictureAddedAfterListingOpens_data()
    {
        QTest::addColumn<bool>("browserShowsFolder");
        QTest::newRow("listed for the image view") << false;
        QTest::newRow("shown in the browser") << true;
    }
    void pictureAddedAfterListingOpens()
    {
        QFETCH(bool, browserShowsFolder);
        // Each row has its own folder, as b.jpg from the first row would otherwise be there before
        // the second row lists the folder.
        const QString folder = dir.filePath(browserShowsFolder ? "addedB" : "addedA");
        QVERIFY(QDir().mkpath(folder));
        const QString first = folder + "/a.jpg";
        const QString added = folder + "/b.jpg";
        QVERIFY(Fixtures::writePicture(first, QSize(64, 48), "jpeg"));
        {
            MainWindow window;
            started(window);
            window.openFile(first);
            // Turned but not yet closed: opening the second picture must not lose this, which the
            // second window checks at the end.
            window.imageScene()->setRotation(90, false);
            if (browserShowsFolder)
                window.setView(ViewId::Browser);
            // The folder was listed when a.jpg was opened, so this file is not in that listing.
            QVERIFY(Fixtures::writePicture(added, QSize(80, 40), "jpeg"));
            window.openFile(added);
            QCOMPARE(window.imageScene()->currentFilePath(), QFileInfo(added).canonicalFilePath());
            QVERIFY2(window.windowTitle().startsWith("b.jpg"), qPrintable(window.windowTitle()));
            // a.jpg and b.jpg, once each; a listing that took in the new file twice would count 3.
            QCOMPARE(FolderList::currentFolderList()->entryCount(false), 2);
            window.close();
        }
        MainWindow again;
        started(again);
        again.openFile(first);
        QCOMPARE(again.imageScene()->rotation(), 90.0);
        again.close();
    }

    // A file that is not an entry of its folder (a hidden picture, here in
    // another folder), opened or dropped, changes nothing: the shown picture,
    // its listing and its counting, the title, the recent files and
    // "RecentDirectory" stay as they were, and later edits are still written.
    void fileThatIsNoEntryChangesNothing_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("opened") << false;
        QTest::newRow("dropped") << true;
    }
    void fileThatIsNoEntryChangesNothing()
    {
        QFETCH(bool, dropped);
        const QString shownFolder = dir.filePath("noentryA");
        const QString otherFolder = dir.filePath("noentryB");
        QVERIFY(QDir().mkpath(shownFolder) && QDir().mkpath(otherFolder));
        const QString shown = shownFolder + "/shown.jpg";
        const QString hidden = otherFolder + "/.x.jpg";
        QVERIFY(Fixtures::writePicture(shown, QSize(64, 48), "jpeg"));
        QVERIFY(Fixtures::writePicture(hidden, QSize(64, 48), "jpeg"));
        {
            MainWindow window;
            started(window);
            window.openFile(shown);
            // The pointer itself is kept, so the later comparison also notices a listing that was
            // replaced by another with the same entries.
            FolderList *listing = FolderList::currentFolderList();
            QVERIFY(listing);
            const QString title = window.windowTitle();
            const QStringList recent = Keys::RecentFileList.read();
            const QString directory = Keys::RecentDirectory.read();

            if (dropped) {
                QMimeData data;
                data.setUrls({QUrl::fromLocalFile(hidden)});
                // The drag's entry is sent whatever the window answers, because Qt delivers the
                // drop to the target that the entry named.
                QDragEnterEvent enter(QPoint(10, 10),
                                      Qt::CopyAction,
                                      &data,
                                      Qt::LeftButton,
                                      Qt::NoModifier);
                QCoreApplication::sendEvent(&window, &enter);
                QDropEvent drop(QPointF(10, 10),
                                Qt::CopyAction,
                                &data,
                                Qt::LeftButton,
                                Qt::NoModifier);
                QCoreApplication::sendEvent(&window, &drop);
            } else {
                window.openFile(hidden);
            }
            QCOMPARE(FolderList::currentFolderList(), listing);
            QCOMPARE(window.windowTitle(), title);
            QCOMPARE(Keys::RecentFileList.read(), recent);
            QCOMPARE(Keys::RecentDirectory.read(), directory);
            QCOMPARE(window.directory(), directory);
            QStringList files;
            window.imageScene()->selectedFiles(files);
            QCOMPARE(files, QStringList({QFileInfo(shown).canonicalFilePath()}));

            // Counting up by exactly one shows that the scene still reports its edits to the
            // listing on show.
            const int pending = listing->pendingChanges;
            window.imageScene()->setRotation(90, false);
            QCOMPARE(listing->pendingChanges, pending + 1);
            window.close();
        }
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "peek");
        db.setDatabaseName(Keys::DatabasePath.read());
        QVERIFY(db.open());
        {
            // The query has its own block so that it is gone before the connection is closed and
            // removed.
            QSqlQuery query(db);
            QVERIFY(query.exec("SELECT name, rotation FROM Pics"));
            QVERIFY2(query.next(), "the edit made after the refused file was not written");
            QCOMPARE(query.value(0).toString(), QStringLiteral("shown.jpg"));
            QCOMPARE(query.value(1).toDouble(), 90.0);
        }
        db.close();
        // Here the connection object lives until the end of the function, so it is emptied by
        // hand; removeDatabase() requires that no object refers to the connection any more.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("peek");
    }

    // The session manager's commit-data request (a logout beginning) writes
    // the views of the run at once, the one on show included, while the
    // window stays open.
    void commitDataWritesTheViewsAtOnce()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("kept.jpg"), QSize(640, 480), "jpeg"));
        MainWindow window;
        started(window);
        window.openFile(dir.filePath("kept.jpg"));
        PicScene *scene = window.imageScene();
        scene->setRotation(90, false);
        scene->zoomBy(1); // zoom in
        QString folder;
        // Held across the commit, so that the same state object can be seen to lose its "changed"
        // mark.
        PicState *state = scene->currentState(folder);
        QVERIFY(state && state->changed);
        ShutdownSignals::commitNow();
        QVERIFY(!state->changed);
        // Copied before release(), after which this test has no claim on the state.
        const QPointF centre(state->centerx, state->centery);
        state->release();

        QString row;
        QPointF stored;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "peek");
            db.setDatabaseName(Keys::DatabasePath.read());
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec("SELECT name, rotation, centerx, centery FROM Pics"));
            // Without a row, "row" stays empty and the comparison below fails, after the
            // connection has been removed in the proper order.
            if (query.next()) {
                row = query.value(0).toString() + "|" + query.value(1).toString();
                stored = QPointF(query.value(2).toDouble(), query.value(3).toDouble());
            }
        }
        QSqlDatabase::removeDatabase("peek");
        QCOMPARE(row, QStringLiteral("kept.jpg|90"));
        QCOMPARE(stored, centre);
        QVERIFY(window.isVisible());
    }

    void pictureThatCannotBeListedLeavesTitleAndRecent()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("fine.png"), QSize(20, 20), "png"));
        // SQLite creates a missing database file but not a missing folder, so this database cannot
        // be opened.
        Keys::DatabasePath.write(dir.filePath("missing-folder/varnel.db"));
        MainWindow window;
        started(window);
        const QString before = window.windowTitle();
        window.openFile(dir.filePath("fine.png"));
        QCOMPARE(window.view(), 2);
        QCOMPARE(window.windowTitle(), before);
        QVERIFY(Keys::RecentFileList.read().isEmpty());
        // Counted by kind, because the empty recent list makes start-up ask for a file as well.
        QCOMPARE(PromptLog::instance().count(Prompts::Critical), 1);
    }

    void unreadablePictureStillShowsItsName()
    {
        // The file exists and can be listed, but holds no image data. Unlike a picture that cannot
        // be listed, it still changes the title.
        QVERIFY(Fixtures::writeEmpty(dir.filePath("broken.jpg")));
        MainWindow window;
        started(window);
        window.openFile(dir.filePath("broken.jpg"));
        QCOMPARE(window.windowTitle(), QStringLiteral("broken.jpg - Varnel"));
    }

    void startWithEmptyRecentListShowsOpenDialog()
    {
        MainWindow window;
        started(window);
        QCOMPARE(PromptLog::instance().count(), 1);
        const PromptLog::Entry open = PromptLog::instance().last();
        QCOMPARE(open.kind, Prompts::OpenFile);
        QCOMPARE(open.title, QStringLiteral("Open Image File"));
        QVERIFY(open.filter.startsWith(
                "All Picture Files (*.jpg *.jpeg *.png *.tiff *.tif *.bmp *.gif *.webp *.avif"
                " *.heic *.heif *.jxl *.cr2 *.cr3 *.nef *.nrw *.arw *.dng *.orf *.rw2 *.raf"
                " *.pef *.srw);;"));
        QVERIFY(open.filter.contains("Graphics Interchange Format (*.gif);;WebP (*.webp);;"));
        // No answer was prepared for the dialog, so no picture is opened and the view stays as it
        // was.
        QCOMPARE(window.view(), 1);
    }

    void startWithMissingRecentFile()
    {
        const QString missing = dir.filePath("gone.jpg");
        // Neither file is created. Only the first entry is tried: it brings one warning and leaves
        // the list, while other.jpg stays without a warning.
        Keys::RecentFileList.write({missing, dir.filePath("other.jpg")});
        MainWindow window;
        started(window);
        const QList<PromptLog::Entry> shown = PromptLog::instance().entries();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).kind, Prompts::Warning);
        QCOMPARE(shown.at(0).title, QStringLiteral("Error"));
        QCOMPARE(shown.at(0).text,
                 QStringLiteral(
                         "<span style='font-weight: normal'>File could not be found: %1</span>")
                         .arg(missing));
        QCOMPARE(shown.at(1).kind, Prompts::OpenFile);
        QCOMPARE(Keys::RecentFileList.read(), QStringList({dir.filePath("other.jpg")}));
    }

    void startOpensMostRecent()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("last.png"), QSize(30, 30), "png"));
        Keys::RecentFileList.write({dir.filePath("last.png")});
        MainWindow window;
        started(window);
        QCOMPARE(PromptLog::instance().count(), 0);
        QCOMPARE(window.windowTitle(), QStringLiteral("last.png - Varnel"));
    }

    // At start-up the picture is on screen before the settings are written;
    // they are written as soon as the event loop has shown it.
    void startWritesRecentFilesOnceIdle()
    {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QVERIFY(Fixtures::writePicture(dir.filePath("folder/last.jpg"), QSize(30, 30), "jpeg"));
        QVERIFY(Fixtures::writePicture(dir.filePath("other.png"), QSize(30, 30), "png"));
        const QString last = QFileInfo(dir.filePath("folder/last.jpg")).canonicalFilePath();
        Keys::RecentFileList.write({last, dir.filePath("other.png")});
        MainWindow window;
        started(window);
        QCOMPARE(window.windowTitle(), QStringLiteral("last.jpg - Varnel"));
        // The directory is what to wait for: the list already had this file at the front before
        // the window was built, so it could not show that anything was written.
        QTRY_COMPARE(Keys::RecentDirectory.read(), QFileInfo(last).path());
        QCOMPARE(Keys::RecentFileList.read().value(0), last);

        // Later opens write at once.
        window.openFile(dir.filePath("other.png"));
        QCOMPARE(Keys::RecentFileList.read().value(0),
                 QFileInfo(dir.filePath("other.png")).canonicalFilePath());
        QCOMPARE(Keys::RecentDirectory.read(),
                 QFileInfo(dir.filePath("other.png")).canonicalPath());
    }

    // Follows the counter through the three phases: work handed over during start-up is held back,
    // end() leaves it to the event loop, and later work runs inside the call to run().
    void idleWorkWaitsForTheEndOfStartUp()
    {
        int done = 0;
        StartupIdle::begin();
        StartupIdle::run([&done] { ++done; });
        QCOMPARE(done, 0);
        StartupIdle::end();
        // Still 0 right after end(), because no events have been processed; the wait on the next
        // line lets them run and the counter reaches 1.
        QCOMPARE(done, 0);
        QTRY_COMPARE(done, 1);
        StartupIdle::run([&done] { ++done; });
        QCOMPARE(done, 2);
    }

    void startWithMostRecentOffShowsOpenDialog()
    {
        // The recent file exists and is readable, so only the setting written below can account
        // for the dialog.
        QVERIFY(Fixtures::writePicture(dir.filePath("last.png"), QSize(30, 30), "png"));
        Keys::RecentFileList.write({dir.filePath("last.png")});
        Keys::OpenMostRecent.write(false);
        MainWindow window;
        started(window);
        QCOMPARE(PromptLog::instance().count(Prompts::OpenFile), 1);
    }

    void openDialogAnswerIsOpened()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("chosen.bmp"), QSize(30, 20), "bmp"));
        // The answer has to be ready before started(), as the dialog is raised and answered during
        // the start-up step.
        PromptLog::instance().answer(dir.filePath("chosen.bmp"));
        MainWindow window;
        started(window);
        QCOMPARE(window.windowTitle(), QStringLiteral("chosen.bmp - Varnel"));
    }

    void fileOpenEventOnlyForPictures()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("sys.png"), QSize(30, 20), "png"));
        MainWindow window;
        started(window);
        QFileOpenEvent text(dir.filePath("notes.txt"));
        // Sent to the application object, which is where Qt delivers a system request to open a
        // file, and not to the window.
        QCoreApplication::sendEvent(qApp, &text);
        QCOMPARE(window.view(), 1);
        QFileOpenEvent picture(dir.filePath("sys.png"));
        QCoreApplication::sendEvent(qApp, &picture);
        QCOMPARE(window.windowTitle(), QStringLiteral("sys.png - Varnel"));
    }

    void closingInImageViewMakesShownPictureMostRecent()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("a.png"), QSize(30, 20), "png"));
        QVERIFY(Fixtures::writePicture(dir.filePath("b.png"), QSize(30, 20), "png"));
        MainWindow window;
        started(window);
        window.openFile(dir.filePath("a.png"));
        // openFile() has already put a.png at the front. Overwriting the list makes the final
        // check depend on what closing the window writes.
        Keys::RecentFileList.write({dir.filePath("b.png")});
        window.close();
        QCOMPARE(Keys::RecentFileList.read().value(0),
                 QFileInfo(dir.filePath("a.png")).canonicalFilePath());
    }
};

VARNEL_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
