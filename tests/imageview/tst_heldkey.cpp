#include "testmain.h"

#include "browser/folderlist.h"
#include "decode/picturedecoder.h"
#include "fixtures.h"
#include "imageview/pic.h"
#include "viewharness.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUndoStack>

#include <atomic>
#include <memory>
#include <mutex>

using namespace ViewHarness;

namespace {

// One decode seen by the decoder's seam.
struct Decode
{
    QString name;
    bool onGuiThread = false;
    int loopPass = 0; // passes of the event loop seen before it
};

} // namespace

// Holding Right steps through a folder whose pictures decode slower than the
// key repeats: the steps never queue behind the decodes, the view skips to
// the latest picture asked for, and once the key is let go it shows the
// picture the steps reached and stops there.
class TestHeldKey : public QObject
{
    Q_OBJECT

    static constexpr int pictureCount = 24;
    static constexpr int decodeMs = 60; // every decode made this much slower

    std::unique_ptr<QTemporaryDir> dir;
    std::mutex decodesLock; // not QMutex: its slow path is not seen by the thread sanitizer
    QList<Decode> decodes;
    // Zero-delay ticks: one for each pass of the event loop.
    std::atomic<int> loopPasses {0};
    QTimer passCounter;

    static QString nameOf(int i)
    {
        return QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
    }
    static QColor colourOf(int i) { return QColor::fromHsv(i * 359 / pictureCount, 255, 255); }

    QList<Decode> takeDecodes()
    {
        std::lock_guard<std::mutex> lock(decodesLock);
        QList<Decode> out;
        out.swap(decodes);
        return out;
    }
    static QStringList names(const QList<Decode> &list)
    {
        QStringList out;
        for (const Decode &d : list)
            out << d.name;
        return out;
    }

    static void key(QWidget *target, bool press, bool repeat)
    {
        QTest::simulateEvent(target, press, Qt::Key_Right, Qt::NoModifier, QString(), repeat);
    }
    // One repeat as X sends it: a release and a press, both marked repeats.
    static void repeat(QWidget *target)
    {
        key(target, false, true);
        key(target, true, true);
    }

    static bool waitComplete(Pic *pic)
    {
        if (!pic->isReduced())
            return true;
        QSignalSpy complete(pic, &Pic::pictureComplete);
        return complete.wait(10000) || !pic->isReduced();
    }

    // The shown name and whether the picture on show is that picture: its
    // middle pixel in that picture's colour.
    static QString shownName(PicScene *picScene)
    {
        PicState *s = shownState(picScene);
        return s ? s->name : QString();
    }
    static bool showsColourOf(Pic *pic, int i)
    {
        const QImage image = pic->picture().toImage();
        if (image.isNull())
            return false;
        const QColor seen = image.pixelColor(image.width() / 2, image.height() / 2);
        const QColor wanted = colourOf(i);
        return qAbs(seen.red() - wanted.red()) < 24 && qAbs(seen.green() - wanted.green()) < 24
               && qAbs(seen.blue() - wanted.blue()) < 24;
    }

    // The window on the first picture, shown whole, with a 600 x 400 view
    // (the pictures are shown at a third: a reduced first decode).
    bool openFirst(MainWindow &window)
    {
        if (!start(window) || !sizeView(window, QSize(600, 400)))
            return false;
        window.openFile(dir->filePath(nameOf(0)));
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        view(window)->setFocus();
        if (!waitComplete(scene(window)->picture()))
            return false;
        takeDecodes();
        return shownName(scene(window)) == nameOf(0);
    }

private slots:
    void initTestCase()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        for (int i = 0; i < pictureCount; ++i) {
            QImage image(1800, 1200, QImage::Format_RGB32);
            image.fill(colourOf(i));
            QVERIFY(Fixtures::write(dir->filePath(nameOf(i)), image, "jpeg"));
        }
        passCounter.setInterval(0);
        connect(&passCounter, &QTimer::timeout, this, [this] { ++loopPasses; });
        passCounter.start();
    }

    void init()
    {
        TestHome::reset();
        PictureDecoder::setPrefetching(false);
        PictureDecoder::setStaged(true);
        takeDecodes();
        PictureDecoder::setDecodeHook([this](const QString &path) {
            Decode d;
            d.name = QFileInfo(path).fileName();
            d.onGuiThread = QThread::currentThread() == qApp->thread();
            d.loopPass = loopPasses.load();
            {
                std::lock_guard<std::mutex> lock(decodesLock);
                decodes << d;
            }
            QThread::msleep(decodeMs);
        });
    }

    void cleanup()
    {
        PictureDecoder::setDecodeHook(nullptr);
        PictureDecoder::instance().dropAll();
        PictureDecoder::setPrefetching(true);
    }

    // Repeats that arrive while nothing else runs move to the picture only;
    // the one picture reached is decoded from the event loop, reduced, and
    // whole once the key is let go. The pictures passed are never decoded,
    // and their records are neither shown nor written.
    void burstLoadsOnlyTheLastStep()
    {
        MainWindow window;
        QVERIFY(openFirst(window));
        PicScene *picScene = scene(window);
        Pic *pic = picScene->picture();
        QWidget *target = view(window);
        FolderList *listing = FolderList::currentFolderList();
        QVERIFY(listing);
        const int changesBefore = listing->pendingChanges;

        key(target, true, false); // the first press steps at once, as ever
        QCOMPARE(shownName(picScene), nameOf(1));
        QVERIFY(!picScene->isLoadPending());
        QVERIFY(showsColourOf(pic, 1));
        // Repeats begin after a delay, when the whole picture is in.
        QVERIFY(waitComplete(pic));
        QCOMPARE(names(takeDecodes()), QStringList({nameOf(1), nameOf(1)}));

        const int repeats = 12;
        for (int i = 0; i < repeats; ++i)
            repeat(target);
        const int reached = 1 + repeats;
        QCOMPARE(shownName(picScene), nameOf(reached));
        QVERIFY(window.windowTitle().contains(nameOf(reached)));
        QVERIFY(picScene->isLoadPending());
        QVERIFY(showsColourOf(pic, 1)); // still the picture stepped to first
        QCOMPARE(names(takeDecodes()), QStringList());

        // Read in the background, with what lies ahead; nothing passed is read.
        QTRY_VERIFY(!picScene->isLoadPending());
        QVERIFY(showsColourOf(pic, reached));
        QVERIFY(pic->isReduced());
        const auto checkRead = [&](const QStringList &read) {
            QCOMPARE(read.count(nameOf(reached)), 1);
            for (const QString &name : read)
                QVERIFY2(name >= nameOf(reached), qPrintable(read.join(QLatin1Char(' '))));
        };
        checkRead(names(takeDecodes()));
        if (QTest::currentTestFailed())
            return;

        key(target, false, false); // let go: the whole picture, once
        QVERIFY(waitComplete(pic));
        QVERIFY(!pic->isReduced());
        QCOMPARE(pic->picture().size(), QSize(1800, 1200));
        QVERIFY(showsColourOf(pic, reached));
        checkRead(names(takeDecodes()));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(shownName(picScene), nameOf(reached));
        QCOMPARE(PictureDecoder::instance().passingCount(), 0);

        for (int i = 2; i < reached; ++i) {
            const PicState *passed = listing->entries.at(listing->nameIndex.value(nameOf(i)));
            QVERIFY2(!passed->changed && passed->centerx == 0 && passed->centery == 0,
                     qPrintable(QStringLiteral("%1 was recorded: centre (%2, %3), changed %4")
                                        .arg(nameOf(i))
                                        .arg(passed->centerx)
                                        .arg(passed->centery)
                                        .arg(passed->changed)));
        }
        // Only the pictures shown can have a changed view: the first one left
        // and the one stepped to at the first press.
        QVERIFY2(listing->pendingChanges - changesBefore <= 2,
                 qPrintable(QString::number(listing->pendingChanges - changesBefore)));
    }

    // A file on the way that cannot be read is reached like any other: the
    // item shows nothing, and the steps go on past it.
    void unreadableFileOnTheWay()
    {
        QTemporaryDir broken;
        QVERIFY(broken.isValid());
        for (int i = 0; i < 5; ++i)
            QVERIFY(QFile::copy(dir->filePath(nameOf(i)), broken.filePath(nameOf(i))));
        {
            QFile garbage(broken.filePath(nameOf(2)));
            QVERIFY(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
            garbage.write(QByteArray(4096, 'x'));
        }
        MainWindow window;
        QVERIFY(start(window) && sizeView(window, QSize(600, 400)));
        window.openFile(broken.filePath(nameOf(0)));
        QApplication::setActiveWindow(&window);
        view(window)->setFocus();
        PicScene *picScene = scene(window);
        QVERIFY(waitComplete(picScene->picture()));
        QWidget *target = view(window);
        key(target, true, false);
        repeat(target);
        QCOMPARE(shownName(picScene), nameOf(2));
        QTRY_VERIFY(!picScene->isLoadPending());
        QVERIFY(picScene->isPictureEmpty());
        repeat(target);
        QTRY_VERIFY(!picScene->isLoadPending());
        QVERIFY(showsColourOf(picScene->picture(), 3));
        key(target, false, false);
        QVERIFY(waitComplete(picScene->picture()));
        QCOMPARE(shownName(picScene), nameOf(3));
    }

    // The pages follow the picture the repeats reach: a multi-page TIFF
    // shown from its passing decode has its pages counted, from the first.
    void pagesFollowThePictureReached()
    {
        QTemporaryDir paged;
        QVERIFY(paged.isValid());
        for (int i : {0, 1, 3})
            QVERIFY(QFile::copy(dir->filePath(nameOf(i)), paged.filePath(nameOf(i))));
        QVector<QImage> pages;
        for (int i = 0; i < 3; ++i) {
            QImage page(900, 600, QImage::Format_RGB32);
            page.fill(colourOf(2 + i));
            pages.append(page);
        }
        const QString tiff = paged.filePath(QStringLiteral("p02.tif"));
        QVERIFY(Fixtures::writeBytes(tiff, Fixtures::multiPageTiffData(pages)));
        MainWindow window;
        QVERIFY(start(window) && sizeView(window, QSize(600, 400)));
        window.openFile(paged.filePath(nameOf(0)));
        QApplication::setActiveWindow(&window);
        view(window)->setFocus();
        PicScene *picScene = scene(window);
        QVERIFY(waitComplete(picScene->picture()));
        QWidget *target = view(window);
        key(target, true, false);
        repeat(target);
        QCOMPARE(shownName(picScene), QStringLiteral("p02.tif"));
        QTRY_VERIFY(!picScene->isLoadPending());
        QCOMPARE(picScene->pageCount(), 3);
        QCOMPARE(picScene->pageShown(), 0);
        repeat(target);
        QTRY_VERIFY(!picScene->isLoadPending());
        QCOMPARE(shownName(picScene), nameOf(3));
        QCOMPARE(picScene->pageCount(), 1);
        key(target, false, false);
        QVERIFY(waitComplete(picScene->picture()));
    }

    // A command that comes while the key repeats (here a zoom on another
    // key) ends the repeats first: it acts on the picture reached, shown.
    void otherKeySettlesFirst()
    {
        MainWindow window;
        QVERIFY(openFirst(window));
        PicScene *picScene = scene(window);
        QWidget *target = view(window);
        key(target, true, false);
        for (int i = 0; i < 5; ++i)
            repeat(target);
        QVERIFY(picScene->isLoadPending());
        const double before = picScene->zoomScale();
        QTest::simulateEvent(target,
                             true,
                             Qt::Key_Plus,
                             Qt::NoModifier,
                             QStringLiteral("+"),
                             false);
        QVERIFY(!picScene->isLoadPending());
        QCOMPARE(shownName(picScene), nameOf(6));
        QVERIFY(showsColourOf(picScene->picture(), 6));
        QVERIFY2(picScene->zoomScale() > before,
                 qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(picScene->zoomScale())));
        QVERIFY(ViewHarness::shownState(picScene)->changed);
    }

    // Repeats that come on time, at a rate the decodes cannot keep up with,
    // as a window system delivers them: those that fell due while the
    // window was busy arrive together. The window goes back to its event
    // loop between any two pictures it decodes, skips pictures, and comes
    // to rest on the picture the steps reached when the key was let go.
    void timedRepeatsLandOnRelease_data()
    {
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<int>("repeats");
        QTest::newRow("60 a second") << 16 << 18;
        QTest::newRow("100 a second") << 10 << 20;
    }
    void timedRepeatsLandOnRelease()
    {
        QFETCH(int, intervalMs);
        QFETCH(int, repeats);
        MainWindow window;
        QVERIFY(openFirst(window));
        PicScene *picScene = scene(window);
        Pic *pic = picScene->picture();
        QWidget *target = view(window);

        key(target, true, false);
        QVERIFY(waitComplete(pic));
        takeDecodes();
        int sent = 0;
        QElapsedTimer clock;
        clock.start();
        QTimer sender;
        sender.setInterval(1);
        connect(&sender, &QTimer::timeout, this, [&] {
            const int due = qMin(repeats, int(clock.elapsed() / intervalMs));
            while (sent < due) {
                repeat(target);
                ++sent;
            }
            if (sent == repeats) {
                sender.stop();
                key(target, false, false);
            }
        });
        sender.start();
        QTRY_VERIFY_WITH_TIMEOUT(!sender.isActive(), 20000);
        const int reached = 1 + repeats;
        QCOMPARE(shownName(picScene), nameOf(reached));
        QVERIFY(waitComplete(pic));
        QVERIFY(!picScene->isLoadPending());
        QVERIFY(showsColourOf(pic, reached));
        QCOMPARE(shownName(picScene), nameOf(reached));

        const QList<Decode> seen = takeDecodes();
        QStringList onGui;
        int lastPass = -1;
        for (const Decode &d : seen) {
            if (!d.onGuiThread)
                continue;
            onGui << d.name;
            QVERIFY2(d.loopPass > lastPass,
                     qPrintable(QStringLiteral("%1 decoded without the event loop running since "
                                               "the last picture; decodes %2")
                                        .arg(d.name, names(seen).join(QLatin1Char(' ')))));
            lastPass = d.loopPass;
        }
        // Forward only, and fewer pictures read than steps made.
        QStringList read = names(seen);
        read.removeDuplicates();
        QVERIFY2(read.size() < repeats, qPrintable(read.join(QLatin1Char(' '))));
        for (int i = 1; i < onGui.size(); ++i)
            QVERIFY2(onGui.at(i) > onGui.at(i - 1), qPrintable(onGui.join(QLatin1Char(' '))));
    }
};

VARNEL_TEST_MAIN(TestHeldKey)
#include "tst_heldkey.moc"
