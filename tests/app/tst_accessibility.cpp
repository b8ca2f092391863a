/*
 * Opens real windows and reads them back through QAccessible, as a screen reader would. Two tests
 * follow one interface each, of the picture view and of the thumbnail grid, while the window
 * changes underneath, so the answers have to be current each time they are asked for. The third
 * runs once per surface and crawls it: unnamedControls() starts findUnnamed() at the top widget
 * and again at each descendant widget, isControl() picks the roles that count, and describe()
 * turns each offender into a line of the failure message.
 */
#include "testmain.h"

#include "app/mainwindow.h"
#include "app/viewids.h"
#include "app/viewstack.h"
#include "base/appglobals.h"
#include "browser/baseview.h"
#include "browser/thumb.h"
#include "browser/thumbscene.h"
#include "commandharness.h"
#include "fakeupdater.h"
#include "fileops/renamedialog.h"
#include "fileops/savedialog.h"
#include "fixtures.h"
#include "help/helpbrowser.h"
#include "imageview/toolids.h"
#include "imageview/twundocmd.h"
#include "prefs/prefdialog.h"
#include "promptlog.h"
#include "testfolder.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QPixmap>
#include <QUndoStack>
#include <QWidget>

// What assistive technology reads, through Qt's accessibility interfaces:
// every control of the main window and its dialogs has a name (not its
// value), the picture view names the picture and its zoom, and the
// thumbnail grid is a list of its cells.
namespace {
// Roles a user acts on, which a screen reader must be able to name.
bool isControl(QAccessible::Role role)
{
    // Roles not listed here, such as plain labels and containers, are still walked through by
    // findUnnamed() but never reported.
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Dial:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::Graphic:
    case QAccessible::Canvas:
        return true;
    default:
        return false;
    }
}

// Builds a path that can be searched for in the sources, since an offender has no name to show.
// Ancestors are prepended, so the outermost comes first: a line edit with object name "edit"
// directly in a RenameDialog reads "RenameDialog/QLineEdit#edit/". An interface without an object
// gives an empty path, leaving the role and value.
QString describe(QAccessibleInterface *iface)
{
    QObject *object = iface->object();
    QString where;
    // For an action, its text and the class of the first widget it was added to say more than its
    // parents do; an action in no widget gets an empty class name.
    if (auto *action = qobject_cast<QAction *>(object))
        where = QStringLiteral("[action \"%1\" in %2] ")
                        .arg(action->text(),
                             action->associatedWidgets().value(0) ? action->associatedWidgets()
                                                                            .value(0)
                                                                            ->metaObject()
                                                                            ->className()
                                                                  : "");
    for (QObject *o = object; o; o = o->parent()) {
        const QString name = o->objectName();
        where.prepend(QLatin1String(o->metaObject()->className())
                      + (name.isEmpty() ? QString() : QLatin1Char('#') + name) + QLatin1Char('/'));
    }
    return QStringLiteral("%1 role %2 value \"%3\"")
            .arg(where)
            .arg(int(iface->role()))
            .arg(iface->text(QAccessible::Value));
}

// Every control below iface without a name, or named by its own value (a
// combo box read as "2 seconds"), as lines of text.
void findUnnamed(QAccessibleInterface *iface, QStringList &unnamed, int depth = 0)
{
    // Null is accepted because both queryAccessibleInterface() and child() may return it. The
    // depth limit ends the recursion should a tree lead back into itself.
    if (!iface || !iface->isValid() || depth > 40)
        return;
    // Trimmed, so that a name made only of blanks counts as missing.
    const QString name = iface->text(QAccessible::Name).trimmed();
    const QString value = iface->text(QAccessible::Value);
    // A hidden menu item (an unused Recent Files place) is never met.
    const bool met = iface->role() != QAccessible::MenuItem || !iface->state().invisible;
    // Only a combo box is compared with its value; the other roles just need some name.
    if (isControl(iface->role()) && met
        && (name.isEmpty() || (iface->role() == QAccessible::ComboBox && name == value)))
        unnamed.append(describe(iface));
    // The walk goes on below an offender or a skipped menu item, so one run reports nested
    // controls too.
    for (int i = 0; i < iface->childCount(); ++i)
        findUnnamed(iface->child(i), unnamed, depth + 1);
}

QStringList unnamedControls(QWidget *top)
{
    QStringList unnamed;
    findUnnamed(QAccessible::queryAccessibleInterface(top), unnamed);
    // Widgets the tree does not reach (hidden pages, tool bars) are asked too.
    for (QWidget *w : top->findChildren<QWidget *>())
        findUnnamed(QAccessible::queryAccessibleInterface(w), unnamed);
    // The second pass starts at every descendant, so one control is met again through each widget
    // above it. Equal lines are merged, which can also join two controls that look alike, but
    // never empties the list.
    unnamed.removeDuplicates();
    return unnamed;
}
} // namespace

// Qt Test runs all functions on this one object, so they share dir and what earlier ones wrote
// there.
class TestAccessibility : public QObject
{
    Q_OBJECT

    TestFolder dir;

private slots:
    // Runs before each test function and before each data row, so every surface starts from a
    // fresh reset.
    void init() { TestHome::reset(); }

    // The Image View names its picture and describes its zoom and turn, as
    // they are when asked. (That it announces changes is read over AT-SPI:
    // offscreen, Qt passes no accessibility events on.)
    void pictureViewSaysWhatItShows()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("a.png"), QSize(64, 48), "png"));
        QVERIFY(Fixtures::writePicture(dir.filePath("b.png"), QSize(64, 48), "png"));
        MainWindow window;
        QVERIFY(ViewHarness::start(window));
        PicView *view = ViewHarness::view(window);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
        // This one interface is kept for the whole test; the later checks ask it again rather than
        // fetching a new one.
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("No picture"));

        window.openFile(dir.filePath("a.png"));
        // Fixes the zoom at 100 %, so the figures below do not depend on how the picture was
        // fitted when it opened.
        window.imageScene()->zoomBy(ZoomKind::ActualSize);
        ViewHarness::settle();
        QCOMPARE(iface->role(), QAccessible::Graphic);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("a.png"));
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Zoom 100 %"));

        // Doubles the 100 % set above, giving the 200 % expected next.
        view->scaleBy(2, true);
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Zoom 200 %"));

        // push() carries out the command at once and takes ownership of it, so the turn can be
        // read on the next line while the zoom stays at 200 %.
        AppGlobals::undoStack->push(new TwundoCmd(window.imageScene(), TwundoCmd::Rotation, 90));
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Zoom 200 %, turned 90°"));

        window.openFile(dir.filePath("b.png"));
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("b.png"));
    }

    // The Browser View is a list of its cells, each named by its entry and
    // selected as the grid shows it; a cell of a folder left reads as gone.
    void thumbnailGridIsAListOfCells()
    {
        // A subfolder of its own, so that pictures lying directly in dir do not add cells to the
        // counts below.
        const QString folder = dir.filePath("pics");
        QVERIFY(CommandHarness::writePictures(folder, {"a.png", "b.png", "c.png"}));
        QVERIFY(QDir().mkpath(folder + "/sub"));
        MainWindow window;
        QVERIFY(ViewHarness::start(window));
        window.openFile(folder + "/b.png");
        window.showSyncedThumb();
        ThumbScene *scene = window.browserScene();
        // Waits until the grid holds the parent entry, the folder "sub" and three pictures: 1 + 1
        // + 3 = 5.
        QTRY_COMPARE(scene->thumbnails().size(), 5);
        BaseView *grid = window.views()->view(ViewId::Browser);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(grid);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::List);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Thumbnails of pics"));
        QCOMPARE(iface->childCount(), 5);

        QStringList names;
        QStringList selected;
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface *cell = iface->child(i);
            QVERIFY(cell && cell->isValid());
            QCOMPARE(cell->role(), QAccessible::ListItem);
            // Parent, index and child must agree in both directions, or a reader moving between
            // cells would lose its place.
            QCOMPARE(cell->parent(), iface);
            QCOMPARE(iface->indexOfChild(cell), i);
            QCOMPARE(iface->child(i), cell); // one interface per cell
            names.append(cell->text(QAccessible::Name));
            if (cell->state().selected)
                selected.append(cell->text(QAccessible::Name));
            QVERIFY(cell->state().selectable);
            // Where it is drawn, as the grid places it.
            const Thumb *thumb = scene->thumbnails().at(i);
            // mapFromScene() gives viewport coordinates, while rect() and childAt() work in screen
            // coordinates, hence mapToGlobal(). Only the centres are compared, so the cell's size
            // is not checked here.
            const QRect drawn = grid->mapFromScene(thumb->sceneBoundingRect()).boundingRect();
            QCOMPARE(cell->rect().center(), grid->viewport()->mapToGlobal(drawn.center()));
            QCOMPARE(iface->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
        }
        QCOMPARE(names, QStringList({"..", "sub", "a.png", "b.png", "c.png"}));
        QCOMPARE(iface->child(0)->text(QAccessible::Description), QStringLiteral("Parent folder"));
        QCOMPARE(iface->child(1)->text(QAccessible::Description), QStringLiteral("Folder"));
        QCOMPARE(selected, QStringList({"b.png"}));

        // A change of selection is read.
        scene->clearSelection();
        // Index 4 is c.png in the order checked above. Index 3 is b.png, which was selected before
        // and must now read as unselected.
        scene->thumbnails().at(4)->setSelected(true);
        QVERIFY(iface->child(4)->state().selected);
        QVERIFY(!iface->child(3)->state().selected);
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("5 items, 1 selected"));

        // Another folder: the old cells are gone, the new ones read.
        QAccessibleInterface *old = iface->child(4);
        const QString other = dir.filePath("other");
        QVERIFY(CommandHarness::writePictures(other, {"x.png"}));
        window.openFile(other + "/x.png");
        window.showSyncedThumb();
        // The grid's interface outlives the change of folder; its two children are now the parent
        // entry and x.png.
        QTRY_COMPARE(iface->childCount(), 2);
        QCOMPARE(iface->child(1)->text(QAccessible::Name), QStringLiteral("x.png"));
        // If the same interface now answers for x.png it is rightly valid, so only a different one
        // is expected to read as gone.
        if (old != iface->child(1)) {
            QVERIFY(!old->isValid());
            QCOMPARE(old->text(QAccessible::Name), QString());
        }
    }

    void everyControlHasAName_data()
    {
        // Each code selects a branch in the test below. "main" matches none and so checks the
        // window itself; a new row without a branch of its own would do the same and pass without
        // testing its dialog.
        QTest::addColumn<QString>("surface");
        QTest::newRow("main window") << "main";
        QTest::newRow("Preferences") << "prefs";
        QTest::newRow("Save Options") << "save";
        QTest::newRow("Rename") << "rename";
        QTest::newRow("Help") << "help";
    }
    void everyControlHasAName()
    {
        QFETCH(QString, surface);
        QVERIFY(Fixtures::writePicture(dir.filePath("a.png"), QSize(64, 48), "png"));
        QVERIFY(Fixtures::writePicture(dir.filePath("b.png"), QSize(64, 48), "png"));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        window.openFile(dir.filePath("a.png"));

        // Declared after window and so destroyed before it: a dialog that is the window's child is
        // then gone before the window deletes its children, and is not deleted twice.
        std::unique_ptr<QWidget> dialog;
        FakeUpdater updater;
        QPixmap picture(64, 48);
        picture.fill(Qt::gray);
        if (surface == QLatin1String("prefs"))
            dialog = std::make_unique<PrefDialog>(&window,
                                                  window.views()->view(ViewId::Image),
                                                  &updater);
        else if (surface == QLatin1String("save"))
            dialog = std::make_unique<SaveDialog>(&picture,
                                                  QStringLiteral("a.png"),
                                                  QRect(),
                                                  1.0,
                                                  0.0,
                                                  1,
                                                  1,
                                                  &window);
        else if (surface == QLatin1String("rename"))
            dialog = std::make_unique<RenameDialog>(dir.filePath("a.png"), &window);
        else if (surface == QLatin1String("help"))
            dialog = std::make_unique<HelpBrowser>(&window);
        QWidget *top = dialog ? dialog.get() : &window;
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        const QStringList unnamed = unnamedControls(top);
        // The whole list goes into the message, so one failing run names every control to be fixed
        // on that surface.
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
    }
};

// The class is defined in a .cpp file, so its moc output has to be included below for the Q_OBJECT
// code to be built.
VARNEL_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
