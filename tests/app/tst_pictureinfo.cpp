/*
 * Tests the picture info line drawn over the view and the metadata panel beside it, mostly by
 * driving a real MainWindow through its menu actions and comparing what the view, the panel and
 * the settings then hold. MetadataFields is also tested alone, for its text formatting and for
 * photos tagged by exiftool. MetadataPanel::reader joins panel and file reading: init() puts the
 * real reader back before each test, and the last two tests swap in a HeldReader to stop a read
 * midway. Panel results arrive through the event loop, so tests poll or wait before they compare.
 */
#include "testmain.h"

#include "app/metadatapanel.h"
#include "base/settingskeys.h"
#include "commandharness.h"
#include "fileops/metadatafields.h"
#include "imageview/picview.h"
#include "testfolder.h"

#include <QColorSpace>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

using namespace CommandHarness;

namespace {

// True only if exiftool started, ended within 30 seconds and returned 0. A machine without the
// tool gives false, so the calling QVERIFY fails instead of the test going on with an untagged
// picture.
bool runExiftool(const QStringList &arguments)
{
    QProcess tool;
    // -overwrite_original keeps exiftool from leaving a backup copy beside the picture, which
    // would add a file to the test folder.
    tool.start(QStringLiteral("exiftool"),
               QStringList {QStringLiteral("-q"), QStringLiteral("-overwrite_original")}
                       + arguments);
    return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit
           && tool.exitCode() == 0;
}

QString valueOf(const QList<MetadataRow> &rows, const QString &label)
{
    for (const MetadataRow &row : rows) {
        if (row.label == label)
            return row.value;
    }
    return QStringLiteral("<none>");
}

// Holds every metadata read until released, noting the thread it ran on
// (atomic: ThreadSanitizer cannot see the order Qt's semaphore gives).
struct HeldReader
{
    // One permit for each read that has begun; a test takes it to know the worker is inside
    // read().
    QSemaphore entered;
    // One permit lets one read end, so two reads need two releases.
    QSemaphore release;
    // Null until the first read begins, then the thread of the latest one.
    std::atomic<QThread *> thread {nullptr};
    QList<MetadataRow> read(const QString &path)
    {
        // Stored before entered is released, so a test that got its permit finds the pointer set.
        thread.store(QThread::currentThread());
        entered.release();
        release.acquire();
        // The row is built from the path alone, so the pictures asked for need not exist:
        // "/pictures/two.jpg" gives File = two.jpg.
        return {{QStringLiteral("File"), QFileInfo(path).fileName()}};
    }
};

} // namespace

// The test folder is shared by all tests here, so each works in a subfolder of its own. Positions
// such as "1 / 3" count the pictures in the folder, and a stray file would change them.
class TestPictureInfo : public QObject
{
    Q_OBJECT

    TestFolder dir;

    QString exposeLine(MainWindow &window) { return ViewHarness::view(window)->infoText(); }

private slots:
    // Qt Test calls this before each test function and each data row. The reader must be put back
    // because a threading test leaves a lambda there that refers to its own, by then destroyed,
    // HeldReader.
    void init()
    {
        TestHome::reset();
        MetadataPanel::reader = &MetadataFields::read;
    }

    // Off by default (the window as it always was); the command turns it on,
    // the settings keep it, and a new window starts with it.
    void overlayToggleKept()
    {
        const QString folder = dir.filePath("kept");
        QVERIFY(writePictures(folder, {"a.png"}));
        {
            // The inner scope destroys this window before the next is made, so the second one can
            // know the state only from the stored setting.
            MainWindow window;
            QVERIFY(start(window));
            window.openFile(QDir(folder).filePath("a.png"));
            QAction *toggle = action("Picture Info");
            QVERIFY(toggle && toggle->isCheckable());
            QVERIFY(!toggle->isChecked());
            QVERIFY(!ViewHarness::view(window)->isInfoShown());
            QCOMPARE(exposeLine(window), QString());
            toggle->trigger();
            QVERIFY(ViewHarness::view(window)->isInfoShown());
            QCOMPARE(Keys::ShowPictureInfo.read(), true);
        }
        MainWindow again;
        QVERIFY(start(again));
        QVERIFY(action("Picture Info")->isChecked());
        QVERIFY(ViewHarness::view(again)->isInfoShown());
    }

    // Name, place, size, bytes and zoom, following zoom commands and steps.
    void overlayFollowsZoomAndSteps()
    {
        const QString folder = dir.filePath("line");
        QVERIFY(writePictures(folder, {"a.png", "b.png", "c.png"}, QSize(200, 100)));
        // Replaces the 200 x 100 c.png just written with a smaller one, so a line that kept the
        // old picture's size after a step would be caught.
        QVERIFY(Fixtures::writePicture(QDir(folder).filePath("c.png"), QSize(40, 30), "png"));
        MainWindow window;
        QVERIFY(start(window));
        QVERIFY(ViewHarness::sizeView(window, QSize(400, 300)));
        window.openFile(QDir(folder).filePath("a.png"));
        action("Picture Info")->trigger();
        // Fixes the zoom at 100 %, whatever scale the picture was opened with, so the whole line
        // can be compared exactly.
        action("Actual Size")->trigger();
        // Taken from the file on disk and the current locale, since the PNG's byte count and the
        // number format can differ between machines.
        const QString size
                = QLocale().formattedDataSize(QFileInfo(QDir(folder).filePath("a.png")).size());
        QCOMPARE(exposeLine(window),
                 QStringLiteral("a.png   1 / 3   200 \u00d7 100   %1   100 %").arg(size));
        action("Zoom In")->trigger();
        const QString zoomed = exposeLine(window);
        // Read from the scene, so the test does not depend on the size of a zoom step. A scale of
        // 1.254 would be expected as "125 %".
        const int percent = qRound(ViewHarness::scene(window)->zoomScale() * 100);
        // Without this, a Zoom In that did nothing would pass, as line and scene would still agree
        // on 100 %.
        QVERIFY2(percent > 100, qPrintable(zoomed));
        QVERIFY2(zoomed.endsWith(QStringLiteral("   %1 %").arg(percent)), qPrintable(zoomed));

        action("Last Image")->trigger();
        QTRY_COMPARE(shownName(window), QStringLiteral("c.png"));
        // Only the start of the line is compared, because the zoom after a step is not fixed here.
        QTRY_VERIFY2(exposeLine(window).startsWith(
                             QStringLiteral("c.png   3 / 3   40 \u00d7 30   ")),
                     qPrintable(exposeLine(window)));
        action("Previous Image")->trigger();
        QTRY_VERIFY2(exposeLine(window).startsWith(
                             QStringLiteral("b.png   2 / 3   200 \u00d7 100")),
                     qPrintable(exposeLine(window)));
    }

    // The line is drawn in the view: white text on a dark band in the
    // bottom-left corner, over a white picture; nothing there when it is off.
    void overlayDrawn()
    {
        const QString path = dir.filePath("drawn/white.png");
        // QImage::save does not create missing folders.
        QDir().mkpath(QFileInfo(path).path());
        QImage white(300, 200, QImage::Format_RGB32);
        white.fill(Qt::white);
        QVERIFY(white.save(path));
        MainWindow window;
        QVERIFY(start(window));
        // View and picture have the same size, so at actual size white lies under the sampled
        // point and not the view's background.
        QVERIFY(ViewHarness::sizeView(window, QSize(300, 200)));
        window.openFile(path);
        action("Actual Size")->trigger();
        PicView *view = ViewHarness::view(window);
        const QFontMetrics metrics(view->font());
        // A point just in from the left edge and about half a text line above the bottom. With a
        // font height of 16 and a viewport 300 high it is (10, 289).
        const QPoint inBand(metrics.height() / 2 + 2,
                            view->viewport()->height() - metrics.height() / 2 - 3);
        // Renders the viewport anew at each call, so the two samples show the state before and
        // after the toggle.
        const auto grabbed = [view] { return view->viewport()->grab().toImage(); };
        // Proves the point is pure white first; otherwise the dark reading below could come from
        // something other than the band.
        QCOMPARE(QColor(grabbed().pixel(inBand)).lightness(), 255);
        action("Picture Info")->trigger();
        QVERIFY(QColor(grabbed().pixel(inBand)).lightness() < 128);
    }

    // The texts are made while the table is built, so functions with different parameters can
    // share one comparing test.
    void formatting_data()
    {
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("expected");
        // 1 / 0.004 is 250, hence the fraction; the next row, longer than a second, stays a
        // decimal number.
        QTest::newRow("exposure short") << MetadataFields::exposureText(0.004) << "1/250 s";
        QTest::newRow("exposure long") << MetadataFields::exposureText(2.5) << "2.5 s";
        QTest::newRow("aperture") << MetadataFields::apertureText(2.8) << "f/2.8";
        QTest::newRow("north east") << MetadataFields::positionText(48.8584, 2.2945)
                                    << QStringLiteral("48.8584\u00b0 N, 2.2945\u00b0 E");
        // The sign turns into the letter and leaves the number: -33.8568 becomes 33.8568 S,
        // -151.2153 becomes 151.2153 W.
        QTest::newRow("south west") << MetadataFields::positionText(-33.8568, -151.2153)
                                    << QStringLiteral("33.8568\u00b0 S, 151.2153\u00b0 W");
    }

    void formatting()
    {
        QFETCH(QString, made);
        QFETCH(QString, expected);
        QCOMPARE(made, expected);
    }

    // A photo's EXIF, GPS, XMP and IPTC fields as written by an independent tool.
    void rowsOfPhoto()
    {
        const QString path = dir.filePath("photo/p.jpg");
        QDir().mkpath(QFileInfo(path).path());
        QVERIFY(QImage(32, 24, QImage::Format_RGB32).save(path, "JPEG"));
        const QString iccFile = dir.filePath("photo/p3.icc");
        QFile icc(iccFile);
        QVERIFY(icc.open(QIODevice::WriteOnly));
        icc.write(QColorSpace(QColorSpace::DisplayP3).iccProfile());
        // Closing flushes the profile to disk, where exiftool, a separate process, reads it.
        icc.close();
        // The "<=" form makes exiftool take the tag's value from the contents of the named file.
        QVERIFY(runExiftool({QStringLiteral("-ICC_Profile<=") + iccFile, path}));
        // EXIF keeps coordinates without a sign, so the hemisphere is written in the separate Ref
        // tags.
        QVERIFY(runExiftool({QStringLiteral("-Make=Camerawright"),
                             QStringLiteral("-Model=CW 5"),
                             QStringLiteral("-LensModel=CW 24-70mm"),
                             QStringLiteral("-ExposureTime=1/250"),
                             QStringLiteral("-FNumber=2.8"),
                             QStringLiteral("-ISO=400"),
                             QStringLiteral("-FocalLength=35"),
                             QStringLiteral("-DateTimeOriginal=2024:05:01 10:20:30"),
                             QStringLiteral("-GPSLatitude=48.8584"),
                             QStringLiteral("-GPSLatitudeRef=N"),
                             QStringLiteral("-GPSLongitude=2.2945"),
                             QStringLiteral("-GPSLongitudeRef=E"),
                             QStringLiteral("-XMP-dc:Title=Tower"),
                             QStringLiteral("-IPTC:Keywords=iron"),
                             QStringLiteral("-IPTC:City=Paris"),
                             path}));
        const QList<MetadataRow> rows = MetadataFields::read(path);
        // Rows are looked up by label, so their order and any additional rows do not matter here.
        QCOMPARE(valueOf(rows, "Camera make"), QStringLiteral("Camerawright"));
        QCOMPARE(valueOf(rows, "Camera model"), QStringLiteral("CW 5"));
        QCOMPARE(valueOf(rows, "Lens"), QStringLiteral("CW 24-70mm"));
        QCOMPARE(valueOf(rows, "Exposure time"), QStringLiteral("1/250 s"));
        QCOMPARE(valueOf(rows, "Aperture"), QStringLiteral("f/2.8"));
        QCOMPARE(valueOf(rows, "ISO"), QStringLiteral("400"));
        QCOMPARE(valueOf(rows, "Focal length"), QStringLiteral("35 mm"));
        // EXIF writes the date with colons, 2024:05:01; the reader turns them into dashes and
        // leaves the time alone.
        QCOMPARE(valueOf(rows, "Date taken"), QStringLiteral("2024-05-01 10:20:30"));
        QCOMPARE(valueOf(rows, "GPS position"), QStringLiteral("48.8584\u00b0 N, 2.2945\u00b0 E"));
        QCOMPARE(valueOf(rows, "Title"), QStringLiteral("Tower"));
        QCOMPARE(valueOf(rows, "Keywords"), QStringLiteral("iron"));
        QCOMPARE(valueOf(rows, "City"), QStringLiteral("Paris"));
        QCOMPARE(valueOf(rows, "Colour profile"), QStringLiteral("Display P3"));
    }

    // The panel in the window: rows for the photo, a word for a picture
    // without metadata, nothing (and no crash) for a broken file.
    void panelFollowsPicture()
    {
        const QString folder = dir.filePath("panel");
        QDir().mkpath(folder);
        const QString photo = QDir(folder).filePath("a.jpg");
        const QString bare = QDir(folder).filePath("b.png");
        const QString broken = QDir(folder).filePath("c.jpg");
        QVERIFY(QImage(32, 24, QImage::Format_RGB32).save(photo, "JPEG"));
        QVERIFY(runExiftool({QStringLiteral("-Make=Camerawright"),
                             QStringLiteral("-GPSLatitude=33.8568"),
                             QStringLiteral("-GPSLatitudeRef=S"),
                             QStringLiteral("-GPSLongitude=151.2153"),
                             QStringLiteral("-GPSLongitudeRef=W"),
                             photo}));
        QVERIFY(Fixtures::writePicture(bare, QSize(20, 10), "png"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The literal is split because E is a hex digit and would otherwise be read as part of the
        // \xff escape. The length is given because the data holds zero bytes, at which a plain C
        // string would end; 24 counts the closing zero too.
        file.write(QByteArray("\xff\xd8\xff\xe1\x7f\xff"
                              "Exif\0\0MM\0*garbage",
                              24));
        file.close();

        MainWindow window;
        QVERIFY(start(window));
        MetadataPanel *panel = window.mainActions()->metadataPanel();
        QVERIFY(panel && panel->isHidden());
        QAction *toggle = action("Metadata Panel");
        QVERIFY(toggle && toggle->isCheckable() && !toggle->isChecked());
        // Opened while the panel is still hidden, so showing the panel has to start the read for
        // the current picture.
        window.openFile(photo);
        toggle->trigger();
        QVERIFY(!panel->isHidden());
        QCOMPARE(Keys::ShowMetadataPanel.read(), true);
        QTRY_VERIFY(!panel->isReading() && panel->file() == photo);
        QCOMPARE(valueOf(panel->rows(), "Camera make"), QStringLiteral("Camerawright"));
        QCOMPARE(valueOf(panel->rows(), "GPS position"),
                 QStringLiteral("33.8568\u00b0 S, 151.2153\u00b0 W"));
        QCOMPARE(panel->message(), QString());

        action("Next Image")->trigger();
        // The file is waited for first: until the panel has moved on, isReading() may be false
        // merely because the previous read is over.
        QTRY_COMPARE(panel->file(), bare);
        QTRY_VERIFY(!panel->isReading());
        QVERIFY(panel->rows().isEmpty());
        QCOMPARE(panel->message(), QStringLiteral("This picture carries no metadata."));

        action("Next Image")->trigger();
        QTRY_COMPARE(panel->file(), broken);
        QTRY_VERIFY(!panel->isReading());
        QVERIFY(panel->rows().isEmpty());
        QCOMPARE(panel->message(), QStringLiteral("This picture carries no metadata."));
        // Asked directly as well, since the panel's message alone would not tell that the reader
        // itself returns an empty list for a damaged or absent file.
        QCOMPARE(MetadataFields::read(broken), QList<MetadataRow>());
        QCOMPARE(MetadataFields::read(dir.filePath("panel/missing.jpg")), QList<MetadataRow>());

        toggle->trigger();
        QVERIFY(panel->isHidden());
        QCOMPARE(Keys::ShowMetadataPanel.read(), false);
    }

    // The read runs on a worker: while it is held the GUI thread answers,
    // and a result for a picture no longer shown is dropped.
    void readOffGuiThread()
    {
        // Declared before the panel and so destroyed after it, as the reader keeps only a
        // reference to it.
        HeldReader held;
        MetadataPanel::reader = [&held](const QString &path) { return held.read(path); };
        QWidget parent;
        MetadataPanel panel(&parent);
        panel.show();
        panel.showFile(QStringLiteral("/pictures/one.jpg"));
        // Blocks until the worker is inside read(); from here on it stays there until the test
        // releases it.
        QVERIFY(held.entered.tryAcquire(1, 5000));
        QThread *const worker = held.thread.load();
        QVERIFY(worker && worker != QThread::currentThread());
        QVERIFY(panel.isReading());
        // the event loop runs while the worker is held
        QTimer tick;
        QSignalSpy ticks(&tick, &QTimer::timeout);
        tick.start(1);
        // The wait spins the event loop, so a timeout arriving proves the GUI thread is not
        // blocked by the held read.
        QVERIFY(ticks.wait(2000));
        // another picture is asked for before the first read ends
        panel.showFile(QStringLiteral("/pictures/two.jpg"));
        // Created after both requests, so it counts only what is shown once reads begin to end.
        QSignalSpy shown(&panel, &MetadataPanel::rowsShown);
        held.release.release(); // the first read ends: dropped
        // The second read is now held in turn, so after events are processed a shown result could
        // only be the first picture's.
        QVERIFY(held.entered.tryAcquire(1, 5000));
        QApplication::processEvents();
        QCOMPARE(shown.count(), 0);
        QVERIFY(panel.rows().isEmpty());
        held.release.release();
        QVERIFY(shown.wait(5000));
        QCOMPARE(panel.rows(),
                 (QList<MetadataRow> {{QStringLiteral("File"), QStringLiteral("two.jpg")}}));
    }

    // The panel goes while a read still runs: the read ends, nothing is
    // touched afterwards.
    void panelGoneDuringRead()
    {
        HeldReader held;
        MetadataPanel::reader = [&held](const QString &path) { return held.read(path); };
        auto *panel = new MetadataPanel(nullptr);
        panel->show();
        panel->showFile(QStringLiteral("/pictures/one.jpg"));
        QVERIFY(held.entered.tryAcquire(1, 5000));
        // Released before the delete, so the read can end even if the destructor waits for it.
        held.release.release();
        delete panel;
        // Gives a result still in the queue the chance to be delivered; one that touched the
        // deleted panel would show here.
        QApplication::processEvents();
    }
};

// The .moc file is included below because the Q_OBJECT class is declared in a .cpp file, not in a
// header.
VARNEL_TEST_MAIN(TestPictureInfo)
#include "tst_pictureinfo.moc"
