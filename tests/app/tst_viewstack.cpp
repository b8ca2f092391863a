#include "testmain.h"

#include "app/mainactions.h"
#include "app/mainwindow.h"
#include "app/viewstack.h"
#include "base/settingskeys.h"
#include "browser/basescene.h"
#include "browser/baseview.h"
#include "browser/folderlist.h"
#include "browser/thumbscene.h"
#include "fixtures.h"
#include "imageview/picscene.h"
#include "testfolder.h"

#include <QGraphicsRectItem>
#include <QSignalSpy>
#include <QUndoStack>

namespace {
// A page that records what the view stack tells it.
class RecordingScene : public BaseScene
{
public:
    RecordingScene()
        : BaseScene(nullptr)
    { }
    void selectedFiles(QStringList &) override { }
    void setViewCursor(int) override { }
    // Stays null until the stack hands over a view, which is how attachScenes() is checked.
    void attachView(BaseView *view) override { attached = view; }
    BaseView *attached = nullptr;
};

class RecordingView : public BaseView
{
public:
    RecordingView(BaseScene *scene)
        : BaseView(scene, nullptr)
    { }
    // Appends rather than overwrites, so a repeated or unwanted notification also makes a
    // comparison fail.
    void setShown(bool shown) override { calls << (shown ? "shown" : "hidden"); }
    QStringList calls;
};

// push() runs redo() at once, so it does nothing here; the tests look only at the stack's count().
// The stack owns the command once it is pushed.
class CountingCommand : public QUndoCommand
{
public:
    void redo() override { }
    void undo() override { }
};

QGraphicsRectItem *cell(QGraphicsScene *scene, const QString &folderName)
{
    auto *item = new QGraphicsRectItem(0, 0, 10, 10);
    // Without this flag setSelected(true) has no effect.
    item->setFlag(QGraphicsItem::ItemIsSelectable);
    // A cell carries either a folder name under key 2 or a file name under key 1, never both. An
    // empty folderName makes a picture cell.
    if (!folderName.isEmpty())
        item->setData(2, folderName);
    else
        item->setData(1, QStringLiteral("p.jpg"));
    scene->addItem(item);
    return item;
}
} // namespace

class TestViewStack : public QObject
{
    Q_OBJECT

    TestFolder dir;

    static void started(MainWindow &window)
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }

private slots:
    // Qt Test runs init() before every test function, but dir lives as long as the test object, so
    // the tests use different names inside it.
    void init() { TestHome::reset(); }

    void stackSwitchesPagesById()
    {
        // Declared before the stack, so the scenes are destroyed after it.
        RecordingScene sceneA, sceneB;
        ViewStack stack(nullptr);
        auto *a = new RecordingView(&sceneA);
        auto *b = new RecordingView(&sceneB);
        stack.addView(a, 2);
        stack.addView(b, 8);
        QCOMPARE(stack.view(2), a);
        QCOMPARE(stack.view(8), b);
        QVERIFY(!stack.view(5));
        // The first page added is current without any setCurrentView() call, so selecting 2 next
        // must notify nobody.
        QCOMPARE(stack.currentBaseView(), a);
        stack.setCurrentView(2);
        QVERIFY(a->calls.isEmpty());
        stack.setCurrentView(8);
        QCOMPARE(a->calls, QStringList({"hidden"}));
        QCOMPARE(b->calls, QStringList({"shown"}));
        QCOMPARE(stack.currentBaseView(), b);
        stack.attachScenes();
        QCOMPARE(sceneA.attached, a);
        QCOMPARE(sceneB.attached, b);
    }

    void windowModeRecordedAroundSwitch()
    {
        RecordingScene scene;
        ViewStack stack(nullptr);
        stack.addView(new RecordingView(&scene), 2);
        // The mode changes only on the call whose second argument is false: it is still 0 after
        // (true, true) and becomes 1 after (true, false).
        stack.setWindowMode(true, true);
        QCOMPARE(BaseView::windowMode(), 0);
        stack.setWindowMode(true, false);
        QCOMPARE(BaseView::windowMode(), 1);
        stack.setWindowMode(false, true);
        stack.setWindowMode(false, false);
        QCOMPARE(BaseView::windowMode(), 2);
    }

    void setListingTakesOverReference()
    {
        RecordingScene scene;
        const QString folder = dir.filePath("l");
        QDir().mkpath(folder);
        FolderList *listing = FolderList::acquire(folder);
        QVERIFY(listing);
        const int before = listing->refCount();
        QVERIFY(scene.setListing(listing));
        QCOMPARE(listing->refCount(), before);
        // setListing() uses up one reference even when it returns false for the same listing:
        // addRef() makes the count before + 1, and the call brings it back to before.
        listing->addRef();
        QVERIFY(!scene.setListing(listing));
        QCOMPARE(listing->refCount(), before);
        QVERIFY(!scene.setListing(nullptr));
        QVERIFY(scene.setSortOrder(24));
        RecordingScene empty;
        QVERIFY(!empty.setSortOrder(24));
    }

    void sameViewEmitsNothing()
    {
        MainWindow window;
        started(window);
        // Puts the window on view 2 before the spy exists, so the later setView(2) is surely a
        // repeat.
        window.setView(2);
        QSignalSpy views(&window, &MainWindow::viewChanged);
        window.mainActions()->undo()->push(new CountingCommand);
        window.setView(2);
        QCOMPARE(views.count(), 0);
        QCOMPARE(window.mainActions()->undo()->count(), 1);
        window.setView(8);
        QCOMPARE(views.count(), 1);
        QCOMPARE(window.mainActions()->undo()->count(), 0);
    }

    void everyEmissionClearsUndo()
    {
        MainWindow window;
        started(window);
        window.mainActions()->undo()->push(new CountingCommand);
        // No view changes here; the emission alone empties the undo stack.
        window.emitViewAndState();
        QCOMPARE(window.mainActions()->undo()->count(), 0);
    }

    void selectionStates()
    {
        MainWindow window;
        started(window);
        QSignalSpy states(&window, &MainWindow::stateChanged);
        window.setView(8);
        QCOMPARE(states.last().at(0).toInt(), 1);

        QGraphicsScene *browser = window.browserScene();
        QGraphicsRectItem *picture = cell(browser, QString());
        QGraphicsRectItem *folder = cell(browser, "x");
        QGraphicsRectItem *parent = cell(browser, "..");
        picture->setSelected(true);
        // 18 is 2 + 16. Adding the folder to the selection replaces the 2 with 4 and adds 32,
        // giving 52.
        QCOMPARE(states.last().at(0).toInt(), 18);
        folder->setSelected(true);
        QCOMPARE(states.last().at(0).toInt(), 4 + 16 + 32);
        browser->clearSelection();
        parent->setSelected(true);
        QCOMPARE(states.last().at(0).toInt(), 2 + 64);
        browser->clearSelection();
        QCOMPARE(states.last().at(0).toInt(), 1);

        // In the Image View the state is always one picture.
        parent->setSelected(true);
        // The selected ".." cell gave 66 in the browser, so 18 can only come from the switch.
        window.setView(2);
        QCOMPARE(states.last().at(0).toInt(), 18);
    }

    void browserStartsOnImageFolder()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("shown.png"), QSize(20, 20), "png"));
        MainWindow window;
        started(window);
        window.openFile(dir.filePath("shown.png"));
        QCOMPARE(window.view(), 2);
        FolderList *imageListing = window.imageScene()->listing();
        QVERIFY(imageListing);
        window.setView(8);
        FolderList *browserListing = window.browserScene()->listing();
        QCOMPARE(browserListing, imageListing);
        QCOMPARE(window.windowTitle(),
                 QStringLiteral("%1 - Varnel").arg(QDir(dir.path()).dirName()));
        // Both pointers are the same object, yet each listing() call is matched by its own
        // release().
        imageListing->release();
        browserListing->release();
    }

    void openFolderShowsItInBrowser()
    {
        MainWindow window;
        started(window);
        const QString folder = dir.filePath("browse");
        QDir().mkpath(folder);
        window.openFolder(folder);
        QCOMPARE(window.view(), 8);
        QCOMPARE(window.windowTitle(), QStringLiteral("browse - Varnel"));
        QCOMPARE(Keys::RecentDirectory.read(), folder);
        // Opening a folder is remembered as the recent directory only; it adds no recent file.
        QVERIFY(Keys::RecentFileList.read().isEmpty());
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output is included below, after the full
// definition.
VARNEL_TEST_MAIN(TestViewStack)
#include "tst_viewstack.moc"
