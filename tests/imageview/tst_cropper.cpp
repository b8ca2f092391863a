#include "testmain.h"

#include "base/appglobals.h"
#include "base/settingskeys.h"
#include "browser/baseview.h"
#include "fixtures.h"
#include "imageview/cropper.h"
#include "imageview/pic.h"
#include "imageview/picstate.h"
#include "imageview/toolids.h"
#include "imageview/twundocmd.h"
#include "input.h"
#include "promptlog.h"
#include "testfolder.h"
#include "viewharness.h"

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QShortcut>
#include <QUndoStack>

#include <memory>

using namespace ViewHarness;

// The Crop tool: drawing, moving and resizing the rectangle with real mouse
// events, the cropped view, and the hint shown once.
namespace {
// The whole text is compared, markup included, so a change of wording or of a line break in the
// tool's hint has to be made here too. The adjacent literals join without a separator, which is
// why the spaces stand at their ends.
const char hintText[] = "<span style='font-weight: normal'>To display only the cropped area, "
                        "select a different tool.<br/><br/>Reselect the Crop Tool to edit "
                        "further.</span>";

// True when the widget has the tool's own cross cursor. A custom cursor reports only the shape
// BitmapCursor, so its picture is compared as well, and as a QImage because QPixmap has no
// comparison by content.
bool showsCropCursor(const QWidget *port)
{
    const QCursor cursor = port->cursor();
    return cursor.shape() == Qt::BitmapCursor
           && cursor.pixmap().toImage() == QPixmap(":/images/cropcrosscsr.png").toImage();
}

// One step of a drag: the scene point the pointer moves to, and the crop
// rectangle, the edges dragged (Cropper::Edge bits; 0 where they are not
// looked at) and the cursor then.
struct DragStep
{
    QPointF to;
    QRectF crop;
    int edges;
    Qt::CursorShape cursor;
};

// Alpha is ignored and the match is exact: rgb(1, 0, 0) already counts as picture. The pixel
// checks therefore need a test picture without pure black in it.
bool isBlack(QRgb pixel)
{
    return qRed(pixel) == 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0;
}

// The text for a colour in failure messages; the calls with a rectangle resolve to another
// overload.
QString describe(QRgb pixel)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

// The viewport as it is painted now.
QImage grab(PicView *view)
{
    // The grab renders the widget afresh, so it does not depend on what covers the window on
    // screen. RGB32 gives all images one format for pixel reads and comparison. Callers use view
    // positions as image positions, which holds at a device pixel ratio of 1.
    return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The first pixel of the viewport that is wrong: black outside `window`
// (view pixels) and picture inside it, with a margin of `margin` pixels
// left out on either side of its edges. Empty when all are right.
QString firstWrongPixel(const QImage &image, const QRect &window, int margin)
{
    // The band between the two rectangles is where rounding and smoothing may blend picture and
    // background, so it is not judged. With x from 100 to 249 and a margin of 1, columns 101 to
    // 248 must show picture, columns up to 98 and from 251 must be black, and 99, 100, 249 and 250
    // are skipped.
    const QRect inner = window.adjusted(margin, margin, -margin, -margin);
    const QRect outer = window.adjusted(-margin, -margin, margin, margin);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (inner.contains(x, y) && isBlack(pixel))
                return QStringLiteral("(%1, %2) inside is black").arg(x).arg(y);
            // When the window is the whole viewport, the outer rectangle covers every pixel and
            // only the test above can fail.
            if (!outer.contains(x, y) && !isBlack(pixel))
                return QStringLiteral("(%1, %2) outside is %3").arg(x).arg(y).arg(describe(pixel));
        }
    }
    return QString();
}
} // namespace

Q_DECLARE_METATYPE(QVector<DragStep>)

class TestCropper : public QObject
{
    Q_OBJECT

    TestFolder dir;
    QList<QPoint> pointerMoves; // global positions the view sent the pointer to

    // A 400 x 300 picture at 100 % in a 600 x 500 view (no scroll bars, the
    // picture in the middle), with the Crop tool.
    bool open(MainWindow &window, const QString &name = QStringLiteral("p.png"))
    {
        if (!showPicture(window, dir.filePath(name), QSize(400, 300), QSize(600, 500)))
            return false;
        scene(window)->zoomBy(ZoomKind::ActualSize);
        settle();
        scene(window)->setTool(ToolId::Crop);
        return ToolId::current == ToolId::Crop && scaleOf(view(window)) == 1;
    }

    // The same with a rectangle drawn from one scene point to another.
    bool openWithCrop(MainWindow &window, const QPointF &from, const QPointF &to)
    {
        if (!open(window))
            return false;
        draw(view(window), from, to);
        return true;
    }

    // The view position of a scene point; at 100 % both are whole.
    static QPoint at(PicView *view, const QPointF &scenePoint)
    {
        // Mapping to the view rounds to whole pixels. Mapping back shows whether anything was
        // lost; a lossy point only warns, and the exact rectangle comparison that follows would
        // then be off by the rounding.
        const QPoint p = view->mapFromScene(scenePoint);
        if (view->mapToScene(p) != scenePoint)
            qWarning("scene point (%g, %g) is not a view pixel", scenePoint.x(), scenePoint.y());
        return p;
    }

    // Keys given as text ("N Right Shift+Up Escape"), each typed into the
    // window's focus widget as a user's keyboard would.
    static void type(const QString &keys)
    {
        for (const QString &name : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QKeySequence seq(name);
            QWidget *target = QApplication::focusWidget();
            QVERIFY2(target, "no widget has the focus");
            const int code = seq[0];
            QTest::keyClick(target,
                            Qt::Key(code & ~Qt::KeyboardModifierMask),
                            Qt::KeyboardModifiers(code & Qt::KeyboardModifierMask));
        }
    }

    // Draws a rectangle from one scene point to another by dragging.
    static void draw(PicView *view, const QPointF &from, const QPointF &to)
    {
        QWidget *port = view->viewport();
        // The move without a button comes first so that the tool works out what lies under the
        // pointer, as it would with a real mouse, before the press arrives.
        Input::move(port, at(view, from));
        Input::drag(port, at(view, from), at(view, to), 4);
    }

private slots:
    void init()
    {
        TestHome::reset();
        QVERIFY(dir.renew());
        pointerMoves.clear();
        PicView::movePointer = [this](const QPoint &global) { pointerMoves.append(global); };
    }

    void cleanup()
    {
        // The recorder holds a pointer to this object, so it is replaced by a function that stands
        // on its own and moves the real pointer.
        PicView::movePointer = [](const QPoint &global) { QCursor::setPos(global); };
    }

    void drawAndHintOnce()
    {
        MainWindow window;
        QVERIFY(open(window));
        PicView *picView = view(window);
        QWidget *port = picView->viewport();
        Cropper *cropper = scene(window)->crop();

        Input::move(port, at(picView, QPointF(50, 40)));
        QVERIFY(showsCropCursor(port));
        Input::press(port, at(picView, QPointF(50, 40)));
        QCOMPARE(port->cursor().shape(), Qt::SizeFDiagCursor);
        Input::move(port, at(picView, QPointF(120, 100)), Qt::LeftButton);
        QCOMPARE(scene(window)->cropRect(), QRectF(50, 40, 70, 60));
        Input::move(port, at(picView, QPointF(250, 190)), Qt::LeftButton);
        QCOMPARE(scene(window)->cropRect(), QRectF(50, 40, 200, 150));
        QCOMPARE(cropper->hoverFlags(), Cropper::Bottom | Cropper::Right);
        QCOMPARE(PromptLog::instance().count(Prompts::Information), 0);
        Input::release(port, at(picView, QPointF(250, 190)));
        QCOMPARE(scene(window)->cropRect(), QRectF(50, 40, 200, 150));
        QCOMPARE(pointerMoves.size(), 0); // every press was on the picture

        // The first rectangle kept brings the hint, once.
        QCOMPARE(PromptLog::instance().count(Prompts::Information), 1);
        const PromptLog::Entry hint = PromptLog::instance().last();
        QCOMPARE(hint.kind, Prompts::Information);
        QCOMPARE(hint.title, QStringLiteral("Hint"));
        QCOMPARE(hint.text, QString::fromLatin1(hintText));
        QVERIFY(hint.hadParent); // the window's (see keyboardComesBackAfterTheHint)
        QCOMPARE(Keys::HintCropTool.read(), false);

        draw(picView, QPointF(10, 10), QPointF(300, 200));
        QCOMPARE(scene(window)->cropRect(), QRectF(10, 10, 290, 190));
        QCOMPARE(PromptLog::instance().count(Prompts::Information), 1);
    }

    // The hint's box is the window's, and the keyboard is back on the view
    // once it has closed, even where the window system kept it elsewhere.
    void keyboardComesBackAfterTheHint()
    {
        MainWindow window;
        QVERIFY(open(window));
        PicView *picView = view(window);
        picView->setFocus();
        QTRY_VERIFY(window.isActiveWindow());
        const QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        // Up, the box has the keyboard; closed, the window system gives it
        // to another window.
        QWidget elsewhere;
        elsewhere.setWindowTitle(QStringLiteral("elsewhere"));
        bool parentIsTheWindow = false;
        bool wentElsewhere = false;
        PromptLog::instance().answerWith([&](const Prompts::Request &request) {
            parentIsTheWindow = request.parent == &window;
            elsewhere.show();
            elsewhere.activateWindow();
            wentElsewhere = QTest::qWaitFor([&] { return elsewhere.isActiveWindow(); }, 5000);
            return QVariant(int(QMessageBox::Ok));
        });
        draw(picView, QPointF(50, 40), QPointF(250, 190));
        QCOMPARE(PromptLog::instance().count(Prompts::Information), 1);
        QVERIFY(parentIsTheWindow);
        QVERIFY(wentElsewhere);
        QTRY_VERIFY(window.isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), focused);
        // The next key reaches the view's window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V);
        QCOMPARE(ToolId::current, int(ToolId::Move));
    }

    void hintIsNotShownInALaterRun()
    {
        // Stands in for an earlier run in which the hint was shown. It is written before the
        // window exists, so it holds whether the setting is read at start-up or at the release.
        Keys::HintCropTool.write(false);
        MainWindow window;
        QVERIFY(open(window));
        draw(view(window), QPointF(50, 40), QPointF(250, 190));
        QCOMPARE(scene(window)->cropRect(), QRectF(50, 40, 200, 150));
        QCOMPARE(PromptLog::instance().count(Prompts::Information), 0);
    }

    void smallRectanglesAreDropped_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPoint>("size"); // of the drag, view pixels
        QTest::addColumn<bool>("kept");
        // The limit is 30 scene units in both directions, with 30 itself accepted. The rows at
        // 1000 % show that picture units count and not view pixels: 299 view pixels are 29.9 units
        // and fail, 301 are 30.1 and pass.
        QTest::newRow("30 x 30 is kept") << 1.0 << QPoint(30, 30) << true;
        QTest::newRow("30 x 30 drawn up and left is kept") << 1.0 << QPoint(-30, -30) << true;
        QTest::newRow("29 x 100 is dropped") << 1.0 << QPoint(29, 100) << false;
        QTest::newRow("100 x 29 is dropped") << 1.0 << QPoint(100, 29) << false;
        QTest::newRow("29.9 x 100 at 1000 % is dropped") << 10.0 << QPoint(299, 1000) << false;
        QTest::newRow("30.1 x 30.1 at 1000 % is kept") << 10.0 << QPoint(301, 301) << true;
    }
    void smallRectanglesAreDropped()
    {
        QFETCH(double, scale);
        QFETCH(QPoint, size);
        QFETCH(bool, kept);
        MainWindow window;
        QVERIFY(open(window));
        PicView *picView = view(window);
        picView->scaleBy(scale, false);
        // Puts the starting point in the middle of the view. At 1000 % the longest drag ends far
        // outside the viewport, but 100 + 1000 / 10 = 200 is still within the picture, so the edge
        // does not shorten the rectangle.
        picView->centerOn(100, 100);
        settle();
        QWidget *port = picView->viewport();
        const QPoint from = picView->mapFromScene(QPointF(100, 100));
        Input::move(port, from);
        Input::press(port, from);
        // The halfway move makes the drag longer than a single jump, so the size also has to hold
        // when it is built up over several events.
        Input::move(port, from + size / 2, Qt::LeftButton);
        Input::move(port, from + size, Qt::LeftButton);
        const QRectF drawn = scene(window)->cropRect();
        // The sign gives only the direction of the drag, so the size is taken without it. The
        // division by the scale is inexact for 29.9 and 30.1, hence the small tolerance.
        const QSizeF expected = QSizeF(std::abs(size.x()), std::abs(size.y())) / scale;
        QVERIFY2(near(drawn.width(), expected.width(), 1e-9)
                         && near(drawn.height(), expected.height(), 1e-9),
                 qPrintable(describe(drawn)));
        Input::release(port, from + size);
        // The release either leaves the rectangle exactly as drawn or clears it; it may not adjust
        // the size. A dropped rectangle does not use up the hint.
        if (kept)
            QVERIFY2(scene(window)->cropRect() == drawn,
                     qPrintable(describe(scene(window)->cropRect())));
        else
            QVERIFY2(scene(window)->cropRect().isEmpty(),
                     qPrintable(describe(scene(window)->cropRect())));
        QCOMPARE(PromptLog::instance().count(Prompts::Information), kept ? 1 : 0);
    }

    // A press and release outside the rectangle that never moves beyond the
    // drag threshold (a click, the double click that opens the browser)
    // leaves the crop as it was; only a real drag starts a new rectangle,
    // which is dropped when it ends too small.
    void clickOutsideKeepsTheCrop_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a click") << "click" << true;
        QTest::newRow("a double click") << "double" << true;
        QTest::newRow("a press that moves less than the threshold") << "jitter" << true;
        QTest::newRow("a click outside the picture") << "outside" << true;
        QTest::newRow("a drag there and back") << "back" << false;
    }
    void clickOutsideKeepsTheCrop()
    {
        QFETCH(QString, gesture);
        QFETCH(bool, kept);
        MainWindow window;
        QVERIFY(openWithCrop(window, QPointF(50, 40), QPointF(250, 190)));
        PicView *picView = view(window);
        QWidget *port = picView->viewport();
        const QRectF crop(50, 40, 200, 150);
        QCOMPARE(scene(window)->cropRect(), crop);

        const QPoint p = at(picView, gesture == "outside" ? QPointF(430, 320) : QPointF(300, 250));
        const int near = QApplication::startDragDistance() - 1;
        Input::move(port, p);
        QCOMPARE(scene(window)->crop()->hoverFlags(), int(Cropper::Outside));
        QVERIFY(showsCropCursor(port));
        if (gesture == "double") {
            Input::doubleClick(port, p);
            QCOMPARE(window.view(), 8); // the double click's own work is done
        } else if (gesture == "jitter") {
            Input::press(port, p);
            Input::move(port, p + QPoint(near / 2, 0), Qt::LeftButton);
            Input::move(port, p + QPoint(near / 2, near - near / 2), Qt::LeftButton);
            Input::release(port, p + QPoint(near / 2, near - near / 2));
        } else if (gesture == "back") {
            Input::press(port, p);
            Input::move(port, p + QPoint(40, 40), Qt::LeftButton);
            Input::move(port, p, Qt::LeftButton);
            Input::release(port, p);
        } else {
            Input::press(port, p);
            Input::release(port, p);
        }
        QVERIFY2(scene(window)->cropRect() == (kept ? crop : QRectF()),
                 qPrintable(describe(scene(window)->cropRect())));
        if (gesture != "double")
            QVERIFY(showsCropCursor(port));
        // What is left is what the tool leaves cropped.
        scene(window)->setTool(ToolId::Move);
        QCOMPARE(scene(window)->crop()->mode(), int(kept ? Cropper::Cropped : Cropper::NoCrop));
        QCOMPARE(scene(window)->sceneRect(), kept ? crop : QRectF(0, 0, 400, 300));
    }

    void otherButtonsLeaveTheCropAlone()
    {
        // Only a left press on the picture edits: the release of another
        // button neither drops a small remembered crop nor brings the hint.
        MainWindow window;
        QVERIFY(open(window));
        PicView *picView = view(window);
        QWidget *port = picView->viewport();
        // Set directly because a drag could not leave a rectangle below 30 x 30. If the middle
        // button's release ran the size check, this one would vanish.
        const QRectF small(100, 100, 20, 20);
        scene(window)->setCrop(small);
        Input::move(port, at(picView, QPointF(300, 250)));
        Input::press(port, at(picView, QPointF(300, 250)), Qt::MiddleButton);
        Input::release(port, at(picView, QPointF(300, 250)), Qt::MiddleButton);
        QCOMPARE(scene(window)->cropRect(), small);
        // Now a rectangle large enough to bring the hint, which the small one could not have done.
        // The two halves thus catch the two effects separately.
        scene(window)->setCrop(QRectF(50, 40, 200, 150));
        Input::press(port, at(picView, QPointF(300, 250)), Qt::MiddleButton);
        Input::release(port, at(picView, QPointF(300, 250)), Qt::MiddleButton);
        QCOMPARE(PromptLog::instance().count(Prompts::Information), 0);
    }

    void moveAgainstTheEdge()
    {
        MainWindow window;
        QVERIFY(openWithCrop(window, QPointF(50, 40), QPointF(250, 190)));
        PicView *picView = view(window);
        QWidget *port = picView->viewport();

        Input::move(port, at(picView, QPointF(100, 100)));
        QCOMPARE(scene(window)->crop()->hoverFlags(), int(Cropper::Inside));
        QCOMPARE(port->cursor().shape(), Qt::SizeAllCursor);
        Input::press(port, at(picView, QPointF(100, 100)));
        Input::move(port, at(picView, QPointF(80, 110)), Qt::LeftButton);
        QCOMPARE(scene(window)->cropRect(), QRectF(30, 50, 200, 150));
        // 40 further left would leave the picture: the rectangle stays...
        Input::move(port, at(picView, QPointF(40, 110)), Qt::LeftButton);
        QCOMPARE(scene(window)->cropRect(), QRectF(30, 50, 200, 150));
        // ...and moving back moves it at once, measured from the pointer.
        Input::move(port, at(picView, QPointF(45, 110)), Qt::LeftButton);
        QCOMPARE(scene(window)->cropRect(), QRectF(35, 50, 200, 150));
        // Flush against the right edge is still inside.
        Input::move(port, at(picView, QPointF(210, 110)), Qt::LeftButton);
        QCOMPARE(scene(window)->cropRect(), QRectF(200, 50, 200, 150));
        Input::move(port, at(picView, QPointF(211, 110)), Qt::LeftButton);
        QCOMPARE(scene(window)->cropRect(), QRectF(200, 50, 200, 150));
        Input::release(port, at(picView, QPointF(211, 110)));
        QCOMPARE(scene(window)->cropRect(), QRectF(200, 50, 200, 150));
    }

    void resizeByHandle_data()
    {
        // The rectangle (100, 80, 200 x 140); each handle is 8 x 8 about its point.
        QTest::addColumn<int>("handle");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QPointF>("by");
        QTest::addColumn<QRectF>("resized");
        QTest::newRow("0 top-left") << 0 << QPointF(100, 80) << 5 << int(Qt::SizeFDiagCursor)
                                    << QPointF(-20, -10) << QRectF(80, 70, 220, 150);
        QTest::newRow("1 top-right") << 1 << QPointF(300, 80) << 9 << int(Qt::SizeBDiagCursor)
                                     << QPointF(20, -10) << QRectF(100, 70, 220, 150);
        QTest::newRow("2 bottom-right") << 2 << QPointF(300, 220) << 10 << int(Qt::SizeFDiagCursor)
                                        << QPointF(20, 10) << QRectF(100, 80, 220, 150);
        QTest::newRow("3 bottom-left") << 3 << QPointF(100, 220) << 6 << int(Qt::SizeBDiagCursor)
                                       << QPointF(-20, 10) << QRectF(80, 80, 220, 150);
        QTest::newRow("4 top, sideways ignored")
                << 4 << QPointF(200, 80) << 1 << int(Qt::SizeVerCursor) << QPointF(15, -10)
                << QRectF(100, 70, 200, 150);
        QTest::newRow("5 right, up and down ignored")
                << 5 << QPointF(300, 150) << 8 << int(Qt::SizeHorCursor) << QPointF(20, 15)
                << QRectF(100, 80, 220, 140);
        QTest::newRow("6 bottom, sideways ignored")
                << 6 << QPointF(200, 220) << 2 << int(Qt::SizeVerCursor) << QPointF(15, 10)
                << QRectF(100, 80, 200, 150);
        QTest::newRow("7 left, up and down ignored")
                << 7 << QPointF(100, 150) << 4 << int(Qt::SizeHorCursor) << QPointF(-20, 15)
                << QRectF(80, 80, 220, 140);
        QTest::newRow("a handle's corner is on it")
                << 0 << QPointF(96, 76) << 5 << int(Qt::SizeFDiagCursor) << QPointF(4, 4)
                << QRectF(100, 80, 200, 140);
        QTest::newRow("right edge pulled past the picture stops at it")
                << 5 << QPointF(300, 150) << 8 << int(Qt::SizeHorCursor) << QPointF(150, 0)
                << QRectF(100, 80, 300, 140);
    }
    void resizeByHandle()
    {
        QFETCH(int, handle);
        QFETCH(QPointF, point);
        QFETCH(int, flags);
        QFETCH(int, cursor);
        QFETCH(QPointF, by);
        QFETCH(QRectF, resized);
        MainWindow window;
        QVERIFY(openWithCrop(window, QPointF(100, 80), QPointF(300, 220)));
        PicView *picView = view(window);
        QWidget *port = picView->viewport();
        Cropper *cropper = scene(window)->crop();
        QCOMPARE(scene(window)->cropRect(), QRectF(100, 80, 200, 140));
        QCOMPARE(cropper->handleSide(), 8.0);
        QVERIFY2(cropper->handleRect(handle).contains(point),
                 qPrintable(describe(cropper->handleRect(handle))));

        Input::move(port, at(picView, point));
        QCOMPARE(cropper->hoverFlags(), flags);
        QCOMPARE(int(port->cursor().shape()), cursor);
        Input::press(port, at(picView, point));
        const QPointF half(std::round(by.x() / 2), std::round(by.y() / 2));
        Input::move(port, at(picView, point + half), Qt::LeftButton);
        Input::move(port, at(picView, point + by), Qt::LeftButton);
        Input::release(port, at(picView, point + by));
        QVERIFY2(scene(window)->cropRect() == resized,
                 qPrintable(describe(scene(window)->cropRect())));
    }

    // The top-left corner of (100, 80, 200 x 140) pressed and dragged along
    // a path: the rectangle, the edges dragged and the cursor after each
    // step. A corner dragged past the anchor's edges becomes the corner on
    // that side, and the pointer goes on dragging it.
    void dragACornerPastItsAnchor_data()
    {
        QTest::addColumn<QVector<DragStep>>("path");
        QTest::newRow("past the right edge, then past the bottom too")
                << QVector<DragStep> {{QPointF(200, 150),
                                       QRectF(200, 150, 100, 70),
                                       Cropper::Top | Cropper::Left,
                                       Qt::SizeFDiagCursor},
                                      {QPointF(350, 150),
                                       QRectF(300, 150, 50, 70),
                                       Cropper::Top | Cropper::Right,
                                       Qt::SizeBDiagCursor},
                                      {QPointF(360, 270),
                                       QRectF(300, 220, 60, 50),
                                       Cropper::Bottom | Cropper::Right,
                                       Qt::SizeFDiagCursor}};
        QTest::newRow("straight past the bottom-right corner keeps the diagonal") << QVector<
                DragStep> {{QPointF(380, 290), QRectF(300, 220, 80, 70), 0, Qt::SizeFDiagCursor},
                           {QPointF(350, 260), QRectF(300, 220, 50, 40), 0, Qt::SizeFDiagCursor}};
    }
    void dragACornerPastItsAnchor()
    {
        QFETCH(QVector<DragStep>, path);
        MainWindow window;
        QVERIFY(openWithCrop(window, QPointF(100, 80), QPointF(300, 220)));
        PicView *picView = view(window);
        QWidget *port = picView->viewport();
        Cropper *cropper = scene(window)->crop();
        Input::move(port, at(picView, QPointF(100, 80)));
        QCOMPARE(port->cursor().shape(), Qt::SizeFDiagCursor);
        Input::press(port, at(picView, QPointF(100, 80)));
        for (const DragStep &step : path) {
            Input::move(port, at(picView, step.to), Qt::LeftButton);
            QCOMPARE(scene(window)->cropRect(), step.crop);
            if (step.edges)
                QCOMPARE(cropper->hoverFlags(), step.edges);
            QCOMPARE(port->cursor().shape(), step.cursor);
        }
        Input::release(port, at(picView, path.last().to));
        QCOMPARE(scene(window)->cropRect(), path.last().crop);
    }

    void pressOutsideThePictureIsPulledToItsEdge_data()
    {
        QTest::addColumn<QPointF>("press"); // scene point, outside the 400 x 300 picture
        QTest::addColumn<QPointF>("pulled");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QRectF>("drawn");
        // Each coordinate is limited on its own, to 0 to 400 and 0 to 300: a press at (-60, 100)
        // starts at (0, 100), and one at (450, 350) starts at the corner. In the last row the end
        // is limited too, so the result is the whole picture.
        QTest::newRow("left of the picture") << QPointF(-60, 100) << QPointF(0, 100)
                                             << QPointF(150, 200) << QRectF(0, 100, 150, 100);
        QTest::newRow("below and right of it") << QPointF(450, 350) << QPointF(400, 300)
                                               << QPointF(200, 150) << QRectF(200, 150, 200, 150);
        QTest::newRow("above the top-left corner") << QPointF(-50, -60) << QPointF(0, 0)
                                                   << QPointF(150, 120) << QRectF(0, 0, 150, 120);
        QTest::newRow("left of the top-left corner, drawn past the picture")
                << QPointF(-20, 0) << QPointF(0, 0) << QPointF(480, 350) << QRectF(0, 0, 400, 300);
    }
    void pressOutsideThePictureIsPulledToItsEdge()
    {
        QFETCH(QPointF, press);
        QFETCH(QPointF, pulled);
        QFETCH(QPointF, to);
        QFETCH(QRectF, drawn);
        MainWindow window;
        QVERIFY(open(window));
        PicView *picView = view(window);
        QWidget *port = picView->viewport();
        Input::move(port, at(picView, press));
        Input::press(port, at(picView, press));
        // The pointer is sent to the point the press was pulled to.
        QCOMPARE(pointerMoves, QList<QPoint> {port->mapToGlobal(at(picView, pulled))});
        // The recorder does not move anything, so the test itself goes on from the pulled point,
        // as if the pointer had arrived there. The halves are whole numbers in all rows.
        Input::move(port, at(picView, (pulled + to) / 2), Qt::LeftButton);
        Input::move(port, at(picView, to), Qt::LeftButton);
        Input::release(port, at(picView, to));
        QVERIFY2(scene(window)->cropRect() == drawn,
                 qPrintable(describe(scene(window)->cropRect())));
    }

    void croppedViewShowsOnlyTheCrop()
    {
        MainWindow window;
        QVERIFY(open(window));
        PicView *picView = view(window);
        draw(picView, QPointF(100, 80), QPointF(250, 180));
        const QRectF crop(100, 80, 150, 100);
        QCOMPARE(scene(window)->cropRect(), crop);
        scene(window)->setTool(ToolId::Move);
        settle();
        QCOMPARE(scene(window)->crop()->mode(), int(Cropper::Cropped));
        QCOMPARE(scene(window)->sceneRect(), crop);

        // The window smaller than the view: black all round it.
        QRect window100 = picView->mapFromScene(crop).boundingRect();
        QString wrong = firstWrongPixel(grab(picView), window100, 1);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

        // Zoomed in, the bars reach only the crop's edges, where the
        // viewport shows the picture from edge to edge.
        picView->scaleBy(6, true);
        settle();
        QScrollBar *hbar = picView->horizontalScrollBar();
        QScrollBar *vbar = picView->verticalScrollBar();
        QVERIFY(hbar->maximum() > 0 && vbar->maximum() > 0);
        const QWidget *port = picView->viewport();
        // Visits the four extreme scroll positions, where anything outside the crop would come
        // into sight first.
        for (const bool right : {false, true}) {
            for (const bool bottom : {false, true}) {
                hbar->setValue(right ? hbar->maximum() : hbar->minimum());
                vbar->setValue(bottom ? vbar->maximum() : vbar->minimum());
                const QRectF shown = picView->mapToScene(port->rect()).boundingRect();
                // Half a scene unit is 3 view pixels at this scale, room for the rounding of the
                // mapping. The lower limit on the width, 90 of 150, rules out passing with a tiny
                // visible area.
                const QRectF tolerated = crop.adjusted(-0.5, -0.5, 0.5, 0.5);
                QVERIFY2(tolerated.contains(shown), qPrintable(describe(shown)));
                QVERIFY2(shown.width() > crop.width() * 0.6, qPrintable(describe(shown)));
                // (The outermost pixels may lie on the crop's edge.)
                wrong = firstWrongPixel(grab(picView), port->rect(), 1);
                QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            }
        }
    }

    void editingShadesOutsideTheRectangle()
    {
        MainWindow window;
        QVERIFY(open(window));
        PicView *picView = view(window);
        // Taken with the tool active but no rectangle yet, so it shows the unshaded picture at the
        // same scale and place. Both images can then be compared pixel by pixel.
        const QImage plain = grab(picView);
        draw(picView, QPointF(100, 80), QPointF(300, 220));
        settle();
        const QImage shaded = grab(picView);

        // Returns an empty string for a match. The function passed in turns the plain pixel into
        // the wanted one, and each channel may differ by 2 because blending rounds differently
        // from the integer arithmetic here.
        const auto check = [&](const QPointF &scenePoint, const char *what, auto expected) {
            const QPoint p = picView->mapFromScene(scenePoint);
            const QRgb seen = shaded.pixel(p);
            const QRgb want = expected(plain.pixel(p));
            const bool close = std::abs(qRed(seen) - qRed(want)) <= 2
                               && std::abs(qGreen(seen) - qGreen(want)) <= 2
                               && std::abs(qBlue(seen) - qBlue(want)) <= 2;
            return close ? QString()
                         : QStringLiteral("%1 at (%2, %3): %4, expected %5")
                                   .arg(QLatin1String(what))
                                   .arg(p.x())
                                   .arg(p.y())
                                   .arg(describe(seen), describe(want));
        };
        const auto same = [](QRgb under) { return under; };
        // The shading takes away half of each channel.
        const auto half = [](QRgb under) {
            return qRgb(qRed(under) / 2, qGreen(under) / 2, qBlue(under) / 2);
        };
        // A light grey handle at opacity 0.8 over the picture. (Scene points
        // a fifth of a pixel into a view pixel name that pixel.)
        const auto handle = [](QRgb under) {
            // For a picture channel of 100 this gives 153.6 + 20 + 0.5, cut to 174.
            const auto mix = [](int picture) { return int(0.8 * 192 + 0.2 * picture + 0.5); };
            return qRgb(mix(qRed(under)), mix(qGreen(under)), mix(qBlue(under)));
        };
        QString wrong;
        // These points stay clear of the handles, which reach 4 units to either side of the edges.
        // The later loops run only while nothing is wrong, so the first failure is the one
        // reported.
        for (const QPointF &inside :
             {QPointF(120.2, 100.2), QPointF(200.2, 150.2), QPointF(290.2, 210.2)}) {
            if (wrong.isEmpty())
                wrong = check(inside, "inside", same);
        }
        for (const QPointF &outside :
             {QPointF(50.2, 40.2), QPointF(350.2, 250.2), QPointF(200.2, 60.2)}) {
            if (wrong.isEmpty())
                wrong = check(outside, "outside", half);
        }
        if (wrong.isEmpty())
            wrong = check(QPointF(200.2, 81.2), "top handle", handle);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void handlesBeyondThePictureAreCutOff()
    {
        MainWindow window;
        QVERIFY(open(window));
        PicView *picView = view(window);
        // Against the left edge: the left handles stick out of the picture.
        scene(window)->setCrop(QRectF(0, 80, 200, 140));
        settle();
        const QImage image = grab(picView);
        // Both pixels lie well inside the left handle's circle.
        const QPoint beyond = picView->mapFromScene(QPointF(-2.8, 150.2));
        const QPoint within = picView->mapFromScene(QPointF(1.2, 150.2));
        QVERIFY2(isBlack(image.pixel(beyond)), qPrintable(describe(image.pixel(beyond))));
        // The handle adds 0.8 * 192 = 153.6 by itself, so the grey is above 150 even over the
        // darkest picture.
        QVERIFY2(qGray(image.pixel(within)) > 150, qPrintable(describe(image.pixel(within))));
    }

    void handleSizeFollowsTheScale_data()
    {
        QTest::addColumn<int>("from"); // Manhattan length of the Zoom drag from the centre
        QTest::addColumn<int>("to");
        QTest::addColumn<double>("side");
        QTest::addColumn<double>("offset");
        // The side is 8 view pixels divided by the scale: 8 / 4 = 2 and 8 / 10 = 0.8. At 2 the
        // handle is centred by an offset of half its side. At 0.8 half would be 0.4, but the
        // offset is 0, so the handle extends right and down from its point.
        QTest::newRow("400 %: 2 wide, offset by 1") << 25 << 100 << 2.0 << 1.0;
        QTest::newRow("1000 %: 0.8 wide, not offset") << 10 << 100 << 0.8 << 0.0;
    }
    void handleSizeFollowsTheScale()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(double, side);
        QFETCH(double, offset);
        MainWindow window;
        QVERIFY(open(window));
        PicView *picView = view(window);
        const QRectF crop(100, 80, 200, 140);
        scene(window)->setCrop(crop);
        // A Zoom drag from 100 %; its end gives the crop item the scale.
        scene(window)->setTool(ToolId::Zoom);
        // The zoom factor is the ratio of the pointer's distances from the centre at the end and
        // at the start, so 25 to 100 gives 400 %. The drag runs along one axis, which makes its
        // Manhattan length the plain distance.
        const QPoint centre = picView->mapFromScene(picView->sceneRect().center());
        Input::drag(picView->viewport(), centre + QPoint(from, 0), centre + QPoint(to, 0), 1);
        QCOMPARE(scaleOf(picView), double(to) / from);
        scene(window)->setTool(ToolId::Crop);
        Cropper *cropper = scene(window)->crop();
        QCOMPARE(cropper->handleSide(), side);
        // Handle 0 tests a corner and handle 6 the middle of the bottom edge, at x = 100 + 200 / 2
        // = 200 and y = 220.
        QCOMPARE(cropper->handleRect(0),
                 QRectF(crop.left() - offset, crop.top() - offset, side, side));
        QCOMPARE(cropper->handleRect(6), QRectF(200 - offset, crop.bottom() - offset, side, side));

        // Hovering finds the handle where it is drawn.
        picView->centerOn(crop.topLeft());
        settle();
        QWidget *port = picView->viewport();
        // The centre of the drawn handle, which is the corner itself at 400 % but (100.4, 80.4) at
        // 1000 %. Aiming at the corner there would only touch the handle's edge.
        const QPointF onHandle = crop.topLeft() + QPointF(side / 2 - offset, side / 2 - offset);
        Input::move(port, picView->mapFromScene(onHandle));
        QCOMPARE(cropper->hoverFlags(), Cropper::Top | Cropper::Left);
        // At 400 % this is (102.2, 82.2), past a handle that ends at (101, 81). At 1000 % it is
        // (101, 81), two view pixels past one that ends at (100.8, 80.8).
        const QPointF pastHandle = crop.topLeft() + QPointF(side + 0.2, side + 0.2);
        Input::move(port, picView->mapFromScene(pastHandle));
        QCOMPARE(cropper->hoverFlags(), int(Cropper::Inside));
    }

    void turnedCropKeepsItsWindow()
    {
        MainWindow window;
        QVERIFY(open(window));
        PicScene *picScene = scene(window);
        PicView *picView = view(window);
        const QRectF crop(100, 50, 200, 100);
        draw(picView, crop.topLeft(), crop.bottomRight());
        picScene->setTool(ToolId::Move);
        QCOMPARE(picScene->sceneRect(), crop);

        // "Rotate Right" under the crop window: the window stays put.
        AppGlobals::undoStack->push(new TwundoCmd(picScene, TwundoCmd::Rotation, 90));
        settle();
        QCOMPARE(picScene->rotation(), 90.0);
        QCOMPARE(picScene->sceneRect(), crop);
        // Turned a quarter about its centre (200, 150), the picture covers (50, -50) to (350,
        // 350). The shift of (-50, 50) would bring its top-left corner back to the origin, but it
        // is held back while the crop window is shown so that the window does not move.
        QCOMPARE(picScene->crop()->owedShift(), QPointF(-50, 50));
        const QRect window100 = picView->mapFromScene(crop).boundingRect();
        QString wrong = firstWrongPixel(grab(picView), window100, 1);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // Remembers what the window shows of the turned picture. The 8 pixels cut off each side
        // leave out the area that handles will cover later, 4 pixels inwards from the edges.
        const QImage turned = grab(picView).copy(window100.adjusted(8, 8, -8, -8));

        // The Crop tool shows the whole turned picture, the rectangle moved
        // by the owed shift over the same part of the picture.
        picScene->setTool(ToolId::Crop);
        settle();
        // Width and height have changed places, and the picture's position now carries the shift.
        // Nothing may remain owed, or the next change of tool would apply it twice.
        QCOMPARE(picScene->sceneRect(), QRectF(0, 0, 300, 400));
        QCOMPARE(picScene->picture()->pos(), QPointF(-50, 50));
        const QRectF moved = crop.translated(-50, 50);
        QCOMPARE(picScene->cropRect(), moved);
        QCOMPARE(picScene->crop()->owedShift(), QPointF(0, 0));
        const QRect editing = picView->mapFromScene(moved).boundingRect();
        const QImage same = grab(picView).copy(editing.adjusted(8, 8, -8, -8));
        // An exact comparison: the inside of the rectangle must be unshaded and show the same
        // pixels, so a shift that is off by one pixel fails here.
        QCOMPARE(same, turned);
    }

    void keyboardCrop_data()
    {
        QTest::addColumn<double>("zoom"); // view scale, 1 = 100 %
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QRectF>("crop");
        QTest::addColumn<bool>("editing"); // still edited from the keyboard

        // The 400 x 300 picture shows whole: half of it, in its middle.
        const QRectF start(100, 75, 200, 150);
        QTest::newRow("N starts in the middle") << 1.0 << "N" << start << true;
        QTest::newRow("Right moves 10 pixels")
                << 1.0 << "N Right" << start.translated(10, 0) << true;
        QTest::newRow("Down twice, Up once")
                << 1.0 << "N Down Down Up" << start.translated(0, 10) << true;
        QTest::newRow("Ctrl+Left moves one pixel")
                << 1.0 << "N Ctrl+Left" << start.translated(-1, 0) << true;
        QTest::newRow("Shift+Right widens")
                << 1.0 << "N Shift+Right" << start.adjusted(0, 0, 10, 0) << true;
        QTest::newRow("Shift+Up lowers the bottom edge")
                << 1.0 << "N Shift+Up Ctrl+Shift+Up" << start.adjusted(0, 0, 0, -11) << true;
        QTest::newRow("moves stop at the edge")
                << 1.0 << QString("N ").repeated(1) + QString("Left ").repeated(15)
                << QRectF(0, 75, 200, 150) << true;
        QTest::newRow("grows to the edge") << 1.0 << "N " + QString("Shift+Right ").repeated(15)
                                           << QRectF(100, 75, 300, 150) << true;
        QTest::newRow("shrinks to the smallest kept")
                << 1.0 << "N " + QString("Shift+Left ").repeated(30)
                << QRectF(100, 75, Cropper::minimumSide, 150) << true;
        QTest::newRow("Escape drops it") << 1.0 << "N Right Escape" << QRectF(0, 0, 0, 0) << false;
        QTest::newRow("Return keeps it")
                << 1.0 << "N Right Return" << start.translated(10, 0) << false;
        QTest::newRow("Enter keeps it") << 1.0 << "N Enter" << start << false;
        QTest::newRow("N again starts afresh") << 1.0 << "N Right Shift+Down N" << start << true;
        // At 200 % the view shows (50, 25, 300 x 250) of the picture: the
        // rectangle is 150 x 125 about (200, 150), rounded to whole pixels; a step
        // of 10 view pixels is 5 picture pixels.
        QTest::newRow("200 %: half the part shown, steps of 5")
                << 2.0 << "N Right Shift+Down" << QRectF(130, 88, 150, 130) << true;
    }
    void keyboardCrop()
    {
        QFETCH(double, zoom);
        QFETCH(QString, keys);
        QFETCH(QRectF, crop);
        QFETCH(bool, editing);
        MainWindow window;
        QVERIFY(open(window));
        PicView *picView = view(window);
        if (zoom != 1) {
            // Without scroll bars the viewport keeps its 600 x 500 pixels.
            Keys::ScrollBarsWin.write(int(Qt::ScrollBarAlwaysOff));
            picView->loadPrefs();
            picView->scaleBy(zoom, true);
            picView->centerExactlyOn(QPointF(200, 150));
            settle();
        }
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(picView));
        type(keys);
        QVERIFY2(scene(window)->cropRect() == crop,
                 qPrintable(describe(scene(window)->cropRect())));
        QCOMPARE(scene(window)->crop()->isKeyEditing(), editing);
        // A rectangle kept from the keyboard brings the hint as one drawn does.
        const bool kept = !editing && !crop.isEmpty();
        QCOMPARE(PromptLog::instance().count(Prompts::Information), kept ? 1 : 0);
    }

    // While a rectangle is edited from the keyboard the arrows, Return and
    // Escape are the crop's; before and after, they are the commands' again,
    // and the edit is one undo step like a drawn one.
    void keyboardCropTakesItsKeysOnlyWhileEditing()
    {
        Keys::HintCropTool.write(false);
        MainWindow window;
        QVERIFY(Fixtures::writePicture(dir.filePath("a.png"), QSize(400, 300), "png"));
        QVERIFY(open(window, QStringLiteral("b.png")));
        PicScene *picScene = scene(window);
        QCOMPARE(shownState(picScene)->name, QStringLiteral("b.png"));

        type("N Left Down");
        QCOMPARE(picScene->cropRect(), QRectF(90, 85, 200, 150));
        QCOMPARE(shownState(picScene)->name, QStringLiteral("b.png")); // Left stayed here
        QCOMPARE(window.views()->currentBaseView(),
                 window.views()->view(ViewId::Image)); // and so did Down
        type("Return");
        QCOMPARE(window.views()->currentBaseView(),
                 window.views()->view(ViewId::Image)); // Return only kept it

        // The rectangle is kept; choosing another tool shows it and makes
        // the step that Undo takes back.
        picScene->setTool(ToolId::Move);
        QCOMPARE(picScene->sceneRect(), QRectF(90, 85, 200, 150));
        AppGlobals::undoStack->undo();
        QCOMPARE(picScene->cropRect(), QRectF(0, 0, 0, 0));

        // Outside a keyboard edit, N does nothing and Left is Previous Image.
        type("N");
        QCOMPARE(picScene->cropRect(), QRectF(0, 0, 0, 0));
        type("Left");
        QTRY_COMPARE(shownState(picScene)->name, QStringLiteral("a.png"));
    }

    // The key that starts a keyboard crop is no command's, and the help
    // page's cropping section names it.
    void cropStartKeyIsFreeAndNamedInHelp()
    {
        MainWindow window;
        QVERIFY(start(window));
        const QKeySequence startKey(PicView::cropStartKey);
        for (const QAction *action : window.findChildren<QAction *>()) {
            for (const QKeySequence &key : action->shortcuts())
                QVERIFY2(key != startKey, qPrintable(action->text()));
        }
        for (const QShortcut *shortcut : window.findChildren<QShortcut *>())
            QVERIFY(shortcut->key() != startKey);
        QFile page(QStringLiteral(":/help/winhelp.html"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        const int section = html.indexOf(QLatin1String("<a name=\"ViewCropKeys\">"));
        QVERIFY(section >= 0);
        const QString named = QStringLiteral("<b>%1</b>").arg(startKey.toString());
        QVERIFY2(html.indexOf(named, section) > section, qPrintable(named));
    }

    // Zoomed in, the view follows the edge the keys move out of sight.
    void keyboardCropStaysInSight()
    {
        Keys::HintCropTool.write(false);
        MainWindow window;
        QVERIFY(open(window));
        PicView *picView = view(window);
        picView->scaleBy(4, true);
        picView->centerExactlyOn(QPointF(200, 150));
        settle();
        // (An edge on the picture's edge lies on the viewport's border.)
        const QRect port = picView->viewport()->rect().adjusted(-1, -1, 1, 1);
        type("N " + QString("Right ").repeated(80));
        QRectF crop = scene(window)->cropRect();
        QCOMPARE(crop.right(), 400.0); // at the picture's edge
        QPointF edge = picView->mapFromScene(QPointF(crop.right(), crop.center().y()));
        QVERIFY2(port.contains(edge.toPoint()), qPrintable(describe(crop)));
        type(QString("Shift+Down ").repeated(60));
        crop = scene(window)->cropRect();
        QCOMPARE(crop.bottom(), 300.0);
        edge = picView->mapFromScene(crop.bottomRight());
        QVERIFY2(port.contains(edge.toPoint()), qPrintable(describe(crop)));
    }

    // The mouse takes over a rectangle started from the keyboard.
    void mouseEndsAKeyboardEdit()
    {
        MainWindow window;
        QVERIFY(open(window));
        PicView *picView = view(window);
        type("N");
        QVERIFY(scene(window)->crop()->isKeyEditing());
        draw(picView, QPointF(20, 20), QPointF(120, 120));
        QCOMPARE(scene(window)->cropRect(), QRectF(20, 20, 100, 100));
        QVERIFY(!scene(window)->crop()->isKeyEditing());
        type("Right");
        QCOMPARE(scene(window)->cropRect(), QRectF(20, 20, 100, 100));
    }
};

// The test class is declared in a source file, so its moc output has to be included after the
// class definition.
VARNEL_TEST_MAIN(TestCropper)
#include "tst_cropper.moc"
