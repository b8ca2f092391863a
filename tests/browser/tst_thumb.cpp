/*
 * Checks single thumbnails from setup to painting, with picture files made in a test folder. A
 * Thumb is tied to a PicState, load() produces a result, Thumb::takeResults() hands it over, and
 * then the image, its offset and the caption can be asked for or painted by the scene. Most checks
 * compare exact pixels or coordinates in a cell of the standard size, 140 x 149. Metrics and
 * backdrop are shared by all thumbnails, so a test that changes them has to put them back.
 * Reference counts are checked as well, since the creator, the record and a pending result each
 * hold the thumbnail.
 */
#include "testmain.h"

#include "base/backdrop.h"

#include "browser/thumb.h"
#include "browser/thumbscene.h"
#include "fixtures.h"
#include "imageview/picstate.h"
#include "testfolder.h"

#include <QFontMetrics>
#include <QPainter>
#include <QtEndian>

namespace {

// One entry's record and its thumbnail, set up as the browser scene does; the
// creator's reference and the record's are given back at the end.
struct Cell
{
    PicState *record;
    Thumb *thumb;

    Cell(const QString &name, bool isFolder, const QString &folder)
        : record(new PicState(name, isFolder))
        , thumb(new Thumb)
    {
        // Ties the two together: the record now holds a reference to the thumbnail besides the
        // creator's.
        thumb->setup(record, folder);
    }
    ~Cell()
    {
        // The record goes first and gives back its reference to the thumbnail, so the creator's
        // reference is the last one.
        record->release();
        thumb->release();
    }
    // A copy would release the same two objects a second time.
    Cell(const Cell &) = delete;
    Cell &operator=(const Cell &) = delete;
};

// The cell as the scene paints it, on the scene's black background.
QImage rendered(QGraphicsScene &scene, Thumb *thumb)
{
    // Source and target have the same size, so nothing is scaled and pixel (x, y) of the result is
    // point (x, y) of the cell, wherever the cell lies in the scene.
    QImage out(Thumb::cellWidth(), Thumb::cellHeight(), QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter painter(&out);
    scene.render(&painter, QRectF(out.rect()), QRectF(thumb->pos(), QSizeF(out.size())));
    return out;
}

// Pixels of image that are not pure black, as a count.
int litPixels(const QImage &image, const QRect &area)
{
    int lit = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <=. QRect(0, 0,
    // 140, 25) covers rows 0 to 24. The area has to lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            lit += (image.pixel(x, y) & 0xFFFFFF) != 0;
    return lit;
}

// Leaves room below 255, because JPEG compression, scaling and smoothed text edges do not keep
// white exact.
bool nearWhite(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
}

// Overwrites the little-endian 32-bit fields of a BMP's width and height.
bool claimBmpSize(const QString &path, qint32 width, qint32 height)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    // The two fields take up bytes 18 to 25, so a shorter file has no room for them.
    if (bytes.size() < 26)
        return false;
    for (int i = 0; i < 4; ++i) {
        // 30000 is 0x7530 and becomes 30 75 00 00. The pixel data stays as it was, so the header
        // then claims far more than the file holds.
        bytes[18 + i] = char((quint32(width) >> (8 * i)) & 0xFF);
        bytes[22 + i] = char((quint32(height) >> (8 * i)) & 0xFF);
    }
    // readAll left the position at the end; without the seek the bytes would be appended as a
    // second copy.
    file.seek(0);
    return file.write(bytes) == bytes.size();
}

} // namespace

// The picture files are made once and shared by the tests, while the scene is new for each data
// row. A test that renames a picture works on its own copy.
class TestThumb : public QObject
{
    Q_OBJECT

    TestFolder dir;
    // Receives the results of load() on this thread.
    ThumbScene *scene = nullptr;

    // Loads the cell's picture as a run does, on this thread, and hands the
    // result over as the browser scene does.
    static bool loaded(Thumb *thumb)
    {
        // load() alone leaves the result pending, and takeResults() brings it to the thumbnail.
        // True means that an answer has arrived, not that there is a picture: a file that cannot
        // be decoded also gives true, with no image.
        thumb->load();
        Thumb::takeResults();
        return thumb->hasResult();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The sizes cover both directions of fitting into a square box, and the formats include
        // ones whose decoder has to produce the full size first.
        QVERIFY(Fixtures::writePicture(dir.filePath("landscape.jpg"), QSize(4000, 3000), "jpeg"));
        QVERIFY(Fixtures::writePicture(dir.filePath("portrait.jpg"), QSize(3000, 4000), "jpeg"));
        QVERIFY(Fixtures::writePicture(dir.filePath("square.png"), QSize(500, 500), "png"));
        QVERIFY(Fixtures::writePicture(dir.filePath("wide.bmp"), QSize(400, 300), "bmp"));
        QVERIFY(Fixtures::writePicture(dir.filePath("tall.gif"), QSize(300, 400), "gif"));
        QVERIFY(Fixtures::writePicture(dir.filePath("square.tiff"), QSize(256, 256), "tiff"));
        // Orientation 6 is a quarter turn, so this picture, stored as landscape, is shown as
        // portrait.
        QVERIFY(Fixtures::writeJpegWithOrientation(dir.filePath("turned6.jpg"),
                                                   QSize(4000, 3000),
                                                   6));
        QVERIFY(Fixtures::writeJpegWithOrientation(dir.filePath("turned3.jpg"),
                                                   QSize(400, 300),
                                                   3));
        QVERIFY(Fixtures::writePicture(dir.filePath("thin.png"), QSize(2, 3000), "png"));
    }

    void init()
    {
        TestHome::reset();
        scene = new ThumbScene(nullptr);
    }

    void cleanup()
    {
        delete scene;
        scene = nullptr;
        // The metrics are static and outlive the test. Without this, the sizes set by metrics()
        // would reach later tests, which count on a 140 x 149 cell.
        Thumb::initThumbMetrics(Thumb::standardSize);
    }

    void metrics_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // The margin is a twelfth of the size, rounded down, but at least 7: 200 / 12 gives 16 and
        // 60 / 12 = 5 becomes 7. The width is the size plus two margins, 120 + 20 = 140, and the
        // height is 9 more than the width, 149.
        QTest::newRow("standard 120") << 120 << 10 << 140 << 149;
        QTest::newRow("60: margin raised to 7") << 60 << 7 << 74 << 83;
        QTest::newRow("84: 84 / 12 is exactly 7") << 84 << 7 << 98 << 107;
        QTest::newRow("200") << 200 << 16 << 232 << 241;
    }
    void metrics()
    {
        QFETCH(int, size);
        Thumb::initThumbMetrics(size);
        QCOMPARE(Thumb::thumbSize(), size);
        QTEST(Thumb::thumbMargin(), "margin");
        QTEST(Thumb::cellWidth(), "width");
        QTEST(Thumb::cellHeight(), "height");
        Cell cell("a.jpg", false, dir.path());
        QCOMPARE(cell.thumb->boundingRect(), QRectF(0, 0, Thumb::cellWidth(), Thumb::cellHeight()));
        // The icons have to follow a change of the metrics, since folder cells show them unscaled
        // in the picture's box.
        for (const QImage *icon : {&Thumb::folderIcon(), &Thumb::parentIcon()}) {
            QCOMPARE(icon->size(), QSize(size, size));
            QCOMPARE(icon->format(), QImage::Format_ARGB32);
        }
    }

    void iconsAreTheFolderArtwork()
    {
        const QImage &folder = Thumb::folderIcon();
        const QImage &parent = Thumb::parentIcon();
        int opaque = 0;
        int transparent = 0;
        for (int y = 0; y < folder.height(); ++y) {
            for (int x = 0; x < folder.width(); ++x) {
                const int alpha = qAlpha(folder.pixel(x, y));
                // Pixels on soft edges count as neither. Enough of both kinds rules out an icon
                // that failed to load as well as a solid square.
                opaque += alpha == 255;
                transparent += alpha == 0;
            }
        }
        QVERIFY2(opaque > 1000 && transparent > 100,
                 qPrintable(
                         QStringLiteral("opaque %1, transparent %2").arg(opaque).arg(transparent)));
        QVERIFY(folder != parent);
    }

    void boxAndPlacement_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QPoint>("offset");
        // The longer side becomes 120 and the other follows: 3000 * 120 / 4000 = 90. The offset is
        // the margin plus half of what is left over, 10 + (120 - 90) / 2 = 25.
        QTest::newRow("jpeg 4000x3000 landscape")
                << "landscape.jpg" << QSize(120, 90) << QPoint(10, 25);
        QTest::newRow("jpeg 3000x4000 portrait")
                << "portrait.jpg" << QSize(90, 120) << QPoint(25, 10);
        QTest::newRow("png 500x500 square") << "square.png" << QSize(120, 120) << QPoint(10, 10);
        // The box is worked out after the turn: 4000 x 3000 stored is 3000 x 4000 shown, so 90 x
        // 120.
        QTest::newRow("jpeg 4000x3000 stored, orientation 6")
                << "turned6.jpg" << QSize(90, 120) << QPoint(25, 10);
        QTest::newRow("jpeg 400x300 stored, orientation 3")
                << "turned3.jpg" << QSize(120, 90) << QPoint(10, 25);
        QTest::newRow("bmp 400x300, decoded at full size")
                << "wide.bmp" << QSize(120, 90) << QPoint(10, 25);
        QTest::newRow("gif 300x400, decoded at full size")
                << "tall.gif" << QSize(90, 120) << QPoint(25, 10);
        QTest::newRow("tiff 256x256, decoded at full size")
                << "square.tiff" << QSize(120, 120) << QPoint(10, 10);
        // 2 * 120 / 3000 is 0.08, which would leave no width at all, so it is raised to 1. The
        // offset is then 10 + 119 / 2 = 69, the half pixel dropped.
        QTest::newRow("png 2x3000: box at least one pixel wide")
                << "thin.png" << QSize(1, 120) << QPoint(69, 10);
    }
    void boxAndPlacement()
    {
        QFETCH(QString, name);
        QFETCH(QSize, box);
        QFETCH(QPoint, offset);
        Cell cell(name, false, dir.path());
        QCOMPARE(cell.thumb->entryKind(), int(Thumb::Picture));
        QVERIFY(loaded(cell.thumb));
        const QImage *image = cell.thumb->thumbImage();
        QVERIFY2(image && !image->isNull(), qPrintable(name));
        QCOMPARE(image->size(), box);
        QCOMPARE(cell.thumb->imageOffset(), offset);
        QCOMPARE(cell.thumb->shownCaption(), name);
    }

    // The white mark of the stored picture's top-left quarter shows where the
    // picture view shows it: top-left upright, top-right after orientation 6,
    // bottom-right after 3.
    void orientationTurnsThePicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("markTopRight");
        QTest::newRow("orientation 1") << "landscape.jpg" << false;
        QTest::newRow("orientation 6") << "turned6.jpg" << true;
    }
    void orientationTurnsThePicture()
    {
        QFETCH(QString, name);
        QFETCH(bool, markTopRight);
        Cell cell(name, false, dir.path());
        QVERIFY(loaded(cell.thumb));
        const QImage image = *cell.thumb->thumbImage();
        const QPoint topLeft(2, 2);
        // width - 3 is as far from the right edge as 2 is from the left, so both corners are
        // probed at the same depth.
        const QPoint topRight(image.width() - 3, 2);
        const QPoint mark = markTopRight ? topRight : topLeft;
        const QPoint other = markTopRight ? topLeft : topRight;
        QVERIFY2(nearWhite(image.pixel(mark)),
                 qPrintable(QStringLiteral("mark pixel %1").arg(image.pixel(mark), 8, 16)));
        // The opposite corner must not be white, or a plain white image would pass.
        QVERIFY2(!nearWhite(image.pixel(other)),
                 qPrintable(QStringLiteral("other corner %1").arg(image.pixel(other), 8, 16)));
    }

    void folderKinds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isFolder");
        QTest::addColumn<int>("kind");
        QTest::newRow("picture") << "a.jpg" << false << int(Thumb::Picture);
        QTest::newRow("folder") << "x" << true << int(Thumb::Folder);
        QTest::newRow("parent entry") << ".." << true << int(Thumb::ParentEntry);
        // For a folder, two leading dots are enough to make it the parent entry. One dot is not,
        // and a name that belongs to a picture is not tested for them.
        QTest::newRow("..old counts as the parent entry")
                << "..old" << true << int(Thumb::ParentEntry);
        QTest::newRow("folder named .x") << ".x" << true << int(Thumb::Folder);
        QTest::newRow("picture named ..a.jpg") << "..a.jpg" << false << int(Thumb::Picture);
    }
    void folderKinds()
    {
        QFETCH(QString, name);
        QFETCH(bool, isFolder);
        QFETCH(int, kind);
        Cell cell(name, isFolder, dir.path());
        QCOMPARE(cell.thumb->entryKind(), kind);
        // The path is joined but not tidied, so the parent entry's path still ends in "..".
        QCOMPARE(cell.thumb->entryPath(), QFileInfo(QDir(dir.path()), name).filePath());
        // One of the two keys carries the name and the other is empty, which tells a picture from
        // a folder. The comparison with 0 relies on Thumb::Picture being 0.
        QCOMPARE(cell.thumb->data(Thumb::PictureNameKey).toString(), kind == 0 ? name : QString());
        QCOMPARE(cell.thumb->data(Thumb::FolderNameKey).toString(), kind != 0 ? name : QString());
        QVERIFY(cell.thumb->flags() & QGraphicsItem::ItemIsSelectable);
        QCOMPARE(cell.thumb->shownCaption(), QString()); // load sets it
        // There is no a.jpg in the folder to load. The folders do not exist either, but their
        // cells need nothing beyond the shared icon.
        if (kind == Thumb::Picture)
            return;
        QVERIFY(loaded(cell.thumb));
        // Compares addresses: the cell has to point at the shared icon and not at a copy. The icon
        // fills the box, so its offset is the margin alone.
        QCOMPARE(cell.thumb->thumbImage(),
                 kind == Thumb::ParentEntry ? &Thumb::parentIcon() : &Thumb::folderIcon());
        QCOMPARE(cell.thumb->imageOffset(), QPoint(10, 10));
        QCOMPARE(cell.thumb->shownCaption(), name);
    }

    void undecodableGivesEmptyCell_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("text named .jpg") << "notes.jpg";
        QTest::newRow("empty file") << "empty.png";
        // Opening a fifo for reading normally waits for a writer, and none ever comes here, so a
        // load that simply opened it would hang the test.
        QTest::newRow("fifo named .jpg") << "pipe.jpg";
        QTest::newRow("missing file") << "gone.jpg";
        // At four bytes a pixel, 30000 x 30000 would need 3.6 GB, so the claimed size has to be
        // refused before the image is allocated.
        QTest::newRow("png header claiming 30000x30000") << "bomb.png";
        QTest::newRow("gif screen claiming 30000x30000 (full-size decoder)") << "bomb.gif";
        QTest::newRow("bmp header claiming 30000x30000 (full-size decoder)") << "bomb.bmp";
        QTest::newRow("svg named .png") << "drawing.png";
    }
    void undecodableGivesEmptyCell()
    {
        QFETCH(QString, name);
        const QString path = dir.filePath(name);
        // Clears the way first: "gone.jpg" has to be missing, and a fifo cannot be made where a
        // file already exists.
        QFile::remove(path);
        if (name == "notes.jpg") {
            // The file object ends with this branch, and closing it writes out the buffered text
            // before the load below reads the file.
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a picture\n");
        } else if (name == "empty.png") {
            QVERIFY(Fixtures::writeEmpty(path));
        } else if (name == "pipe.jpg") {
            QVERIFY(Fixtures::makeFifo(path));
        } else if (name == "bomb.png") {
            QVERIFY(Fixtures::writePngHeaderBomb(path, 30000, 30000));
        } else if (name == "bomb.gif") {
            QByteArray gif = Fixtures::gifData({Fixtures::gradient(QSize(8, 8))});
            // Bytes 6 to 9 of a GIF hold the width and height of its screen, 16 bits each and low
            // byte first. The frame inside stays 8 x 8.
            qToLittleEndian(quint16(30000), gif.data() + 6);
            qToLittleEndian(quint16(30000), gif.data() + 8);
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(gif);
        } else if (name == "bomb.bmp") {
            QVERIFY(Fixtures::writePicture(path, QSize(8, 8), "bmp"));
            QVERIFY(claimBmpSize(path, 30000, 30000));
        } else if (name == "drawing.png") {
            QVERIFY(Fixtures::writeSvg(path));
        }

        Cell cell(name, false, dir.path());
        scene->addItem(cell.thumb);
        // A failed load is still a result. It takes away the caption and frame of a waiting cell,
        // so the cell is painted fully black.
        QVERIFY(loaded(cell.thumb));
        QVERIFY(!cell.thumb->thumbImage() || cell.thumb->thumbImage()->isNull());
        QCOMPARE(cell.thumb->shownCaption(), QString());
        const QImage shown = rendered(*scene, cell.thumb);
        QCOMPARE(litPixels(shown, shown.rect()), 0);

        // Selected, the cell shows only its highlight.
        cell.thumb->setSelected(true);
        const QImage highlighted = rendered(*scene, cell.thumb);
        const QRgb gray = QColor(Qt::darkGray).rgb();
        // The two opposite corners and a point in the middle show that the highlight fills the
        // whole cell, not just the picture's box.
        QCOMPARE(highlighted.pixel(0, 0), gray);
        QCOMPARE(highlighted.pixel(70, 70), gray);
        QCOMPARE(highlighted.pixel(Thumb::cellWidth() - 1, Thumb::cellHeight() - 1), gray);
        // The scene owns an item while it holds it. Taking it out hands it back, so that Cell can
        // release it.
        scene->removeItem(cell.thumb);
    }

    void paintShowsImageAndCaption()
    {
        Cell cell("landscape.jpg", false, dir.path());
        scene->addItem(cell.thumb);
        // The third column of the second row in a grid of 140 x 149 cells. Away from the origin,
        // painting that ignores the item's position would show.
        cell.thumb->setPos(280, 149);
        QVERIFY(loaded(cell.thumb));
        const QImage shown = rendered(*scene, cell.thumb);
        // Black margins around the 120 x 90 box at (10, 25), the picture inside.
        QCOMPARE(litPixels(shown, QRect(0, 0, 140, 25)), 0);
        QCOMPARE(litPixels(shown, QRect(0, 25, 10, 90)), 0);
        QCOMPARE(litPixels(shown, QRect(130, 25, 10, 90)), 0);
        QCOMPARE(litPixels(shown, QRect(0, 115, 140, 15)), 0);
        // (12, 27) is the box's corner (10, 25) plus the same two pixels by which the orientation
        // test steps in.
        QVERIFY(nearWhite(shown.pixel(12, 27))); // the picture's white mark
        const QRgb inside = shown.pixel(100, 100);
        QVERIFY2(qBlue(inside) > 100, qPrintable(QString::number(inside, 16)));
        // The caption: white text in the band from y = 131.
        int white = 0;
        // More than ten near-white pixels are enough to prove that text was drawn without
        // depending on the font's exact shapes.
        for (int y = 131; y < Thumb::cellHeight(); ++y)
            for (int x = 0; x < Thumb::cellWidth(); ++x)
                white += nearWhite(shown.pixel(x, y));
        QVERIFY2(white > 10, qPrintable(QString::number(white)));
        // The row between the picture's square and the caption band stays empty.
        QCOMPARE(litPixels(shown, QRect(0, 130, 140, 1)), 0);
        scene->removeItem(cell.thumb);
    }

    void captionElidedAndCentred_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("elided");
        QTest::newRow("short") << "a.jpg" << false;
        QTest::newRow("long") << "a very long picture name from the holiday by the sea 2019.jpg"
                              << true;
    }
    void captionElidedAndCentred()
    {
        QFETCH(QString, name);
        QFETCH(bool, elided);
        Cell cell(name, false, dir.path());
        const QFontMetrics metrics(Thumb::captionFont());
        // No load is needed: captionString() is ready after setup, while shownCaption() stays
        // empty until a result arrives.
        const QString caption = cell.thumb->captionString();
        const int width = metrics.horizontalAdvance(caption);
        QCOMPARE(caption != name, elided);
        QVERIFY2(width <= 110, qPrintable(QStringLiteral("%1: %2 px").arg(caption).arg(width)));
        // The division is done in whole pixels before the conversion to double: a width of 109
        // gives 31 / 2 = 15, not 15.5. The widest caption allowed, 110, also starts at 15.
        QCOMPARE(cell.thumb->captionOffset(), double((140 - width) / 2));
        if (elided) {
            QVERIFY(caption.contains(QChar(0x2026)));
            // The ellipsis sits inside the name, so the beginning and the file's extension both
            // stay readable.
            QVERIFY(caption.startsWith(name.left(3)));
            QVERIFY(caption.endsWith(name.right(3)));
            QVERIFY(cell.thumb->captionOffset() >= 15);
        }
    }

    // A transparent picture's thumbnail shows the backdrop chosen behind
    // it: nothing but the scene's black by default, the checks or the colour.
    void backdropBehindTransparentThumbnail_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("the view's background") << int(Backdrop::ViewBackground);
        QTest::newRow("checkerboard") << int(Backdrop::Checkerboard);
        QTest::newRow("colour") << int(Backdrop::Colour);
    }
    void backdropBehindTransparentThumbnail()
    {
        QFETCH(int, mode);
        QImage clear(400, 300, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        QVERIFY(Fixtures::write(dir.filePath("clear.png"), clear, "png"));
        // The colour is passed in every mode, so the rows also show that it has an effect only
        // when the colour is the chosen backdrop.
        Backdrop::set(mode, 0x3366cc);
        Cell cell("clear.png", false, dir.path());
        scene->addItem(cell.thumb);
        QVERIFY(loaded(cell.thumb));
        // The thumbnail itself must stay transparent: the backdrop belongs behind it when it is
        // painted and not in the stored image.
        QVERIFY(cell.thumb->thumbImage() && cell.thumb->thumbImage()->hasAlphaChannel());
        const QImage shown = rendered(*scene, cell.thumb);
        // Put back as soon as the cell is painted, since the setting is shared and would otherwise
        // reach the folder's load below.
        Backdrop::set(Backdrop::ViewBackground, 0);
        const QPoint corner = cell.thumb->imageOffset();
        const QRgb first = shown.pixel(corner + QPoint(2, 2));
        // One check to the right of the first point, so the shade has to change; one further down,
        // at diagonal, it has to be the first shade again. This holds because the checks start at
        // the picture's corner.
        const QRgb second = shown.pixel(corner + QPoint(2 + Backdrop::checkSide, 2));
        const QRgb diagonal
                = shown.pixel(corner + QPoint(2 + Backdrop::checkSide, 2 + Backdrop::checkSide));
        const auto hex = [](QRgb c) { return QString::number(c & 0xffffff, 16); };
        const QString seen = hex(first) + QLatin1Char(' ') + hex(second);
        switch (mode) {
        case Backdrop::ViewBackground:
            // A 100 x 60 area fits inside the 120 x 90 box, so it lies wholly on the transparent
            // picture.
            QCOMPARE(litPixels(shown, QRect(corner, QSize(100, 60))), 0);
            break;
        case Backdrop::Checkerboard:
            QVERIFY2(first == Backdrop::lightCheck && second == Backdrop::darkCheck,
                     qPrintable(seen));
            QCOMPARE(diagonal, Backdrop::lightCheck);
            break;
        default:
            // Pixels read back carry an alpha of 0xFF, which the chosen colour lacks, so the
            // comparison leaves it out.
            QVERIFY2((first & 0xffffff) == 0x3366cc && (second & 0xffffff) == 0x3366cc,
                     qPrintable(seen));
            break;
        }
        // Left of the picture's box the cell stays black.
        QCOMPARE(shown.pixel(corner + QPoint(-1, 20)) & 0xffffff, 0u);
        scene->removeItem(cell.thumb);

        // A folder's icon, transparent around the folder, gets nothing behind it.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
        Cell folder("sub", true, dir.path());
        scene->addItem(folder.thumb);
        QVERIFY(loaded(folder.thumb));
        // Set after the load and just for the painting: a backdrop wrongly drawn behind icons
        // would show at the transparent corner checked below.
        Backdrop::set(mode, 0x3366cc);
        const QImage icon = rendered(*scene, folder.thumb);
        Backdrop::set(Backdrop::ViewBackground, 0);
        QVERIFY(folder.thumb->thumbImage() && folder.thumb->thumbImage()->hasAlphaChannel());
        const QPoint at = folder.thumb->imageOffset() + QPoint(1, 1);
        QVERIFY2((icon.pixel(at) & 0xffffff) == 0u,
                 qPrintable(QString::number(icon.pixel(at) & 0xffffff, 16)));
        scene->removeItem(folder.thumb);
    }

    void renameUpdatesCaptionWithoutReloading()
    {
        QVERIFY(QFile::copy(dir.filePath("landscape.jpg"), dir.filePath("before.jpg")));
        Cell cell("before.jpg", false, dir.path());
        scene->addItem(cell.thumb);
        QVERIFY(loaded(cell.thumb));
        const QImage *image = cell.thumb->thumbImage();
        // Remembered so that the checks after the rename can tell that nothing was loaded again:
        // same image address, same arrival, same count.
        const int arrival = cell.thumb->arrival();
        const int refs = cell.thumb->refCount();

        QVERIFY(QFile::rename(dir.filePath("before.jpg"), dir.filePath("after.jpg")));
        // The record is told separately from the rename on disk. It passes the new name on to its
        // thumbnail, whose caption, name key and path all follow.
        cell.record->rename("after.jpg");
        QCOMPARE(cell.thumb->captionString(), QStringLiteral("after.jpg"));
        QCOMPARE(cell.thumb->shownCaption(), QStringLiteral("after.jpg"));
        QCOMPARE(cell.thumb->data(Thumb::PictureNameKey).toString(), QStringLiteral("after.jpg"));
        QCOMPARE(cell.thumb->entryPath(), dir.filePath("after.jpg"));
        QCOMPARE(cell.thumb->thumbImage(), image);
        QCOMPARE(cell.thumb->arrival(), arrival);
        QCOMPARE(cell.thumb->refCount(), refs);
        QCOMPARE(cell.record->thumb, cell.thumb);
        scene->removeItem(cell.thumb);
    }

    void renamedUndecodableStaysWithoutCaption()
    {
        QFile text(dir.filePath("plain.jpg"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("text");
        // text stays open until the function ends, so without this the buffered bytes might not be
        // in the file when it is loaded.
        text.close();
        Cell cell("plain.jpg", false, dir.path());
        QVERIFY(loaded(cell.thumb));
        cell.record->rename("plain2.jpg");
        QCOMPARE(cell.thumb->captionString(), QStringLiteral("plain2.jpg"));
        // The new name is known but not shown: a rename must not give an undecodable cell back the
        // caption it lost.
        QCOMPARE(cell.thumb->shownCaption(), QString());
    }

    void resultOfRenamedFileWaitsForAnotherTry()
    {
        QVERIFY(QFile::copy(dir.filePath("portrait.jpg"), dir.filePath("old.jpg")));
        Cell cell("old.jpg", false, dir.path());
        // Renamed on disk after the run fixed its input, before it was read.
        QVERIFY(QFile::rename(dir.filePath("old.jpg"), dir.filePath("new.jpg")));
        cell.record->rename("new.jpg");
        // The load still looks for old.jpg. A file that is simply missing would settle the cell as
        // empty, but here the name has changed since, so the answer is dropped and the cell stays
        // open.
        QVERIFY(!loaded(cell.thumb));
        // Takes up the record's new name as the input, so the next load finds the file. 3000 x
        // 4000 then gives the 90 x 120 box.
        cell.thumb->prepareLoad();
        QVERIFY(loaded(cell.thumb));
        QCOMPARE(cell.thumb->thumbImage()->size(), QSize(90, 120));
    }

    void referencesSharedWithRecord()
    {
        PicState *first = new PicState("a.jpg", false);
        Thumb *thumb = new Thumb;
        QCOMPARE(thumb->refCount(), 1);
        thumb->setup(first, dir.path());
        // One reference is the creator's and one the record's.
        QCOMPARE(thumb->refCount(), 2);
        QCOMPARE(first->thumb, thumb);
        // A new thumbnail for the record gives the old one's link back.
        Thumb *second = new Thumb;
        // The record can be linked to one thumbnail at a time: moving the link takes thumb from 2
        // back to 1 and second from 1 to 2.
        second->setup(first, dir.path());
        QCOMPARE(thumb->refCount(), 1);
        QCOMPARE(second->refCount(), 2);
        // Renaming keeps the count.
        first->rename("b.jpg");
        QCOMPARE(second->refCount(), 2);
        // When the record goes, its link goes too, and the creator's reference keeps second alive
        // until it is released below.
        first->release();
        QCOMPARE(second->refCount(), 1);
        second->release();
        thumb->release();
    }

    // Until its picture arrives a cell shows its caption and the frame of
    // its box, so a grid that is filling never looks empty.
    void waitingCellShowsCaptionAndFrame()
    {
        QVERIFY(Fixtures::writePicture(dir.filePath("waiting.jpg"), QSize(400, 300), "jpeg"));
        Cell cell("waiting.jpg", false, dir.path());
        scene->addItem(cell.thumb);
        const QImage waiting = rendered(*scene, cell.thumb);
        const int m = Thumb::thumbMargin();
        const int s = Thumb::thumbSize();
        // With a margin of 10 and a size of 120 this is the band from y = 130 to the bottom, 19
        // rows over the full width.
        const QRect captionArea(0, s + m, Thumb::cellWidth(), Thumb::cellHeight() - s - m);
        QVERIFY(litPixels(waiting, captionArea) > 10);
        // The middle of the left edge, (10, 70), and of the bottom edge, (70, 129), lie on the
        // frame. The area inside it, one pixel in on each side, must be black.
        QCOMPARE(QColor(waiting.pixel(m, m + s / 2)), QColor(64, 64, 64));
        QCOMPARE(QColor(waiting.pixel(m + s / 2, m + s - 1)), QColor(64, 64, 64));
        QCOMPARE(litPixels(waiting, QRect(m + 1, m + 1, s - 2, s - 2)), 0);

        // Arrived: the picture and the same caption, no frame.
        QVERIFY(loaded(cell.thumb));
        const QImage shown = rendered(*scene, cell.thumb);
        // Pixel for pixel the same, so the caption does not jump or change when the picture
        // arrives.
        QCOMPARE(shown.copy(captionArea), waiting.copy(captionArea));
        // The landscape box covers y 25 to 114, so (10, 70) now belongs to the picture where the
        // frame was.
        QVERIFY(QColor(shown.pixel(m, m + s / 2)) != QColor(64, 64, 64));
        scene->removeItem(cell.thumb);
    }

    void resultHoldsItsThumbnailUntilItArrives()
    {
        // Done without Cell, because the order in which the references are given back is what is
        // tested here.
        Thumb *thumb = new Thumb;
        PicState *record = new PicState("square.png", false);
        thumb->setup(record, dir.path());
        thumb->load();
        // The record lets go while the result is still on its way.
        record->release();
        // The creator's reference and the one held by the pending result. Without the latter, a
        // thumbnail let go by everyone else during a load would be gone when its result arrived.
        QCOMPARE(thumb->refCount(), 2);
        QVERIFY(!thumb->hasResult());
        // Handed over, the result gives its reference back.
        Thumb::takeResults();
        QCOMPARE(thumb->refCount(), 1);
        // The result still reaches a thumbnail whose record has gone.
        QVERIFY(thumb->hasResult());
        thumb->release();
    }
};

VARNEL_TEST_MAIN(TestThumb)
#include "tst_thumb.moc"
