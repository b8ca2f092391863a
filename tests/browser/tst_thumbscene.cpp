/*
 * Drives the thumbnail browser through real folders on disk and checks its layout, selection, load
 * order, picture budget, listing and reference counts. Small tests use a bare scene and view, the
 * others a whole main window. A typical test writes a folder, shows it, sends input or waits for
 * the decoding run, then compares cells with the listing's entries. Helpers turn cells into names
 * or indices so that failures can be read. Global settings are put in place before each run of a
 * test and put back after it, so tests may change them freely.
 */
#include "testmain.h"

#include "app/mainwindow.h"
#include "app/viewstack.h"
#include "base/appglobals.h"
#include "base/ref.h"
#include "base/settingskeys.h"
#include "browser/folderlist.h"
#include "browser/thumb.h"
#include "browser/thumbscene.h"
#include "browser/thumbview.h"
#include "fixtures.h"
#include "imageview/picscene.h"
#include "imageview/picstate.h"
#include "imageview/toolids.h"
#include "input.h"
#include "testfolder.h"

#include <QScrollBar>

#include <unistd.h>

#include <functional>

namespace {

// AppGlobals holds only a pointer to this list while a test runs, so it has to outlive every test;
// at namespace scope it does.
const QStringList pictureFilters
        = {"*.jpg", "*.png", "*.jpeg", "*.tiff", "*.tif", "*.bmp", "*.gif"};

// Name shown by a thumbnail: a picture's file name or a folder's name.
QString nameOf(const QGraphicsItem *item)
{
    // An item without a picture name gives an invalid variant, whose string is empty, and only
    // then is the folder name read.
    const QString picture = item->data(Thumb::PictureNameKey).toString();
    return picture.isEmpty() ? item->data(Thumb::FolderNameKey).toString() : picture;
}

// Keeps the order of the list passed in, so comparing the result with a literal list checks the
// grid's order as well as its contents.
QStringList namesOf(const QList<Thumb *> &thumbs)
{
    QStringList names;
    for (const Thumb *thumb : thumbs)
        names << nameOf(thumb);
    return names;
}

// The scene gives its selected items in no particular order, so the names are sorted to make
// comparisons stable. The result therefore says which cells are selected, not where they stand or
// in which order they were chosen.
QStringList selectedNames(const QGraphicsScene *scene)
{
    QStringList names;
    const QList<QGraphicsItem *> selected = scene->selectedItems();
    for (const QGraphicsItem *item : selected)
        names << nameOf(item);
    names.sort();
    return names;
}

// Thumbnails still without a decoded picture, by name; folders count as decoded
// once they show their icon.
QStringList emptyCells(const QList<Thumb *> &thumbs)
{
    // Works on any cells, not only those in view, and returns names rather than a count, so a
    // failed comparison with an empty list prints which cells are still blank.
    QStringList empty;
    for (const Thumb *thumb : thumbs) {
        const bool shown = thumb->thumbImage() && !thumb->thumbImage()->isNull();
        if (!shown)
            empty << nameOf(thumb);
    }
    return empty;
}

// Resizes widget until view's viewport has the size wanted (the vertical
// scroll bar comes and goes with the content).
bool fitViewport(QWidget *widget, QGraphicsView *view, const QSize &wanted)
{
    // Counts passes in a row that found the wanted size. One match is not enough, as a layout
    // still pending may add or remove a scroll bar on the next pass; a mismatch starts the count
    // again. Twelve passes bound the loop when the size cannot be reached.
    int settled = 0;
    for (int i = 0; i < 12 && settled < 3; ++i) {
        QCoreApplication::processEvents();
        if (view->viewport()->size() == wanted) {
            ++settled;
            continue;
        }
        settled = 0;
        // Corrects by the difference, which covers frames, scroll bars and whatever else surrounds
        // the view in a main window. With 700 wanted and a viewport of 685 in a widget of 700, the
        // widget becomes 715 wide.
        widget->resize(widget->size() + wanted - view->viewport()->size());
    }
    // Compared afresh because the loop may also end by running out of passes; the last resize may
    // or may not have led to the wanted size.
    return view->viewport()->size() == wanted;
}

// The position in view's viewport of the scene point.
QPoint at(QGraphicsView *view, const QPointF &scenePoint)
{
    return view->mapFromScene(scenePoint);
}

// The result holds only for the current scroll position and layout. Work it out just before
// sending the event, not before a step that scrolls or rebuilds the grid.
QPoint cellCentre(QGraphicsView *view, const QGraphicsItem *item)
{
    return at(view, item->sceneBoundingRect().center());
}

// The cells of scene that view shows, by index.
QList<int> cellsInView(const ThumbScene &scene, const QGraphicsView &view)
{
    // A cell counts as soon as a part of it shows. At the top of a 700 x 600 viewport the fifth
    // row begins at 4 * 149 = 596, so its last 4 visible pixels bring in five more cells and the
    // answer is 25, not 20.
    const QRectF shown = view.mapToScene(view.viewport()->rect()).boundingRect();
    QList<int> cells;
    for (int i = 0; i < scene.thumbnails().size(); ++i) {
        if (shown.intersects(scene.thumbnails().at(i)->sceneBoundingRect()))
            cells << i;
    }
    return cells;
}

// The quick listing of folder, waited for.
FolderList::PreparedPtr quickListing(const QString &folder)
{
    // Waiting on the future blocks this thread without running the event loop, so nothing queued
    // for the window is delivered between asking for the listing and getting it.
    QFuture<FolderList::PreparedPtr> future = FolderList::prepareQuickly(folder);
    future.waitForFinished();
    return future.result();
}

// The cells of cells still without their picture, by index.
QStringList unfilled(const ThumbScene &scene, const QList<int> &cells)
{
    // Stricter than emptyCells(): a cell must also report a result, so one whose picture was
    // dropped to keep within the budget counts as unfilled. The indices must lie within the grid
    // as made so far, since at() does not check them in release builds.
    QStringList empty;
    for (int i : cells) {
        const Thumb *thumb = scene.thumbnails().at(i);
        if (!thumb->hasResult() || !thumb->thumbImage() || thumb->thumbImage()->isNull())
            empty << QString::number(i);
    }
    return empty;
}

// Turns the files' bytes into noise of the same length and gives them back
// their modification time: the shared cache still takes its thumbnails for
// theirs, while a decoder reads nothing. A cell that shows a picture after
// this was read from the cache.
bool garble(const QStringList &paths)
{
    for (const QString &path : paths) {
        QFile file(path);
        // Read before the file is opened for writing, because the write below changes it.
        const QDateTime modified = QFileInfo(path).lastModified();
        // ReadWrite does not truncate, so the noise overwrites the bytes in place. Names
        // hard-linked to the same file would all be garbled with it, which is why folders meant
        // for this are built from separate copies.
        if (!file.open(QIODevice::ReadWrite))
            return false;
        const QByteArray noise(int(file.size()), '\x5a');
        if (file.write(noise) != noise.size())
            return false;
        // Closing flushes the buffered noise first. Were the time set before that flush, the late
        // write would move it forward again. The file is then opened once more because
        // setFileTime() needs an open file.
        file.close();
        if (!file.open(QIODevice::ReadWrite)
            || !file.setFileTime(modified, QFileDevice::FileModificationTime))
            return false;
    }
    return true;
}

// Counts the paint events a widget gets.
struct PaintCounter : QObject
{
    // Paint events of a graphics view go to its viewport, so that is the widget to pass in.
    // Counting starts at construction, and the filter goes away with this object.
    int count = 0;
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison gives 0 or 1, so other events leave the count as it is.
        count += event->type() == QEvent::Paint;
        // Returning false lets the event go on to the widget, which still paints.
        return false;
    }
};

// Searches the cells made so far in grid order and returns the first of that name, or null.
// Callers that use the result without a check rely on having put that name in the folder.
Thumb *findThumb(const ThumbScene *scene, const QString &name)
{
    for (Thumb *thumb : scene->thumbnails()) {
        if (nameOf(thumb) == name)
            return thumb;
    }
    return nullptr;
}

} // namespace

// A browser scene in its view, without a main window.
struct Browser
{
    // The view is built on the scene, so the scene must be declared first. Members are destroyed
    // in reverse order, which takes the view away while its scene still exists.
    ThumbScene scene {nullptr};
    ThumbView view {&scene, nullptr};

    // The scene learns of its view before any folder is shown, so the first layout already has a
    // viewport width to work from. The view is then brought to its exact size while it is still
    // empty.
    explicit Browser(const QSize &viewport = QSize(700, 600))
    {
        scene.attachView(&view);
        view.resize(viewport);
        view.show();
        // Only a warning, since a constructor cannot fail a test; the checks that depend on the
        // view will report it.
        if (!QTest::qWaitForWindowExposed(&view))
            qWarning("the browser view was not exposed");
        // The view is both the widget resized and the one measured. Content added later may bring
        // a scroll bar that narrows the viewport, so tests that need an exact size call
        // fitViewport() again after show().
        fitViewport(&view, &view, viewport);
    }

    // Shows the folder; false when it cannot be listed.
    bool show(const QString &folder)
    {
        // The reference obtained here is not released in this method: it is handed on to the scene
        // by setFolder(). When the folder cannot be listed, the scene keeps showing what it had.
        FolderList *listing = FolderList::acquire(folder);
        if (!listing)
            return false;
        scene.setFolder(listing);
        return true;
    }

    // Waits until the shown listing's run ended and marked it complete.
    bool complete(int timeout = 20000)
    {
        // listing() gives a counted reference, which keeps the listing alive through the wait even
        // if the scene turns to another folder meanwhile. Each path that got one gives it back; a
        // scene without a folder gives null and an immediate false.
        FolderList *listing = scene.listing();
        if (!listing)
            return false;
        // Runs the event loop while it waits, which is what lets results and the report of the
        // run's end reach the scene. A run that stops at the picture budget does not set the flag,
        // so such tests wait for the load watcher instead.
        const bool done = QTest::qWaitFor([listing] { return listing->thumbsComplete; }, timeout);
        listing->release();
        return done;
    }

    Thumb *thumb(const QString &name) const { return findThumb(&scene, name); }
    // Replaces the selection rather than adding to it. An unknown name leaves nothing selected,
    // which the caller's next comparison shows.
    void select(const QString &name)
    {
        scene.clearSelection();
        if (Thumb *t = thumb(name))
            t->setSelected(true);
    }
    // Joins the sorted names with commas; no selection gives an empty string.
    QString selected() const { return selectedNames(&scene).join(','); }
};

// All tests share one folder tree that lasts as long as this object, so a folder name used twice,
// or by several data rows, finds the files of the earlier use. Tests that damage or remove files,
// or need the links made afresh, use a name of their own for each row.
class TestThumbScene : public QObject
{
    Q_OBJECT

    TestFolder root;
    QString jpeg;  // a 1600 x 1200 JPEG to copy
    QString small; // a 64 x 48 JPEG to copy

    // Writes the files and sub-folders of one test folder. Without decodable the files are empty,
    // which is enough for tests of names, order and selection. With it each file gets JPEG bytes
    // whatever its suffix says, from the large source or, with tiny, from the small one. A name
    // such as "p/x" makes a nested folder.
    QString makeFolder(const QString &name,
                       const QStringList &files,
                       const QStringList &folders = {},
                       bool decodable = false,
                       bool tiny = false)
    {
        const QString folder = root.filePath(name);
        QDir().mkpath(folder);
        for (const QString &file : files) {
            const QString path = QDir(folder).filePath(file);
            // The two branches treat an existing file differently: copy() refuses to replace it,
            // so its contents stay, while opening it for writing empties it.
            if (decodable)
                QFile::copy(tiny ? small : jpeg, path);
            else
                QFile(path).open(QIODevice::WriteOnly);
        }
        for (const QString &sub : folders)
            QDir(folder).mkpath(sub);
        // Listings are compared by canonical path, so the folder is named the same way here. It
        // has to exist by now, as the canonical path of a missing folder is an empty string.
        return QFileInfo(folder).canonicalFilePath();
    }

    // Pads the number to four digits, so that the order by name is also the order by number: 7
    // gives "p0007.jpg" from "p%1.jpg". This holds for up to 10000 names, and the tests stay below
    // that.
    static QStringList numbered(const QString &pattern, int count)
    {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << pattern.arg(i, 4, 10, QLatin1Char('0'));
        return names;
    }

    // A folder of count names that are hard links to one copy of source
    // (its own, so that it can be garbled): large folders cost no space.
    QString linkedFolder(const QString &name, int count, const QString &source)
    {
        // Links share their bytes and modification time but are separate names, so each gets a
        // cell and a cache file of its own. Decoding a few thousand of them takes as long as for
        // separate pictures.
        const QString folder = makeFolder(name, {});
        const QString first = QDir(folder).filePath(QStringLiteral("p0000.jpg"));
        // copy() does not overwrite, so calling this twice with the same name in one program run
        // gives an empty string. Callers check for that, and tests with data rows put the row into
        // the folder's name.
        if (!QFile::copy(source, first))
            return QString();
        for (int i = 1; i < count; ++i) {
            // link() takes bytes in the file system's encoding, not a QString. The name is kept in
            // a variable so that its data lives until the call.
            const QByteArray to = QFile::encodeName(QDir(folder).filePath(
                    QStringLiteral("p%1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
            if (::link(QFile::encodeName(first).constData(), to.constData()) != 0)
                return QString();
        }
        return folder;
    }

    // The pictures of folder, each a copy of source of its own.
    QString copiedFolder(const QString &name, int count, const QString &source)
    {
        // The source is recognised by its path: the small one selects the tiny copies, and any
        // other value gives copies of the large JPEG. As no bytes are shared, garble() on one file
        // leaves its neighbours readable.
        return makeFolder(name, numbered("p%1.jpg", count), {}, true, source == small);
    }

    // The checks return from this helper only; a failure is recorded, but the calling test goes
    // on. The final event pass lets the window finish its layout before sizes are read.
    static void started(MainWindow &window)
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }

    // The browser is view number 8 and the Image View number 2, the same numbers that setView()
    // takes and view() returns. The result is null when there is no such page or it holds no
    // thumbnail view.
    static ThumbView *browserView(MainWindow &window)
    {
        BaseView *page = window.views()->view(8);
        return page ? page->asThumbView() : nullptr;
    }

private slots:
    // Runs once, before the first test. The two source pictures lie in the root itself, beside the
    // test folders, so they do not show up as cells. If a check fails here, no test runs.
    void initTestCase()
    {
        QVERIFY(root.isValid());
        jpeg = root.filePath("source.jpg");
        QVERIFY(Fixtures::writePicture(jpeg, QSize(1600, 1200), "jpeg"));
        small = root.filePath("small.jpg");
        QVERIFY(Fixtures::writePicture(small, QSize(64, 48), "jpeg"));
    }

    // Called before each data row as well as each plain test, so every row begins with the home
    // reset and the name filters in place.
    void init()
    {
        TestHome::reset();
        AppGlobals::nameFilters = &pictureFilters;
    }

    // Undoes what tests set globally: the filters, the picture budget and the patience for
    // listings. It also runs after a failed check has left a test early, so tests need not restore
    // these themselves. Cached listings are released too, and the next row lists its folder
    // afresh.
    void cleanup()
    {
        FolderList::releaseAll();
        AppGlobals::nameFilters = nullptr;
        Thumb::setPictureBudget(Thumb::pictureBudget);
        FolderList::listingPatience = TestHome::listingPatience;
    }

    // The folder the browser shows, canonical; empty for none.
    static QString shownFolder(const ThumbScene *scene)
    {
        // Stands among the test slots but is not run as a test, since it takes a parameter and
        // returns a value.
        FolderList *listing = scene->listing();
        // The path is copied before the reference goes back, as the listing may be deleted by that
        // release.
        const QString path = listing ? listing->path : QString();
        if (listing)
            listing->release();
        return path;
    }

    // The column count is the width divided by 140, at least 1, whatever the number of pictures:
    // 839 / 140 gives 5 and 840 / 140 gives 6. The height is the number of rows times 149 or the
    // view's height, whichever is larger, so 12 pictures in 5 columns take 3 * 149 = 447 and fill
    // a 600 high view up to 600.
    void gridLayout_data()
    {
        QTest::addColumn<QSize>("viewport");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("height");
        QTest::newRow("700 wide: 5 columns, 12 in 3 rows, 447 high")
                << QSize(700, 300) << 12 << 5 << 447;
        QTest::newRow("700 wide, taller view: the view's height")
                << QSize(700, 600) << 12 << 5 << 600;
        QTest::newRow("839 wide still 5 columns") << QSize(839, 300) << 12 << 5 << 447;
        QTest::newRow("840 wide: 6 columns, 2 rows") << QSize(840, 200) << 12 << 6 << 298;
        QTest::newRow("exactly one cell wide") << QSize(140, 500) << 12 << 1 << 12 * 149;
        QTest::newRow("narrower than a cell: one column") << QSize(100, 500) << 12 << 1 << 12 * 149;
        QTest::newRow("one thumbnail") << QSize(700, 100) << 1 << 5 << 149;
    }
    void gridLayout()
    {
        QFETCH(QSize, viewport);
        QFETCH(int, count);
        QFETCH(int, columns);
        QFETCH(int, height);
        // With this set to 0 the grid holds the pictures alone, without ".." or folders, so a
        // cell's index equals the number in its file name. The other tests that write it rely on
        // the same.
        Keys::FolderDisplay.write(0);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // The tag's hash gives each row its own folder. The rows differ in the number of files,
        // and files left by another row would spoil the count.
        const QString folder = makeFolder(QStringLiteral("grid") + QString::number(qHash(tag)),
                                          numbered("p%1.jpg", count));
        Browser browser(viewport);
        QVERIFY(browser.show(folder));
        // Fitted again now that the content is in: rows taller than the view bring a vertical
        // scroll bar, which had taken some of the width the column count depends on.
        QVERIFY2(fitViewport(&browser.view, &browser.view, viewport),
                 qPrintable(QStringLiteral("viewport %1x%2")
                                    .arg(browser.view.viewport()->width())
                                    .arg(browser.view.viewport()->height())));
        QCOMPARE(browser.scene.thumbnails().size(), count);
        QCOMPARE(browser.scene.columnCount(), columns);
        // The scene is never narrower than one cell, so the row with a 100 wide view expects a
        // scene 140 wide.
        QCOMPARE(browser.scene.sceneRect(), QRectF(0, 0, qMax(viewport.width(), 140), height));
        for (int i = 0; i < count; ++i) {
            // The grid is filled row by row. In 5 columns cell 7 stands in column 2 of row 1, at
            // (280, 149).
            const QPointF expected((i % columns) * 140, (i / columns) * 149);
            QVERIFY2(browser.scene.thumbnails().at(i)->pos() == expected,
                     qPrintable(QStringLiteral("thumbnail %1 at %2,%3")
                                        .arg(i)
                                        .arg(browser.scene.thumbnails().at(i)->x())
                                        .arg(browser.scene.thumbnails().at(i)->y())));
        }
        // The files are empty and give no picture, yet the run must end and mark the listing
        // complete: a file that cannot be decoded counts as dealt with.
        QVERIFY(browser.complete());
    }

    // Cells and entries must stand in the same order, with ".." first, then folders, then
    // pictures, each by name. The files are written out of order, so the order on disk cannot pass
    // by chance.
    void thumbnailsFollowEntries()
    {
        const QString folder = makeFolder("entries", {"b.jpg", "a.png", "c.gif"}, {"x"});
        Browser browser;
        QVERIFY(browser.show(folder));
        QCOMPARE(namesOf(browser.scene.thumbnails()),
                 QStringList({"..", "x", "a.png", "b.jpg", "c.gif"}));
        // Unlike the pointers from acquire() and listing(), the one from cached() is used without
        // a release throughout these tests.
        FolderList *listing = FolderList::cached(folder);
        for (int i = 0; i < listing->entries.size(); ++i)
            QCOMPARE(listing->entries.at(i)->thumb, browser.scene.thumbnails().at(i));
        // No picture was opened, so the listing's current position stays at its first entry.
        QCOMPARE(listing->current, 0);
        QVERIFY(browser.complete());
        QString path, name;
        browser.scene.titleInfo(path, name);
        QCOMPARE(path, folder);
        QCOMPARE(name, QStringLiteral("entries"));
    }

    // Left and Right step through the cells as one line, crossing row ends but not the ends of the
    // grid. Up and Down move by one row of 5: from 6 down leads to 11, while 8 + 5 = 13 lies past
    // the last cell 11 and leaves the selection alone. Modifiers turn these keys off here.
    void arrowKeys_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("to");
        // The columns are declared as int and QTest insists on the exact type when a row is
        // streamed in, so the Qt enum values are converted.
        const int none = Qt::NoModifier;
        // 12 pictures in 5 columns: p0000..p0004, p0005..p0009, p0010 p0011.
        QTest::newRow("Right in the row") << "p0001" << int(Qt::Key_Right) << none << "p0002";
        QTest::newRow("Right at the row's end: next row's first")
                << "p0004" << int(Qt::Key_Right) << none << "p0005";
        QTest::newRow("Left at the row's start: row above's last")
                << "p0005" << int(Qt::Key_Left) << none << "p0004";
        QTest::newRow("Left in the last row's start")
                << "p0010" << int(Qt::Key_Left) << none << "p0009";
        QTest::newRow("Left at the first cell: nothing")
                << "p0000" << int(Qt::Key_Left) << none << "p0000";
        QTest::newRow("Right at the last cell: nothing")
                << "p0011" << int(Qt::Key_Right) << none << "p0011";
        QTest::newRow("Up") << "p0007" << int(Qt::Key_Up) << none << "p0002";
        QTest::newRow("Up in the first row: nothing")
                << "p0002" << int(Qt::Key_Up) << none << "p0002";
        QTest::newRow("Down") << "p0002" << int(Qt::Key_Down) << none << "p0007";
        QTest::newRow("Down into the last row") << "p0006" << int(Qt::Key_Down) << none << "p0011";
        QTest::newRow("Down onto no cell: nothing")
                << "p0008" << int(Qt::Key_Down) << none << "p0008";
        QTest::newRow("Shift+Right: nothing")
                << "p0001" << int(Qt::Key_Right) << int(Qt::ShiftModifier) << "p0001";
        QTest::newRow("Shift+Down: nothing")
                << "p0001" << int(Qt::Key_Down) << int(Qt::ShiftModifier) << "p0001";
        QTest::newRow("Ctrl+Left: nothing")
                << "p0003" << int(Qt::Key_Left) << int(Qt::ControlModifier) << "p0003";
        QTest::newRow("Alt+Up: nothing")
                << "p0007" << int(Qt::Key_Up) << int(Qt::AltModifier) << "p0007";
        QTest::newRow("Home: the first") << "p0007" << int(Qt::Key_Home) << none << "p0000";
        QTest::newRow("End: the last") << "p0003" << int(Qt::Key_End) << none << "p0011";
        QTest::newRow("Shift+End: nothing")
                << "p0003" << int(Qt::Key_End) << int(Qt::ShiftModifier) << "p0003";
    }
    void arrowKeys()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, to);
        Keys::FolderDisplay.write(0);
        const QString folder = makeFolder("keys", numbered("p%1.jpg", 12));
        // 750 / 140 gives 5 columns with 50 pixels to spare, and the three rows take 447 of the
        // 500 high view, so no vertical scroll bar is needed.
        Browser browser(QSize(750, 500));
        QVERIFY(browser.show(folder));
        QCOMPARE(browser.scene.columnCount(), 5);
        browser.select(from + ".jpg");
        // Sent to the view, which passes keys on to its scene; the test thus covers the way a
        // user's key takes.
        QTest::keyClick(&browser.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(browser.selected(), to + ".jpg");
    }

    // Arrow keys need a selected cell to start from. Without one they must not pick a cell of
    // their own accord, not even the first.
    void arrowKeysWithoutSelectionDoNothing()
    {
        const QString folder = makeFolder("nosel", numbered("p%1.jpg", 4));
        Browser browser;
        QVERIFY(browser.show(folder));
        QTest::keyClick(&browser.view, Qt::Key_Right);
        QTest::keyClick(&browser.view, Qt::Key_Down);
        QCOMPARE(browser.selected(), QString());
    }

    // A press on a cell selects it, while a press on empty space must leave the selection as it
    // was. The view is 50 pixels wider than the five columns, which leaves a strip to click beside
    // the grid.
    void clicksSelectCellsOnly()
    {
        Keys::FolderDisplay.write(0);
        const QString folder = makeFolder("clicks", numbered("p%1.jpg", 12));
        Browser browser(QSize(750, 500));
        QVERIFY(browser.show(folder));
        QWidget *viewport = browser.view.viewport();

        const QPoint seventh = cellCentre(&browser.view, browser.thumb("p0007.jpg"));
        Input::press(viewport, seventh);
        Input::release(viewport, seventh);
        QCOMPARE(browser.selected(), QStringLiteral("p0007.jpg"));

        // Beside the grid (x 700..749) and in the empty cells of the last row.
        for (const QPointF &empty : {QPointF(720, 70), QPointF(720, 360), QPointF(500, 360)}) {
            // The points are scene positions. (500, 360) falls in column 500 / 140 = 3 and row 360
            // / 149 = 2, which would be cell 13; with 12 pictures that place is empty.
            const QPoint pos = at(&browser.view, empty);
            Input::press(viewport, pos);
            Input::release(viewport, pos);
            QVERIFY2(browser.selected() == "p0007.jpg",
                     qPrintable(QStringLiteral("after a click at %1,%2: %3")
                                        .arg(empty.x())
                                        .arg(empty.y())
                                        .arg(browser.selected())));
        }

        // Any button selects; a drag carries nothing along.
        const QPoint third = cellCentre(&browser.view, browser.thumb("p0003.jpg"));
        Input::press(viewport, third, Qt::RightButton);
        Input::release(viewport, third, Qt::RightButton);
        QCOMPARE(browser.selected(), QStringLiteral("p0003.jpg"));
        // The press at the start of the drag selects p0000, and moving on to p0006 neither changes
        // that nor carries the cell along, so its position is checked too.
        Input::drag(viewport,
                    cellCentre(&browser.view, browser.thumb("p0000.jpg")),
                    cellCentre(&browser.view, browser.thumb("p0006.jpg")));
        QCOMPARE(browser.selected(), QStringLiteral("p0000.jpg"));
        QCOMPARE(browser.thumb("p0000.jpg")->pos(), QPointF(0, 0));
    }

    void severalCells_data()
    {
        // Each step reads "kind:argument". click, ctrl, shift and right take a cell number, key a
        // name from the table in severalCells(), band and ctrlband two corners in scene positions,
        // and set switches on the preference for Shift with arrows. Steps run in order on one
        // browser.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("selected");
        // 12 pictures in 5 columns of 140 x 149: p0000..p0004, p0005..p0009,
        // p0010 p0011; the view is 750 wide, so x 700..749 is empty space.
        QTest::newRow("Ctrl+clicks add")
                << QStringList {"click:1", "ctrl:3", "ctrl:7"} << "p0001,p0003,p0007";
        QTest::newRow("Ctrl+click on a selected cell takes it out")
                << QStringList {"click:1", "ctrl:3", "ctrl:1"} << "p0003";
        QTest::newRow("Shift+click selects forward from the anchor")
                << QStringList {"click:2", "shift:6"} << "p0002,p0003,p0004,p0005,p0006";
        QTest::newRow("Shift+click selects backward from the anchor")
                << QStringList {"click:6", "shift:4"} << "p0004,p0005,p0006";
        // The range runs from the last cell clicked without Shift: Ctrl at 8 moves the anchor from
        // 0 to 8, so Shift at 10 gives 8 to 10, and cell 0 drops out.
        QTest::newRow("a Ctrl+click moves the anchor")
                << QStringList {"click:0", "ctrl:8", "shift:10"} << "p0008,p0009,p0010";
        QTest::newRow("a second Shift+click replaces the range")
                << QStringList {"click:5", "shift:8", "shift:3"} << "p0003,p0004,p0005";
        QTest::newRow("Shift+click without an anchor selects the cell")
                << QStringList {"shift:3"} << "p0003";
        QTest::newRow("a plain click leaves one")
                << QStringList {"click:1", "ctrl:2", "click:4"} << "p0004";
        QTest::newRow("Ctrl+A selects all")
                << QStringList {"click:1", "key:ctrl+a"}
                << "p0000,p0001,p0002,p0003,p0004,p0005,p0006,p0007,p0008,p0009,p0010,p0011";
        QTest::newRow("a right click on the selection keeps it")
                << QStringList {"click:1", "ctrl:2", "right:2"} << "p0001,p0002";
        QTest::newRow("a right click beside the selection selects that cell")
                << QStringList {"click:1", "ctrl:2", "right:6"} << "p0006";
        // The band spans x 650 to 720 and y 5 to 160. Column 4 covers x 560 to 700, and the second
        // row begins at y 149, so cells 4 and 9 are touched. The Ctrl band below ends at y 10,
        // stays within the first row and adds cell 4 only.
        QTest::newRow("a band from empty space selects what it touches")
                << QStringList {"click:1", "band:720,5,650,160"} << "p0004,p0009";
        QTest::newRow("a Ctrl band adds")
                << QStringList {"click:0", "ctrlband:720,5,650,10"} << "p0000,p0004";
        QTest::newRow("a plain arrow after several goes on from the anchor")
                << QStringList {"click:1", "ctrl:7", "key:right"} << "p0008";
        QTest::newRow("Shift+arrows extend with the preference on")
                << QStringList {"set:shiftarrows", "click:1", "key:shift+right", "key:shift+right"}
                << "p0001,p0002,p0003";
        QTest::newRow("Shift+Down extends by a row")
                << QStringList {"set:shiftarrows", "click:2", "key:shift+down"}
                << "p0002,p0003,p0004,p0005,p0006,p0007";
        QTest::newRow("Shift+arrows come back towards the anchor")
                << QStringList {"set:shiftarrows",
                                "click:5",
                                "key:shift+right",
                                "key:shift+right",
                                "key:shift+left"}
                << "p0005,p0006";
        QTest::newRow("Shift+arrow goes on from a Shift+click's end")
                << QStringList {"set:shiftarrows", "click:1", "shift:3", "key:shift+right"}
                << "p0001,p0002,p0003,p0004";
        // The moving end goes 7, 6, 5 while the anchor stays at 6, so the range shrinks to one
        // cell and then grows on the other side, to 5 and 6.
        QTest::newRow("Shift+Left past the anchor turns the range")
                << QStringList {"set:shiftarrows",
                                "click:6",
                                "key:shift+right",
                                "key:shift+left",
                                "key:shift+left"}
                << "p0005,p0006";
        QTest::newRow("Shift+arrows do nothing with the preference off")
                << QStringList {"click:1", "key:shift+right"} << "p0001";
    }
    void severalCells()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, selected);
        Keys::FolderDisplay.write(0);
        const QString folder = makeFolder("several", numbered("p%1.jpg", 12));
        Browser browser(QSize(750, 500));
        QVERIFY(browser.show(folder));
        QCOMPARE(browser.scene.columnCount(), 5);
        QWidget *viewport = browser.view.viewport();
        for (const QString &step : steps) {
            // The part before the first colon is the kind and all after it the argument, so the
            // commas of a band's corners reach the band branch untouched.
            const QString kind = step.section(':', 0, 0);
            const QString arg = step.section(':', 1);
            if (kind == "set") {
                // Written while the browser is already on show, so the scene has to follow the
                // preference without being built again.
                Keys::ShiftArrowsExtend.write(true);
                continue;
            }
            if (kind == "key") {
                // Static, so the table is built once for all rows.
                static const QHash<QString, QPair<int, int>>
                        keys {{"ctrl+a", {Qt::Key_A, Qt::ControlModifier}},
                              {"right", {Qt::Key_Right, Qt::NoModifier}},
                              {"shift+right", {Qt::Key_Right, Qt::ShiftModifier}},
                              {"shift+left", {Qt::Key_Left, Qt::ShiftModifier}},
                              {"shift+down", {Qt::Key_Down, Qt::ShiftModifier}}};
                // Without this check a misspelt key name would send key 0 with no modifier, and a
                // row expecting no change would pass.
                QVERIFY(keys.contains(arg));
                QTest::keyClick(&browser.view,
                                Qt::Key(keys.value(arg).first),
                                Qt::KeyboardModifiers(keys.value(arg).second));
                continue;
            }
            // Matches both "band" and "ctrlband"; the two differ only in the modifier passed
            // along.
            if (kind.endsWith("band")) {
                const QStringList n = arg.split(',');
                const QPoint from = at(&browser.view, QPointF(n[0].toDouble(), n[1].toDouble()));
                const QPoint to = at(&browser.view, QPointF(n[2].toDouble(), n[3].toDouble()));
                const Qt::KeyboardModifiers mods
                        = kind == "ctrlband" ? Qt::ControlModifier : Qt::NoModifier;
                // Every event carries its own modifiers, so Ctrl is given from press to release.
                // The move to the midpoint makes the pointer travel in two steps, as a real drag
                // has positions on its way.
                Input::press(viewport, from, Qt::LeftButton, mods);
                Input::move(viewport, (from + to) / 2, Qt::LeftButton, mods);
                Input::move(viewport, to, Qt::LeftButton, mods);
                Input::release(viewport, to, Qt::LeftButton, mods);
                continue;
            }
            Thumb *cell = browser.thumb(
                    QStringLiteral("p%1.jpg").arg(arg.toInt(), 4, 10, QLatin1Char('0')));
            QVERIFY(cell);
            const QPoint pos = cellCentre(&browser.view, cell);
            const Qt::MouseButton button = kind == "right" ? Qt::RightButton : Qt::LeftButton;
            // "click" and "right" come without a modifier; what sets them apart is the button
            // chosen above.
            const Qt::KeyboardModifiers mods = kind == "ctrl"    ? Qt::ControlModifier
                                               : kind == "shift" ? Qt::ShiftModifier
                                                                 : Qt::NoModifier;
            Input::press(viewport, pos, button, mods);
            Input::release(viewport, pos, button, mods);
        }
        // The rows give names without their suffix to keep them short. They have to be listed in
        // name order, because selected() returns sorted names.
        QStringList expected = selected.split(',');
        for (QString &name : expected)
            name += ".jpg";
        QCOMPARE(browser.selected(), expected.join(','));
        // The band is gone once the button is up.
        for (QGraphicsItem *item : browser.scene.items())
            QVERIFY(item->type() != QGraphicsRectItem::Type);
    }

    // On a change of folder the cell that stands for the previous folder is selected: ".." after
    // going down into x, and x after coming back up. The first folder shown has no predecessor, so
    // nothing is selected.
    void enteringAndLeavingSubFolder()
    {
        const QString parent = makeFolder("p", {"a.jpg", "b.jpg"}, {"x", "y"});
        const QString child = makeFolder("p/x", {"c.jpg"});
        Browser browser;
        QVERIFY(browser.show(parent));
        QCOMPARE(browser.selected(), QString());
        QVERIFY(browser.show(child));
        QCOMPARE(browser.selected(), QStringLiteral(".."));
        QVERIFY(browser.show(parent));
        QCOMPARE(browser.selected(), QStringLiteral("x"));
    }

    // Follows one path by mouse: into a sub-folder, back through "..", then into a picture. The
    // scene pointer stays valid throughout, as the window shows each folder in the same scene;
    // only its thumbnails change, so they are looked up again before each click.
    void openingFoldersWithDoubleClicks()
    {
        const QString parent = makeFolder("dbl", {"a.jpg"}, {"x"});
        makeFolder("dbl/x", {"c.jpg", "d.jpg"});
        MainWindow window;
        started(window);
        window.openFolder(parent);
        ThumbView *view = browserView(window);
        ThumbScene *scene = window.browserScene();
        QCOMPARE(namesOf(scene->thumbnails()), QStringList({"..", "x", "a.jpg"}));

        Input::doubleClick(view->viewport(), cellCentre(view, scene->thumbnails().at(1)));
        QCOMPARE(window.windowTitle(), QStringLiteral("x - Varnel"));
        QCOMPARE(namesOf(scene->thumbnails()), QStringList({"..", "c.jpg", "d.jpg"}));
        QCOMPARE(selectedNames(scene), QStringList({".."}));

        Input::doubleClick(view->viewport(), cellCentre(view, scene->thumbnails().at(0)));
        QCOMPARE(window.windowTitle(), QStringLiteral("dbl - Varnel"));
        QCOMPARE(selectedNames(scene), QStringList({"x"}));

        // A picture opens in the Image View.
        Input::doubleClick(view->viewport(), cellCentre(view, scene->thumbnails().at(2)));
        QCOMPARE(window.view(), 2);
        QCOMPARE(window.windowTitle(), QStringLiteral("a.jpg - Varnel"));
    }

    void openSelectedOpensFirstSelected()
    {
        const QString parent = makeFolder("opensel", {"a.jpg"}, {"x"});
        MainWindow window;
        started(window);
        window.openFolder(parent);
        ThumbScene *scene = window.browserScene();
        scene->openSelected(); // nothing selected: nothing happens
        QCOMPARE(window.windowTitle(), QStringLiteral("opensel - Varnel"));
        // Cell 1 is the folder x, since ".." takes cell 0. Opening the selection must treat it as
        // a double click would and show that folder.
        scene->thumbnails().at(1)->setSelected(true);
        scene->openSelected();
        QCOMPARE(window.windowTitle(), QStringLiteral("x - Varnel"));
    }

    void loadOrder_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("expected");
        // In a 700 x 600 view a screen is 600 / 140 = 4 rows of 5, so 20 cells. The run takes a
        // screen on each side of the current cell, 480 to 519, then the top two screens, 0 to 39,
        // then the gap backwards from 479 to 40, and last 520 to 999: 40 + 40 + 440 + 480 = 1000.
        QList<int> around500;
        for (int i = 480; i <= 519; ++i)
            around500 << i;
        for (int i = 0; i <= 39; ++i)
            around500 << i;
        for (int i = 479; i >= 40; --i)
            around500 << i;
        for (int i = 520; i <= 999; ++i)
            around500 << i;
        QList<int> grid;
        for (int i = 0; i < 1000; ++i)
            grid << i;
        QTest::newRow("current at 500: its screen, the top, the gap outwards, the rest")
                << 500 << around500;
        // A current cell below 40 lies within the top two screens, so no block of its own is put
        // first and the order is simply 0 to 999.
        QTest::newRow("current at 30, below two screens: grid order") << 30 << grid;
        // Cell 40 is the first with a block of its own, 20 to 59. It overlaps the top two screens,
        // of which only 0 to 19 remain for the second step, and then no gap is left before 60.
        QTest::newRow("current at 40, two screens down") << 40 << [] {
            QList<int> order;
            for (int i = 20; i <= 59; ++i)
                order << i;
            for (int i = 0; i <= 19; ++i)
                order << i;
            for (int i = 60; i < 1000; ++i)
                order << i;
            return order;
        }();
        // The block around 990 would reach to 1009 and is cut at 999, so it has 30 cells. With the
        // 40 at the top and the gap of 930 from 969 down to 40, each cell still appears once.
        QTest::newRow("current at 990, near the end") << 990 << [] {
            QList<int> order;
            for (int i = 970; i <= 999; ++i)
                order << i;
            for (int i = 0; i <= 39; ++i)
                order << i;
            for (int i = 969; i >= 40; --i)
                order << i;
            return order;
        }();
    }
    void loadOrder()
    {
        QFETCH(int, current);
        QFETCH(QList<int>, expected);
        Keys::FolderDisplay.write(0);
        const QString folder = makeFolder("order", numbered("p%1.jpg", 1000), {}, true, true);
        MainWindow window;
        started(window);
        // Opening the file first gives the folder a current picture; the switch to the browser
        // then builds the grid around it.
        window.openFile(QDir(folder).filePath(
                QStringLiteral("p%1.jpg").arg(current, 4, 10, QLatin1Char('0'))));
        window.setView(8);
        ThumbView *view = browserView(window);
        // The window is resized, not the view, because the layout decides the view's size. The
        // expected orders hold only for 5 columns and a height of 600.
        QVERIFY(fitViewport(&window, view, QSize(700, 600)));
        ThumbScene *scene = window.browserScene();
        QCOMPARE(scene->columnCount(), 5);
        QCOMPARE(scene->thumbnails().size(), 1000);

        // Asks for the order directly instead of watching results come in, which would depend on
        // the timing of the pool's threads.
        const QList<Thumb *> order = scene->buildLoadOrder();
        QList<int> positions;
        for (Thumb *thumb : order)
            positions << scene->thumbnails().indexOf(thumb);
        QCOMPARE(positions.size(), expected.size());
        // Stops at the first difference and names the place and both cells, as a printed pair of
        // lists with 1000 entries would be of no help.
        for (int i = 0; i < positions.size(); ++i) {
            if (positions.at(i) != expected.at(i))
                QFAIL(qPrintable(QStringLiteral("place %1 of the order holds %2, expected %3")
                                         .arg(i)
                                         .arg(positions.at(i))
                                         .arg(expected.at(i))));
        }
        // The current picture is selected and in view.
        QCOMPARE(selectedNames(scene),
                 QStringList({QStringLiteral("p%1.jpg").arg(current, 4, 10, QLatin1Char('0'))}));
        // Being selected is not enough: the view must have scrolled so that the middle of the cell
        // shows.
        const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
        QVERIFY(shown.contains(scene->thumbnails().at(current)->sceneBoundingRect().center()));
    }

    void firstSwitchUsesImageFolderAndShowsCurrent()
    {
        Keys::FolderDisplay.write(0);
        const QString folder = makeFolder("first", numbered("p%1.jpg", 300), {}, true);
        MainWindow window;
        started(window);
        window.openFile(QDir(folder).filePath("p0200.jpg"));
        window.setView(8);
        ThumbScene *scene = window.browserScene();
        QCOMPARE(scene->thumbnails().size(), 300);
        QCOMPARE(selectedNames(scene), QStringList({"p0200.jpg"}));
        // The grid was laid out for the view on show, so the run began with
        // the screen around the picture, which is in view.
        ThumbView *view = browserView(window);
        // The count is derived from the real viewport width, not fixed, as the window keeps its
        // default size in this test.
        QCOMPARE(scene->columnCount(), view->viewport()->width() / 140);
        const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
        QVERIFY(shown.contains(scene->thumbnails().at(200)->sceneBoundingRect().center()));
        // This reference keeps the listing alive for the wait below, and is given back once the
        // flag has been seen.
        FolderList *listing = scene->listing();
        QTRY_VERIFY_WITH_TIMEOUT(listing->thumbsComplete, 30000);
        listing->release();
        QCOMPARE(emptyCells(scene->thumbnails()), QStringList());
    }

    // Cells outside the first screen may finish decoding while the last of
    // it is still being read, but their results reach the grid only after
    // the whole first screen.
    void firstScreenReachesGridFirst_data()
    {
        QTest::addColumn<int>("current"); // -1: no picture in the Image View
        QTest::newRow("grid order: the cells in view at the top") << -1;
        QTest::newRow("around the picture at 500") << 500;
    }
    // Works out by itself which cells make up the first screen, lets the run finish, and then
    // compares the order in which results arrived. No timing is involved, because each cell keeps
    // its arrival number.
    void firstScreenReachesGridFirst()
    {
        QFETCH(int, current);
        Keys::FolderDisplay.write(0);
        const QString folder = makeFolder("order", numbered("p%1.jpg", 1000), {}, true, true);
        MainWindow window;
        started(window);
        window.resize(800, 700);
        QCoreApplication::processEvents();
        if (current >= 0)
            window.openFile(QDir(folder).filePath(
                    QStringLiteral("p%1.jpg").arg(current, 4, 10, QLatin1Char('0'))));
        window.openFolder(folder);
        ThumbScene *scene = window.browserScene();
        ThumbView *view = browserView(window);
        int first = 0;
        int last = 0;
        if (current >= 0) {
            // Mirrors the block of the load order: whole rows counted with 140, on both sides of
            // the current cell. A height of 600 and 5 columns give n = 4 * 5 = 20 and the range
            // 480 to 519.
            const int n = view->viewport()->height() / 140 * scene->columnCount();
            first = current - n;
            last = current + n - 1;
        } else {
            // At the top of the grid a row that shows only in part counts as well, so the division
            // by 149 rounds up: (600 + 148) / 149 = 5 rows, and with 5 columns the last cell is
            // 24.
            last = (view->viewport()->height() + 148) / 149 * scene->columnCount() - 1;
        }
        // Guards against a view too small to mean anything, in which case the comparison below
        // would pass with hardly a cell checked.
        QVERIFY2(last - first > 10,
                 qPrintable(QStringLiteral("first screen %1..%2").arg(first).arg(last)));
        FolderList *listing = scene->listing();
        QTRY_VERIFY_WITH_TIMEOUT(listing->thumbsComplete, 30000);
        listing->release();
        // The highest arrival number on the first screen marks the moment it was whole. A cell
        // outside it with a lower number got its result too early.
        int latestOfScreen = 0;
        for (int i = first; i <= last; ++i)
            latestOfScreen = qMax(latestOfScreen, scene->thumbnails().at(i)->arrival());
        QStringList early;
        for (int i = 0; i < scene->thumbnails().size(); ++i) {
            if ((i < first || i > last) && scene->thumbnails().at(i)->arrival() < latestOfScreen)
                early << QString::number(i);
        }
        QVERIFY2(early.isEmpty(),
                 qPrintable(QStringLiteral("before the first screen (%1..%2): %3")
                                    .arg(first)
                                    .arg(last)
                                    .arg(early.join(' '))));
    }

    // Once the user jumps away from the first screen, the cells then in view
    // come before any other: at most the pictures the pool had in hand
    // finish after End and before them.
    void jumpedToCellsComeFirst()
    {
        Keys::FolderDisplay.write(0);
        const QString folder = makeFolder("jump", numbered("p%1.jpg", 1000), {}, true, true);
        Browser browser;
        QVERIFY(browser.show(folder));
        // Delivered at once, before the event loop has run again since show(), so the jump takes
        // place while the run has barely begun.
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
        QCoreApplication::sendEvent(&browser.scene, &end);
        const QRectF shown
                = browser.view.mapToScene(browser.view.viewport()->rect()).boundingRect();
        QList<int> inView;
        for (int i = 0; i < browser.scene.thumbnails().size(); ++i) {
            if (shown.intersects(browser.scene.thumbnails().at(i)->sceneBoundingRect()))
                inView << i;
        }
        // Makes sure the view did reach the end of the grid; were it still at the top, the
        // comparison below would say nothing about a jump.
        QVERIFY2(!inView.isEmpty() && inView.first() > 900,
                 qPrintable(QStringLiteral("in view from %1").arg(inView.value(0))));
        QVERIFY(browser.complete());
        // Uses the order in which decoding finished rather than the order of arrival, as it is the
        // work of the pool that has to change direction.
        int latest = 0;
        for (int i : inView)
            latest = qMax(latest, browser.scene.thumbnails().at(i)->finishOrder());
        QStringList before;
        // Cells 300 to 699 belong neither to the top nor to the end, so they had no reason to be
        // early. One of them per pool thread may have been in progress when the key came, hence
        // the limit by thread count.
        for (int i = 300; i < 700; ++i) {
            if (browser.scene.thumbnails().at(i)->finishOrder() < latest)
                before << QString::number(i);
        }
        QVERIFY2(before.size() <= QThreadPool::globalInstance()->maxThreadCount(),
                 qPrintable(QStringLiteral("before the cells in view: %1").arg(before.join(' '))));
        QCOMPARE(emptyCells(browser.scene.thumbnails()), QStringList());
    }

    // Opened from the command line, a large folder's run leaves the window
    // free: a picture conversion on the GUI thread (which Qt splits over the
    // global pool) comes back, a key is answered and the cells it brings
    // into view are filled and painted, all while the run goes on.
    void windowAnswersWhileLargeFolderRuns()
    {
        Keys::FolderDisplay.write(0);
        // The large JPEG is used so that decoding 3000 pictures takes long enough for all the
        // steps below to fall within the run.
        const QString folder = linkedFolder("large", 3000, jpeg);
        QVERIFY(!folder.isEmpty());
        // Shown inside the opening however slowly the listing thread runs
        // (under a sanitizer): what is checked here is the run after it.
        FolderList::listingPatience = 20000;
        MainWindow window;
        started(window);
        // The first argument is the program's own path, as on a real command line, and the folder
        // comes after it.
        window.openArguments({QCoreApplication::applicationFilePath(), folder});
        ThumbScene *scene = window.browserScene();
        ThumbView *view = browserView(window);
        // A slow machine (or a sanitizer build) may take longer than the
        // window waits for the listing: the grid comes when it is listed.
        QTRY_COMPARE_WITH_TIMEOUT(scene->thumbnails().size(), 3000, 20000);
        QVERIFY(scene->loadWatcher().isRunning());

        // A picture this large may be converted in parts on the global thread pool. If the run
        // filled that pool, the GUI thread would be stuck here until the run let go. Pure red
        // survives the 16-bit format unchanged, so one pixel shows that the conversion was done.
        QImage big(1024, 1024, QImage::Format_ARGB32);
        big.fill(Qt::red);
        const QImage converted = big.convertToFormat(QImage::Format_RGB16);
        QCOMPARE(converted.pixelColor(512, 512), QColor(Qt::red));
        // The pool writes a cache file for each picture it decoded: while the
        // conversion waited behind the run, it would have done most of them.
        const QString cache = TestHome::instance()->cacheHome() + "/thumbnails/normal";
        const int decoded = QDir(cache).entryList(QDir::Files).size();
        // Half of the 3000 pictures is a generous limit: a conversion that had to queue behind the
        // run would find nearly all of them decoded.
        QVERIFY2(!scene->loadWatcher().future().isFinished() && decoded < 1500,
                 qPrintable(QStringLiteral("the conversion waited for the thumbnail run (%1 "
                                           "pictures decoded meanwhile)")
                                    .arg(decoded)));

        // Set up just before the key is sent, so the paints of the opening are not counted.
        PaintCounter paints(view->viewport());
        QTest::keyClick(view->viewport(), Qt::Key_End);
        QCOMPARE(selectedNames(scene), QStringList({"p2999.jpg"}));
        // Taken after End has scrolled the view, so these are the cells at the bottom, which the
        // run would otherwise reach late.
        const QList<int> shown = cellsInView(*scene, *view);
        QVERIFY(shown.contains(2999));
        QTRY_VERIFY2_WITH_TIMEOUT(unfilled(*scene, shown).isEmpty(),
                                  qPrintable(unfilled(*scene, shown).join(' ')),
                                  30000);
        QTRY_VERIFY_WITH_TIMEOUT(paints.count > 0, 5000);
        // Only a run still going proves the point; had it ended, the cells could have been filled
        // by its normal course.
        QVERIFY2(scene->loadWatcher().isRunning(), "the run ended before the cells were filled");
    }

    // Results reach their cells while the run goes on, not when it ends;
    // the first screen's cells all arrive together before any other.
    void resultsArriveBeforeRunEnds()
    {
        Keys::FolderDisplay.write(0);
        const QString folder = linkedFolder("early", 1200, jpeg);
        QVERIFY(!folder.isEmpty());
        Browser browser;
        QVERIFY(browser.show(folder));
        const QList<int> first = cellsInView(browser.scene, browser.view);
        // A handful of cells could be filled by luck, so the first screen has to be of a useful
        // size.
        QVERIFY(first.size() > 10);
        QTRY_VERIFY_WITH_TIMEOUT(unfilled(browser.scene, first).isEmpty(), 30000);
        QVERIFY2(browser.scene.loadWatcher().isRunning(),
                 "the first screen was filled only once the run was over");
        // The last arrival on the first screen is noted while the run goes on, and the comparison
        // with the other cells waits until each of them has an arrival too.
        int latest = 0;
        for (int i : first)
            latest = qMax(latest, browser.scene.thumbnails().at(i)->arrival());
        QVERIFY(browser.complete(60000));
        QCOMPARE(emptyCells(browser.scene.thumbnails()), QStringList());
        for (int i = first.last() + 1; i < browser.scene.thumbnails().size(); ++i)
            QVERIFY(browser.scene.thumbnails().at(i)->arrival() > latest);
    }

    // With more cells than the budget holds, the run decodes the view and
    // what fits, keeps the pictures within the budget, and leaves the rest
    // (no cache files written for them); pictures that had to go are read
    // again from the shared cache when their cells come back into view.
    void budgetDropsPicturesAndReadsThemBackFromCache()
    {
        Keys::FolderDisplay.write(0);
        const QString folder = copiedFolder("budget", 1000, small);
        // 200 of the small pictures' thumbnails (120 x 90); the view shows 25
        // cells, and the screens kept around it hold up to 175.
        const qint64 budget = 200 * 120 * 90 * 4;
        Thumb::setPictureBudget(budget);
        Browser browser(QSize(700, 600));
        QVERIFY(browser.show(folder));
        const QList<int> top = cellsInView(browser.scene, browser.view);
        QCOMPARE(top.size(), 25);
        // complete() would time out here: the run stops at the budget and leaves the listing
        // incomplete, as checked below. The event pass afterwards delivers what the end of the run
        // has queued.
        QTRY_VERIFY_WITH_TIMEOUT(!browser.scene.loadWatcher().isRunning(), 30000);
        QCoreApplication::processEvents();
        QCOMPARE(unfilled(browser.scene, top), QStringList());
        QVERIFY2(Thumb::keptPictureBytes() <= budget,
                 qPrintable(QString::number(Thumb::keptPictureBytes())));
        const QString cache = TestHome::instance()->cacheHome() + "/thumbnails/normal";
        const int written = QDir(cache).entryList(QDir::Files).size();
        // At least the 200 pictures that fit must have been decoded and cached. The upper limit
        // leaves room for pictures decoded beyond that while showing that most of the 1000 were
        // left alone.
        QVERIFY2(written >= 200 && written < 400, qPrintable(QString::number(written)));
        QVERIFY(!FolderList::cached(folder)->thumbsComplete);

        // The bottom, then back to the top: on the way the top's pictures
        // leave the budget, and come back from the cache, as the pictures
        // themselves can no longer be decoded.
        QTest::keyClick(browser.view.viewport(), Qt::Key_End);
        const QList<int> bottom = cellsInView(browser.scene, browser.view);
        QVERIFY(bottom.contains(999));
        QTRY_VERIFY2_WITH_TIMEOUT(unfilled(browser.scene, bottom).isEmpty(),
                                  qPrintable(unfilled(browser.scene, bottom).join(' ')),
                                  30000);
        QVERIFY(Thumb::keptPictureBytes() <= budget);
        // Which pictures leave is up to the scene, so the test collects those really gone. Only
        // their files are garbled; the other cells of the top still have their pictures in memory.
        QStringList dropped;
        for (int i : top) {
            if (!browser.scene.thumbnails().at(i)->hasResult())
                dropped << browser.scene.thumbnails().at(i)->entryPath();
        }
        // Without a dropped picture the way back to the top would read nothing from the cache, and
        // the rest of the test would prove nothing.
        QVERIFY2(!dropped.isEmpty(), "no picture of the top left the budget");
        QVERIFY(garble(dropped));
        QTest::keyClick(browser.view.viewport(), Qt::Key_Home);
        QTRY_VERIFY2_WITH_TIMEOUT(unfilled(browser.scene, top).isEmpty(),
                                  qPrintable(unfilled(browser.scene, top).join(' ')),
                                  30000);
        for (int i : top)
            QCOMPARE(browser.scene.thumbnails().at(i)->thumbImage()->size(), QSize(120, 90));
        QVERIFY(Thumb::keptPictureBytes() <= budget);
    }

    // A folder shown again shows its cells at once while its pictures are
    // within the budget; past it, those it lost come from the shared cache.
    void folderShownAgainWithinAndBeyondBudget_data()
    {
        QTest::addColumn<bool>("beyond");
        QTest::newRow("within the budget: its cells at once") << false;
        QTest::newRow("beyond it: from the shared cache") << true;
    }
    void folderShownAgainWithinAndBeyondBudget()
    {
        QFETCH(bool, beyond);
        Keys::FolderDisplay.write(0);
        // Each row gets folders of its own, because the files garbled in one row would still be
        // there, unreadable, for the next.
        const QString tag = beyond ? QStringLiteral("beyond") : QStringLiteral("within");
        const QString one = copiedFolder("again1" + tag, 30, small);
        const QString two = copiedFolder("again2" + tag, 30, small);
        // Both folders, or only one.
        Thumb::setPictureBudget((beyond ? 35 : 80) * 120 * 90 * 4);
        Browser browser;
        QVERIFY(browser.show(one));
        QVERIFY(browser.complete());
        // Kept to compare by address later: the same cells must come back, not new ones for the
        // same files.
        const QList<Thumb *> cells = browser.scene.thumbnails();
        QVERIFY(browser.show(two));
        QVERIFY(browser.complete());
        // The second folder's 30 pictures push out some of the first folder's when only 35 fit,
        // and none when 80 do. The cells lost are then garbled, so only the cache can fill them
        // again.
        QStringList lost;
        for (const Thumb *thumb : cells) {
            if (!thumb->hasResult())
                lost << thumb->entryPath();
        }
        QCOMPARE(lost.isEmpty(), !beyond);
        QVERIFY(garble(lost));
        const int runs = browser.scene.runCount();

        QVERIFY(browser.show(one));
        QCOMPARE(browser.scene.thumbnails(), cells);
        if (!beyond) {
            // With all pictures still in memory no new run may start, and the cells are checked at
            // once, without any wait.
            QCOMPARE(browser.scene.runCount(), runs);
            QCOMPARE(emptyCells(browser.scene.thumbnails()), QStringList());
            return;
        }
        // One run is expected, for the missing pictures. Only the cells in view are waited for.
        QCOMPARE(browser.scene.runCount(), runs + 1);
        const QList<int> shown = cellsInView(browser.scene, browser.view);
        QTRY_VERIFY2_WITH_TIMEOUT(unfilled(browser.scene, shown).isEmpty(),
                                  qPrintable(unfilled(browser.scene, shown).join(' ')),
                                  30000);
    }

    // A folder whose listing takes longer than a short moment is listed in
    // the background: the window goes on and shows the folder once it is
    // listed, unless something opened later took its place.
    void slowListingLeavesWindowFree_data()
    {
        QTest::addColumn<QString>("later"); // what is opened while it lists
        QTest::newRow("shown once listed") << QString();
        QTest::newRow("a later folder takes its place") << "folder";
        QTest::newRow("a picture opened meanwhile stays") << "picture";
    }
    void slowListingLeavesWindowFree()
    {
        QFETCH(QString, later);
        Keys::FolderDisplay.write(0);
        // The row's value is part of both names, so that every row lists fresh folders.
        const QString slow = copiedFolder("slowlist" + later, 30, small);
        const QString other = copiedFolder("otherlist" + later, 12, small);
        FolderList::listingPatience = -1; // never waits for a listing
        MainWindow window;
        started(window);
        ThumbScene *scene = window.browserScene();
        window.openFolder(slow);
        QCOMPARE(window.view(), 8);
        // The window has already switched to the browser, but the scene has no folder yet:
        // openFolder() returned without waiting.
        QCOMPARE(shownFolder(scene), QString());
        if (later == QLatin1String("folder"))
            window.openFolder(other);
        else if (later == QLatin1String("picture"))
            window.openFile(QDir(other).filePath("p0003.jpg"));
        // The listings end on their own threads, but what they found reaches the window through
        // the event loop, which the next check runs.
        QVERIFY(FolderList::waitForListings(10000));
        // In the picture row this holds from the start, since the browser should stay empty. The
        // event pass after it gives a late listing the chance to appear wrongly before the checks
        // that follow.
        QTRY_COMPARE(shownFolder(scene).isEmpty(), later == QLatin1String("picture"));
        QCoreApplication::processEvents();
        if (later == QLatin1String("picture")) {
            QCOMPARE(window.view(), 2); // the Image View
            QCOMPARE(shownFolder(scene), QString());
            return;
        }
        const QString expected = later.isEmpty() ? slow : other;
        // When a second folder was opened, the slow one must not replace it even if its listing
        // ends last.
        QCOMPARE(shownFolder(scene), expected);
        QCOMPARE(scene->thumbnails().size(), later.isEmpty() ? 30 : 12);
        QCOMPARE(window.directory(), expected);
        QVERIFY(window.windowTitle().contains(QFileInfo(expected).fileName()));
    }

    // A folder first shown from its quick listing keeps its cells when the
    // exact listing is taken in: those of names both hold are the same cells
    // with their pictures, a file gone since goes from the grid, one come
    // since gets a cell of its own in its place, filled. Also while the
    // large grid is still being made in slices.
    void quickListingKeepsCells_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("small folder") << 24;
        QTest::newRow("grid made in slices") << 9000;
    }
    void quickListingKeepsCells()
    {
        QFETCH(int, count);
        Keys::FolderDisplay.write(0);
        const QString folder
                = linkedFolder(QStringLiteral("quickcells%1").arg(count), count, small);
        QVERIFY(!folder.isEmpty());
        // Must be set before the folder is opened. It also keeps the large row quick, as thousands
        // of cells out of view need no picture.
        Thumb::setPictureBudget(0); // runs end once the view is filled
        MainWindow window;
        started(window);
        ThumbScene *scene = window.browserScene();
        window.setView(8);
        FolderList::PreparedPtr quick = quickListing(folder);
        QVERIFY(quick);
        QVERIFY(FolderList::openInBrowser(folder, scene, quick));
        // Gives up this test's hold on the prepared listing once the browser has it; the exact one
        // is treated the same way further down.
        quick.reset();
        QCOMPARE(shownFolder(scene), folder);
        const QList<int> shown = cellsInView(*scene, *browserView(window));
        QVERIFY(shown.size() > 3);
        QTRY_VERIFY_WITH_TIMEOUT(unfilled(*scene, shown).isEmpty(), 20000);
        // A copy, so it keeps the cells as they stood before the exact listing came. In the large
        // row it may hold only those made so far.
        const QList<Thumb *> before = scene->thumbnails();
        Thumb *gone = before.at(2);
        // The extra reference keeps the cell alive after the grid has dropped it, so that its
        // state can still be examined.
        gone->addRef();

        // One name goes and one comes, so the total stays the same. "p0001b.jpg" sorts between
        // "p0001.jpg" and "p0003.jpg" and takes index 2, the place of the removed file. Cells 0, 1
        // and 3 must therefore keep both their address and their index.
        QVERIFY(QFile::remove(QDir(folder).filePath("p0002.jpg")));
        QVERIFY(QFile::link(QDir(folder).filePath("p0000.jpg"),
                            QDir(folder).filePath("p0001b.jpg")));
        QFuture<FolderList::PreparedPtr> future = FolderList::prepareInBackground(folder);
        future.waitForFinished();
        FolderList::PreparedPtr exact = future.result();
        // The future holds the result too, so it is replaced by an empty one; together with the
        // reset below, this test then no longer keeps the prepared listing alive.
        future = QFuture<FolderList::PreparedPtr>();
        FolderList *listing = FolderList::acquire(folder, exact);
        exact.reset();
        QVERIFY(listing && !listing->quick);
        // Taking in the exact listing changes the record only; this call makes the grid follow it.
        scene->followListing();

        // A reference to the scene's own list, unlike the copy above, so it grows as further
        // slices are made.
        const QList<Thumb *> &after = scene->thumbnails();
        QCOMPARE(after.at(0), before.at(0));
        QCOMPARE(after.at(1), before.at(1));
        QCOMPARE(after.at(2)->entryPath(), QDir(folder).filePath("p0001b.jpg"));
        QCOMPARE(after.at(3), before.at(3));
        QVERIFY(!gone->scene());
        // Neither the grid nor a record holds it; a run still going may, until
        // it is over.
        QTRY_COMPARE_WITH_TIMEOUT(gone->refCount(), 1, 20000);
        gone->release();
        // Goes over the cells made so far, which may be fewer than the entries. Each must belong
        // to the entry at its own index and stand in that index's place.
        for (int i = 0; i < after.size(); ++i) {
            QCOMPARE(after.at(i)->entryPath(), QDir(folder).filePath(listing->entries.at(i)->name));
            QCOMPARE(listing->entries.at(i)->thumb, after.at(i));
            QCOMPARE(after.at(i)->pos(),
                     QPointF((i % scene->columnCount()) * Thumb::cellWidth(),
                             (i / scene->columnCount()) * Thumb::cellHeight()));
        }
        // Cell 2 is new and may still wait for its picture. All the others in view had theirs
        // before the exact listing came and must not have lost it.
        for (int i : shown) {
            if (i != 2)
                QCOMPARE(after.at(i)->hasResult(), true);
        }
        QTRY_VERIFY_WITH_TIMEOUT(unfilled(*scene, shown).isEmpty(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(scene->thumbnails().size(), count, 20000);
        listing->release();
    }

    // Opened with no time to wait, a folder is shown from whichever of its
    // quick and exact listings comes first, and ends as the exact listing
    // has it: every cell stands for its entry, the cells in view are filled,
    // and the window's title names the folder.
    void openedFromQuickListing()
    {
        Keys::FolderDisplay.write(0);
        const int count = 6000;
        const QString folder = linkedFolder(QStringLiteral("quickopen"), count, small);
        QVERIFY(!folder.isEmpty());
        Thumb::setPictureBudget(0);
        // Openings do not wait for a listing now, so either listing may be the first to arrive.
        // The checks below hold for both orders.
        FolderList::listingPatience = 0;
        MainWindow window;
        started(window);
        ThumbScene *scene = window.browserScene();
        window.openFolder(folder);
        QTRY_COMPARE_WITH_TIMEOUT(shownFolder(scene), folder, 20000);
        QVERIFY(FolderList::waitForListings(20000));
        // The quick listing may be on show for a while; the exact one has to replace it in the
        // end. The pointer is asked for anew on each try, as the record may change.
        QTRY_VERIFY_WITH_TIMEOUT(!FolderList::listingOf(folder)->quick, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(scene->thumbnails().size(), count, 20000);
        const FolderList *listing = FolderList::listingOf(folder);
        for (int i = 0; i < count; ++i)
            QCOMPARE(listing->entries.at(i)->thumb, scene->thumbnails().at(i));
        QVERIFY(window.windowTitle().contains(QFileInfo(folder).fileName()));
        const QList<int> shown = cellsInView(*scene, *browserView(window));
        QTRY_VERIFY_WITH_TIMEOUT(unfilled(*scene, shown).isEmpty(), 20000);
    }

    // While its listing is quick, a folder's run decodes the cells in view
    // and no more of the budget: the rest follows once the exact listing is
    // in, so that the two are not held at once.
    void quickListingHoldsTheFillBack()
    {
        Keys::FolderDisplay.write(0);
        const int count = 400;
        const QString folder = linkedFolder(QStringLiteral("quickfill"), count, small);
        QVERIFY(!folder.isEmpty());
        MainWindow window;
        started(window);
        ThumbScene *scene = window.browserScene();
        window.setView(8);
        FolderList::PreparedPtr quick = quickListing(folder);
        QVERIFY(quick);
        QVERIFY(FolderList::openInBrowser(folder, scene, quick));
        quick.reset();
        const QList<int> shown = cellsInView(*scene, *browserView(window));
        QTRY_VERIFY_WITH_TIMEOUT(unfilled(*scene, shown).isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!scene->loadWatcher().isRunning(), 20000);
        // Ending one run could queue the start of another. The event pass lets that happen, and
        // the second check shows that it did not.
        QCoreApplication::processEvents();
        QVERIFY(!scene->loadWatcher().isRunning());
        // The last of the 400 cells is far below the view, so it tells whether the run went past
        // the cells on show.
        const QList<int> last = {count - 1};
        QCOMPARE(unfilled(*scene, last), QStringList(QString::number(count - 1)));

        QFuture<FolderList::PreparedPtr> future = FolderList::prepareInBackground(folder, true);
        future.waitForFinished();
        FolderList::PreparedPtr exact = future.result();
        future = QFuture<FolderList::PreparedPtr>();
        // Ref gives the reference back when the test is left, also by a failed check; no release()
        // call is needed.
        Ref<FolderList> listing(FolderList::acquire(folder, exact));
        exact.reset();
        QVERIFY(listing && !listing->quick);
        scene->followListing();
        QList<int> all;
        for (int i = 0; i < count; ++i)
            all << i;
        // Now each cell has to be filled without any scrolling, so the fill held back before must
        // have been started by followListing().
        QTRY_VERIFY_WITH_TIMEOUT(unfilled(*scene, all).isEmpty(), 30000);
    }

    // A window closed while its folder is still listed lets the listing end
    // first: no listing thread outlives it into the program's shutdown.
    void windowClosedWhileListing()
    {
        Keys::FolderDisplay.write(0);
        const QString folder = linkedFolder(QStringLiteral("closedlisting"), 6000, small);
        QVERIFY(!folder.isEmpty());
        FolderList::listingPatience = 0;
        {
            MainWindow window;
            started(window);
            window.openFolder(folder);
        }
        // A limit of 0 leaves no time to wait, so this is true only if the listing had ended by
        // the time the window was gone.
        QVERIFY(FolderList::waitForListings(0));
    }

    // A folder of more cells than the grid makes in one turn of the event
    // loop: the window answers (a posted event, as a key would be) while the
    // rest are made, and the grid that results is the one made at once: every
    // entry's cell, in its place, the references balanced. What needs every
    // cell (End) makes the rest at once.
    void largeGridMadeInSlices_data()
    {
        QTest::addColumn<bool>("pressEnd"); // End before the slices are done
        QTest::newRow("made from the event loop") << false;
        QTest::newRow("End makes the rest at once") << true;
    }
    void largeGridMadeInSlices()
    {
        QFETCH(bool, pressEnd);
        Keys::FolderDisplay.write(0);
        const int count = 9500;
        // A folder name for each row, as linkedFolder() fails on a folder it has already filled.
        const QString folder = linkedFolder(pressEnd ? "slicedend" : "sliced", count, small);
        QVERIFY(!folder.isEmpty());
        FolderList::listingPatience = 20000; // shown inside openFolder
        Thumb::setPictureBudget(0);          // runs end once the view is filled
        MainWindow window;
        started(window);
        ThumbScene *scene = window.browserScene();
        window.openFolder(folder);
        QCOMPARE(shownFolder(scene), folder);
        // Read before the event loop has run again, so it is the number of cells made inside
        // openFolder(): some, but not all.
        const int madeAtOnce = scene->thumbnails().size();
        QVERIFY2(madeAtOnce > 0 && madeAtOnce < count, qPrintable(QString::number(madeAtOnce)));
        // The scroll bar has the whole folder's range from the start.
        const int rows = (count + scene->columnCount() - 1) / scene->columnCount();
        QCOMPARE(int(scene->sceneRect().height()), rows * Thumb::cellHeight());

        if (pressEnd) {
            QTest::keyClick(browserView(window)->viewport(), Qt::Key_End);
            QCOMPARE(scene->thumbnails().size(), count);
            // 9499 has four digits already, so the name needs no padding here.
            QCOMPARE(selectedNames(scene), QStringList({QStringLiteral("p%1.jpg").arg(count - 1)}));
        } else {
            int madeWhenAnswered = -1;
            // Stands in for user input: an event posted to it waits its turn in the queue as a key
            // would, and its handler notes how far the grid has come by then.
            struct Probe : QObject
            {
                std::function<void()> seen;
                bool event(QEvent *event) override
                {
                    // Everything but the posted event goes to the base class, so the object
                    // behaves as usual otherwise.
                    if (event->type() != QEvent::User)
                        return QObject::event(event);
                    seen();
                    return true;
                }
            } probe;
            probe.seen = [&] { madeWhenAnswered = scene->thumbnails().size(); };
            // The queue takes ownership of the event and deletes it after delivery.
            QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
            QTRY_VERIFY(madeWhenAnswered >= 0);
            // Had the remaining slices been made in one go before the event was handled, the
            // number noted would be the full count.
            QVERIFY2(madeWhenAnswered < count, qPrintable(QString::number(madeWhenAnswered)));
            QTRY_COMPARE(scene->thumbnails().size(), count);
        }
        FolderList *listing = scene->listing();
        QVERIFY(listing);
        const int columns = scene->columnCount();
        for (int i = 0; i < count; ++i) {
            Thumb *thumb = scene->thumbnails().at(i);
            QCOMPARE(listing->entries.at(i)->thumb, thumb);
            QCOMPARE(thumb->scene(), scene);
            QCOMPARE(thumb->pos(),
                     QPointF((i % columns) * Thumb::cellWidth(),
                             (i / columns) * Thumb::cellHeight()));
        }
        // The cells in view are filled wherever the view went.
        const QList<int> shown = cellsInView(*scene, *browserView(window));
        QTRY_VERIFY2_WITH_TIMEOUT(unfilled(*scene, shown).isEmpty(),
                                  qPrintable(unfilled(*scene, shown).join(' ')),
                                  30000);
        // A run holds references to the cells it works on, so the counts below are exact only
        // after it has ended.
        QTRY_VERIFY_WITH_TIMEOUT(scene->loadWatcher().isFinished(), 30000);
        for (int i = 0; i < count; ++i)
            QCOMPARE(scene->thumbnails().at(i)->refCount(), 2); // the grid's and the record's
        listing->release();
    }

    // A picture opened before its folder is listed shows at once, with its
    // own record; steps taken before the listing arrives are kept and lead
    // where they would have led, the edits made meanwhile stay on the
    // record the listing then holds, and the browser asked for meanwhile
    // shows the folder once it is listed.
    void pictureBeforeItsFolderIsListed_data()
    {
        // The folder has 12 pictures and the one opened is number 5. Two steps on give 7; First
        // and then Previous goes from 0 round to 11; Last and then Previous goes from 11 to 10.
        // The steps must be kept as given, since their target is unknown until the listing is in.
        QTest::addColumn<QList<int>>("moves"); // navigation codes before the listing
        QTest::addColumn<QString>("expected"); // the picture on show after it
        QTest::newRow("no step") << QList<int>() << "p0005.jpg";
        QTest::newRow("two steps on") << QList<int>({NavCode::Next, NavCode::Next}) << "p0007.jpg";
        QTest::newRow("back past the first wraps")
                << QList<int>({NavCode::First, NavCode::Previous}) << "p0011.jpg";
        QTest::newRow("last, then one back")
                << QList<int>({NavCode::Last, NavCode::Previous}) << "p0010.jpg";
        QTest::newRow("there and back")
                << QList<int>({NavCode::Next, NavCode::Previous}) << "p0005.jpg";
    }
    void pictureBeforeItsFolderIsListed()
    {
        QFETCH(QList<int>, moves);
        QFETCH(QString, expected);
        Keys::FolderDisplay.write(0);
        const QString folder
                = copiedFolder("early" + QString::number(moves.size()) + QTest::currentDataTag(),
                               12,
                               small);
        FolderList::listingPatience = -1; // never waits for a listing
        MainWindow window;
        started(window);
        window.openFile(QDir(folder).filePath("p0005.jpg"));
        PicScene *picScene = window.imageScene();
        QString path;
        PicState *first = picScene->currentState(path);
        QVERIFY(first);
        QCOMPARE(first->name, QStringLiteral("p0005.jpg"));
        FolderList *listing = picScene->listing();
        QVERIFY(listing);
        // Until the folder is listed there is a provisional listing with the opened picture as its
        // only entry.
        QVERIFY(listing->pending);
        QCOMPARE(listing->entryCount(false), 1);
        // An edit made on the provisional record. It has to survive, which works only if the full
        // listing takes over this very record instead of making a new one.
        first->setRotation(90, true);
        for (int code : moves) {
            picScene->navigate(code);
            PicState *still = picScene->currentState(path);
            // currentState() hands out a reference each time, given back right after the
            // comparison. The steps are only remembered so far, so the record on show does not
            // change.
            QCOMPARE(still, first); // stays until the listing is in
            still->release();
        }
        window.showSyncedThumb(); // B
        QCOMPARE(window.view(), 8);

        QVERIFY(FolderList::waitForListings(10000));
        // The same listing object is filled in, which is why the pointer taken earlier can be used
        // from here on.
        QTRY_VERIFY(!listing->pending);
        QCOMPARE(listing->entryCount(false), 12);
        // The record shown first is the listing's own entry, edits and all.
        QCOMPARE(listing->entries.at(5), first);
        QCOMPARE(first->rotation, 90.0);
        PicState *shown = picScene->currentState(path);
        QVERIFY(shown);
        QCOMPARE(shown->name, expected);
        QCOMPARE(listing->entries.at(listing->current), shown);
        // The listing's, the scene's, this one, and first when it is the same.
        QCOMPARE(shown->refCount(), shown == first ? 4 : 3);
        shown->release();
        // With this test's reference to the shown record returned, each other record belongs to
        // the listing alone, apart from the first, which this test still holds. Its release has to
        // wait until after this loop.
        for (const PicState *record : qAsConst(listing->entries)) {
            if (record != shown)
                QCOMPARE(record->refCount(), first == record ? 2 : 1);
        }
        first->release();
        // The browser shows the folder, the image view's picture selected.
        ThumbScene *scene = window.browserScene();
        QTRY_COMPARE(shownFolder(scene), folder);
        QCOMPARE(scene->thumbnails().size(), 12);
        QCOMPARE(selectedNames(scene), QStringList({expected}));
        listing->release();
    }

    // The new file sorts before the others, so the selected c.jpg moves from index 2 to 3. The
    // selection must follow the name and not the index.
    void refreshKeepsSelection()
    {
        const QString folder = makeFolder("refresh", {"b.jpg", "c.jpg"}, {}, true);
        Browser browser;
        QVERIFY(browser.show(folder));
        QVERIFY(browser.complete());
        browser.select("c.jpg");
        QFile::copy(jpeg, QDir(folder).filePath("a.jpg"));
        const int runs = browser.scene.runCount();

        QVERIFY(browser.scene.refresh());
        QCOMPARE(namesOf(browser.scene.thumbnails()),
                 QStringList({"..", "a.jpg", "b.jpg", "c.jpg"}));
        QCOMPARE(browser.selected(), QStringLiteral("c.jpg"));
        // A refresh builds the listing anew, so one further run is expected.
        QCOMPARE(browser.scene.runCount(), runs + 1);
        QVERIFY(browser.complete());
        QCOMPARE(emptyCells(browser.scene.thumbnails()), QStringList());

        // A folder selected, then refreshed.
        browser.select("..");
        QVERIFY(browser.scene.refresh());
        QCOMPARE(browser.selected(), QStringLiteral(".."));
        QVERIFY(browser.complete());
    }

    // With no folder on show both calls have nothing to work on and must report that by returning
    // false.
    void refreshWithoutListing()
    {
        Browser browser;
        QVERIFY(!browser.scene.refresh());
        QVERIFY(!browser.scene.setSortOrder(24));
    }

    void cachedCompleteFolderStartsNoRun()
    {
        const QString one = makeFolder("cached1", numbered("p%1.jpg", 20), {"sub"}, true);
        const QString two = makeFolder("cached2", numbered("q%1.jpg", 5), {}, true);
        Browser browser;
        QVERIFY(browser.show(one));
        QVERIFY(browser.complete());
        const QList<Thumb *> first = browser.scene.thumbnails();
        // The arrival numbers are kept because an unchanged number shows that the cell got no new
        // result, which a check of the pictures alone could not tell.
        QList<int> arrivals;
        for (const Thumb *thumb : first)
            arrivals << thumb->arrival();
        QVERIFY(browser.show(two));
        QVERIFY(browser.complete());
        const int runs = browser.scene.runCount();

        // Showing a complete folder again must reuse its cells, with no run started and none
        // going.
        QVERIFY(browser.show(one));
        QCOMPARE(browser.scene.runCount(), runs);
        QVERIFY(!browser.scene.loadWatcher().isRunning());
        QCOMPARE(browser.scene.thumbnails(), first);
        QCOMPARE(emptyCells(browser.scene.thumbnails()), QStringList());
        for (int i = 0; i < first.size(); ++i)
            QCOMPARE(first.at(i)->arrival(), arrivals.at(i));
        QCOMPARE(browser.selected(), QString()); // "cached2" is not an entry here
    }

    // A run cancelled by a folder switch still reports its end, maybe while
    // the next folder's run is going: that folder must not count as complete.
    void switchedFoldersNeverShowEmptyCells()
    {
        const QString a = makeFolder("runA", numbered("a%1.jpg", 60), {"sub"}, true);
        const QString b = makeFolder("runB", numbered("b%1.jpg", 60), {}, true);
        const QString c = makeFolder("runC", numbered("c%1.jpg", 60), {}, true);
        Browser browser;
        // Several rounds, because whether one run's end is reported during the next depends on
        // thread timing. The folders are switched with no wait in between, which cancels each run
        // early.
        for (int round = 0; round < 4; ++round) {
            QVERIFY(browser.show(a));
            QVERIFY(browser.show(b));
            QCoreApplication::processEvents(); // the end of a's run arrives during b's
            QVERIFY(browser.show(c));
            QCoreApplication::processEvents();
        }
        // Shows every folder once more and waits for it. One wrongly marked complete by a stray
        // report would start no run and keep its blank cells. The last entry repeats b, which is
        // complete by then.
        for (const QString &folder : {b, a, c, b}) {
            QVERIFY(browser.show(folder));
            QVERIFY(browser.complete());
            QVERIFY2(emptyCells(browser.scene.thumbnails()).isEmpty(),
                     qPrintable(QStringLiteral("%1: empty %2")
                                        .arg(QFileInfo(folder).fileName(),
                                             emptyCells(browser.scene.thumbnails()).join(' '))));
        }
    }

    // A report of a run's end that arrives while another run goes on, as the
    // late report of a cancelled run would, marks no listing complete.
    void lateReportMarksNothingComplete()
    {
        const QString a = makeFolder("lateA", numbered("a%1.jpg", 60), {}, true);
        const QString b = makeFolder("lateB", numbered("b%1.jpg", 60), {}, true);
        Browser browser;
        QVERIFY(browser.show(a));
        QVERIFY(browser.show(b));
        QVERIFY(browser.scene.loadWatcher().isRunning());
        // Calls the handler directly, so the case is produced every time instead of depending on
        // when the threads end. It must notice that the current run is still going.
        browser.scene.finished();
        QVERIFY(!FolderList::cached(b)->thumbsComplete);
        QVERIFY(!FolderList::cached(a)->thumbsComplete);
        QVERIFY(browser.complete());
        QCOMPARE(emptyCells(browser.scene.thumbnails()), QStringList());
        // The run of a was cut short by the switch, so that folder must stay incomplete even after
        // the run of b ended properly.
        QVERIFY(!FolderList::cached(a)->thumbsComplete);
    }

    // GIF, BMP and TIFF decode at full size and share one memory budget
    // across the pool threads: a folder of them still decodes completely.
    void fullSizeFormatsDecodeTogether()
    {
        const QString folder = makeFolder("fullsize", {});
        // All pictures have sides in the ratio 4 to 3, 1200 x 900 as well as 400 x 300, so one
        // expected thumbnail size of 120 x 90 serves all three formats.
        const QImage picture = Fixtures::gradient(QSize(1200, 900));
        for (int i = 0; i < 12; ++i) {
            QVERIFY(Fixtures::write(QDir(folder).filePath(QStringLiteral("b%1.bmp").arg(i)),
                                    picture,
                                    "bmp"));
            QVERIFY(Fixtures::write(QDir(folder).filePath(QStringLiteral("t%1.tif").arg(i)),
                                    picture,
                                    "tiff"));
        }
        for (int i = 0; i < 4; ++i)
            QVERIFY(Fixtures::write(QDir(folder).filePath(QStringLiteral("g%1.gif").arg(i)),
                                    Fixtures::gradient(QSize(400, 300)),
                                    "gif"));
        Browser browser;
        QVERIFY(browser.show(folder));
        QVERIFY(browser.complete());
        QCOMPARE(emptyCells(browser.scene.thumbnails()), QStringList());
        for (const Thumb *thumb : browser.scene.thumbnails()) {
            // Skips "..", whose cell shows an icon of another size rules.
            if (thumb->entryKind() == Thumb::Picture)
                QCOMPARE(thumb->thumbImage()->size(), QSize(120, 90));
        }
    }

    void removedSelectionMovesOn_data()
    {
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("selected");
        QTest::newRow("selected in the middle: the one that followed")
                << QStringList({"b.jpg"}) << "c.jpg";
        QTest::newRow("selected last: the new last") << QStringList({"d.jpg"}) << "c.jpg";
        // With a and c removed the search goes on from c, the last one removed, so d is selected
        // although b also remains.
        QTest::newRow("two: the one after the last removed")
                << QStringList({"a.jpg", "c.jpg"}) << "d.jpg";
        QTest::newRow("a folder") << QStringList({"x"}) << "a.jpg";
        // An empty list of paths still moves the selection: b.jpg, selected beforehand, gives way
        // to the first cell.
        QTest::newRow("nothing removed: the first") << QStringList() << "..";
    }
    void removedSelectionMovesOn()
    {
        QFETCH(QStringList, removed);
        QFETCH(QString, selected);
        const QString folder
                = makeFolder("remove", {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, {"x"}, true);
        Browser browser;
        QVERIFY(browser.show(folder));
        browser.select("b.jpg");
        QStringList paths;
        if (!removed.isEmpty()) {
            browser.scene.clearSelection();
            for (const QString &name : removed)
                browser.thumb(name)->setSelected(true);
            // The paths must be collected while the files still exist, since selectedFiles()
            // leaves out entries that are gone from disk.
            browser.scene.selectedFiles(paths);
        }
        QCOMPARE(paths.size(), removed.size());
        for (const QString &path : qAsConst(paths)) {
            if (QFileInfo(path).isDir())
                QVERIFY(QDir(path).removeRecursively());
            else
                QVERIFY(QFile::remove(path));
        }

        // With true the entries are taken out of the listing as well as the grid. Where the
        // listing has already lost them, as after a removal in the image view, the tests pass
        // false.
        browser.scene.removeFiles(paths, true);
        QStringList left = {"..", "x", "a.jpg", "b.jpg", "c.jpg", "d.jpg"};
        for (const QString &name : removed)
            left.removeOne(name);
        QCOMPARE(namesOf(browser.scene.thumbnails()), left);
        QCOMPARE(browser.selected(), selected);
        FolderList *listing = FolderList::cached(folder);
        for (int i = 0; i < listing->entries.size(); ++i)
            QCOMPARE(listing->entries.at(i)->thumb, browser.scene.thumbnails().at(i));
        // The remaining cells have to close up. The default view is 700 wide, so there are 5
        // columns.
        for (int i = 0; i < left.size(); ++i)
            QCOMPARE(browser.scene.thumbnails().at(i)->pos(),
                     QPointF((i % 5) * 140, (i / 5) * 149));
        QVERIFY(browser.complete());
    }

    // The image view removed a file of this folder: the shared listing lost
    // the entry and the grid follows. A file deleted behind the program's
    // back keeps its cell, so cells and entries stay parallel.
    void removalFollowingImageViewKeepsGridParallel()
    {
        const QString folder = makeFolder("follow", {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, {}, true);
        Browser browser;
        QVERIFY(browser.show(folder));
        QVERIFY(browser.complete());
        // Nobody tells the scene about this one. Its cell must stay, as its entry is still in the
        // listing, and dropping one without the other would shift all later pairs.
        QFile::remove(QDir(folder).filePath("a.jpg")); // outside the program
        const QString trashed = QDir(folder).filePath("c.jpg");
        QFile::remove(trashed);
        FolderList *listing = FolderList::cached(folder);
        listing->removeFiles({trashed}); // what the image scene does
        browser.scene.removeFiles({trashed}, false);
        QCOMPARE(namesOf(browser.scene.thumbnails()),
                 QStringList({"..", "a.jpg", "b.jpg", "d.jpg"}));
        QCOMPARE(browser.selected(), QStringLiteral("d.jpg"));

        // Sorting with 24 reverses the names and keeps ".." in front. It also drops a.jpg, missing
        // on disk since before, from the listing and from the grid alike.
        QVERIFY(browser.scene.setSortOrder(24));
        QStringList entries;
        for (const PicState *entry : listing->entries)
            entries << entry->name;
        QCOMPARE(namesOf(browser.scene.thumbnails()), entries);
        QCOMPARE(entries, QStringList({"..", "d.jpg", "b.jpg"}));
    }

    void sortKeepsThumbnailsAndSelection()
    {
        const QString folder = makeFolder("sort", numbered("p%1.jpg", 40), {}, true);
        Browser browser(QSize(700, 400));
        QVERIFY(browser.show(folder));
        // 41 cells in 5 columns need 9 rows, far more than 400 pixels, so the scroll bar has come
        // in and the width must be set again.
        QVERIFY(fitViewport(&browser.view, &browser.view, QSize(700, 400)));
        QVERIFY(browser.complete());
        Thumb *chosen = browser.thumb("p0003.jpg");
        const int arrival = chosen->arrival();
        browser.select("p0003.jpg");
        const int runs = browser.scene.runCount();

        QVERIFY(browser.scene.setSortOrder(24));
        QCOMPARE(nameOf(browser.scene.thumbnails().at(0)), QStringLiteral(".."));
        QCOMPARE(nameOf(browser.scene.thumbnails().at(1)), QStringLiteral("p0039.jpg"));
        // In reverse order p0039 is at index 1 after "..", so p0003 is at 1 + 36 = 37. That is
        // column 37 % 5 = 2 and row 37 / 5 = 7, hence the position below.
        QCOMPARE(browser.scene.thumbnails().indexOf(chosen), 37);
        QCOMPARE(chosen->pos(), QPointF(2 * 140, 7 * 149));
        QCOMPARE(browser.selected(), QStringLiteral("p0003.jpg"));
        // Same arrival number and same run count: sorting moves the cells but loads nothing again.
        QCOMPARE(chosen->arrival(), arrival);
        QCOMPARE(browser.scene.runCount(), runs);
        // It was in view before, so it is brought into view again.
        const QRectF shown
                = browser.view.mapToScene(browser.view.viewport()->rect()).boundingRect();
        QVERIFY(shown.contains(chosen->sceneBoundingRect()));
    }

    void sortDuringRunLeavesNoEmptyCells()
    {
        const QString folder = makeFolder("sortrun", numbered("p%1.jpg", 80), {}, true);
        Browser browser;
        QVERIFY(browser.show(folder));
        // Sorted to descending and back to ascending while pictures are still being decoded.
        // Results have to find their cells by identity, not by the index they had when the run
        // began.
        QVERIFY(browser.scene.setSortOrder(24));
        QVERIFY(browser.scene.setSortOrder(16));
        QVERIFY(browser.complete());
        QCOMPARE(emptyCells(browser.scene.thumbnails()), QStringList());
        QCOMPARE(namesOf(browser.scene.thumbnails()).mid(1, 2),
                 QStringList({"p0000.jpg", "p0001.jpg"}));
    }

    void renameMovesCellAndCaption()
    {
        const QString folder = makeFolder("rename", {"a.jpg", "c.jpg", "e.jpg"}, {}, true);
        Browser browser;
        QVERIFY(browser.show(folder));
        QVERIFY(browser.complete());
        Thumb *renamed = browser.thumb("a.jpg");
        const QImage *image = renamed->thumbImage();
        browser.select("a.jpg");
        const QString oldPath = QDir(folder).filePath("a.jpg");
        const QString newPath = QDir(folder).filePath("f.jpg");
        // The file is renamed on disk first, and the scene is told afterwards.
        QVERIFY(QFile::rename(oldPath, newPath));

        QVERIFY(browser.scene.renameFile(oldPath, newPath));
        QCOMPARE(namesOf(browser.scene.thumbnails()),
                 QStringList({"..", "c.jpg", "e.jpg", "f.jpg"}));
        // The same cell with the same picture has moved to the new name's place at the end, so
        // nothing was decoded again for it.
        QCOMPARE(browser.scene.thumbnails().at(3), renamed);
        QCOMPARE(renamed->shownCaption(), QStringLiteral("f.jpg"));
        QCOMPARE(renamed->thumbImage(), image);
        QCOMPARE(renamed->pos(), QPointF(3 * 140, 0));
        QCOMPARE(browser.selected(), QStringLiteral("f.jpg"));
        // Paths from a folder that is not on show have no entry here, so the call must decline.
        QVERIFY(!browser.scene.renameFile(root.filePath("elsewhere/x.jpg"),
                                          root.filePath("elsewhere/y.jpg")));
    }

    void navigateFirstPictureAndLast()
    {
        const QString folder = makeFolder("nav", {"a.jpg", "b.jpg"}, {"x"});
        Browser browser;
        QVERIFY(browser.show(folder));
        // 4 selects the first picture, passing over ".." and the folder x, and 8 selects the last.
        // 1 at the last cell changes nothing; unlike the image view, the browser does not go round
        // to the other end.
        browser.scene.navigate(4);
        QCOMPARE(browser.selected(), QStringLiteral("a.jpg"));
        browser.scene.navigate(8);
        QCOMPARE(browser.selected(), QStringLiteral("b.jpg"));
        browser.scene.navigate(1);
        QCOMPARE(browser.selected(), QStringLiteral("b.jpg"));

        const QString folders = makeFolder("navfolders", {}, {"x"});
        QVERIFY(browser.show(folders));
        // Clears whatever the change of folder may have selected, so an empty selection afterwards
        // can only mean that nothing was chosen.
        browser.scene.clearSelection();
        browser.scene.navigate(4); // no picture: nothing
        QCOMPARE(browser.selected(), QString());
    }

    void selectedFilesGivesPaths()
    {
        // A folder name ending in a dot is a valid name, and its path must come out unchanged
        // rather than be tidied to "x".
        const QString folder = makeFolder("paths", {"a.jpg"}, {"x", "x."});
        Browser browser;
        QVERIFY(browser.show(folder));
        for (Thumb *thumb : browser.scene.thumbnails())
            thumb->setSelected(true);
        QStringList paths;
        browser.scene.selectedFiles(paths);
        paths.sort();
        // Selecting ".." stands for the parent folder, so its path is given and not one ending in
        // "..".
        QStringList expected = {QFileInfo(folder).path(),
                                QDir(folder).filePath("a.jpg"),
                                QDir(folder).filePath("x"),
                                QDir(folder).filePath("x.")};
        expected.sort();
        QCOMPARE(paths, expected);

        // A folder or picture gone from disk gives no path.
        QDir(folder).rmdir("x");
        QFile::remove(QDir(folder).filePath("a.jpg"));
        paths.clear();
        browser.scene.selectedFiles(paths);
        paths.sort();
        expected = QStringList({QFileInfo(folder).path(), QDir(folder).filePath("x.")});
        expected.sort();
        QCOMPARE(paths, expected);
    }

    // A picture opened through a link to its folder: both scenes hand out the
    // path the listing knows it by, so removing it from either scene (what
    // trashing does) and renaming it (what the rename command does) find
    // its entry.
    void entriesReachedThroughALinkAreFound()
    {
        const QString folder
                = makeFolder("linked", {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, {}, true, true);
        const QString link = root.filePath("linkToLinked");
        QVERIFY(QFile::link(folder, link));
        MainWindow window;
        started(window);
        window.openFile(link + "/b.jpg");
        PicScene *image = window.imageScene();
        QStringList fromImage;
        image->selectedFiles(fromImage);
        window.showSyncedThumb();
        ThumbScene *browser = window.browserScene();
        QCOMPARE(selectedNames(browser), QStringList({"b.jpg"}));
        QStringList fromBrowser;
        browser->selectedFiles(fromBrowser);
        QCOMPARE(fromImage, fromBrowser);
        // Opened through the link, yet reported by the real folder. Lookups by path depend on both
        // scenes using this one form.
        QCOMPARE(fromImage, QStringList({folder + "/b.jpg"}));

        // Gone from disk and dropped by both scenes, the image view's first.
        window.setView(2);
        QVERIFY(QFile::remove(fromImage.first()));
        // The two scenes share the listing, so only the first call takes the entry out of it. The
        // browser then just brings its grid into line, hence true here and false in the next call.
        image->removeFiles(fromImage, true);
        browser->removeFiles(fromImage, false);
        FolderList *listing = image->listing();
        QVERIFY(listing);
        QStringList entries;
        for (const PicState *entry : listing->entries)
            entries << entry->name;
        QCOMPARE(entries, QStringList({"..", "a.jpg", "c.jpg", "d.jpg"}));
        QCOMPARE(namesOf(browser->thumbnails()), entries);
        QString title, name;
        image->titleInfo(title, name);
        // The picture after the removed one is on show now, and it is the one renamed below.
        QCOMPARE(name, QStringLiteral("c.jpg"));

        // Renamed on disk, then in the listing the browser shows, and in the
        // cached listing when the browser shows another folder.
        QStringList shown;
        image->selectedFiles(shown);
        const QString renamed = QFileInfo(shown.first()).path() + "/e.jpg";
        QVERIFY(QFile::rename(shown.first(), renamed));
        // Renaming through the browser must also show in the listing held here by way of the image
        // view, since it is the same object.
        QVERIFY(browser->renameFile(shown.first(), renamed));
        QVERIFY(listing->nameIndex.contains("e.jpg"));
        const QString other = makeFolder("elsewhere", {"q.jpg"});
        window.openFolder(other);
        const QString again = QFileInfo(renamed).path() + "/f.jpg";
        QVERIFY(QFile::rename(renamed, again));
        // No browser cell is involved this time: the folder is no longer on show there, and the
        // listing is found in the cache by the file's path. The old name must leave the index too.
        FolderList::renameCached(renamed, again);
        QVERIFY(listing->nameIndex.contains("f.jpg"));
        QVERIFY(!listing->nameIndex.contains("e.jpg"));
        listing->release();
    }

    void selectionStatesFromThumbnails()
    {
        const QString folder = makeFolder("states", {"a.jpg", "b.jpg"}, {"x"});
        MainWindow window;
        started(window);
        // Set up before the folder is opened, so that a signal has been recorded when last() is
        // first called.
        QSignalSpy states(&window, &MainWindow::stateChanged);
        window.openFolder(folder);
        ThumbScene *scene = window.browserScene();
        const auto thumb = [scene](const QString &name) { return findThumb(scene, name); };
        // The expected values are sums: 1 with nothing selected, otherwise 2 for one cell or 4 for
        // several, plus 16 with a picture, 32 with a folder and 64 with "..". One picture gives 2
        // + 16 = 18; a picture and a folder give 4 + 16 + 32 = 52, and a second picture changes
        // nothing.
        QCOMPARE(states.last().at(0).toInt(), 1);
        thumb("a.jpg")->setSelected(true);
        QCOMPARE(states.last().at(0).toInt(), 18);
        thumb("x")->setSelected(true);
        QCOMPARE(states.last().at(0).toInt(), 52);
        thumb("b.jpg")->setSelected(true);
        QCOMPARE(states.last().at(0).toInt(), 4 + 16 + 32);
        scene->clearSelection();
        QCOMPARE(states.last().at(0).toInt(), 1);
        thumb("..")->setSelected(true);
        QCOMPARE(states.last().at(0).toInt(), 66);
        thumb("x")->setSelected(true);
        QCOMPARE(states.last().at(0).toInt(), 4 + 32 + 64);
        // Clicking a picture selects it alone.
        Input::press(browserView(window)->viewport(),
                     cellCentre(browserView(window), thumb("b.jpg")));
        // Only a press was sent, without a release, so the state must change on the press itself.
        QCOMPARE(states.last().at(0).toInt(), 18);
    }

    void syncShowsImageViewPicture()
    {
        const QString pictures = makeFolder("syncp", numbered("p%1.jpg", 30), {}, true);
        const QString other = makeFolder("syncq", {"q.jpg"});
        MainWindow window;
        started(window);
        // The browser is put on another folder first, so that the later call has to change folders
        // and not just select a cell.
        window.openFolder(other);
        window.openFile(QDir(pictures).filePath("p0017.jpg"));
        QCOMPARE(window.view(), 2);
        window.showSyncedThumb();
        QCOMPARE(window.view(), 8);
        ThumbScene *scene = window.browserScene();
        QString path, name;
        scene->titleInfo(path, name);
        QCOMPARE(path, pictures);
        QCOMPARE(selectedNames(scene), QStringList({"p0017.jpg"}));
        ThumbView *view = browserView(window);
        const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
        QVERIFY(shown.contains(findThumb(scene, "p0017.jpg")->sceneBoundingRect().center()));
    }

    // Every reference a scene or a run takes is given back once: a canary
    // reference on each thumbnail is all that is left after folder switches
    // during runs, a refresh, the scene's end and the listings' release.
    void referencesBalance()
    {
        const QString a = makeFolder("refsA", numbered("a%1.jpg", 40), {"sub"}, true);
        const QString b = makeFolder("refsB", numbered("b%1.jpg", 40), {}, true);
        QList<Thumb *> canaries;
        {
            Browser browser;
            QVERIFY(browser.show(a));
            for (Thumb *thumb : browser.scene.thumbnails()) {
                // The extra reference keeps each cell alive to the end, so that its count can be
                // read after all the other owners are gone.
                thumb->addRef();
                canaries << thumb;
            }
            QVERIFY(browser.show(b));
            QVERIFY(browser.show(a)); // not complete: built afresh
            QCoreApplication::processEvents();
            QVERIFY(browser.show(b));
            QVERIFY(browser.scene.refresh());
            // The refresh has made new cells for this folder, so these get canaries as well.
            for (Thumb *thumb : browser.scene.thumbnails()) {
                thumb->addRef();
                canaries << thumb;
            }
            QVERIFY(browser.show(a));
            QVERIFY(browser.complete());
            for (Thumb *thumb : browser.scene.thumbnails()) {
                // The completed run must have returned its references, which leaves two owners.
                // These cells were made afresh after the first switch and have no canary on them.
                QCOMPARE(thumb->refCount(), 2); // the grid and the entry
            }
            QVERIFY(browser.show(b)); // a run starts and the scene dies during it
        }
        // Lets whatever the destroyed scene left in the event queue be dealt with before the
        // listings are released, and again after that.
        QCoreApplication::processEvents();
        FolderList::releaseAll();
        QCoreApplication::processEvents();
        for (int i = 0; i < canaries.size(); ++i) {
            if (canaries.at(i)->refCount() != 1)
                QFAIL(qPrintable(QStringLiteral("thumbnail %1 (%2) holds %3 references")
                                         .arg(i)
                                         .arg(nameOf(canaries.at(i)))
                                         .arg(canaries.at(i)->refCount())));
        }
        // The canaries go last, since the loop above still reads from the cells.
        for (Thumb *thumb : qAsConst(canaries))
            thumb->release();
    }

    void shutdownDuringRun()
    {
        const QString folder = makeFolder("shutdown", numbered("p%1.jpg", 300), {}, true);
        MainWindow *window = new MainWindow;
        started(*window);
        window->openFolder(folder);
        // Confirms that the window really is destroyed in the middle of a run; 300 large pictures
        // leave enough work for that.
        QVERIFY(window->browserScene()->loadWatcher().isRunning());
        delete window; // waits for the pictures being decoded, drops the rest
        // The global pointer to the browser scene must be cleared with the window, or later users
        // would reach a deleted object.
        QVERIFY(!Thumb::browserScene());
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the code moc
// makes for it is included after it, at the very end.
VARNEL_TEST_MAIN(TestThumbScene)
#include "tst_thumbscene.moc"
