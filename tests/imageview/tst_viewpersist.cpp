#include "testmain.h"

#include "app/shutdownsignals.h"
#include "base/appglobals.h"
#include "base/settingskeys.h"
#include "childrun.h"
#include "fixtures.h"
#include "imageview/cropper.h"
#include "imageview/pic.h"
#include "imageview/picstate.h"
#include "imageview/toolids.h"
#include "imageview/twundocmd.h"
#include "input.h"
#include "testfolder.h"
#include "viewharness.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUndoStack>

#include <csignal>
#include <cstdio>

using namespace ViewHarness;

namespace {

const char childOption[] = "--view-child";

// What a run saw: the picture's state and the view as shown.
QJsonObject describe(PicScene *scene)
{
    QString folder;
    PicState *state = scene->currentState(folder);
    QJsonObject seen;
    if (!state)
        return seen;
    const PicView *view = scene->picView();
    const QPointF ratios = view->zoomRatios();
    const QPointF center = scene->viewCenter();
    seen = QJsonObject {
            {"rotation", state->rotation},
            {"hflip", state->hflip},
            {"vflip", state->vflip},
            {"zoomx", state->zoomx},
            {"zoomy", state->zoomy},
            {"centerx", state->centerx},
            {"centery", state->centery},
            {"viewScale", std::abs(view->transform().m11())},
            {"viewM11", view->transform().m11()},
            {"viewM22", view->transform().m22()},
            {"viewZoomx", ratios.x()},
            {"viewZoomy", ratios.y()},
            {"viewCenterx", center.x()},
            {"viewCentery", center.y()},
            {"itemRotation", scene->picture()->rotation()},
            {"sceneX", scene->sceneRect().x()},
            {"sceneY", scene->sceneRect().y()},
            {"sceneWidth", scene->sceneRect().width()},
            {"sceneHeight", scene->sceneRect().height()},
            {"cropx", state->crop.x()},
            {"cropy", state->crop.y()},
            {"cropw", state->crop.width()},
            {"croph", state->crop.height()},
            {"viewCropx", scene->cropRect().x()},
            {"viewCropy", scene->cropRect().y()},
            {"viewCropw", scene->cropRect().width()},
            {"viewCroph", scene->cropRect().height()},
            {"cropMode", scene->crop()->mode()},
            {"hscroll", view->horizontalScrollBar()->value()},
            {"vscroll", view->verticalScrollBar()->value()},
    };
    state->release();
    return seen;
}

// Edits made as undo steps, some undone and redone: a turn, a flip undone,
// a zoom undone and redone, and a crop drawn with the Crop tool, undone and
// redone.
void editWithSteps(PicScene *scene, PicView *view)
{
    QUndoStack *undo = AppGlobals::undoStack;
    undo->push(new TwundoCmd(scene, TwundoCmd::Rotation, 90));
    undo->push(new TwundoCmd(scene, TwundoCmd::Flip, TwundoCmd::FlipHorizontal));
    undo->undo();
    undo->push(new TwundoCmd(scene, TwundoCmd::Zoom, ZoomKind::In));
    undo->undo();
    undo->redo();
    settle();
    scene->setTool(ToolId::Crop);
    Input::drag(view->viewport(), QPoint(150, 100), QPoint(450, 300));
    scene->setTool(ToolId::Move);
    undo->undo();
    undo->redo();
    settle();
    // The crop reaches the state when the picture is left, as the window's
    // destructor leaves it.
    scene->recordCurrent();
}

// A picture whose every pixel differs from its neighbours, so that a view one
// pixel off shows other pixels.
QImage texture(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const uint h = uint(x) * 73856093u ^ uint(y) * 19349663u;
            image.setPixel(x, y, qRgb(int(h & 255), int((h >> 8) & 255), int((h >> 16) & 255)));
        }
    }
    return image;
}

// The view as the user sees it, scroll bars included.
QImage screen(PicView *view)
{
    settle();
    return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The Move tool, chosen only when it is not current (choosing the current
// tool again swaps to the previous one).
void chooseMove(PicScene *scene)
{
    if (ToolId::current != ToolId::Move)
        scene->setTool(ToolId::Move);
}

// One run of a round trip: the screen right after the picture opened and the
// screen left at the end are saved as <prefix>-first.png and -last.png.
// "trip-edit" moves the picture with a Move drag, zooms with a Zoom drag and
// turns it with the wheel (the parent sets the wheel to rotate); "trip-move"
// moves it a little; "trip-look" only looks.
bool roundTripRun(const QString &phase, PicScene *scene, PicView *view, const QString &prefix)
{
    QWidget *port = view->viewport();
    const QPoint middle(port->width() / 2, port->height() / 2);
    if (!screen(view).save(prefix + QStringLiteral("-first.png")))
        return false;
    if (phase == QLatin1String("trip-edit")) {
        chooseMove(scene);
        Input::drag(port, middle + QPoint(40, 30), middle + QPoint(-27, -13), 5);
        scene->setTool(ToolId::Zoom);
        Input::drag(port, middle + QPoint(60, 40), middle + QPoint(95, 61), 5);
        settle();
        Input::wheel(port, middle, -120);
        chooseMove(scene);
    } else if (phase == QLatin1String("trip-move")) {
        chooseMove(scene);
        Input::drag(port, middle, middle + QPoint(7, -5), 3);
    }
    return screen(view).save(prefix + QStringLiteral("-last.png"));
}

// A run that turns the picture, says "ready" and then runs as the program
// does, until something ends it: the parent sends it a signal.
int signalledChild(const QString &path)
{
    ShutdownSignals::install();
    {
        MainWindow window;
        if (!start(window) || !sizeView(window, QSize(600, 400)))
            return 3;
        window.openFile(path);
        settle();
        window.imageScene()->setRotation(90, false);
        std::printf("ready\n");
        std::fflush(stdout);
        QApplication::exec();
    } // the destructor records the view and commits it to the store
    std::printf("ended\n");
    return 0;
}

// One run of the program against the parent's private home: "change" turns,
// flips, zooms and scrolls the picture before closing; "edit" makes its edits
// as undo steps; "look" only opens it. Prints what it saw as one line of JSON.
int viewChild(int argc, char *argv[])
{
    if (argc < 4)
        return 2;
    const QString phase = QString::fromLocal8Bit(argv[2]);
    const QString path = QString::fromLocal8Bit(argv[3]);
    if (phase == QLatin1String("signalled"))
        return signalledChild(path);
    QJsonObject seen;
    {
        MainWindow window;
        if (!start(window) || !sizeView(window, QSize(600, 400)))
            return 3;
        window.openFile(path);
        settle();
        PicScene *scene = window.imageScene();
        PicView *view = scene->picView();
        if (phase == QLatin1String("change")) {
            scene->setRotation(90, false);
            scene->flipView(true);
            scene->zoomBy(ZoomKind::In);
            scene->zoomBy(ZoomKind::In);
            settle();
            view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + 37);
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() - 23);
            settle();
            scene->recordCurrent(); // as the window's destructor will
        } else if (phase == QLatin1String("edit")) {
            editWithSteps(scene, view);
        } else if (phase.startsWith(QLatin1String("trip-"))) {
            if (argc < 5 || !roundTripRun(phase, scene, view, QString::fromLocal8Bit(argv[4])))
                return 5;
        }
        seen = describe(scene);
        window.close();
    } // the destructor records the view and commits it to the store
    std::printf("%s\n", QJsonDocument(seen).toJson(QJsonDocument::Compact).constData());
    return seen.isEmpty() ? 4 : 0;
}

} // namespace

class TestViewPersist : public QObject
{
    Q_OBJECT

    TestFolder dir;

    // The view's part of what a run saw, short enough for a failure message.
    static QString viewSummary(const QJsonObject &seen)
    {
        QStringList parts;
        for (const char *key : {"hscroll",
                                "vscroll",
                                "viewScale",
                                "viewZoomx",
                                "viewZoomy",
                                "zoomx",
                                "zoomy",
                                "centerx",
                                "centery",
                                "rotation"})
            parts << QStringLiteral("%1 %2")
                             .arg(QLatin1String(key))
                             .arg(seen[key].toDouble(), 0, 'g', 12);
        return parts.join(QLatin1String(", "));
    }

    // Runs the child and returns what it printed, or an empty object.
    static QJsonObject run(const QString &phase,
                           const QString &path,
                           const QStringList &more = QStringList())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return runChildForJson(environment,
                               QStringList({QString::fromLatin1(childOption), phase, path}) + more,
                               phase);
    }

private slots:
    void init() { TestHome::reset(); }

    void changedViewComesBackInANewProcess()
    {
        const QString path = dir.filePath(QStringLiteral("kept.png"));
        QVERIFY(Fixtures::writePicture(path, QSize(900, 700), "png"));

        const QJsonObject changed = run(QStringLiteral("change"), path);
        QVERIFY(!changed.isEmpty());
        const QJsonObject shown = run(QStringLiteral("look"), path);
        // Showing it again without a change leaves the remembered view as it was.
        const QJsonObject again = run(QStringLiteral("look"), path);
        QVERIFY(!shown.isEmpty());
        const QString both
                = QStringLiteral("changed %1\nshown   %2")
                          .arg(QString::fromUtf8(
                                       QJsonDocument(changed).toJson(QJsonDocument::Compact)),
                               QString::fromUtf8(
                                       QJsonDocument(shown).toJson(QJsonDocument::Compact)));

        // The first run changed what it was asked to.
        QVERIFY2(changed["rotation"].toDouble() == 90 && changed["hflip"].toInt() == -1
                         && changed["vflip"].toInt() == 1 && changed["zoomx"].toDouble() > 0,
                 qPrintable(both));
        // The second run read the same state back from the store...
        for (const char *key :
             {"rotation", "hflip", "vflip", "zoomx", "zoomy", "centerx", "centery"})
            QVERIFY2(shown[key] == changed[key],
                     qPrintable(QStringLiteral("%1 differs\n%2").arg(key, both)));
        // ...and applied it: the turn, the flip, the scale and the centre.
        QVERIFY2(shown["itemRotation"].toDouble() == 90, qPrintable(both));
        QVERIFY2(shown["sceneWidth"].toDouble() == 700 && shown["sceneHeight"].toDouble() == 900,
                 qPrintable(both));
        QVERIFY2(shown["viewM11"].toDouble() < 0 && shown["viewM22"].toDouble() > 0,
                 qPrintable(both));
        QVERIFY2(near(shown["viewScale"].toDouble(), changed["viewScale"].toDouble(), 1e-9),
                 qPrintable(both));
        // The centre comes back to within a view pixel and a half: scroll
        // positions are whole pixels, and the middle pixel of an even
        // viewport lies half a pixel off its centre.
        const double pixel = 1.5 / changed["viewScale"].toDouble();
        const QPointF centre(changed["centerx"].toDouble(), changed["centery"].toDouble());
        const QPointF seen(shown["viewCenterx"].toDouble(), shown["viewCentery"].toDouble());
        QVERIFY2(std::abs(seen.x() - centre.x()) <= pixel
                         && std::abs(seen.y() - centre.y()) <= pixel,
                 qPrintable(both));

        QVERIFY(!again.isEmpty());
        const QString all
                = both + QStringLiteral("\nagain   ")
                  + QString::fromUtf8(QJsonDocument(again).toJson(QJsonDocument::Compact));
        for (const char *key : {"rotation", "zoomx", "zoomy", "centerx", "centery", "viewScale"})
            QVERIFY2(again[key] == shown[key],
                     qPrintable(QStringLiteral("%1 moved on a third showing\n%2").arg(key, all)));
    }

    // The view left at the end of a run is the view the next run opens, pixel
    // for pixel: after a move, a zoom drag and a wheel turn, and through ten
    // more runs, each first screen is the screen the run before left.
    void viewComesBackPixelForPixel()
    {
        Keys::WheelAction.write(WheelAction::Rotate);
        const QString path = dir.filePath(QStringLiteral("texture.png"));
        QVERIFY(texture(QSize(1100, 800)).save(path));
        QStringList phases = {QStringLiteral("trip-edit")};
        for (int i = 0; i < 10; ++i)
            phases << (i % 2 ? QStringLiteral("trip-move") : QStringLiteral("trip-look"));

        QImage left;
        QJsonObject leftSeen;
        for (int i = 0; i < phases.size(); ++i) {
            const QString prefix = dir.filePath(QStringLiteral("run%1").arg(i));
            const QJsonObject seen = run(phases.at(i), path, {prefix});
            QVERIFY2(!seen.isEmpty(), qPrintable(phases.at(i)));
            const QImage first(prefix + QStringLiteral("-first.png"));
            const QImage last(prefix + QStringLiteral("-last.png"));
            QVERIFY(!first.isNull() && !last.isNull());
            if (i > 0) {
                QPoint wrong(-1, -1);
                if (first.size() == left.size()) {
                    for (int y = 0; y < first.height() && wrong.x() < 0; ++y)
                        for (int x = 0; x < first.width() && wrong.x() < 0; ++x)
                            if (first.pixel(x, y) != left.pixel(x, y))
                                wrong = QPoint(x, y);
                }
                QVERIFY2(first.size() == left.size() && wrong.x() < 0,
                         qPrintable(QStringLiteral("run %1 (%2) opened another screen than run "
                                                   "%3 left: first difference at (%4, %5)\n"
                                                   "left   %6\nopened %7")
                                            .arg(i)
                                            .arg(phases.at(i))
                                            .arg(i - 1)
                                            .arg(wrong.x())
                                            .arg(wrong.y())
                                            .arg(viewSummary(leftSeen), viewSummary(seen))));
            }
            if (phases.at(i) == QLatin1String("trip-move"))
                QVERIFY2(first != last, qPrintable(QStringLiteral("run %1 did not move").arg(i)));
            if (i == 0) {
                QVERIFY2(first != last, "the edits changed nothing on screen");
                QVERIFY2(seen["rotation"].toDouble() == 3,
                         qPrintable(QString::number(seen["rotation"].toDouble())));
            }
            left = last;
            leftSeen = seen;
        }
    }

    // A signal that ends the session (logout, shutdown, kill, Ctrl+C, a
    // closed terminal) closes the window as the user would: the turn made
    // in that run is in the store, and the next run shows it.
    void signalCommitsTheRun_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalCommitsTheRun()
    {
        QFETCH(int, signal);
        const QString path = dir.filePath(QStringLiteral("signalled.png"));
        QVERIFY(Fixtures::writePicture(path, QSize(500, 400), "png"));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(childOption), QStringLiteral("signalled"), path});
        QByteArray out;
        QVERIFY(child.waitForStarted(10000));
        for (int i = 0; i < 300 && !out.contains("ready"); ++i) {
            child.waitForReadyRead(100);
            out += child.readAllStandardOutput();
        }
        QVERIFY2(out.contains("ready"), out.constData());
        QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
        QVERIFY(child.waitForFinished(20000));
        out += child.readAllStandardOutput();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(QStringLiteral("exit status %1, code %2: %3 %4")
                                    .arg(child.exitStatus())
                                    .arg(child.exitCode())
                                    .arg(QString::fromLocal8Bit(out),
                                         QString::fromLocal8Bit(child.readAllStandardError()))));
        QVERIFY2(out.contains("ended"), out.constData());

        QString stored;
        {
            QSqlDatabase db
                    = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
            db.setDatabaseName(Keys::DatabasePath.read());
            if (db.open()) {
                QSqlQuery row(db);
                if (row.exec(QStringLiteral("SELECT rotation FROM Pics WHERE name='signalled.png'"))
                    && row.next())
                    stored = row.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("peek"));
        QCOMPARE(stored, QStringLiteral("90"));
        const QJsonObject shown = run(QStringLiteral("look"), path);
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown["rotation"].toDouble(), 90.0);
    }

    void stepsAndCropComeBackInANewProcess()
    {
        const QString path = dir.filePath(QStringLiteral("edited.png"));
        QVERIFY(Fixtures::writePicture(path, QSize(900, 700), "png"));
        const QJsonObject edited = run(QStringLiteral("edit"), path);
        const QJsonObject shown = run(QStringLiteral("look"), path);
        QVERIFY(!edited.isEmpty() && !shown.isEmpty());
        const QString both
                = QStringLiteral("edited %1\nshown  %2")
                          .arg(QString::fromUtf8(
                                       QJsonDocument(edited).toJson(QJsonDocument::Compact)),
                               QString::fromUtf8(
                                       QJsonDocument(shown).toJson(QJsonDocument::Compact)));

        // The turn stayed, the undone flip did not, the redone zoom and crop did.
        QVERIFY2(edited["rotation"].toDouble() == 90 && edited["hflip"].toInt() == 1
                         && edited["viewM11"].toDouble() > 0
                         && edited["cropMode"].toInt() == Cropper::Cropped
                         && edited["cropw"].toDouble() > 100 && edited["croph"].toDouble() > 100,
                 qPrintable(both));
        for (const char *key :
             {"rotation", "hflip", "vflip", "zoomx", "zoomy", "cropx", "cropy", "cropw", "croph"})
            QVERIFY2(shown[key] == edited[key],
                     qPrintable(QStringLiteral("%1 differs\n%2").arg(key, both)));
        // Shown again cropped: the scene is the crop rectangle.
        QVERIFY2(shown["cropMode"].toInt() == Cropper::Cropped, qPrintable(both));
        for (const auto &[view, stored] : {std::pair {"viewCropx", "cropx"},
                                           {"viewCropy", "cropy"},
                                           {"viewCropw", "cropw"},
                                           {"viewCroph", "croph"},
                                           {"sceneX", "cropx"},
                                           {"sceneY", "cropy"},
                                           {"sceneWidth", "cropw"},
                                           {"sceneHeight", "croph"}})
            QVERIFY2(shown[view] == edited[stored],
                     qPrintable(QStringLiteral("%1 differs\n%2").arg(view, both)));
        QVERIFY2(near(shown["viewScale"].toDouble(), edited["viewScale"].toDouble(), 1e-9),
                 qPrintable(both));
    }
};

VARNEL_TEST_MAIN_WITH_CHILD(TestViewPersist, childOption, viewChild)
#include "tst_viewpersist.moc"
