/*
 * Triggers the program's commands on a real main window, by action, key or slot name, and checks
 * what follows from them: the order of the grid, the picture on show, the undo stack, the prompts,
 * the settings and the stored database row. A typical case writes its pictures, starts the window,
 * opens a file or folder and only then triggers commands, since these act on what is on show.
 * Settings and the records of the fake updater outlive a window, so both are reset before each
 * test function. The executable also starts itself as a child process for the case that needs
 * separate runs.
 */
#include "testmain.h"

#include "app/viewstack.h"
#include "base/settingskeys.h"
#include "commandharness.h"
#include "fakeupdater.h"
#include "imageview/picview.h"
#include "imageview/toolids.h"
#include "imageview/twundocmd.h"
#include "input.h"
#include "promptlog.h"
#include "testfolder.h"

#include <QMetaMethod>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUndoStack>

#include <cstdio>

using namespace CommandHarness;

namespace {
const char hintChildOption[] = "--zoom-hint-child";

// Child process: shows a picture, chooses the Zoom Tool, and prints how many
// hints were shown and the tool chosen.
int zoomHintChild(int argc, char *argv[])
{
    // argv[1] is the option that chose this path and argv[2] the picture. The exit code 2 makes
    // the parent report a failed child instead of comparing its output.
    if (argc < 3)
        return 2;
    int hints = 0;
    {
        MainWindow window;
        // The harness's start() is not used here, so the scenes are attached by hand before a
        // picture is opened.
        window.views()->attachScenes();
        window.openFile(QString::fromLocal8Bit(argv[2]));
        action("Zoom Tool")->trigger();
        // Counted by title, so that another prompt shown during the run does not change the number
        // the parent compares.
        for (const PromptLog::Entry &entry : PromptLog::instance().entries())
            hints += entry.title == QLatin1String("Hint") ? 1 : 0;
        std::printf("hints %d tool %d\n", hints, ToolId::current);
    }
    return 0;
}

// One value of the stored row of a picture, read on a connection of its own.
QString storedValue(const QString &column, const QString &name)
{
    const QString connection = QStringLiteral("peek");
    // Returned as it is when the database does not open, the query fails or the name is not found,
    // so a failing comparison shows this text instead of an empty value that could pass for a
    // stored one.
    QString value = QStringLiteral("no row");
    {
        // The database handle and the query live in this inner block because removeDatabase() must
        // not be called while either still uses the connection. The separate connection name
        // leaves the program's own connection alone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                           + QStringLiteral("/varnel.db"));
        if (db.open()) {
            QSqlQuery query(db);
            // A column name cannot be a bound value, so it is put into the statement's text and
            // has to be a plain column name given by a test. The picture's name is bound and may
            // hold quotes.
            query.prepare(QStringLiteral("SELECT %1 FROM Pics WHERE name = ?").arg(column));
            query.addBindValue(name);
            if (query.exec() && query.next())
                value = query.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return value;
}

// What a command could change, as text, so that a failing comparison shows it.
QString snapshot(MainWindow &window)
{
    QSettings settings;
    QStringList values;
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys)
        values << key + QLatin1Char('=') + settings.value(key).toString();
    // There may be no picture on show, as in the start view. The rotation then reads -1, which
    // differs from the 0 of an unturned picture, so a slot that brought up a picture would show in
    // the text.
    PicState *state = shownState(window);
    return QStringLiteral("view %1; title %2; undo %3; prompts %4; tool %5/%6; picture %7; "
                          "rotation %8; selected %9; settings %10")
            .arg(window.view())
            .arg(window.windowTitle())
            .arg(window.mainActions()->undo()->count())
            .arg(PromptLog::instance().count())
            .arg(ToolId::current)
            .arg(ToolId::previous)
            .arg(window.imageScene()->currentFilePath())
            .arg(state ? state->rotation : -1)
            .arg(window.browserScene()->selectedItems().size())
            .arg(values.join(QLatin1String(", ")));
}

// Holds the Shift key down (as the keyboard reports it) while alive.
class ShiftHeld
{
public:
    explicit ShiftHeld(QWidget *target)
        : target(target)
    {
        // The release is in the destructor, so a check that fails and returns early does not leave
        // Shift down for the tests after it.
        QTest::keyPress(target, Qt::Key_Shift, Qt::ShiftModifier);
    }
    ~ShiftHeld() { QTest::keyRelease(target, Qt::Key_Shift, Qt::NoModifier); }

private:
    // Not owned; the widget has to outlive this object, as the destructor still sends it the key
    // release.
    QWidget *target;
};
} // namespace

// The command slots against the landed scenes.
class TestCommands : public QObject
{
    Q_OBJECT

    TestFolder dir;

    // The slots that must change nothing outside the views where their
    // commands are enabled; the others are open in every view by design.
    static QStringList viewDependentSlots()
    {
        // The list names the exceptions, so a slot newly added to MainActions is tested as view
        // dependent until it is entered here.
        const QSet<QString> everyView = {"open",
                                         "close",
                                         "about",
                                         "nameOrder",
                                         "dateOrder",
                                         "reverseOrder",
                                         "naturalOrder",
                                         "sizeOrder",
                                         "typeOrder",
                                         "takenOrder",
                                         "randomOrder",
                                         "toggleToolBar",
                                         "toggleMetadataPanel",
                                         "clearRecentFiles",
                                         "changeRecentFilesFormat",
                                         "preferences",
                                         "help",
                                         "openContextMenu"};
        QStringList found;
        const QMetaObject &meta = MainActions::staticMetaObject;
        // Starting at methodOffset() leaves out the slots inherited from QObject; deleteLater()
        // among them would destroy the actions under test.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            const QString name = QString::fromLatin1(method.name());
            // Slots are invoked by name without arguments, so those that need one are left out. A
            // slot whose arguments all have defaults is still found, because moc lists its shorter
            // forms as methods too.
            if (method.methodType() == QMetaMethod::Slot && method.parameterCount() == 0
                && !everyView.contains(name))
                found << name;
        }
        return found;
    }

    static void invokeAll(MainActions *actions, const QStringList &names)
    {
        // invokeMethod() returns false for a slot it cannot find or call, and the message then
        // names it. A failure leaves this helper only: the calling test is marked as failed but
        // runs on.
        for (const QString &slot : names)
            QVERIFY2(QMetaObject::invokeMethod(actions, slot.toLatin1().constData()),
                     qPrintable(slot));
    }

private slots:
    void init()
    {
        TestHome::reset();
        FakeUpdater::reset();
    }

    // "SortOrder" 16, Reverse Order 24, Date 9, Filename 24, Reverse Order
    // 16; the browser's grid follows each step.
    void sortOrderChain()
    {
        const QString sorted = dir.filePath("sorted");
        QVERIFY(writePictures(sorted, {"a.png", "b.png", "c.png"}));
        // The years put the pictures in another order than their names do: b.png 2001, c.png 2010,
        // a.png 2020. A date order can therefore not be mistaken for a name order.
        const QPair<const char *, int> years[]
                = {{"a.png", 2020}, {"b.png", 2001}, {"c.png", 2010}};
        for (const auto &entry : years) {
            QFile file(QDir(sorted).filePath(QLatin1String(entry.first)));
            // setFileTime() needs an open file. The times are set before the folder is opened, so
            // that its listing already sees them.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime(QDate(entry.second, 6, 1), QTime(12, 0)),
                                     QFileDevice::FileModificationTime));
        }
        MainWindow window;
        QVERIFY(start(window));
        window.openFolder(sorted);
        // Reads the grid anew on each call. Entries with an empty picture name are dropped, so the
        // joined text holds the pictures alone.
        const auto pictures = [&window] {
            QStringList names = browserNames(window);
            names.removeAll(QString());
            return names.join(QLatin1Char(' '));
        };
        QCOMPARE(pictures(), QStringLiteral("a b c").replace(" ", ".png ") + ".png");

        // The steps build on each other and cannot be reordered. 8 is the reverse bit, beside 16
        // for names and 1 for dates: from 16 Reverse Order gives 16 + 8 = 24, Date keeps the 8 and
        // gives 1 + 8 = 9, Filename returns to 24, Reverse Order takes the 8 away, and Date then
        // gives a plain 1.
        const struct
        {
            const char *command;
            int stored;
            const char *order;
        } steps[] = {{"Reverse Order", 24, "c.png b.png a.png"},
                     {"Date", 9, "a.png c.png b.png"}, // by date reversed: newest first
                     {"Filename", 24, "c.png b.png a.png"},
                     {"Reverse Order", 16, "a.png b.png c.png"},
                     {"Date", 1, "b.png c.png a.png"}}; // by date: oldest first
        for (const auto &step : steps) {
            action(QLatin1String(step.command))->trigger();
            QCOMPARE(Keys::SortOrder.read(), step.stored);
            QCOMPARE(pictures(), QLatin1String(step.order));
        }
    }

    // The further orders: stored beside "SortOrder", which keeps the name
    // order an older version reads; the grid follows; Filename goes back.
    void furtherOrdersChain()
    {
        const QString sorted = dir.filePath("natural");
        QVERIFY(writePictures(sorted, {"img10.png", "img2.png", "img1.png"}));
        // Larger than the others and of another type, so that Size and Type each move it to a
        // place that can be told apart: last by size, first by type.
        QVERIFY(writePictures(sorted, {"big.jpg"}, QSize(400, 300)));
        Keys::SortOrder.write(9); // by date, reversed
        MainWindow window;
        QVERIFY(start(window));
        window.openFolder(sorted);
        const auto pictures = [&window] {
            QStringList names = browserNames(window);
            names.removeAll(QString());
            return names.join(QLatin1Char(' '));
        };
        // Starting from 9, Natural Name replaces the date by the name order and keeps the reverse
        // bit, hence 24 and the descending list. After Reverse Order the stored value stays 16
        // while the kind alone tells the orders apart. Natural order puts img2 before img10;
        // Filename compares character by character and puts img10 before img2, as "1" sorts before
        // "2".
        const struct
        {
            const char *command;
            int stored;
            int kind;
            const char *order;
        } steps[] = {{"Natural Name", 24, 1, "img10.png img2.png img1.png big.jpg"},
                     {"Reverse Order", 16, 1, "big.jpg img1.png img2.png img10.png"},
                     {"Type", 16, 3, "big.jpg img1.png img2.png img10.png"},
                     {"Size", 16, 2, "img1.png img2.png img10.png big.jpg"},
                     {"Filename", 16, 0, "big.jpg img1.png img10.png img2.png"}};
        for (const auto &step : steps) {
            action(QLatin1String(step.command))->trigger();
            QCOMPARE(Keys::SortOrder.read(), step.stored);
            QCOMPARE(Keys::SortOrderKind.read(), step.kind);
            // The check mark follows the stored bit: 24 & 8 is 8, so checked, and 16 & 8 is 0, so
            // not.
            QCOMPARE(action("Reverse Order")->isChecked(), bool(step.stored & 8));
            // Reverse Order is a switch whose mark was compared just above; it may rightly be
            // unchecked after its own step. The order commands must be checked once chosen.
            if (step.command != QLatin1String("Reverse Order"))
                QVERIFY2(action(QLatin1String(step.command))->isChecked(), step.command);
            QCOMPARE(pictures(), QLatin1String(step.order));
        }
        QVERIFY(!action("Natural Name")->isChecked());
    }

    // Without a browser listing the image scene's own listing is re-sorted.
    void sortWithoutBrowserListing()
    {
        const QString sorted = dir.filePath("imageonly");
        QVERIFY(writePictures(sorted, {"a.png", "b.png", "c.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(QDir(sorted).filePath("b.png"));
        // Makes sure that the case is the intended one: with a listing in the browser, the new
        // order could have come from there.
        QVERIFY(!window.browserScene()->hasListing());
        action("Reverse Order")->trigger();
        // Reversed, the pictures run c, b, a, so the one after b.png is a.png. Without the new
        // sorting it would be c.png.
        action("Next Image")->trigger();
        QCOMPARE(shownName(window), QStringLiteral("a.png"));
    }

    void zoomToolHintOnceAcrossProcesses()
    {
        QVERIFY(writePictures(dir.filePath("hint"), {"h.png"}));
        const auto run = [this]() -> QString {
            QProcess child;
            // Starts this same test program with the child option. The child uses the settings of
            // the parent's test home, which is how the second run can know of the first.
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(hintChildOption), dir.filePath("hint/h.png")});
            // The failure is returned as text and so appears in the comparison below, together
            // with what the child wrote to its error output.
            if (!child.waitForFinished(30000) || child.exitCode() != 0)
                return QStringLiteral("child failed: ")
                       + QString::fromLocal8Bit(child.readAllStandardError());
            return QString::fromLatin1(child.readAllStandardOutput()).trimmed();
        };
        // The first run shows the hint and records that it was shown; the second finds the record
        // and stays silent. The tool is 32 both times, so leaving out the hint does not leave out
        // the choice of the tool.
        QCOMPARE(run(), QStringLiteral("hints 1 tool 32"));
        QCOMPARE(run(), QStringLiteral("hints 0 tool 32"));
        QVERIFY(!Keys::HintZoomTool.read());
    }

    void zoomToolHintText()
    {
        QVERIFY(writePictures(dir.filePath("hinttext"), {"h.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("hinttext/h.png"));
        // Prompts from starting the window and opening the picture are dropped, so that the counts
        // below stand for the tool alone.
        PromptLog::instance().clear();
        action("Zoom Tool")->trigger();
        QCOMPARE(PromptLog::instance().count(), 1);
        QCOMPARE(PromptLog::instance().last().kind, Prompts::Information);
        QCOMPARE(PromptLog::instance().last().title, QStringLiteral("Hint"));
        QCOMPARE(PromptLog::instance().last().text,
                 QStringLiteral("<span style='font-weight: normal'>Click near the edge of the "
                                "image and drag towards or away from the center to zoom.</span>"));
        QCOMPARE(ToolId::current, int(ToolId::Zoom));
        QVERIFY(action("Zoom Tool")->isChecked());
        // Leaves the Zoom Tool and chooses it again. The count stays at 1, so the hint is not
        // repeated within one run either.
        action("Rotate Tool")->trigger();
        action("Zoom Tool")->trigger();
        QCOMPARE(PromptLog::instance().count(), 1);
    }

    // Each edit is one undo step on the picture's record; undo and redo
    // switch between the two states.
    void editsPushSteps_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("turnedFirst"); // Rotate Right before the command
        QTest::newRow("Zoom In") << "Zoom In" << false;
        QTest::newRow("Zoom Out") << "Zoom Out" << false;
        QTest::newRow("Actual Size") << "Actual Size" << false;
        // Zoom to Fit, Remove Rotation and Reset to Original need something to take back. The
        // picture is turned and zoomed first, or they would leave the view as it was and the check
        // for a change below would fail.
        QTest::newRow("Zoom to Fit after zoom in") << "Zoom to Fit" << true;
        QTest::newRow("Rotate Left") << "Rotate Left" << false;
        QTest::newRow("Rotate Right") << "Rotate Right" << false;
        QTest::newRow("Flip Horizontal") << "Flip Horizontal" << false;
        QTest::newRow("Flip Vertical") << "Flip Vertical" << false;
        QTest::newRow("Remove Rotation") << "Remove Rotation" << true;
        QTest::newRow("Reset to Original") << "Reset to Original" << true;
    }
    void editsPushSteps()
    {
        QFETCH(QString, command);
        QFETCH(bool, turnedFirst);
        QVERIFY(writePictures(dir.filePath("edits"), {"e.png"}, QSize(300, 200)));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("edits/e.png"));
        if (turnedFirst) {
            action("Rotate Right")->trigger();
            action("Zoom In")->trigger();
        }
        QUndoStack *stack = window.mainActions()->undo();
        // The preparation with turnedFirst pushes steps of its own, so the command is measured
        // against this count and not against zero.
        const int before = stack->count();
        // The view as shown: zoom ratios, and the record's rotation and flips.
        const auto describe = [&window] {
            // Zoom is compared with four decimals, so a tiny rounding difference after an undo
            // does not count as another state.
            const PicScene *scene = window.imageScene();
            return QStringLiteral("zoom %1 x %2, rotation %3, flips %4 %5")
                    .arg(scene->zoomRatios().x(), 0, 'f', 4)
                    .arg(scene->zoomRatios().y(), 0, 'f', 4)
                    .arg(scene->rotation())
                    .arg(scene->flips().x())
                    .arg(scene->flips().y());
        };
        const QString original = describe();
        action(command)->trigger();
        QCOMPARE(stack->count(), before + 1);
        const QString edited = describe();
        // If the command had changed nothing, the comparisons after Undo and Redo would pass
        // without proving anything.
        QVERIFY2(edited != original, qPrintable(edited));
        QVERIFY(action("Undo")->isEnabled());
        action("Undo")->trigger();
        QCOMPARE(describe(), original);
        action("Redo")->trigger();
        QCOMPARE(describe(), edited);
    }

    // Ctrl+Z after a rotation undoes it, and the stored row follows.
    void undoneRotationIsStored()
    {
        QVERIFY(writePictures(dir.filePath("stored"), {"s.png", "t.png"}));
        {
            // The block ends the window before the rows are read, so that what it stores on
            // closing is in the database by then.
            MainWindow window;
            QVERIFY(start(window));
            window.openFile(dir.filePath("stored/s.png"));
            QTest::keyClick(&window, Qt::Key_R);
            QCOMPARE(shownState(window)->rotation, 90.0);
            QTest::keySequence(&window, QKeySequence::Undo);
            QCOMPARE(shownState(window)->rotation, 0.0);
            action("Next Image")->trigger();
            QTest::keyClick(&window, Qt::Key_L);
            QVERIFY(window.close());
        }
        // The 0 comes from a real row, as a missing one would read "no row". The second picture is
        // the counterpart: a left turn that was not undone, stored as 270 and not as -90.
        QCOMPARE(storedValue("rotation", "s.png"), QStringLiteral("0"));
        QCOMPARE(storedValue("rotation", "t.png"), QStringLiteral("270"));
    }

    void nextClearsUndo()
    {
        QVERIFY(writePictures(dir.filePath("next"), {"a.png", "b.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("next/a.png"));
        action("Rotate Right")->trigger();
        QVERIFY(action("Undo")->isEnabled());
        action("Next Image")->trigger();
        QCOMPARE(shownName(window), QStringLiteral("b.png"));
        QCOMPARE(window.windowTitle(), QStringLiteral("b.png - Varnel"));
        // The steps belong to the picture that was on show, so leaving it empties the stack; an
        // Undo would otherwise act on b.png. The turn itself is kept: going back shows a.png at 90
        // degrees with nothing to undo.
        QCOMPARE(window.mainActions()->undo()->count(), 0);
        QVERIFY(!action("Undo")->isEnabled());
        action("Previous Image")->trigger();
        QCOMPARE(shownState(window)->rotation, 90.0); // the edit stays with its picture
    }

    // Stopping without Shift returns to the first picture; with Shift it
    // stays on the picture reached. Text, icon and undo history follow.
    void slideshowStop_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("after");
        QTest::newRow("without Shift") << false << "a.png";
        QTest::newRow("with Shift") << true << "b.png";
    }
    void slideshowStop()
    {
        QFETCH(bool, shift);
        // One second per picture, so that the first step to b.png comes well within the 5 seconds
        // waited for it below.
        Keys::SlideInterval.write(1); // seconds
        QVERIFY(writePictures(dir.filePath("slides"), {"a.png", "b.png", "c.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("slides/a.png"));
        QAction *slideshow = action("Slideshow");
        slideshow->trigger();
        QCOMPARE(window.view(), int(ViewId::Slideshow));
        QCOMPARE(slideshow->text(), QStringLiteral("Stop Slideshow"));
        // The icon's image is compared with the resource pixel by pixel. Equal images need the
        // same format, so the resource is converted to the one the pixmap is expected to give
        // back.
        QCOMPARE(slideshow->icon().pixmap(32, 32).toImage(),
                 QImage(":/images/stop.png").convertToFormat(QImage::Format_ARGB32_Premultiplied));
        QTRY_COMPARE_WITH_TIMEOUT(shownName(window), QStringLiteral("b.png"), 5000);
        // A step a drag made while the slideshow ran.
        window.mainActions()->undo()->push(
                new TwundoCmd(window.imageScene(), TwundoCmd::Flip, TwundoCmd::FlipHorizontal));
        {
            // A null pointer stands for Shift not held. The inner block keeps the key down exactly
            // until the slideshow has been stopped.
            std::unique_ptr<ShiftHeld> held(shift ? new ShiftHeld(&window) : nullptr);
            // trigger() carries no key state of its own, so this first confirms that the
            // application as a whole reports Shift as the row wants it.
            QCOMPARE(bool(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier), shift);
            slideshow->trigger();
        }
        QCOMPARE(window.view(), int(ViewId::Image));
        QVERIFY(!window.imageScene()->isSlideTimerRunning());
        QTEST(shownName(window), "after");
        QCOMPARE(window.windowTitle(), shownName(window) + QStringLiteral(" - Varnel"));
        QCOMPARE(slideshow->text(), QStringLiteral("Slideshow"));
        QCOMPARE(slideshow->icon().pixmap(32, 32).toImage(),
                 QImage(":/images/play.png").convertToFormat(QImage::Format_ARGB32_Premultiplied));
        QCOMPARE(window.mainActions()->undo()->count(), 0);
    }

    // The updater is made once the window has opened, checks once, and the
    // hidden trigger reaches it.
    void updaterAtStartUp()
    {
        // Installed before the window exists, so that the window's updater is the fake one, whose
        // counts and calls are kept outside the object.
        FakeUpdater::install();
        {
            MainWindow window;
            QCOMPARE(FakeUpdater::made, 0);
            QVERIFY(start(window));
            QCOMPARE(FakeUpdater::made, 1);
            QCOMPARE(FakeUpdater::calls, QStringList({"checkIfDue"}));
            // A second start must not make another updater; the count stays at 1.
            window.mainActions()->startUpdater();
            QCOMPARE(FakeUpdater::made, 1);
        }
        // Read after the block, since the updater has to go away together with the window.
        QCOMPARE(FakeUpdater::destroyed, 1);
    }

    void hiddenUpdateTrigger_data()
    {
        QTest::addColumn<QString>("leftover");
        QTest::addColumn<QString>("call"); // "" for none
        // The two outcomes a row can expect: a full check that includes beta versions, or a quick
        // one without them when the text goes on with the word for background. The rows show that
        // case and blanks do not matter, that the trigger must stand at the start, and that other
        // text after it is ignored.
        const QString full = QStringLiteral("checkForUpdates quick=0 beta=1");
        const QString quick = QStringLiteral("checkForUpdates quick=1 beta=0");
        QTest::newRow("code word") << "ycwrqptwgihfeefugf" << full;
        QTest::newRow("code word, capitals and blanks") << "YcWr qptw Gihf eefugf" << full;
        QTest::newRow("code word, then background") << "ycwrqptwgihfeefugf background" << quick;
        QTest::newRow("check for beta update") << "check for beta update" << full;
        QTest::newRow("Check For Beta Update, spaced") << "  Check  For\tBeta Update " << full;
        QTest::newRow("beta update in the background")
                << "check for beta update in the BACKGROUND" << quick;
        QTest::newRow("more text after it") << "checkforbetaupdate now" << full;
        QTest::newRow("background first") << "background check for beta update"
                                          << "";
        QTest::newRow("not at the start") << "please check for beta update"
                                          << "";
        QTest::newRow("an ordinary name") << "holiday 2021.jpg"
                                          << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void hiddenUpdateTrigger()
    {
        QFETCH(QString, leftover);
        QFETCH(QString, call);
        FakeUpdater::install();
        MainWindow window;
        QVERIFY(start(window));
        // Opening the window has already recorded its own check, which is dropped here so that the
        // list holds the hidden trigger's call alone.
        FakeUpdater::calls.clear();
        // The return value tells whether the text was taken as a trigger. For an ordinary file
        // name it must be false, with no call made.
        QCOMPARE(window.mainActions()->startHiddenUpdate(leftover), !call.isEmpty());
        QCOMPARE(FakeUpdater::calls, call.isEmpty() ? QStringList() : QStringList(call));
    }

    void hiddenTriggerWithoutUpdater()
    {
        MainWindow window;
        QVERIFY(start(window));
        QVERIFY(!window.mainActions()->updateChecker());
        // The phrase is one that starts a check in the rows above, so it is the absent updater
        // that makes the result false here.
        QVERIFY(!window.mainActions()->startHiddenUpdate("check for beta update"));
    }

    void swapTools_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("to");
        using namespace ToolId;
        // Forward the tools go round as Move, Zoom, Rotate, Crop and back to Move; backward the
        // other way. No tool counts as Move, so it leads to Zoom or Crop.
        QTest::newRow("no tool, forward") << None << true << Zoom;
        QTest::newRow("no tool, back") << None << false << Crop;
        QTest::newRow("Move, forward") << Move << true << Zoom;
        QTest::newRow("Move, back") << Move << false << Crop;
        QTest::newRow("Zoom, forward") << Zoom << true << Rotate;
        QTest::newRow("Zoom, back") << Zoom << false << Move;
        QTest::newRow("Rotate, forward") << Rotate << true << Crop;
        QTest::newRow("Rotate, back") << Rotate << false << Zoom;
        QTest::newRow("Crop, forward") << Crop << true << Move;
        QTest::newRow("Crop, back") << Crop << false << Rotate;
        // With a flag added the id equals none of the four tools, and either direction then falls
        // back to Move.
        QTest::newRow("flagged id, forward") << (Move | SlideshowCrop) << true << Move;
        QTest::newRow("flagged id, back") << (Move | SlideshowCrop) << false << Move;
    }
    void swapTools()
    {
        QFETCH(int, from);
        QFETCH(bool, forward);
        QVERIFY(writePictures(dir.filePath("tools"), {"t.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("tools/t.png"));
        // The four real tools are set through the scene, unless already current. Other ids have no
        // tool to choose, so the shared variable is written directly.
        if (from == ToolId::Move || from == ToolId::Zoom || from == ToolId::Rotate
            || from == ToolId::Crop) {
            if (ToolId::current != from)
                window.imageScene()->setTool(from);
        } else {
            ToolId::current = from;
        }
        // Qt reports Shift+Tab as the key Backtab with the Shift modifier, so the backward case
        // has to send it in that form.
        QTest::keyClick(&window,
                        forward ? Qt::Key_Tab : Qt::Key_Backtab,
                        forward ? Qt::NoModifier : Qt::ShiftModifier);
        QTEST(ToolId::current, "to");
        QFETCH(int, to);
        const char *names[] = {"Crop Tool", "Move Tool", "Zoom Tool", "Rotate Tool"};
        // Maps the expected id to the name of its action; an id that is not Crop, Move or Zoom
        // ends at Rotate Tool. The check mark has to follow the tool and not just the variable.
        const int index = to == ToolId::Crop   ? 0
                          : to == ToolId::Move ? 1
                          : to == ToolId::Zoom ? 2
                                               : 3;
        QVERIFY2(action(QLatin1String(names[index]))->isChecked(), names[index]);
    }

    void swapToolsOnlyInImageView()
    {
        QVERIFY(writePictures(dir.filePath("swapview"), {"t.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("swapview/t.png"));
        window.setView(ViewId::Browser);
        const int tool = ToolId::current;
        // Calls the slot by name, past the key handling, so it is the slot itself that has to
        // leave the tool alone outside the Image View.
        QVERIFY(QMetaObject::invokeMethod(&window, "swapToolF"));
        QCOMPARE(ToolId::current, tool);
    }

    // Refresh reads the picture or the folder again.
    void refreshReadsAgain()
    {
        const QString fresh = dir.filePath("fresh");
        QVERIFY(writePictures(fresh, {"r.png"}, QSize(40, 30)));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(QDir(fresh).filePath("r.png"));
        // Overwrites the same path with a picture of another shape, 80 x 20 in place of 40 x 30,
        // so the size alone shows which version is loaded.
        QVERIFY(Fixtures::writePicture(QDir(fresh).filePath("r.png"), QSize(80, 20), "png"));
        action("&Refresh")->trigger();
        QCOMPARE(window.imageScene()->contentRect().size(), QSizeF(80, 20));

        window.setView(ViewId::Browser);
        QVERIFY(writePictures(fresh, {"s.png"}));
        // The new file must not be in the grid yet; otherwise its presence after Refresh would
        // prove nothing.
        QVERIFY(!browserNames(window).contains("s.png"));
        action("&Refresh")->trigger();
        QVERIFY(browserNames(window).contains("s.png"));
    }

    void about()
    {
        MainWindow window;
        action("About")->trigger();
        QCOMPARE(PromptLog::instance().last().kind, Prompts::About);
        QCOMPARE(PromptLog::instance().last().title, QStringLiteral("About"));
        const QString text = PromptLog::instance().last().text;
        QVERIFY2(text.startsWith("<span style='font-weight: normal'>"), qPrintable(text));
        // The version is spelled out here, so this text has to change together with the program's
        // version number.
        for (const char *part : {">Varnel<", "Version 1.3.0", "Support and enquiries:", "href="})
            QVERIFY2(text.contains(QLatin1String(part)), qPrintable(text));
    }

    // A folder named on the command line opens in the browser; a relative
    // start never leaves a relative start folder.
    void commandLine_data()
    {
        QTest::addColumn<QString>("argument"); // relative to the folder "cmd"
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("recentDirectory"); // relative to "cmd"
        QTest::newRow("folder") << "pics" << int(ViewId::Browser) << "pics - Varnel"
                                << "pics";
        QTest::newRow("folder with a trailing slash")
                << "pics/" << int(ViewId::Browser) << "pics - Varnel"
                << "pics";
        // An empty recentDirectory stands for "cmd" itself. The title must show the folder's real
        // name, not the dot from the command line.
        QTest::newRow("current folder") << "." << int(ViewId::Browser) << "cmd - Varnel"
                                        << "";
        QTest::newRow("parent spelling")
                << "pics/../pics" << int(ViewId::Browser) << "pics - Varnel"
                << "pics";
        QTest::newRow("relative picture") << "pics/p.png" << int(ViewId::Image) << "p.png - Varnel"
                                          << "pics";
        QTest::newRow("picture in the current folder")
                << "q.png" << int(ViewId::Image) << "q.png - Varnel"
                << "";
    }
    void commandLine()
    {
        QFETCH(QString, argument);
        QFETCH(QString, recentDirectory);
        const QString base = dir.filePath("cmd");
        QVERIFY(writePictures(QDir(base).filePath("pics"), {"p.png"}));
        QVERIFY(writePictures(base, {"q.png"}));
        const QString cwd = QDir::currentPath();
        // The arguments are relative to this folder, so it has to be current while they are
        // opened. The old one is restored before the checks, so that a path kept in relative form
        // would no longer match.
        QVERIFY(QDir::setCurrent(base));
        MainWindow window;
        QVERIFY(start(window));
        // The first entry is the program's name, as in a real argument list; the argument to open
        // comes second.
        window.openArguments({QStringLiteral("varnel"), argument});
        QDir::setCurrent(cwd);
        QTEST(window.view(), "view");
        QTEST(window.windowTitle(), "title");
        // Absolute and without dots or a trailing slash, so "pics/" and "pics/../pics" are both
        // expected as the same folder. The setting and the window must agree on it.
        const QString expected = QDir::cleanPath(QDir(base).absoluteFilePath(recentDirectory));
        QCOMPARE(Keys::RecentDirectory.read(), expected);
        QCOMPARE(window.directory(), expected);
    }

    // A relative start folder left by an older run is not taken up.
    void relativeRecentDirectoryIgnored()
    {
        Keys::RecentDirectory.write(QStringLiteral("."));
        MainWindow window;
        QVERIFY(!QDir::isRelativePath(window.directory()));
        // The counterpart: an absolute folder is taken up. Without it, a window that ignored the
        // setting altogether would pass the first half. The setting is written before the window
        // is made, as the folder is read without opening anything.
        Keys::RecentDirectory.write(dir.filePath(""));
        MainWindow again;
        QCOMPARE(again.directory(), QDir::cleanPath(dir.filePath("")));
    }

    // Outside the views their commands are enabled in, the slots change
    // nothing: the empty view (a folder emptied under the picture) and the
    // start (nothing opened).
    void slotsOutsideTheirViews_data()
    {
        QTest::addColumn<bool>("emptied");
        QTest::newRow("start, nothing opened") << false;
        QTest::newRow("empty view") << true;
    }
    void slotsOutsideTheirViews()
    {
        QFETCH(bool, emptied);
        QVERIFY(writePictures(dir.filePath("lone"), {"only.png"}));
        MainWindow window;
        QVERIFY(start(window));
        // Taking away the single picture of the folder leads to the empty view; the other row
        // stays in the start view that a fresh window shows.
        if (emptied) {
            window.openFile(dir.filePath("lone/only.png"));
            window.imageScene()->removeFiles({window.imageScene()->currentFilePath()}, true);
            QCOMPARE(window.view(), int(ViewId::Empty));
        } else {
            QCOMPARE(window.view(), int(ViewId::Start));
        }
        const QString before = snapshot(window);
        const QStringList commands = viewDependentSlots();
        // Guards against a list that came out empty or too short, with which the comparisons below
        // would hold without a slot having run.
        QVERIFY(commands.contains("zoomIn") && commands.contains("slideShow")
                && commands.contains("openSelected"));
        invokeAll(window.mainActions(), commands);
        QCOMPARE(snapshot(window), before);
        invokeAll(window.mainActions(), commands); // twice: a first call left nothing behind
        QCOMPARE(snapshot(window), before);
        // The commands of every view run there too.
        for (const char *slot : {"open",
                                 "about",
                                 "nameOrder",
                                 "dateOrder",
                                 "reverseOrder",
                                 "toggleToolBar",
                                 "clearRecentFiles",
                                 "changeRecentFilesFormat",
                                 "preferences",
                                 "help",
                                 "openContextMenu",
                                 "close"})
            QVERIFY2(QMetaObject::invokeMethod(window.mainActions(), slot), slot);
        // "close" stands last in the list because it ends the window's use; the hidden window
        // shows that it took effect.
        QVERIFY(!window.isVisible());
    }
};

// Connects the child option with zoomHintChild(), which then runs in place of the tests when the
// hint case starts this executable again.
VARNEL_TEST_MAIN_WITH_CHILD(TestCommands, hintChildOption, zoomHintChild)
#include "tst_commands.moc"
