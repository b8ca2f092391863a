/*
 * Drives a whole main window over small folders of generated pictures and checks that the scene,
 * its view, the crop item and the record kept for each picture agree. A test writes its files and
 * settings first, then starts the window and opens a file, because the first fit, the first tool
 * and the slide interval come from what is stored by then. It then zooms, turns, crops, scrolls or
 * steps, and compares the view's transform and ratios with the PicState that a return to the
 * picture relies on. The current and previous tool are static, shared between windows rather than
 * held by one.
 */
#include "testmain.h"

#include "app/mainactions.h"
#include "app/viewids.h"
#include "base/settingskeys.h"
#include "browser/baseview.h"
#include "browser/folderlist.h"
#include "browser/thumbscene.h"
#include "fixtures.h"
#include "imageview/cropper.h"
#include "imageview/pic.h"
#include "imageview/picstate.h"
#include "imageview/toolids.h"
#include "input.h"
#include "prefs/prefdialog.h"
#include "promptlog.h"
#include "testfolder.h"
#include "viewharness.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QUndoStack>

#include <cmath>
#include <memory>

using namespace ViewHarness;

namespace {
// The scene's current record, without keeping a reference.
bool cursorShows(const QWidget *widget, const QString &resource)
{
    // The shape is tested first because a standard cursor carries no pixmap, and two null images
    // would compare equal. The pixmaps are turned into images because QImage compares size and
    // pixels, not identity.
    const QCursor cursor = widget->cursor();
    return cursor.shape() == Qt::BitmapCursor
           && cursor.pixmap().toImage() == QPixmap(resource).toImage();
}
} // namespace

// The tests hold their MainWindow as a local variable, so it is destroyed when the slot returns,
// also after a failed check, and before the next init() renews the folder it was showing.
class TestPicScene : public QObject
{
    Q_OBJECT

    TestFolder dir;

    // The scene reports canonical paths, which differ from those of dir when the temporary folder
    // is reached through a symbolic link. Qt returns an empty string for a file that does not
    // exist, so the name must still be on disk when it is resolved.
    QString canonical(const QString &name) const
    {
        return QFileInfo(dir.filePath(name)).canonicalFilePath();
    }
    // The content is PNG whatever the name says, so "b.jpg" can be written here too. Calling it
    // again with another size replaces the file, which the refresh and stored-crop tests use.
    bool picture(const QString &name, const QSize &size = QSize(64, 48))
    {
        return Fixtures::writePicture(dir.filePath(name), size, "png");
    }
    // a.png, b.png and c.png beside a sub-folder, which stepping skips.
    bool threePictures()
    {
        // QDir::mkdir fails when the folder already exists, so a second call in the same test, or
        // a folder left over from an earlier row, would make the whole chain return false.
        return QDir(dir.path()).mkdir(QStringLiteral("sub")) && picture("a.png") && picture("b.png")
               && picture("c.png");
    }

    // a.png (900 x 700) shown in a 600 x 400 view, zoomed in twice so that
    // it can be scrolled both ways, beside b.png.
    bool openZoomedIn(MainWindow &window)
    {
        // The view gets its size before the picture is opened because the first fit is computed
        // from it. Here the height decides: 396 / 700 is about 0.57, against 596 / 900, about
        // 0.66, for the width.
        if (!picture("a.png", QSize(900, 700)) || !picture("b.png") || !start(window)
            || !sizeView(window, QSize(600, 400)))
            return false;
        window.openFile(dir.filePath("a.png"));
        // The fit alone leaves nothing to scroll, as the whole picture is then inside the view.
        // Two steps in make it larger than 600 x 400 in both directions, which the scrolling tests
        // need.
        scene(window)->zoomBy(ZoomKind::In);
        scene(window)->zoomBy(ZoomKind::In);
        settle();
        return true;
    }

private slots:
    // Qt Test runs this before each data row as well as before each plain test, so files written
    // or removed by one row cannot change the listing the next one sees.
    void init()
    {
        TestHome::reset();
        QVERIFY(dir.renew());
    }

    // The first scale is the smaller of the two quotients of view side less 4 pixels over picture
    // side, held down by a maximum of 125 % unless the setting gives another. The ratios are the
    // view side over the scaled picture side, and both take the smaller of the two directions.
    void neverShownPictureIsFitted_data()
    {
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<QSize>("viewSize");
        QTest::addColumn<int>("maxZoomSetting"); // 0: not set
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("ratios");
        // The fit would be 796 / 100 = 7.96, so the limit of 1.25 wins. The picture is then 125
        // pixels wide and high, 1000 / 125 = 8 and 800 / 125 = 6.4, and the smaller 6.4 is used
        // for both ratios.
        QTest::newRow("100x100 in 1000x800 stops at 125 %")
                << QSize(100, 100) << QSize(1000, 800) << 0 << 1.25 << QPointF(6.4, 6.4);
        QTest::newRow("100x100 with a 200 % maximum")
                << QSize(100, 100) << QSize(1000, 800) << 200 << 2.0 << QPointF(4, 4);
        // A maximum of 10000 % lies far above the fit of 7.96, so the fit itself is used and the
        // picture is 796 pixels high in a view of 800.
        QTest::newRow("100x100 always zoomed to fit")
                << QSize(100, 100) << QSize(1000, 800) << 10000 << 7.96
                << QPointF(800 / 796.0, 800 / 796.0);
        // The width gives 1000 / 2000 = 0.5 and the height 800 / 1000 = 0.8, so 0.5 is taken. The
        // ratios would be 1.004 and 804 / 500 = 1.608; both become 1.004.
        QTest::newRow("2000x1000 into 1004x804 at 50 %, ratios clamped")
                << QSize(2000, 1000) << QSize(1004, 804) << 0 << 0.5 << QPointF(1.004, 1.004);
        // The width gives 996 / 3000 = 0.332 and the height 796 / 2000 = 0.398, so the width
        // decides and the ratio comes from it as well.
        QTest::newRow("3000x2000 in 1000x800 fits the width")
                << QSize(3000, 2000) << QSize(1000, 800) << 0 << 996 / 3000.0
                << QPointF(1000 / 996.0, 1000 / 996.0);
    }
    void neverShownPictureIsFitted()
    {
        QFETCH(QSize, pictureSize);
        QFETCH(QSize, viewSize);
        QFETCH(int, maxZoomSetting);
        QFETCH(double, scale);
        QFETCH(QPointF, ratios);
        if (maxZoomSetting)
            Keys::MaxInitialZoom.write(maxZoomSetting);
        QVERIFY(picture("p.png", pictureSize));

        MainWindow window;
        QVERIFY(start(window));
        QVERIFY2(sizeView(window, viewSize),
                 qPrintable(QStringLiteral("view %1x%2")
                                    .arg(view(window)->width())
                                    .arg(view(window)->height())));
        window.openFile(dir.filePath("p.png"));
        settle();

        PicView *picView = view(window);
        QVERIFY2(near(scaleOf(picView), scale),
                 qPrintable(QStringLiteral("scale %1").arg(scaleOf(picView), 0, 'g', 12)));
        const QPointF seen = picView->zoomRatios();
        QVERIFY2(near(seen.x(), ratios.x()) && near(seen.y(), ratios.y()),
                 qPrintable(QStringLiteral("ratios %1").arg(describe(seen))));
        // The fit is not a recorded zoom; the first showing takes the centre
        // without marking the record changed.
        PicState *state = shownState(scene(window));
        // The check comes before the first use of the pointer, since QVERIFY leaves the slot on
        // failure and a missing record is then reported instead of dereferenced.
        QVERIFY(state);
        QCOMPARE(state->zoomx, 0.0);
        QCOMPARE(QPointF(state->centerx, state->centery), scene(window)->viewCenter());
        QVERIFY(!state->changed);
        QVERIFY(!picView->horizontalScrollBar()->isVisible());
        QVERIFY(!picView->verticalScrollBar()->isVisible());
    }

    void rememberedZoomIsApplied()
    {
        // The record stores ratios of view to picture, not a scale, so the scale has to be worked
        // out again from them on return. The test compares scales before and after stepping away,
        // which catches a loss in either direction of that conversion.
        QVERIFY(picture("a.png", QSize(800, 600)) && picture("b.png"));
        MainWindow window;
        QVERIFY(start(window));
        QVERIFY(sizeView(window, QSize(400, 300)));
        window.openFile(dir.filePath("a.png"));
        PicScene *picScene = scene(window);
        picScene->zoomBy(ZoomKind::In);
        picScene->zoomBy(ZoomKind::In);
        const double zoomed = scaleOf(view(window));
        const QPointF ratios = view(window)->zoomRatios();
        PicState *state = shownState(picScene);
        QCOMPARE(QPointF(state->zoomx, state->zoomy), ratios);
        QVERIFY(state->changed);

        picScene->navigate(NavCode::Next);
        // The 64 x 48 picture has to show at another scale; otherwise the comparison after
        // stepping back would pass even if nothing had been restored.
        QVERIFY(!near(scaleOf(view(window)), zoomed));
        picScene->navigate(NavCode::Previous);
        QVERIFY2(near(scaleOf(view(window)), zoomed, 1e-6),
                 qPrintable(QStringLiteral("scale %1, zoomed to %2")
                                    .arg(scaleOf(view(window)))
                                    .arg(zoomed)));
        settle();
        QVERIFY(view(window)->verticalScrollBar()->isVisible());

        // A fit made while both bars show, which then go away, comes back alike.
        picScene->zoomBy(ZoomKind::In);
        settle();
        picScene->zoomBy(ZoomKind::Fit);
        // The scale is read before settle(), while the scroll bars may still take their room. Once
        // they are gone the viewport is larger, and ratios tied to the narrower one would give a
        // different scale on return.
        const double fitted = scaleOf(view(window));
        settle();
        QVERIFY(!view(window)->verticalScrollBar()->isVisible());
        picScene->navigate(NavCode::Next);
        picScene->navigate(NavCode::Previous);
        QVERIFY2(near(scaleOf(view(window)), fitted, 1e-6),
                 qPrintable(QStringLiteral("scale %1, fitted at %2")
                                    .arg(scaleOf(view(window)))
                                    .arg(fitted)));
    }

    // Scroll bars move in whole pixels, so showing a recorded centre can land a fraction of a
    // pixel beside it. If that rounded position were written back on leaving, the centre would
    // creep with each visit.
    void unmovedViewKeepsItsCentre()
    {
        MainWindow window;
        QVERIFY(openZoomedIn(window));
        PicScene *picScene = scene(window);
        PicView *picView = view(window);
        picView->verticalScrollBar()->setValue(picView->verticalScrollBar()->value() - 23);
        picScene->navigate(NavCode::Next);
        PicState *a = nullptr;
        {
            FolderList *listing = picScene->listing();
            // The record is looked up by name because b.png is on show at this point. The pointer
            // is used after the release below, so the test relies on the scene still holding the
            // same listing.
            a = listing->entries.at(listing->nameIndex.value(QStringLiteral("a.png")));
            listing->release();
        }
        const QPointF left(a->centerx, a->centery);
        // Several rounds are made so that a small drift would add up. The comparison uses the
        // point's own equality with no pixel tolerance, unlike the check of the real scroll
        // further down.
        for (int i = 0; i < 3; ++i) {
            picScene->navigate(NavCode::Previous);
            settle();
            picScene->navigate(NavCode::Next);
            QVERIFY2(QPointF(a->centerx, a->centery) == left,
                     qPrintable(QStringLiteral("showing %1: centre %2, left at %3")
                                        .arg(i)
                                        .arg(describe(QPointF(a->centerx, a->centery)),
                                             describe(left))));
        }
        // A real scroll is remembered.
        picScene->navigate(NavCode::Previous);
        settle();
        picView->verticalScrollBar()->setValue(picView->verticalScrollBar()->value() + 30);
        // The scale is taken before stepping on, because afterwards the view has the scale of
        // b.png. Multiplying the centre's movement by it turns picture units back into view
        // pixels, which should come to 30 within rounding.
        const double scale = scaleOf(picView);
        picScene->navigate(NavCode::Next);
        const double moved = (a->centery - left.y()) * scale;
        QVERIFY2(std::abs(moved - 30) <= 1.5, qPrintable(QString::number(moved)));
    }

    // Coming back to the picture on show (the same file opened again, or the
    // Browser View and back) keeps the pan and zoom made since it was shown,
    // for this run and in its record.
    void comingBackToTheShownPictureKeepsItsView_data()
    {
        // Both rows must reach the same result: one opens the file that is already on show, the
        // other leaves for the browser and opens the selected item there. Neither passes through
        // another picture, so the pan has to survive without a step.
        QTest::addColumn<bool>("throughBrowser");
        QTest::newRow("the same file opened again") << false;
        QTest::newRow("the browser and back") << true;
    }
    void comingBackToTheShownPictureKeepsItsView()
    {
        QFETCH(bool, throughBrowser);
        MainWindow window;
        QVERIFY(openZoomedIn(window));
        PicScene *picScene = scene(window);
        PicView *picView = view(window);
        // The pan goes right by 37 and up by 23, different amounts and directions, so swapped axes
        // or a centre reset to the middle would both be noticed.
        picView->horizontalScrollBar()->setValue(picView->horizontalScrollBar()->value() + 37);
        picView->verticalScrollBar()->setValue(picView->verticalScrollBar()->value() - 23);
        const QPointF panned = picScene->viewCenter();
        const double scale = scaleOf(picView);

        if (throughBrowser) {
            window.showSyncedThumb();
            QCOMPARE(window.view(), 8);
            window.browserScene()->openSelected();
        } else {
            window.openFile(dir.filePath("a.png"));
        }
        QCOMPARE(window.view(), 2);
        settle();
        PicState *state = shownState(picScene);
        QCOMPARE(state->name, QStringLiteral("a.png"));
        const QPointF shown = picScene->viewCenter();
        QVERIFY2(near(scaleOf(picView), scale, 1e-9),
                 qPrintable(QStringLiteral("scale %1, was %2").arg(scaleOf(picView)).arg(scale)));
        // One and a half view pixels, expressed in scene units, is the room left for scroll bar
        // rounding. At a scale of 0.75, for example, that is 2 units of the picture.
        const double pixel = 1.5 / scale;
        QVERIFY2(std::abs(shown.x() - panned.x()) <= pixel
                         && std::abs(shown.y() - panned.y()) <= pixel,
                 qPrintable(QStringLiteral("centre %1, panned to %2")
                                    .arg(describe(shown), describe(panned))));
        // The record is checked apart from the view: a view that merely had not moved would pass
        // the test above while its record still held the old centre.
        QVERIFY2(std::abs(state->centerx - panned.x()) <= pixel
                         && std::abs(state->centery - panned.y()) <= pixel,
                 qPrintable(QStringLiteral("recorded %1, panned to %2")
                                    .arg(describe(QPointF(state->centerx, state->centery)),
                                         describe(panned))));
    }

    // The item turns about its middle, (200, 150) for 400 x 300. After 90 degrees it covers 300 x
    // 400 around that point, from (50, -50), so it is moved by (-50, 50) to start at the origin
    // again. After 180 degrees the outline is the same and no move is needed.
    void rotationPlacesTheTurnedPicture_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<bool>("absolute");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<QRectF>("sceneRect");
        QTest::addColumn<QPointF>("itemPos");
        QTest::newRow("400x300 by 90")
                << 90.0 << true << 90.0 << QRectF(0, 0, 300, 400) << QPointF(-50, 50);
        QTest::newRow("400x300 by 180")
                << 180.0 << true << 180.0 << QRectF(0, 0, 400, 300) << QPointF(0, 0);
        // A relative turn of -90 from 0 is stored as 270, so the rotation stays within one
        // positive turn. The placing is the same as for 90 because the outline is.
        QTest::newRow("400x300 by -90 relative is 270")
                << -90.0 << false << 270.0 << QRectF(0, 0, 300, 400) << QPointF(-50, 50);
    }
    void rotationPlacesTheTurnedPicture()
    {
        QFETCH(double, degrees);
        QFETCH(bool, absolute);
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("p.png"), QSize(400, 300)));
        PicScene *picScene = scene(window);
        picScene->setRotation(degrees, absolute);

        QTEST(picScene->rotation(), "rotation");
        QTEST(picScene->picture()->rotation(), "rotation");
        QFETCH(QRectF, sceneRect);
        QVERIFY2(picScene->sceneRect() == sceneRect, qPrintable(describe(picScene->sceneRect())));
        QTEST(picScene->picture()->pos(), "itemPos");
        // The turned picture covers exactly the scene rectangle.
        QVERIFY2(picScene->picture()->sceneBoundingRect() == sceneRect,
                 qPrintable(describe(picScene->picture()->sceneBoundingRect())));
        // The crop item keeps its own bounds for the rectangle being drawn. They have to follow
        // the turned outline, or a crop could be drawn against the old width and height.
        QCOMPARE(picScene->crop()->pictureBounds(), sceneRect);
    }

    void rotationKeepsTheViewCentre()
    {
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("p.png"), QSize(400, 300), QSize(200, 200)));
        PicScene *picScene = scene(window);
        // At actual size the picture is larger than the 200 x 200 view, so its centre depends on
        // the scroll position and is not simply given by the picture being centred in spare room.
        picScene->zoomBy(ZoomKind::ActualSize);
        settle();
        view(window)->centerOn(200, 150);
        settle();
        const QPointF before = picScene->viewCenter();
        // The starting centre is verified first, so that a view which could not be scrolled there
        // is not taken for a fault of the rotation. The tolerance covers whole-pixel scrolling.
        QVERIFY2(std::abs(before.x() - 200) <= 1 && std::abs(before.y() - 150) <= 1,
                 qPrintable(describe(before)));
        picScene->setRotation(90, false);
        settle();
        // The picture's middle pixel is now at (150, 200) of the turned picture.
        const QPointF after = picScene->viewCenter();
        QVERIFY2(std::abs(after.x() - 150) <= 2 && std::abs(after.y() - 200) <= 2,
                 qPrintable(describe(after)));
    }

    void flipsAreKeptInTheViewAndState()
    {
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("p.png"), QSize(400, 300)));
        PicScene *picScene = scene(window);
        const double scale = scaleOf(view(window));
        // The argument chooses the axis: true mirrors left and right and changes the sign of m11,
        // false mirrors top and bottom and changes m22. The size of the scale stays as it was, so
        // only signs differ in the checks below.
        picScene->flipView(true);
        QCOMPARE(picScene->flips(), QPoint(-1, 1));
        QCOMPARE(view(window)->transform().m11(), -scale);
        QCOMPARE(view(window)->transform().m22(), scale);
        picScene->flipView(false);
        QCOMPARE(picScene->flips(), QPoint(-1, -1));
        QCOMPARE(view(window)->transform().m22(), -scale);
        // A relative turn follows the flips: one flip reverses its sense.
        picScene->flipView(false);
        // The second vertical flip has undone the first, which leaves one horizontal flip. In a
        // mirrored view the turn has to run the other way, so 90 becomes -90 and is stored as 270.
        picScene->setRotation(90, false);
        QCOMPARE(picScene->rotation(), 270.0);
        // Zooming keeps the flip signs.
        picScene->zoomBy(ZoomKind::In);
        QVERIFY(view(window)->transform().m11() < 0);
        QVERIFY(view(window)->transform().m22() > 0);
    }

    // Choosing the tool that is already current swaps back to the previous one. Where there is no
    // previous tool, Move falls to Zoom and the others fall to Move, so the choice still changes
    // something.
    void toolSwapRules_data()
    {
        QTest::addColumn<int>("defaultTool");
        QTest::addColumn<QList<int>>("chosen");
        QTest::addColumn<int>("tool");
        QTest::newRow("Move again without a previous tool gives Zoom")
                << 0 << QList<int> {ToolId::Move} << ToolId::Zoom;
        QTest::newRow("Move, Zoom, Zoom gives Move")
                << 0 << QList<int> {ToolId::Zoom, ToolId::Zoom} << ToolId::Move;
        // Starting from Move, the first Zoom makes Move the previous tool, the second swaps back
        // to Move, and the third swaps to Zoom again.
        QTest::newRow("Move, Zoom, Zoom, Zoom gives Zoom")
                << 0 << QList<int> {ToolId::Zoom, ToolId::Zoom, ToolId::Zoom} << ToolId::Zoom;
        QTest::newRow("Rotate again without a previous tool gives Move")
                << ToolId::Rotate << QList<int> {ToolId::Rotate} << ToolId::Move;
        QTest::newRow("Crop again without a previous tool gives Move")
                << ToolId::Crop << QList<int> {ToolId::Crop} << ToolId::Move;
        QTest::newRow("Rotate, Crop, Crop gives Rotate")
                << ToolId::Rotate << QList<int> {ToolId::Crop, ToolId::Crop} << ToolId::Rotate;
    }
    void toolSwapRules()
    {
        QFETCH(int, defaultTool);
        QFETCH(QList<int>, chosen);
        // The setting is written before initPrefs(), so that the value is in place when the
        // preferences are read and the picture is opened. A value of 0 stands for no default tool,
        // and Move is then expected.
        Keys::DefaultTool.write(defaultTool);
        PrefDialog::initPrefs();
        QVERIFY(picture("p.png"));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("p.png"));
        QCOMPARE(ToolId::current, defaultTool ? defaultTool : ToolId::Move);
        // Opening the picture must leave no previous tool, because the rows for a repeated first
        // choice depend on that starting point.
        QCOMPARE(ToolId::previous, ToolId::None);
        for (int id : chosen)
            scene(window)->setTool(id);
        QTEST(ToolId::current, "tool");
    }

    // Crop is the exception among the rows: it sets none of the drag flags in the view and works
    // through the active crop item instead, hence the 0 and the editing mode.
    void toolCursorsAndFlags_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QString>("cursor"); // resource, or empty for the open hand
        QTest::addColumn<int>("toolFlags");
        QTest::addColumn<int>("cropMode");
        QTest::newRow("Zoom") << ToolId::Zoom << ":/images/zoomCsrWin.png" << ToolId::Zoom
                              << int(Cropper::NoCrop);
        QTest::newRow("Rotate") << ToolId::Rotate << ":/images/rotateCsrWin.png" << ToolId::Rotate
                                << int(Cropper::NoCrop);
        QTest::newRow("Crop") << ToolId::Crop << ":/images/cropcrosscsr.png" << 0
                              << int(Cropper::Editing);
        QTest::newRow("Move") << ToolId::Move << QString() << ToolId::Move << int(Cropper::NoCrop);
    }
    void toolCursorsAndFlags()
    {
        QFETCH(int, tool);
        QFETCH(QString, cursor);
        QVERIFY(picture("p.png"));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("p.png"));
        PicScene *picScene = scene(window);
        picScene->setTool(ToolId::Rotate); // from another tool, whatever the row
        picScene->setTool(ToolId::Zoom);
        // Zoom is current here, and choosing it again would swap it for the previous tool, Rotate.
        // The row for Zoom therefore makes no further choice.
        if (tool != ToolId::Zoom)
            picScene->setTool(tool);
        QCOMPARE(ToolId::current, tool);
        QWidget *port = view(window)->viewport();
        if (cursor.isEmpty())
            QCOMPARE(port->cursor().shape(), Qt::OpenHandCursor);
        else
            QVERIFY2(cursorShows(port, cursor),
                     qPrintable(QStringLiteral("cursor shape %1").arg(port->cursor().shape())));
        QTEST(view(window)->flags() & ToolId::DragTools, "toolFlags");
        QTEST(picScene->crop()->mode(), "cropMode");
        QCOMPARE(view(window)->activeCropper(), tool == ToolId::Crop ? picScene->crop() : nullptr);

        // Leaving the tool takes its flag and the active crop item away.
        picScene->setTool(tool == ToolId::Move ? ToolId::Zoom : ToolId::Move);
        // Masking with both the tool and the drag tools looks at this tool's own flag only, since
        // the tool chosen next has set its flag by now. For Crop the mask is 0 in any case, and
        // the active crop item is what tells.
        QCOMPARE(view(window)->flags() & tool & ToolId::DragTools, 0);
        QCOMPARE(view(window)->activeCropper(), nullptr);
        QCOMPARE(picScene->crop()->mode(), int(Cropper::NoCrop)); // no rectangle drawn
    }

    // A default tool is applied again with each picture shown, so Crop lasts only until the step.
    // The crop item has to be released with it, or the view would go on editing a rectangle on the
    // next picture.
    void defaultToolReturnsOnEveryPicture()
    {
        Keys::DefaultTool.write(ToolId::Rotate);
        PrefDialog::initPrefs();
        QVERIFY(threePictures());
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("a.png"));
        QCOMPARE(ToolId::current, ToolId::Rotate);
        scene(window)->setTool(ToolId::Crop);
        QCOMPARE(ToolId::current, ToolId::Crop);
        scene(window)->navigate(NavCode::Next);
        QCOMPARE(ToolId::current, ToolId::Rotate);
        QCOMPARE(view(window)->activeCropper(), nullptr);
    }

    // The saved value may carry the SlideshowCrop mark together with Move, which is what the
    // current tool holds while a slideshow plays over Crop. It has to be read back as Crop, while
    // a value that is no tool id falls back to Move.
    void mostRecentToolForTheFirstPicture_data()
    {
        QTest::addColumn<int>("saved"); // -1: not saved
        QTest::addColumn<int>("tool");
        QTest::newRow("absent gives Move") << -1 << ToolId::Move;
        QTest::newRow("Zoom") << ToolId::Zoom << ToolId::Zoom;
        QTest::newRow("Crop") << ToolId::Crop << ToolId::Crop;
        QTest::newRow("saved while a slideshow stood in for Crop")
                << (ToolId::Move | ToolId::SlideshowCrop) << ToolId::Crop;
        QTest::newRow("no tool id gives Move") << 5 << ToolId::Move;
    }
    void mostRecentToolForTheFirstPicture()
    {
        QFETCH(int, saved);
        // A negative row value leaves the key unwritten, which keeps the absent setting apart from
        // a stored 0.
        if (saved >= 0)
            Keys::MRUTool.write(saved);
        QVERIFY(threePictures());
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("a.png"));
        QTEST(ToolId::current, "tool");
        // Only the first picture: the tool chosen then stays on the next.
        scene(window)->setTool(ToolId::Rotate);
        scene(window)->navigate(NavCode::Next);
        QCOMPARE(ToolId::current, ToolId::Rotate);
    }

    // The listing holds the sub-folder and three pictures, with folders first. First, and the wrap
    // from c.png, therefore have to pass over the sub-folder to reach a.png.
    void navigation_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("to");
        QTest::newRow("next") << "a.png" << NavCode::Next << "b.png";
        QTest::newRow("next on the last wraps to the first picture")
                << "c.png" << NavCode::Next << "a.png";
        QTest::newRow("previous on the first wraps to the last")
                << "a.png" << NavCode::Previous << "c.png";
        QTest::newRow("previous") << "c.png" << NavCode::Previous << "b.png";
        QTest::newRow("first skips the sub-folder") << "c.png" << NavCode::First << "a.png";
        QTest::newRow("last") << "a.png" << NavCode::Last << "c.png";
        QTest::newRow("unknown code stays") << "b.png" << 3 << "b.png";
    }
    void navigation()
    {
        QFETCH(QString, from);
        QFETCH(int, code);
        QFETCH(QString, to);
        QVERIFY(threePictures());
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath(from));
        scene(window)->navigate(code);
        QCOMPARE(scene(window)->currentFilePath(), canonical(to));
    }

    // The test starts on the middle picture, so Home, End and a key press that is ignored each
    // give a different name. Keys and modifiers are kept as int in the table and cast back for the
    // click.
    void homeAndEndKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("to");
        QTest::newRow("Home") << int(Qt::Key_Home) << int(Qt::NoModifier) << "a.png";
        QTest::newRow("End") << int(Qt::Key_End) << int(Qt::NoModifier) << "c.png";
        QTest::newRow("Shift+Home does nothing")
                << int(Qt::Key_Home) << int(Qt::ShiftModifier) << "b.png";
        QTest::newRow("Ctrl+End does nothing")
                << int(Qt::Key_End) << int(Qt::ControlModifier) << "b.png";
    }
    void homeAndEndKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QVERIFY(threePictures());
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("b.png"));
        QTest::keyClick(view(window), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QFETCH(QString, to);
        QCOMPARE(scene(window)->currentFilePath(), canonical(to));
        QCOMPARE(window.windowTitle(), to + QStringLiteral(" - Varnel"));
    }

    // Undo commands refer to the picture they were made on, so stepping to another one empties the
    // stack; otherwise an undo could act on the wrong file.
    void steppingForgetsThePictureLeft()
    {
        QVERIFY(threePictures());
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("a.png"));
        QUndoStack *undo = window.mainActions()->undo();
        // The stack takes ownership of the command and calls its redo(), which does nothing for a
        // plain QUndoCommand, so only the count matters here.
        undo->push(new QUndoCommand(QStringLiteral("an edit of a.png")));
        QCOMPARE(undo->count(), 1);
        scene(window)->navigate(NavCode::Next);
        QCOMPARE(undo->count(), 0);
        QCOMPARE(window.windowTitle(), QStringLiteral("b.png - Varnel"));
        // An unknown code shows nothing new and forgets nothing.
        undo->push(new QUndoCommand(QStringLiteral("an edit of b.png")));
        scene(window)->navigate(3);
        QCOMPARE(undo->count(), 1);
    }

    void keysNeverScrollTheView()
    {
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("p.png"), QSize(2000, 2000), QSize(300, 300)));
        scene(window)->zoomBy(ZoomKind::ActualSize);
        settle();
        QScrollBar *bar = view(window)->verticalScrollBar();
        // A bar without range could not move whatever the keys did, so the test first makes sure
        // that there is something to scroll.
        QVERIFY(bar->maximum() > 0);
        const int value = bar->value();
        QTest::keyClick(view(window), Qt::Key_Down);
        QTest::keyClick(view(window), Qt::Key_PageDown);
        QCOMPARE(bar->value(), value);
    }

    void recordsStayBalanced()
    {
        QVERIFY(threePictures());
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("a.png"));
        PicScene *picScene = scene(window);
        // The steps go b, c, a by wrapping, c by wrapping back, c again through Last, and a
        // through First. Showing c.png while it is already on show is the step where a reference
        // is easily taken twice or dropped once too often.
        for (int code : {NavCode::Next,
                         NavCode::Next,
                         NavCode::Next,
                         NavCode::Previous,
                         NavCode::Last,
                         NavCode::First})
            picScene->navigate(code);
        FolderList *listing = picScene->listing();
        QVERIFY(listing);
        PicState *shown = shownState(picScene);
        // The listing holds one reference to each entry, and the picture on show counts one more.
        // A higher number means a record that is not given back, a lower one a record that could
        // be freed while still listed.
        for (PicState *entry : qAsConst(listing->entries))
            QVERIFY2(entry->refCount() == (entry == shown ? 2 : 1),
                     qPrintable(QStringLiteral("%1 holds %2")
                                        .arg(entry->name)
                                        .arg(entry->refCount())));
        // The list obtained from listing() is given back here, as in the other test that asks for
        // it, so that the test itself does not upset the counts it is checking.
        listing->release();
    }

    void slideshowStepsOnItsTimer()
    {
        // The interval is set in seconds and read as milliseconds, so 1 gives 1000. It is written
        // before initPrefs(), and the next check shows that it arrived before any time is spent
        // waiting.
        Keys::SlideInterval.write(1);
        PrefDialog::initPrefs();
        QCOMPARE(PrefDialog::slideIntervalMs(), 1000);
        QVERIFY(threePictures());
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("b.png"));
        PicScene *picScene = scene(window);
        picScene->setPlaying(true);
        QVERIFY(picScene->isSlideTimerRunning());
        // Waiting runs the event loop, which lets the slide timer fire. Each picture stays for a
        // second, long enough for polling to see it, and the second wait also covers the wrap from
        // the last picture to the first.
        QTRY_COMPARE_WITH_TIMEOUT(picScene->currentFilePath(), canonical("c.png"), 4000);
        QCOMPARE(window.windowTitle(), QStringLiteral("c.png - Varnel"));
        QTRY_COMPARE_WITH_TIMEOUT(picScene->currentFilePath(), canonical("a.png"), 4000);
        QCOMPARE(window.windowTitle(), QStringLiteral("a.png - Varnel"));

        // Pause and resume: the main window's playOrPause toggles the timer.
        QVERIFY(QMetaObject::invokeMethod(&window, "playOrPause"));
        QVERIFY(!picScene->isSlideTimerRunning());
        // The call goes by name, so playOrPause has to remain a slot or another invokable method.
        // An unknown name makes invokeMethod return false, which QVERIFY reports.
        QVERIFY(QMetaObject::invokeMethod(&window, "playOrPause"));
        QVERIFY(picScene->isSlideTimerRunning());
        picScene->togglePlaying(false);
        QVERIFY(!picScene->isSlideTimerRunning());
        // With false the call is a request to stop, not a plain toggle: repeating it must not
        // start the timer again.
        picScene->togglePlaying(false); // stays stopped
        QVERIFY(!picScene->isSlideTimerRunning());
        picScene->setPlaying(false);
        QVERIFY(!picScene->isPlaying());
    }

    void slideshowStandsInForTheCropTool()
    {
        QVERIFY(threePictures());
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("a.png"));
        PicScene *picScene = scene(window);
        picScene->setTool(ToolId::Crop);
        picScene->setPlaying(true);
        // The drag tool is Move for the length of the slideshow, and the added mark remembers that
        // Crop has to come back. The view itself sees only the Move flag and has no active crop
        // item.
        QCOMPARE(ToolId::current, ToolId::Move | ToolId::SlideshowCrop);
        QCOMPARE(view(window)->flags() & ToolId::DragTools, ToolId::Move);
        QCOMPARE(view(window)->activeCropper(), nullptr);
        QCOMPARE(view(window)->hideDelay(), 400);

        // The timer is stopped before playing is ended, the same order as in the other slideshow
        // tests. Ending it restores the Crop tool with its crop item, and the hide delay goes back
        // from 400 to 2000.
        picScene->togglePlaying(false);
        picScene->setPlaying(false);
        QCOMPARE(ToolId::current, ToolId::Crop);
        QCOMPARE(view(window)->activeCropper(), picScene->crop());
        QCOMPARE(view(window)->hideDelay(), 2000);
    }

    void slideshowViewAndReturn_data()
    {
        QTest::addColumn<bool>("returnToStart");
        QTest::addColumn<QString>("after");
        QTest::newRow("back to the first picture") << true << "a.png";
        QTest::newRow("stays where it stopped") << false << "b.png";
    }
    void slideshowViewAndReturn()
    {
        QFETCH(bool, returnToStart);
        Keys::SlideInterval.write(1);
        PrefDialog::initPrefs();
        QVERIFY(threePictures());
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("a.png"));
        QSignalSpy views(&window, &MainWindow::viewChanged);
        PicScene *picScene = scene(window);
        picScene->setPlaying(true);
        window.setSlideshow(true, false);
        QCOMPARE(window.view(), int(ViewId::Slideshow));
        // The first signal must already name the slideshow view, so setPlaying() may not announce
        // a view change of its own before it. value() gives an invalid variant when no signal
        // came, so the test fails on the comparison and does not index an empty list.
        QCOMPARE(views.value(0).value(0).toInt(), int(ViewId::Slideshow));
        // The slideshow has to move to b.png before it is stopped, since otherwise returning to
        // the start and staying would both end on a.png.
        QTRY_COMPARE_WITH_TIMEOUT(picScene->currentFilePath(), canonical("b.png"), 4000);

        picScene->togglePlaying(false);
        picScene->setPlaying(false);
        window.setSlideshow(false, returnToStart);
        QCOMPARE(window.view(), int(ViewId::Image));
        QFETCH(QString, after);
        QCOMPARE(picScene->currentFilePath(), canonical(after));
    }

    void removingTheShownFileMovesOn()
    {
        QVERIFY(threePictures());
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("b.png"));
        PicScene *picScene = scene(window);
        const QString shown = picScene->currentFilePath();
        QStringList selected;
        picScene->selectedFiles(selected);
        QCOMPARE(selected, QStringList {shown});
        QVERIFY(QFile::remove(shown));
        // The file is gone from disk before the scene is told, so the scene has to move on by its
        // listing alone. From b.png it goes forward to c.png, not back to a.png.
        picScene->removeFiles(selected, true);
        QCOMPARE(picScene->currentFilePath(), canonical("c.png"));
        QCOMPARE(window.view(), int(ViewId::Image));

        // Another file (not the shown one) leaves the picture where it is.
        QVERIFY(QFile::remove(dir.filePath("a.png")));
        // The path is put together without resolving it, because the canonical path of a file that
        // no longer exists is empty.
        picScene->removeFiles({QFileInfo(dir.filePath("a.png")).filePath()}, true);
        QCOMPARE(picScene->currentFilePath(), canonical("c.png"));
    }

    void removingTheOnlyPictureBlanksTheView()
    {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("only.png"), QSize(120, 80)));
        PicScene *picScene = scene(window);
        // The spy is set up after the picture is shown, so the view changes of opening it are not
        // counted and a single one is left for the removal.
        QSignalSpy views(&window, &MainWindow::viewChanged);
        const QString shown = picScene->currentFilePath();
        QVERIFY(QFile::remove(shown));
        picScene->removeFiles({shown}, true);

        QCOMPARE(window.view(), int(ViewId::Empty));
        QCOMPARE(views.count(), 1);
        QCOMPARE(views.at(0).at(0).toInt(), int(ViewId::Empty));
        QCOMPARE(picScene->currentFilePath(), QString());
        QString folder;
        QCOMPARE(picScene->currentState(folder), nullptr);
        // The blanked item is black; nothing of the picture shows.
        const QImage blank = picScene->picture()->picture().toImage();
        // Sampling at (10, 10) also requires the blanked picture to keep a size that contains this
        // point; a null image would give an invalid colour, not black.
        QCOMPARE(blank.pixelColor(10, 10), QColor(Qt::black));

        // Every later command is safe, and navigation finds no picture (the
        // sub-folder is never shown as one).
        QWidget *port = view(window)->viewport();
        // The commands from here on have no current record to work on. They are run one after
        // another on the same window, so state spoiled by one of them would still show in the
        // checks that follow.
        Input::wheel(port, QPoint(20, 20), -120);
        Input::wheel(port, QPoint(20, 20), 120, Qt::ShiftModifier);
        for (int kind : {ZoomKind::In,
                         ZoomKind::Out,
                         ZoomKind::Fit,
                         ZoomKind::FitLimited,
                         ZoomKind::ActualSize})
            picScene->zoomBy(kind);
        picScene->setRotation(90, false);
        picScene->flipView(true);
        for (int code : {NavCode::Next, NavCode::Previous, NavCode::First, NavCode::Last})
            picScene->navigate(code);
        QTest::keyClick(view(window), Qt::Key_End);
        QCOMPARE(picScene->currentState(folder), nullptr);
        QVERIFY(!picScene->refresh());
        picScene->setPlaying(true);
        // Without a picture the request to play is refused outright, so no slideshow is left
        // waiting with nothing to step through.
        QVERIFY(!picScene->isPlaying());
        QStringList selected;
        picScene->selectedFiles(selected);
        QVERIFY(selected.isEmpty());
        picScene->removeFiles({shown}, true);
        QCOMPARE(window.view(), int(ViewId::Empty));
    }

    void pictureThatCannotBeShownIsSafe_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("next"); // the picture after it
        QTest::newRow("empty file") << "empty"
                                    << "c.png";
        QTest::newRow("garbage bytes") << "garbage"
                                       << "c.png";
        // 30000 x 30000 is 900 million pixels, about 3.6 GB at four bytes each, claimed by a
        // header alone. The size has to be refused before memory is taken for it.
        QTest::newRow("header claims 30000x30000") << "bomb"
                                                   << "c.png";
        // A folder is opened here as if it were a picture. Because folders sort before files, the
        // step after it reaches a.png, while the other kinds lie between a.png and c.png.
        QTest::newRow("folder named like a picture") << "folder"
                                                     << "a.png"; // folders come first
        QTest::newRow("file gone after listing") << "gone"
                                                 << "c.png";
    }
    void pictureThatCannotBeShownIsSafe()
    {
        QFETCH(QString, kind);
        QFETCH(QString, next);
        QVERIFY(picture("a.png", QSize(300, 200)));
        QVERIFY(picture("c.png", QSize(300, 200)));
        const QString bad = dir.filePath("b.jpg");
        if (kind == "empty") {
            QVERIFY(Fixtures::writeEmpty(bad));
        } else if (kind == "garbage") {
            QFile out(bad);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray(4096, '\x5a'));
        } else if (kind == "bomb") {
            QVERIFY(Fixtures::writePngHeaderBomb(bad, 30000, 30000));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkdir(bad));
        } else {
            QVERIFY(picture("b.jpg", QSize(900, 900)));
        }
        // With the wheel set to zoom, the plain wheel events below try to scale the empty picture
        // and do not step away from it.
        Keys::WheelAction.write(WheelAction::Zoom);

        MainWindow window;
        QVERIFY(start(window));
        PicScene *picScene = scene(window);
        PicView *picView = view(window);
        // The listing has to exist before the file vanishes, so this kind opens a.png first and
        // reaches the missing file by stepping. The other kinds are opened directly.
        if (kind == "gone") {
            window.openFile(dir.filePath("a.png"));
            QVERIFY(QFile::remove(bad));
            picScene->navigate(NavCode::Next);
        } else {
            window.openFile(bad);
        }
        PicState *state = shownState(picScene);
        QVERIFY(state);
        QCOMPARE(state->name, QStringLiteral("b.jpg"));
        QVERIFY(picScene->isPictureEmpty());
        QVERIFY2(picScene->contentRect().isEmpty(), qPrintable(describe(picScene->contentRect())));
        // The ratios divide the view by the shown picture, which has no finite result for an empty
        // one, so (0, 0) is expected as the value for nothing to measure.
        QCOMPARE(picView->zoomRatios(), QPointF(0, 0));

        QWidget *port = picView->viewport();
        Input::wheel(port, QPoint(20, 20), -120);
        Input::wheel(port, QPoint(20, 20), 120);
        Input::wheel(port, QPoint(20, 20), -120, Qt::ShiftModifier);
        for (int kindOfZoom : {ZoomKind::In,
                               ZoomKind::Out,
                               ZoomKind::Fit,
                               ZoomKind::FitLimited,
                               ZoomKind::ActualSize})
            picScene->zoomBy(kindOfZoom);
        picScene->setZoom(QPointF(0.5, 0.5));
        picScene->zoomRecorded();
        picScene->setRotation(90, false);
        picScene->flipView(true);
        picScene->flipView(false);
        picScene->recordCurrent();
        // Refreshing succeeds although the picture stays empty, because there is still a current
        // record to read again. After the only file is removed there is none, and the same call
        // returns false.
        QVERIFY(picScene->refresh());
        window.resize(window.size() + QSize(17, 13));
        settle();

        // A division by the empty size would leave infinity or NaN in the transform and spoil the
        // pictures shown later. A scale of 0 is excluded too, as such a transform cannot be
        // inverted to map view points to the scene.
        const QTransform t = picView->transform();
        QVERIFY2(std::isfinite(t.m11()) && std::isfinite(t.m22()) && t.m11() != 0,
                 qPrintable(QStringLiteral("transform %1 %2").arg(t.m11()).arg(t.m22())));
        QVERIFY(std::isfinite(picView->zoomRatios().x())
                && std::isfinite(picView->zoomRatios().y()));
        // The record is read, never written.
        QCOMPARE(state->zoomx, 0.0);
        QCOMPARE(state->zoomy, 0.0);
        QCOMPARE(state->rotation, 0.0);
        QCOMPARE(state->hflip, 1);
        QCOMPARE(state->vflip, 1);
        QCOMPARE(QPointF(state->centerx, state->centery), QPointF(0, 0));
        QVERIFY(!state->changed);

        // Leaving it works, and the next picture shows as it should.
        picScene->navigate(NavCode::Next);
        QCOMPARE(picScene->currentFilePath(), canonical(next));
        QCOMPARE(picScene->contentRect(), QRectF(0, 0, 300, 200));
        // The upper bound is the 125 % limit of a first fit. A scale carried over from the empty
        // picture, or one multiplied by the zoom calls above, would be likely to fall outside the
        // range.
        QVERIFY(scaleOf(picView) > 0.07 && scaleOf(picView) <= 1.25);
        QVERIFY(picView->zoomRatios().x() > 0);
        QVERIFY(!state->changed);
    }

    void doubleClickShowsTheBrowser()
    {
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("p.png"), QSize(200, 150)));
        QWidget *port = view(window)->viewport();
        Input::doubleClick(port, port->rect().center());
        QCOMPARE(window.view(), int(ViewId::Browser));
    }

    void refreshReadsTheFileAgain()
    {
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("p.png"), QSize(200, 150)));
        // The same name is written again in another size, so a picture kept from the first reading
        // would still measure 200 x 150.
        QVERIFY(picture("p.png", QSize(120, 90)));
        QVERIFY(scene(window)->refresh());
        QCOMPARE(scene(window)->contentRect(), QRectF(0, 0, 120, 90));
        QCOMPARE(scene(window)->sceneRect(), QRectF(0, 0, 120, 90));
    }

    void rememberedCropIsShownCropped()
    {
        QVERIFY(picture("a.png", QSize(400, 300)) && picture("b.png"));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("a.png"));
        PicScene *picScene = scene(window);
        // The rectangle lies away from the origin, so the scene rectangle must take over its
        // position as well as its size.
        const QRectF crop(100, 50, 200, 100);
        picScene->setCrop(crop);
        QCOMPARE(picScene->crop()->mode(), int(Cropper::Cropped));
        QCOMPARE(picScene->sceneRect(), crop);

        picScene->navigate(NavCode::Next);
        QCOMPARE(picScene->crop()->mode(), int(Cropper::NoCrop));
        // The crop belongs to a.png alone, so b.png shows its full 64 x 48, the default size of
        // picture().
        QCOMPARE(picScene->sceneRect(), QRectF(0, 0, 64, 48));
        picScene->navigate(NavCode::Previous);
        QCOMPARE(picScene->cropRect(), crop);
        QCOMPARE(picScene->crop()->mode(), int(Cropper::Cropped));
        QCOMPARE(picScene->sceneRect(), crop);

        // The Crop tool edits over the whole picture; leaving it crops again.
        picScene->setTool(ToolId::Crop);
        QCOMPARE(picScene->crop()->mode(), int(Cropper::Editing));
        QCOMPARE(picScene->sceneRect(), QRectF(0, 0, 400, 300));
        picScene->setTool(ToolId::Move);
        QCOMPARE(picScene->crop()->mode(), int(Cropper::Cropped));
        QCOMPARE(picScene->sceneRect(), crop);
        // An empty rectangle removes the crop.
        picScene->setCrop(QRectF());
        QCOMPARE(picScene->crop()->mode(), int(Cropper::NoCrop));
        QCOMPARE(picScene->sceneRect(), QRectF(0, 0, 400, 300));
    }

    // The file was replaced by a smaller picture outside the program: its
    // remembered crop is clipped to the picture as it is now, or dropped
    // when it does not meet it, and the picture is shown, not a black view.
    void storedCropIsClippedToThePicture_data()
    {
        QTest::addColumn<double>("rotation");
        QTest::addColumn<QRectF>("stored"); // on the 400 x 300 picture
        QTest::addColumn<QRectF>("shown");  // on the 200 x 150 that replaced it; empty: none
        // The new picture covers (0, 0) to (200, 150), and the stored crop runs from (100, 50) to
        // (350, 250). What they share is 100 wide and 100 high, so that part is kept.
        QTest::newRow("reaching past the new size")
                << 0.0 << QRectF(100, 50, 250, 200) << QRectF(100, 50, 100, 100);
        QTest::newRow("beyond the new size") << 0.0 << QRectF(250, 200, 100, 80) << QRectF();
        // Turned, the new picture is 150 x 200, and the crop from (50, 100) to (250, 350) is cut
        // to (50, 100) to (150, 200). Clipping against the unturned 200 x 150 would give 150 x 50
        // instead.
        QTest::newRow("turned by 90")
                << 90.0 << QRectF(50, 100, 200, 250) << QRectF(50, 100, 100, 100);
    }
    void storedCropIsClippedToThePicture()
    {
        QFETCH(double, rotation);
        QFETCH(QRectF, stored);
        QFETCH(QRectF, shown);
        QVERIFY(picture("a.png", QSize(400, 300)) && picture("b.png"));
        MainWindow window;
        QVERIFY(start(window));
        QVERIFY(sizeView(window, QSize(500, 400)));
        window.openFile(dir.filePath("a.png"));
        PicScene *picScene = scene(window);
        picScene->setRotation(rotation, true);
        picScene->setCrop(stored);
        picScene->navigate(NavCode::Next);
        // The file is replaced while b.png is on show, so the smaller size is first met on
        // stepping back, when the record already holds the old crop.
        QVERIFY(picture("a.png", QSize(200, 150)));
        picScene->navigate(NavCode::Previous);
        settle();

        const QRectF turned = rotation == 0 ? QRectF(0, 0, 200, 150) : QRectF(0, 0, 150, 200);
        QVERIFY2(picScene->cropRect() == shown, qPrintable(describe(picScene->cropRect())));
        QCOMPARE(picScene->crop()->mode(),
                 int(shown.isEmpty() ? Cropper::NoCrop : Cropper::Cropped));
        QVERIFY2(picScene->sceneRect() == (shown.isEmpty() ? turned : shown),
                 qPrintable(describe(picScene->sceneRect())));
        // The middle of the view shows the picture.
        const QImage seen = view(window)->viewport()->grab().toImage();
        // A scene rectangle lying outside the picture would satisfy comparisons of numbers and
        // still show black. The three channels together must therefore exceed 60 in the middle of
        // the grabbed view.
        const QRgb middle = seen.pixel(seen.width() / 2, seen.height() / 2);
        QVERIFY2(qRed(middle) + qGreen(middle) + qBlue(middle) > 60,
                 qPrintable(QStringLiteral("middle pixel %1").arg(middle, 0, 16)));
    }

    void turningUnderACropWindowOwesTheShift()
    {
        MainWindow window;
        QVERIFY(showPicture(window, dir.filePath("a.png"), QSize(400, 300)));
        PicScene *picScene = scene(window);
        const QRectF crop(100, 50, 200, 100);
        picScene->setCrop(crop);
        // While a crop is applied, its window stays fixed and the move by (-50, 50) that the
        // turned picture needs is only noted as owed. Moving the item now would change what lies
        // under the window.
        picScene->setRotation(90, false);
        // The window stays; the picture turns under it without moving.
        QCOMPARE(picScene->sceneRect(), crop);
        QCOMPARE(picScene->picture()->pos(), QPointF(0, 0));
        QCOMPARE(picScene->crop()->owedShift(), QPointF(-50, 50));
        // The crop reported to callers already includes the owed shift: (100, 50) becomes (50,
        // 100), still 200 x 100, in the coordinates of the turned picture.
        QCOMPARE(picScene->cropRect(), crop.translated(-50, 50));

        // The Crop tool shows the whole turned picture with the window moved by the shift.
        picScene->setTool(ToolId::Crop);
        // Opening the Crop tool pays the debt: the item moves, the window moves with it and the
        // owed shift becomes zero. The crop rectangle reported is the same before and after, so
        // the shift must not be added twice.
        QCOMPARE(picScene->picture()->pos(), QPointF(-50, 50));
        QCOMPARE(picScene->sceneRect(), QRectF(0, 0, 300, 400));
        QCOMPARE(picScene->cropRect(), crop.translated(-50, 50));
        QCOMPARE(picScene->crop()->owedShift(), QPointF(0, 0));
    }
};

VARNEL_TEST_MAIN(TestPicScene)
#include "tst_picscene.moc"
