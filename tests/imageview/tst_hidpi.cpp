// The program on screens of other factors, in a real window on an X server:
// each case runs a child of this program with QT_SCALE_FACTOR set, which
// reads the screen back from the X root window in device pixels.

#include "childrun.h"
#include "testfolder.h"
#include "testhome.h"

#include "app/fstoolbar.h"
#include "app/highdpi.h"
#include "app/proxytoolbar.h"
#include "browser/thumb.h"
#include "browser/thumbscene.h"
#include "decode/guardedreader.h"
#include "imageview/cropper.h"
#include "imageview/toolids.h"
#include "viewharness.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QWindow>
#include <QtTest>

#include <cstdio>
#include <functional>

// Last: Xlib's macros (None, Bool...) clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

using namespace ViewHarness;

namespace {

const char childOption[] = "--hidpi-child";

// A checkerboard of single pixels, white at the top-left corner. Odd sides:
// the picture is centred on a fraction of a pixel in an even viewport.
QImage checker(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

// The white pixels' bounding box within area of shot, and the pixels inside
// it that are not the checker's exact black or white.
QJsonObject readChecker(const QImage &shot, const QRect &area)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((shot.pixel(x, y) & 0xffffff) == 0xffffff)
                box |= QRect(x, y, 1, 1);
    int wrong = 0;
    QString first;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb want = (x - box.left() + y - box.top()) % 2 ? 0x000000 : 0xffffff;
            const QRgb got = shot.pixel(x, y) & 0xffffff;
            if (got != want && wrong++ == 0)
                first = QStringLiteral("(%1, %2) is #%3, not #%4")
                                .arg(x - box.left())
                                .arg(y - box.top())
                                .arg(got, 6, 16, QLatin1Char('0'))
                                .arg(want, 6, 16, QLatin1Char('0'));
        }
    }
    return QJsonObject {{"width", box.width()},
                        {"height", box.height()},
                        {"wrong", wrong},
                        {"firstWrong", first}};
}

// The X screen as it is now, in device pixels.
QImage grabScreen()
{
    QCoreApplication::processEvents();
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
            QImage::Format_RGB32);
}

// The viewport's rectangle on the X screen, in device pixels, less a margin.
QRect deviceArea(const QWidget *port, double ratio)
{
    const QPoint global = port->mapToGlobal(QPoint(0, 0));
    return QRect(qRound(global.x() * ratio),
                 qRound(global.y() * ratio),
                 qRound(port->width() * ratio),
                 qRound(port->height() * ratio))
            .adjusted(2, 2, -2, -2);
}

// Shows the checker at Actual Size (turned by turn degrees first) and reads
// it back from the screen once it is drawn (bounded wait).
QJsonObject checkerRun(MainWindow &window, const QString &path, double turn)
{
    window.openFile(path);
    settle();
    PicScene *scene = window.imageScene();
    PicView *view = scene->picView();
    if (turn != 0)
        scene->setRotation(turn, true);
    scene->zoomBy(ZoomKind::ActualSize);
    settle();
    const QSize picture = scene->sceneRect().size().toSize();
    QJsonObject seen;
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTest::qWait(40);
        seen = readChecker(grabScreen(), deviceArea(view->viewport(), view->deviceRatio()));
        if (seen["width"].toInt() == picture.width() && seen["height"].toInt() == picture.height()
            && seen["wrong"].toInt() == 0)
            break;
    }
    seen["deviceScale"] = scene->zoomScale();
    seen["pictureWidth"] = picture.width();
    seen["pictureHeight"] = picture.height();
    return seen;
}

// Share of the icon's 2 x 2 blocks (at even positions, not wholly
// transparent) whose four pixels are not all the same: 0 for a picture
// enlarged by pixel doubling.
double blockDetail(const QImage &image)
{
    int blocks = 0;
    int detailed = 0;
    for (int y = 0; y + 1 < image.height(); y += 2) {
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb a = image.pixel(x, y);
            const QRgb b = image.pixel(x + 1, y);
            const QRgb c = image.pixel(x, y + 1);
            const QRgb d = image.pixel(x + 1, y + 1);
            if (qAlpha(a) == 0 && qAlpha(b) == 0 && qAlpha(c) == 0 && qAlpha(d) == 0)
                continue;
            ++blocks;
            if (!(a == b && b == c && c == d))
                ++detailed;
        }
    }
    return blocks ? double(detailed) / blocks : 0;
}

// The mean width (device pixels) of the icon's outline edges: runs of partly
// transparent pixels between a transparent and an opaque one, along rows and
// columns. A sharp drawing keeps its edges about one pixel wide at any size;
// a picture enlarged smoothly widens them by the enlargement.
double edgeWidth(const QImage &image)
{
    int edges = 0;
    int widths = 0;
    const auto scan = [&](int count, int length, const std::function<int(int, int)> &alpha) {
        for (int line = 0; line < count; ++line) {
            int run = 0;
            int from = -1; // 0 transparent, 1 opaque, -1 none yet
            for (int i = 0; i < length; ++i) {
                const int a = alpha(line, i);
                const int kind = a <= 25 ? 0 : a >= 230 ? 1 : -1;
                if (kind < 0) {
                    ++run;
                    continue;
                }
                if (from >= 0 && kind != from && run > 0) {
                    ++edges;
                    widths += run;
                }
                from = kind;
                run = 0;
            }
        }
    };
    scan(image.height(), image.width(), [&](int y, int x) { return qAlpha(image.pixel(x, y)); });
    scan(image.width(), image.height(), [&](int x, int y) { return qAlpha(image.pixel(x, y)); });
    return edges ? double(widths) / edges : 0;
}

// The icons of the main tool bar and of the full-screen bar as the style asks
// for them: at the window's factor.
QJsonObject iconRun(MainWindow &window)
{
    QJsonArray icons;
    FSToolBar fullScreenBar(&window);
    for (QToolBar *bar : {window.findChild<QToolBar *>(), fullScreenBar.tools()}) {
        if (!bar)
            continue;
        for (QAction *action : bar->actions()) {
            if (action->icon().isNull())
                continue;
            const QPixmap pixmap = action->icon().pixmap(window.windowHandle(), bar->iconSize());
            const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
            icons.append(QJsonObject {{"name", action->text()},
                                      {"logical", bar->iconSize().width()},
                                      {"width", image.width()},
                                      {"height", image.height()},
                                      {"ratio", pixmap.devicePixelRatio()},
                                      {"detail", blockDetail(image)},
                                      {"edge", edgeWidth(image)}});
        }
    }
    return QJsonObject {{"icons", icons}};
}

// Shows the checker at Actual Size on the first screen, moves the window to
// the second (of another factor) and reads the checker back from there.
QJsonObject moveRun(MainWindow &window, const QString &path)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        return QJsonObject {{"screens", screens.size()}};
    window.openFile(path);
    settle();
    PicScene *scene = window.imageScene();
    PicView *view = scene->picView();
    scene->zoomBy(ZoomKind::ActualSize);
    settle();
    const double before = scene->zoomScale();
    const QPointF centre = scene->viewCenter();
    QScreen *target = screens.at(1);
    window.windowHandle()->setScreen(target);
    window.move(target->geometry().topLeft());
    settle();
    const QSize picture = scene->sceneRect().size().toSize();
    QJsonObject seen;
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTest::qWait(40);
        const QImage shot = target->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        // The target screen's own pixels: the viewport relative to it.
        QRect area = deviceArea(view->viewport(), view->deviceRatio());
        area.translate(-qRound(target->geometry().x() * target->devicePixelRatio()),
                       -qRound(target->geometry().y() * target->devicePixelRatio()));
        seen = readChecker(shot, area & shot.rect());
        seen["area"] = QJsonArray {area.x(), area.y(), area.width(), area.height()};
        if (seen["width"].toInt() >= qMin(picture.width(), area.width())
            && seen["height"].toInt() >= qMin(picture.height(), area.height())
            && seen["wrong"].toInt() == 0)
            break;
    }
    seen["screens"] = screens.size();
    seen["deviceScaleBefore"] = before;
    seen["deviceScale"] = scene->zoomScale();
    seen["ratioAfter"] = view->deviceRatio();
    seen["pictureWidth"] = picture.width();
    seen["pictureHeight"] = picture.height();
    const QPointF moved = scene->viewCenter() - centre;
    seen["centreMovedX"] = moved.x();
    seen["centreMovedY"] = moved.y();
    return seen;
}

// With the Crop tool, the extent (device pixels) of the crop rectangle's
// top-left handle on the screen: the bright blob about that corner over a
// dark grey picture.
QJsonObject handleRun(MainWindow &window, const QString &path)
{
    window.openFile(path);
    settle();
    PicScene *scene = window.imageScene();
    PicView *view = scene->picView();
    scene->setTool(ToolId::Crop);
    const QRectF crop(60, 50, 120, 80);
    scene->setCrop(crop);
    settle();
    const double ratio = view->deviceRatio();
    const QPointF corner = view->viewportTransform().map(crop.topLeft());
    const QPoint global = view->viewport()->mapToGlobal(QPoint(0, 0));
    const QPoint device((global.x() + corner.x()) * ratio, (global.y() + corner.y()) * ratio);
    QRect blob;
    for (int attempt = 0; attempt < 50 && blob.isEmpty(); ++attempt) {
        QTest::qWait(40);
        const QImage shot = grabScreen();
        for (int y = device.y() - 30; y <= device.y() + 30; ++y)
            for (int x = device.x() - 30; x <= device.x() + 30; ++x)
                if (shot.rect().contains(x, y) && qGray(shot.pixel(x, y)) > 150)
                    blob |= QRect(x, y, 1, 1);
    }
    return QJsonObject {{"handleWidth", blob.width()},
                        {"handleHeight", blob.height()},
                        {"handleScene", scene->crop()->handleSide()}};
}

// Slides the full-screen bar in and out again over a black picture, then
// reads back from the screen the viewport's rows the bar slid over: the
// pixels there that are not the view's black are what the bar left behind.
QJsonObject barRun(MainWindow &window, const QString &path)
{
    window.openFile(path);
    settle();
    PicScene *scene = window.imageScene();
    PicView *view = scene->picView();
    ProxyToolBar *proxy = scene->toolBarProxy();
    const auto slid = [proxy](int direction) {
        return QTest::qWaitFor(
                [=] { return proxy->slideDirection() == direction && !proxy->isSliding(); }, 10000);
    };
    proxy->setViewCurrent(true);
    proxy->setWindowFullScreen(true); // in use: it slides in
    if (!slid(1))
        return QJsonObject {{"slidIn", false}};
    const int barHeight = proxy->slidingBar()->height();
    // The pointer leaves it, well below its strip.
    proxy->mouseMoved(QPoint(1, view->viewport()->height() - 1));
    if (!slid(-1))
        return QJsonObject {{"slidOut", false}};
    const double ratio = view->deviceRatio();
    QRect band = deviceArea(view->viewport(), ratio);
    band.setHeight(qRound((barHeight + 2) * ratio));
    int left = 0;
    for (int attempt = 0; attempt < 25; ++attempt) {
        QTest::qWait(40);
        const QImage shot = grabScreen();
        left = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                if (shot.rect().contains(x, y) && qGray(shot.pixel(x, y)) > 8)
                    ++left;
        if (left == 0)
            break;
    }
    return QJsonObject {{"left", left},
                        {"barHeight", barHeight},
                        {"band", QJsonArray {band.x(), band.y(), band.width(), band.height()}}};
}

// A picture of 2 x 2-pixel black and white squares, white at the top-left.
QImage squares(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, (x / 2 + y / 2) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

// The folder's one thumbnail: its image as decoded and, read back from the
// screen, the pixels of its box that are not those of the picture's squares
// drawn one picture pixel per device pixel.
QJsonObject thumbRun(MainWindow &window, const QString &folder)
{
    // Room for the parent entry, the sub-folder and the picture in one row.
    window.resize(window.size() + QSize(180, 0));
    settle();
    window.openFolder(folder);
    ThumbScene *browser = window.browserScene();
    const auto thumb = [browser]() -> const Thumb * {
        for (const Thumb *cell : browser->thumbnails())
            if (cell->thumbImage() && !cell->thumbImage()->isNull()
                && cell->entryKind() == Thumb::Picture)
                return cell;
        return nullptr;
    };
    if (!QTest::qWaitFor([&] { return thumb() != nullptr; }, 20000))
        return QJsonObject {{"thumbnail", false}};
    settle();
    const Thumb *cell = thumb();
    const QImage *image = cell->thumbImage();
    BaseView *view = window.views()->view(ViewId::Browser);
    const double ratio = view->viewport()->devicePixelRatioF();
    const QPoint corner = view->mapFromScene(cell->scenePos() + QPointF(cell->imageOffset()));
    const QPoint global = view->viewport()->mapToGlobal(corner);
    const QRect box(qRound(global.x() * ratio),
                    qRound(global.y() * ratio),
                    image->width(),
                    image->height());
    int wrong = 0;
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTest::qWait(40);
        const QImage shot = grabScreen();
        wrong = 0;
        for (int y = 0; y < box.height(); ++y)
            for (int x = 0; x < box.width(); ++x)
                if ((shot.pixel(box.x() + x, box.y() + y) & 0xffffff)
                    != ((x / 2 + y / 2) % 2 ? 0u : 0xffffffu))
                    ++wrong;
        if (wrong == 0)
            break;
    }
    int iconWidth = 0;
    double iconRatio = 0;
    for (const Thumb *entry : browser->thumbnails()) {
        if (entry->entryKind() == Thumb::Folder && entry->thumbImage()) {
            iconWidth = entry->thumbImage()->width();
            iconRatio = entry->thumbImage()->devicePixelRatio();
        }
    }
    const QDir cache(qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/thumbnails"));
    return QJsonObject {{"thumbnail", true},
                        {"folderIconWidth", iconWidth},
                        {"folderIconRatio", iconRatio},
                        {"normalCached",
                         QDir(cache.filePath("normal")).entryList({"*.png"}).size()},
                        {"largeCached", QDir(cache.filePath("large")).entryList({"*.png"}).size()},
                        {"imageWidth", image->width()},
                        {"imageHeight", image->height()},
                        {"imageRatio", image->devicePixelRatio()},
                        {"box", Thumb::thumbSize()},
                        {"wrongOnScreen", wrong}};
}

// With the Zoom tool over the picture, the cursor as the X server has it
// (its image and hot spot in device pixels).
QJsonObject cursorRun(MainWindow &window, const QString &path)
{
    window.openFile(path);
    settle();
    PicScene *scene = window.imageScene();
    PicView *view = scene->picView();
    QApplication::setActiveWindow(&window);
    scene->setTool(ToolId::Zoom);
    const QWidget *port = view->viewport();
    QCursor::setPos(port->mapToGlobal(QPoint(port->width() / 2, port->height() / 2)));
    settle();
    QJsonObject seen;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return seen;
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTest::qWait(40);
        XFixesCursorImage *image = XFixesGetCursorImage(display);
        if (!image)
            continue;
        seen = QJsonObject {{"width", image->width},
                            {"height", image->height},
                            {"hotX", image->xhot},
                            {"hotY", image->yhot}};
        XFree(image);
        if (seen["width"].toInt() > 16) // the server's own arrow is smaller
            break;
    }
    XCloseDisplay(display);
    return seen;
}

// A view changed and left at this factor, or only looked at: the state as
// stored and the view as shown.
QJsonObject viewRun(MainWindow &window, const QString &path, bool change)
{
    window.openFile(path);
    settle();
    PicScene *scene = window.imageScene();
    PicView *view = scene->picView();
    if (change) {
        scene->setCrop(QRectF(41, 33, 260, 190));
        scene->zoomBy(ZoomKind::In);
        scene->zoomBy(ZoomKind::In);
        settle();
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + 37);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() - 23);
        settle();
        scene->recordCurrent();
    }
    const PicState *state = shownState(scene);
    if (!state)
        return QJsonObject {{"shown", false}};
    const QPointF centre = scene->viewCenter();
    const QRectF crop = scene->cropRect();
    return QJsonObject {{"zoomx", state->zoomx},
                        {"zoomy", state->zoomy},
                        {"centerx", state->centerx},
                        {"centery", state->centery},
                        {"cropx", state->crop.x()},
                        {"cropy", state->crop.y()},
                        {"cropw", state->crop.width()},
                        {"croph", state->crop.height()},
                        {"viewZoomx", view->zoomRatios().x()},
                        {"viewZoomy", view->zoomRatios().y()},
                        {"viewCenterx", centre.x()},
                        {"viewCentery", centre.y()},
                        {"viewCropx", crop.x()},
                        {"viewCropy", crop.y()},
                        {"viewCropw", crop.width()},
                        {"viewCroph", crop.height()},
                        {"viewScale", scaleOf(view)}};
}

// One run at the factor of its environment: "checker" and "checker-turned"
// read Actual Size back from the screen, "icons" the icons' pixmaps,
// "change" and "look" a remembered view. Prints one line of JSON.
int hidpiChild(int argc, char *argv[])
{
    if (argc < 4)
        return 2;
    const QString phase = QString::fromLocal8Bit(argv[2]);
    const QString path = QString::fromLocal8Bit(argv[3]);
    QJsonObject seen;
    {
        MainWindow window;
        if (!start(window) || !sizeView(window, QSize(300, 200)))
            return 3;
        if (phase == QLatin1String("checker"))
            seen = checkerRun(window, path, 0);
        else if (phase == QLatin1String("checker-turned"))
            seen = checkerRun(window, path, 90);
        else if (phase == QLatin1String("cursor"))
            seen = cursorRun(window, path);
        else if (phase == QLatin1String("thumbs"))
            seen = thumbRun(window, path);
        else if (phase == QLatin1String("handles"))
            seen = handleRun(window, path);
        else if (phase == QLatin1String("move"))
            seen = moveRun(window, path);
        else if (phase == QLatin1String("icons"))
            seen = iconRun(window);
        else if (phase == QLatin1String("bar"))
            seen = barRun(window, path);
        else
            seen = viewRun(window, path, phase == QLatin1String("change"));
        seen["ratio"] = window.devicePixelRatioF();
        window.close();
    } // the destructor commits the view to the store
    std::printf("%s\n", QJsonDocument(seen).toJson(QJsonDocument::Compact).constData());
    return 0;
}

QString text(const QJsonObject &seen)
{
    return QString::fromUtf8(QJsonDocument(seen).toJson(QJsonDocument::Compact));
}

} // namespace

class TestHiDpi : public QObject
{
    Q_OBJECT

    TestFolder dir;

    // Runs a child and returns the line of JSON it printed.
    static QJsonObject runChild(const QProcessEnvironment &environment,
                                const QString &phase,
                                const QString &path)
    {
        return runChildForJson(environment, {QString::fromLatin1(childOption), phase, path}, phase);
    }

    // Runs a child on a screen of the scale factor and returns what it
    // printed. A factor "dpi N" is the screen's own, from a desktop's font
    // resolution (as Xft.dpi sets it); any other is QT_SCALE_FACTOR over a
    // screen of 96 dpi (Xvfb's own 100 dpi would add 4 %).
    static QJsonObject run(const QString &factor, const QString &phase, const QString &path)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Nothing of the desktop the tests run from.
        for (const char *name : {"QT_SCREEN_SCALE_FACTORS",
                                 "QT_AUTO_SCREEN_SCALE_FACTOR",
                                 "QT_SCALE_FACTOR_ROUNDING_POLICY",
                                 "QT_ENABLE_HIGHDPI_SCALING"})
            environment.remove(QString::fromLatin1(name));
        if (factor.startsWith(QLatin1String("dpi "))) {
            environment.insert(QStringLiteral("QT_FONT_DPI"), factor.mid(4));
        } else {
            environment.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("96"));
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), factor);
        }
        return runChild(environment, phase, path);
    }

    // The device pixel ratio a factor of run() gives: a desktop's 120, 144
    // or 168 dpi is kept as 1.25, 1.5 or 1.75, not rounded to a whole number.
    static double ratioOf(const QString &factor)
    {
        return factor.startsWith(QLatin1String("dpi ")) ? factor.mid(4).toDouble() / 96
                                                        : factor.toDouble();
    }

private slots:
    void init() { TestHome::reset(); }

    // Actual Size puts each picture pixel on one device pixel, unsmoothed:
    // the checker comes back from the screen at its own size in device
    // pixels with every pixel black or white (a smoothed or doubled checker
    // comes out grey, or twice as large).
    void actualSizeIsExactOnTheScreen_data()
    {
        QTest::addColumn<QString>("factor");
        QTest::addColumn<QString>("phase");
        for (const char *factor : {"1", "1.25", "1.5", "2", "dpi 168"}) {
            QTest::addRow("factor %s", factor) << factor << "checker";
            QTest::addRow("factor %s, turned", factor) << factor << "checker-turned";
        }
    }

    void actualSizeIsExactOnTheScreen()
    {
        QFETCH(QString, factor);
        QFETCH(QString, phase);
        const QString path = dir.filePath(QStringLiteral("checker.png"));
        QVERIFY(checker(QSize(61, 45)).save(path));
        const QJsonObject seen = run(factor, phase, path);
        QVERIFY(!seen.isEmpty());
        QVERIFY2(qFuzzyCompare(seen["ratio"].toDouble(), ratioOf(factor)), qPrintable(text(seen)));
        QVERIFY2(qFuzzyCompare(seen["deviceScale"].toDouble(), 1.0), qPrintable(text(seen)));
        QVERIFY2(seen["width"].toInt() == seen["pictureWidth"].toInt()
                         && seen["height"].toInt() == seen["pictureHeight"].toInt(),
                 qPrintable(text(seen)));
        QVERIFY2(seen["wrong"].toInt() == 0, qPrintable(text(seen)));
    }

    // The tool-bar icons are drawn from their artwork at the device size,
    // not enlarged from the smaller picture.
    void iconsHaveDetailAtTheDeviceSize_data()
    {
        QTest::addColumn<QString>("factor");
        QTest::newRow("factor 1") << "1";
        QTest::newRow("factor 1.5") << "1.5";
        QTest::newRow("factor 2") << "2";
        QTest::newRow("dpi 120") << "dpi 120";
    }

    void iconsHaveDetailAtTheDeviceSize()
    {
        QFETCH(QString, factor);
        const QJsonObject seen = run(factor, QStringLiteral("icons"), QString(QLatin1Char('-')));
        const QJsonArray icons = seen["icons"].toArray();
        QVERIFY2(icons.size() > 10, qPrintable(text(seen)));
        const double ratio = ratioOf(factor);
        QVERIFY2(qFuzzyCompare(seen["ratio"].toDouble(), ratio), qPrintable(text(seen)));
        // The same icons at factor 1, where they are the pictures drawn for them.
        const QJsonArray own = factor == QLatin1String("1")
                                       ? icons
                                       : run(QStringLiteral("1"),
                                             QStringLiteral("icons"),
                                             QString(QLatin1Char('-')))["icons"]
                                                 .toArray();
        QCOMPARE(own.size(), icons.size());
        for (int i = 0; i < icons.size(); ++i) {
            const QJsonObject icon = icons.at(i).toObject();
            const QJsonObject atOne = own.at(i).toObject();
            QCOMPARE(icon["name"], atOne["name"]);
            // As sharp as at factor 1: outline edges as wide in device pixels.
            QVERIFY2(icon["edge"].toDouble() <= atOne["edge"].toDouble() + 0.6,
                     qPrintable(QStringLiteral("%1\nat 1: %2").arg(text(icon), text(atOne))));
            const int device = qRound(icon["logical"].toInt() * ratio);
            QVERIFY2(icon["width"].toInt() == device && icon["height"].toInt() == device,
                     qPrintable(text(icon)));
            QVERIFY2(qFuzzyCompare(icon["ratio"].toDouble(), ratio), qPrintable(text(icon)));
            // Anti-aliased edges of a real drawing leave few 2 x 2 blocks of
            // one colour only where the artwork is flat.
            QVERIFY2(icon["detail"].toDouble() > 0.15, qPrintable(text(icon)));
        }
    }

    // Thumbnails are decoded and drawn at the screen's device pixels: a
    // picture of 240 pixels fills the 120-pixel box at factor 2 one picture
    // pixel per device pixel (a 120-pixel thumbnail enlarged would turn its
    // squares grey); at 1.5 it is decoded at 180 pixels.
    void thumbnailsAtDevicePixels_data()
    {
        QTest::addColumn<QString>("factor");
        QTest::addColumn<int>("side");
        QTest::newRow("factor 1") << "1" << 120;
        QTest::newRow("factor 1.5") << "1.5" << 180;
        QTest::newRow("factor 2") << "2" << 240;
    }

    void thumbnailsAtDevicePixels()
    {
        QFETCH(QString, factor);
        QFETCH(int, side);
        QDir(dir.path()).mkpath(QStringLiteral("squares/inner"));
        const QString folder = dir.filePath(QStringLiteral("squares"));
        QVERIFY(squares(240).save(folder + QStringLiteral("/squares.png")));
        const QJsonObject seen = run(factor, QStringLiteral("thumbs"), folder);
        QVERIFY2(seen["thumbnail"].toBool(), qPrintable(text(seen)));
        QVERIFY2(seen["box"].toInt() == 120, qPrintable(text(seen)));
        QVERIFY2(seen["imageWidth"].toInt() == side && seen["imageHeight"].toInt() == side,
                 qPrintable(text(seen)));
        QVERIFY2(qFuzzyCompare(seen["imageRatio"].toDouble(), ratioOf(factor)),
                 qPrintable(text(seen)));
        if (side == 240)
            QVERIFY2(seen["wrongOnScreen"].toInt() == 0, qPrintable(text(seen)));
        // Kept in the shared cache's large size once the device needs more than 128.
        QVERIFY2(seen[side > 128 ? "largeCached" : "normalCached"].toInt() == 1,
                 qPrintable(text(seen)));
        // The folder icon is drawn from its artwork at the device size too.
        QVERIFY2(seen["folderIconWidth"].toInt() == side
                         && qFuzzyCompare(seen["folderIconRatio"].toDouble(), ratioOf(factor)),
                 qPrintable(text(seen)));
    }

    // The tool cursors keep their size on the screen (32 view pixels) with
    // the hot spot in their middle, as the X server shows them.
    void toolCursorsScale_data()
    {
        QTest::addColumn<QString>("factor");
        QTest::newRow("factor 1") << "1";
        QTest::newRow("factor 1.5") << "1.5";
        QTest::newRow("factor 2") << "2";
    }

    void toolCursorsScale()
    {
        QFETCH(QString, factor);
        const QString path = dir.filePath(QStringLiteral("grey.png"));
        QImage grey(200, 150, QImage::Format_RGB32);
        grey.fill(qRgb(64, 64, 64));
        QVERIFY(grey.save(path));
        const QJsonObject seen = run(factor, QStringLiteral("cursor"), path);
        const int side = qRound(32 * ratioOf(factor));
        QVERIFY2(seen["width"].toInt() == side && seen["height"].toInt() == side,
                 qPrintable(text(seen)));
        QVERIFY2(seen["hotX"].toInt() == side / 2 && seen["hotY"].toInt() == side / 2,
                 qPrintable(text(seen)));
    }

    // The crop handles keep their size in view pixels: 8 at factor 1, 12 at
    // 1.5, 16 device pixels at 2.
    void cropHandlesScale_data()
    {
        QTest::addColumn<QString>("factor");
        QTest::newRow("factor 1") << "1";
        QTest::newRow("factor 1.5") << "1.5";
        QTest::newRow("factor 2") << "2";
    }

    void cropHandlesScale()
    {
        QFETCH(QString, factor);
        const QString path = dir.filePath(QStringLiteral("grey.png"));
        QImage grey(200, 150, QImage::Format_RGB32);
        grey.fill(qRgb(64, 64, 64));
        QVERIFY(grey.save(path));
        const QJsonObject seen = run(factor, QStringLiteral("handles"), path);
        QVERIFY(!seen.isEmpty());
        const double expected = 8 * ratioOf(factor);
        // The ellipse's anti-aliased rim may add or lose a pixel each side.
        QVERIFY2(std::abs(seen["handleWidth"].toInt() - expected) <= 2
                         && std::abs(seen["handleHeight"].toInt() - expected) <= 2,
                 qPrintable(text(seen)));
    }

    // The full-screen bar leaves nothing of itself behind when it slides
    // away, also where its steps of two pixels end between device pixels
    // (at 1.25 every other step, at 1.75 every step).
    void fullScreenBarLeavesNoTrail_data()
    {
        QTest::addColumn<QString>("factor");
        QTest::newRow("factor 1") << "1";
        QTest::newRow("factor 1.25") << "1.25";
        QTest::newRow("factor 1.5") << "1.5";
        QTest::newRow("factor 1.75") << "1.75";
    }

    void fullScreenBarLeavesNoTrail()
    {
        QFETCH(QString, factor);
        const QString path = dir.filePath(QStringLiteral("black.png"));
        QImage black(40, 20, QImage::Format_RGB32);
        black.fill(Qt::black);
        QVERIFY(black.save(path));
        const QJsonObject seen = run(factor, QStringLiteral("bar"), path);
        QVERIFY2(seen.contains("left"), qPrintable(text(seen)));
        QVERIFY2(seen["left"].toInt() == 0, qPrintable(text(seen)));
    }

    // A window moved from a screen of factor 1 to one of factor 2 redraws at
    // the new factor, and a picture at Actual Size stays one picture pixel
    // per device pixel there. The two screens are those of an X server of
    // this test's own (two Xinerama heads, no RandR, so that the X11
    // platform makes a screen of each).
    void movingToAScreenOfAnotherFactor()
    {
        QProcess server;
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"),
                      QStringLiteral("1"),
                      QStringLiteral("+xinerama"),
                      QStringLiteral("-extension"),
                      QStringLiteral("RANDR"),
                      QStringLiteral("-screen"),
                      QStringLiteral("0"),
                      QStringLiteral("640x480x24"),
                      QStringLiteral("-screen"),
                      QStringLiteral("1"),
                      QStringLiteral("640x480x24"),
                      QStringLiteral("-nolisten"),
                      QStringLiteral("tcp")});
        QVERIFY(server.waitForStarted(10000));
        QString display;
        for (int i = 0; i < 100 && display.isEmpty(); ++i) {
            server.waitForReadyRead(100);
            display = QString::fromLatin1(server.readAllStandardOutput()).trimmed();
        }
        QVERIFY2(!display.isEmpty(), server.readAllStandardError().constData());
        // Larger than the view on either screen: the centre is the view's own.
        const QString path = dir.filePath(QStringLiteral("large checker.png"));
        QVERIFY(checker(QSize(401, 301)).save(path));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + display);
        environment.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("96"));
        environment.insert(QStringLiteral("QT_SCREEN_SCALE_FACTORS"), QStringLiteral("1;2"));
        const QJsonObject seen = runChild(environment, QStringLiteral("move"), path);
        server.terminate();
        server.waitForFinished(5000);
        QVERIFY(!seen.isEmpty());
        QVERIFY2(seen["screens"].toInt() == 2, qPrintable(text(seen)));
        QVERIFY2(seen["ratioAfter"].toDouble() == 2, qPrintable(text(seen)));
        QVERIFY2(seen["deviceScaleBefore"].toDouble() == 1
                         && near(seen["deviceScale"].toDouble(), 1),
                 qPrintable(text(seen)));
        // The view shows part of the picture: the checker fills it exactly.
        QVERIFY2(seen["width"].toInt() > 100 && seen["height"].toInt() > 50
                         && seen["wrong"].toInt() == 0,
                 qPrintable(text(seen)));
        // The same picture point in the middle, to within a view pixel (two
        // picture pixels at Actual Size on the screen of factor 2).
        QVERIFY2(std::abs(seen["centreMovedX"].toDouble()) <= 2
                         && std::abs(seen["centreMovedY"].toDouble()) <= 2,
                 qPrintable(text(seen)));
    }

    // A view left on a screen of factor 2 comes back the same on one of
    // factor 1: zoom ratios, centre and crop are kept in picture terms.
    void viewStoredAtOneFactorComesBackAtAnother_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("2 then 1") << "2"
                                  << "1";
        QTest::newRow("1 then dpi 144") << "1"
                                        << "dpi 144";
    }

    void viewStoredAtOneFactorComesBackAtAnother()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        const QString path = dir.filePath(QStringLiteral("kept.png"));
        QVERIFY(checker(QSize(500, 400)).save(path));
        const QJsonObject left = run(stored, QStringLiteral("change"), path);
        const QJsonObject back = run(shown, QStringLiteral("look"), path);
        QVERIFY(!left.isEmpty() && !back.isEmpty());
        const QString both = QStringLiteral("left %1\nback %2").arg(text(left), text(back));
        QVERIFY2(left["cropw"].toDouble() == 260, qPrintable(both));
        for (const char *key :
             {"zoomx", "zoomy", "centerx", "centery", "cropx", "cropy", "cropw", "croph"})
            QVERIFY2(back[key] == left[key], qPrintable(QStringLiteral("%1\n%2").arg(key, both)));
        for (const char *key : {"viewZoomx", "viewZoomy", "viewScale"})
            QVERIFY2(near(back[key].toDouble(), left[key].toDouble()),
                     qPrintable(QStringLiteral("%1\n%2").arg(key, both)));
        for (const char *key : {"viewCropx", "viewCropy", "viewCropw", "viewCroph"})
            QVERIFY2(back[key] == left[key], qPrintable(QStringLiteral("%1\n%2").arg(key, both)));
        // Within the half pixel an even viewport's middle lies off a pixel.
        const double pixel = 1.0 / left["viewScale"].toDouble();
        for (const char *key : {"viewCenterx", "viewCentery"})
            QVERIFY2(std::abs(back[key].toDouble() - left[key].toDouble()) <= pixel,
                     qPrintable(QStringLiteral("%1\n%2").arg(key, both)));
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 2 && qstrcmp(argv[1], childOption) == 0) {
        GuardedReader::initDecoderLimits();
        HighDpi::enable();
        QApplication app(argc, argv);
        TestHome::prepareApplication();
        return hidpiChild(argc, argv);
    }
    TestHome home;
    GuardedReader::initDecoderLimits();
    QApplication app(argc, argv);
    TestHome::prepareApplication();
    TestHiDpi tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_hidpi.moc"
