/*
 * Drives the two copy commands through a real main window and reads the result back from the
 * clipboard, comparing pixels, text and URLs with values worked out in the test. The window cases
 * write their pictures into subfolders of one shared test folder, start a window, open a file or
 * folder, set off the command by action or key and then look at the clipboard's mime data. One
 * case leaves the window out and checks the mime data made by the clipboard helper directly. The
 * test home and the clipboard are reset before each test function, so that what one case copied
 * cannot satisfy the next.
 */
#include "testmain.h"

#include "base/pathspelling.h"
#include "commandharness.h"
#include "fileops/clipboardcopy.h"
#include "fixtures.h"
#include "testfolder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>

using namespace CommandHarness;

namespace {
// Four quadrants of plain colours, so that a turn, a flip and a crop each
// show in which colour lands where.
QImage quadrants(const QSize &size)
{
    // The constructor leaves the pixels uninitialised, so the four rectangles have to cover the
    // whole image. The right and lower ones take the remainder instead of half, which leaves no
    // gap at an odd size: a width of 5 splits into 2 and 3.
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    QPainter painter(&image);
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, size.width() - w, h, Qt::green);
    painter.fillRect(0, h, w, size.height() - h, Qt::blue);
    painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::white);
    return image;
}

// The first pixel where two images differ by more than a rounding, or "".
QString firstDifference(const QImage &got, const QImage &want)
{
    // The loop runs over the bounds of the first image and reads the second at the same
    // coordinates, so unequal sizes have to be turned away before it.
    if (got.size() != want.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
                .arg(got.width())
                .arg(got.height())
                .arg(want.width())
                .arg(want.height());
    const QImage a = got.convertToFormat(QImage::Format_RGB32);
    const QImage b = want.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // The differences of the three channels are summed and a total of up to 12 passes: 4
            // in each channel is accepted, 5, 4 and 4 is reported. A wrong quadrant is far beyond
            // that, as red against white gives 510.
            if (qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q))
                > 12)
                return QStringLiteral("(%1, %2) is %3, expected %4")
                        .arg(x)
                        .arg(y)
                        .arg(QColor(p).name(), QColor(q).name());
        }
    }
    return QString();
}

// The clipboard owns the returned object and may drop it when its content changes, so it is
// fetched again after a copy or a clear.
const QMimeData *clipboardData()
{
    return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
}
} // namespace

// Copy Picture and Copy Path: what lands on the (process-local, offscreen)
// clipboard. The offscreen platform's clipboard never reaches the user's.
class TestClipboard : public QObject
{
    Q_OBJECT

    TestFolder dir;

private slots:
    void init()
    {
        TestHome::reset();
        QGuiApplication::clipboard()->clear();
    }

    void offscreenOnly() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen")); }

    // The pixels as shown: turned, flipped and cropped, at the picture's own scale.
    void copiesThePictureAsShown_data()
    {
        QTest::addColumn<double>("rotation");
        QTest::addColumn<bool>("flip");
        QTest::addColumn<QRectF>("crop");
        QTest::newRow("untouched") << 0.0 << false << QRectF();
        QTest::newRow("turned right") << 90.0 << false << QRectF();
        // Crops are given in the coordinates of the turned picture. The 120 x 60 source is 60 x
        // 120 after a quarter turn, so this rectangle spans 10 to 35 across and 20 to 70 down and
        // crosses both middle lines, at 30 and 60: parts of all four colours must show up in the
        // right places.
        QTest::newRow("turned and cropped") << 90.0 << false << QRectF(10, 20, 25, 50);
        QTest::newRow("turned left and cropped across the middle")
                << 270.0 << false << QRectF(5, 30, 30, 40);
        QTest::newRow("flipped") << 0.0 << true << QRectF();
    }
    void copiesThePictureAsShown()
    {
        QFETCH(double, rotation);
        QFETCH(bool, flip);
        QFETCH(QRectF, crop);
        QDir().mkpath(dir.filePath("pics"));
        const QString path = dir.filePath("pics/q.png");
        const QImage source = quadrants(QSize(120, 60));
        QVERIFY(source.save(path));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(path);
        QCOMPARE(window.view(), ViewId::Image);
        // Turn, flip and crop are applied in the same order as for the expected image below. A
        // crop taken before the turn would cover other pixels.
        if (rotation != 0)
            window.imageScene()->setRotation(rotation, true);
        if (flip)
            action("Flip Horizontal")->trigger();
        if (!crop.isEmpty())
            window.imageScene()->setCrop(crop);

        QAction *copy = action("Copy Picture");
        QVERIFY(copy && copy->isEnabled());
        copy->trigger();

        const QMimeData *data = clipboardData();
        QVERIFY(data && data->hasImage());
        // Computed from the source with plain QImage operations at full size, so a copy of the
        // zoomed view on screen would already fail on its size.
        QImage expected = source.transformed(QTransform().rotate(rotation));
        if (flip)
            expected = expected.mirrored(true, false);
        if (!crop.isEmpty())
            expected = expected.copy(crop.toRect());
        const QString difference
                = firstDifference(qvariant_cast<QImage>(data->imageData()), expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(data->urls(), QList<QUrl> {QUrl::fromLocalFile(path)});
        QCOMPARE(data->text(), QDir::toNativeSeparators(path));
    }

    // Ctrl+C in the Image View is Copy Picture; in the Browser View it is
    // no command (Copy Picture is off there).
    void ctrlCCopiesThePicture()
    {
        const QString folder = dir.filePath("keys");
        QVERIFY(writePictures(folder, {"a.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(QDir(folder).filePath("a.png"));
        Fired fired(window);
        pressKey(&window, QKeySequence(Qt::CTRL | Qt::Key_C));
        QCOMPARE(fired.seen, QStringList {"Copy Picture"});
        QVERIFY(clipboardData() && clipboardData()->hasImage());

        // Without this the picture from the key press would still be there, and the last check
        // could not tell whether the disabled command had copied again.
        QGuiApplication::clipboard()->clear();
        action("Browser View")->trigger();
        QCOMPARE(window.view(), ViewId::Browser);
        QVERIFY(!action("Copy Picture")->isEnabled());
        action("Copy Picture")->trigger();
        // After a clear the clipboard may hand out no mime data or an empty object; both count as
        // nothing copied.
        QVERIFY(!clipboardData() || !clipboardData()->hasImage());
    }

    void copiesThePathOfThePictureOnShow()
    {
        const QString folder = dir.filePath("one path");
        QVERIFY(writePictures(folder, {"b c.png"}));
        const QString path = QDir(folder).filePath("b c.png");
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(path);
        pressKey(&window, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
        const QMimeData *data = clipboardData();
        QVERIFY(data);
        QCOMPARE(data->text(), QDir::toNativeSeparators(window.imageScene()->currentFilePath()));
        QCOMPARE(data->urls(),
                 QList<QUrl> {QUrl::fromLocalFile(window.imageScene()->currentFilePath())});
        // Copy Picture offers the same text and URL with the pixels added; the missing image is
        // what tells the two commands apart.
        QVERIFY(!data->hasImage());
    }

    // A name that is not UTF-8 reaches other programs as its own bytes,
    // not as the name QUrl would make of it.
    void urlsKeepTheNameBytes()
    {
        // The byte E9 followed by a blank is not valid UTF-8. The URL list must carry it as %E9
        // and the blank as %20, where encoding the character as UTF-8 would give %C3%A9. No such
        // file has to exist for this.
        const QString path = QFile::decodeName(QByteArray("/pictures/caf\xe9 1.png"));
        QScopedPointer<QMimeData> data(ClipboardCopy::pathData({path}));
        QVERIFY(data);
        QCOMPARE(data->data(QStringLiteral("text/uri-list")).trimmed(),
                 QByteArray("file:///pictures/caf%E9%201.png"));
        QCOMPARE(PathSpelling::localFile(data->urls().value(0)), path);
    }

    // In the Browser View the selected files, one per line;
    // with the parent folder's entry among them the command is off.
    void copiesTheSelectedPaths()
    {
        const QString folder = dir.filePath("several");
        QVERIFY(writePictures(folder, {"a.png", "b.png", "c.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFolder(folder);
        ThumbScene *scene = window.browserScene();
        QStringList expected;
        for (Thumb *thumb : scene->thumbnails()) {
            const QString name = thumb->data(Thumb::PictureNameKey).toString();
            thumb->setSelected(name == QLatin1String("a.png") || name == QLatin1String("c.png"));
            if (thumb->isSelected())
                expected << QDir::toNativeSeparators(QDir(folder).filePath(name));
        }
        QCOMPARE(expected.size(), 2);
        QVERIFY(action("Copy Path")->isEnabled());
        action("Copy Path")->trigger();
        const QMimeData *data = clipboardData();
        QVERIFY(data);
        // The order of the copied lines is left open: they are sorted before the comparison with
        // a.png and c.png.
        QStringList lines = data->text().split(QLatin1Char('\n'));
        lines.sort();
        QCOMPARE(lines, expected);
        QCOMPARE(data->urls().size(), 2);

        // Selects the entry named ".." and deselects the pictures in the same pass. The count of 1
        // proves that the entry is there; with nothing selected, a disabled command would say
        // nothing about the parent folder.
        for (Thumb *thumb : scene->thumbnails())
            thumb->setSelected(thumb->data(Thumb::FolderNameKey).toString() == QLatin1String(".."));
        QCOMPARE(scene->selectedItems().size(), 1);
        QVERIFY(!action("Copy Path")->isEnabled());
    }
};

VARNEL_TEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
