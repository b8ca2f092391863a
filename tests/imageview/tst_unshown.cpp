/*
 * Opens files that the window cannot show and checks what the user is told: the scene holds no
 * picture, the view's notice reads as the file name and a reason, and no prompt is logged. The
 * main test builds one bad file per data row, opens it, then opens a good picture to see the
 * notice go. The others check the words for system errors, stepping and the slideshow, the drawing
 * of the notice, and pictures whose suffix does not match their content. Qt Test runs init()
 * before every test row, so each starts with a new folder holding a.png and c.png. The prefetch
 * switch, settings and prompt log are shared by the whole process.
 */
#include "testmain.h"

#include "../app/commandharness.h"
#include "base/settingskeys.h"
#include "decode/picturedecoder.h"
#include "fixtures.h"
#include "imageview/pic.h"
#include "imageview/picscene.h"
#include "imageview/picview.h"
#include "imageview/toolids.h"
#include "imageview/unshownreason.h"
#include "prefs/prefdialog.h"
#include "promptlog.h"
#include "testfolder.h"

#include <QBuffer>

#include <cerrno>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace CommandHarness;

namespace {

// The bytes of a one-colour picture, made in memory. When Qt has no writer for the format, save()
// fails and the result is empty, which callers can test for.
QByteArray encoded(const char *format, const QSize &size = QSize(24, 16))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    // Qt reads GIF but does not write it, so the fixtures build these bytes.
    if (qstrcmp(format, "GIF") == 0)
        return Fixtures::gifData({image});
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Replaces what the file held. False when the file cannot be opened or takes fewer bytes than
// given.
bool write(const QString &path, const QByteArray &bytes)
{
    // Makes missing parent folders, so a path such as closed/b.png needs no preparation. A failure
    // here shows up as a failed open below.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Root reads every file whatever its mode: file access of this thread is
// checked as another user's while alive, as it is for a user who may not
// read the file (the file-system uid, with the capabilities it drops).
class AsOtherUser
{
public:
    AsOtherUser()
    {
        // For any other user the mode bits count already, so nothing is switched and active stays
        // false.
        if (::geteuid() == 0) {
            ::setfsuid(65534);
            // setfsuid() reports no errors, it only returns the uid in force before the call. A
            // call with the invalid uid -1 changes nothing, so it reads back whether the first
            // call took effect.
            active = int(::setfsuid(uid_t(-1))) == 65534;
        }
    }
    ~AsOtherUser()
    {
        // Only a switch that took effect is undone; the uid to go back to is 0, since the
        // constructor switches for root alone.
        if (active)
            ::setfsuid(0);
    }
    // A copy's destructor would give root's access back while the other object is still alive.
    AsOtherUser(const AsOtherUser &) = delete;
    AsOtherUser &operator=(const AsOtherUser &) = delete;
    // False also for a user who is not root, so a caller must look at geteuid() as well before
    // taking it for a failure.
    bool active = false;
};

} // namespace

// A picture that cannot be shown leaves the view as it is, with a line that
// names the file and says why; no box stops a run of steps or a slideshow.
class TestUnshown : public QObject
{
    Q_OBJECT

    TestFolder dir;
    // Numbers the picture folder, pics1, pics2 and so on, so that files and modes left by one row
    // do not reach the next.
    int runs = 0;
    QString pics;

    QString file(const QString &name) const { return pics + QLatin1Char('/') + name; }

    PicView *view(MainWindow &window) const { return window.imageScene()->picView(); }

private slots:
    void init()
    {
        TestHome::reset();
        // A permission row turns prefetching off, and a failed check returns before turning it on
        // again, so it is set anew here.
        PictureDecoder::setPrefetching(true);
        // Folders another user may enter, for the permission rows.
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        // The canonical path has no symbolic links in it, even if the temporary folder is reached
        // through one.
        pics = QDir(dir.path()).canonicalPath() + QStringLiteral("/pics") + QString::number(++runs);
        QVERIFY(writePictures(pics, {"a.png", "c.png"}));
        ::chmod(QFile::encodeName(pics).constData(), 0755);
    }

    void openedPictureSaysWhy_data()
    {
        // The situation is a key that the test body branches on, so a new row that needs a file
        // also needs a branch there. The two rows about missing files write nothing.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file") << "missing"
                                      << "gone.jpg"
                                      << "not found";
        QTest::newRow("missing folder") << "no folder"
                                        << "gone.jpg"
                                        << "not found";
        // The path is a.png/x.jpg, where a.png is a regular file, so the system reports ENOTDIR
        // and not ENOENT.
        QTest::newRow("a file taken for a folder") << "through file"
                                                   << "x.jpg"
                                                   << "not found";
        QTest::newRow("text named .jpg") << "text"
                                         << "notes.jpg"
                                         << "not a picture or damaged";
        QTest::newRow("empty file") << "empty"
                                    << "empty.png"
                                    << "not a picture or damaged";
        // The first 33 bytes are kept: the 8-byte signature and the 25-byte IHDR chunk, with no
        // image data after them.
        QTest::newRow("PNG cut after its header") << "cut png"
                                                  << "cut.png"
                                                  << "not a picture or damaged";
        // The 8 header bytes contain zeros, so their length is passed explicitly; as a plain C
        // string they would end at the first one. With 56 more zeros the file has 64 bytes.
        QTest::newRow("TIFF header with nothing behind, named .jpg") << "bare tiff"
                                                                     << "raw.jpg"
                                                                     << "not a picture or damaged";
        QTest::newRow("file without read permission") << "unreadable"
                                                      << "b.png"
                                                      << "no permission";
        QTest::newRow("folder without search permission") << "closed folder"
                                                          << "b.png"
                                                          << "no permission";
        // The size asked for is 20000 by 20000, which is 400 million pixels.
        QTest::newRow("picture past the pixel budget") << "huge"
                                                       << "huge.png"
                                                       << "too large to show";
        // The content is a good PNG, so only the leading dot of the name can be the reason.
        QTest::newRow("hidden picture") << "hidden"
                                        << ".b.png"
                                        << "not listed with the folder's pictures";
    }
    void openedPictureSaysWhy()
    {
        QFETCH(QString, situation);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QString path = file(name);
        if (situation == QLatin1String("no folder"))
            path = pics + QStringLiteral("/nowhere/") + name;
        else if (situation == QLatin1String("through file"))
            path = file(QStringLiteral("a.png/") + name);
        else if (situation == QLatin1String("text"))
            QVERIFY(write(path, "A shopping list, not a picture.\n"));
        else if (situation == QLatin1String("empty"))
            QVERIFY(write(path, QByteArray()));
        else if (situation == QLatin1String("cut png"))
            QVERIFY(write(path, encoded("PNG").left(33)));
        else if (situation == QLatin1String("bare tiff"))
            QVERIFY(write(path, QByteArray("II*\0\x08\0\0\0", 8) + QByteArray(56, '\0')));
        else if (situation == QLatin1String("huge"))
            QVERIFY(Fixtures::writePngHeaderBomb(path, 20000, 20000));
        else if (situation == QLatin1String("hidden"))
            QVERIFY(write(path, encoded("PNG")));
        if (situation == QLatin1String("unreadable")) {
            QVERIFY(write(path, encoded("PNG")));
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);
        } else if (situation == QLatin1String("closed folder")) {
            // A second picture, first.png, lies beside the refused one, so that the folder can be
            // opened before access to it is taken away.
            path = pics + QStringLiteral("/closed/") + name;
            QVERIFY(write(path, encoded("PNG")));
            QVERIFY(write(pics + QStringLiteral("/closed/first.png"), encoded("PNG")));
        }
        const bool denied = situation == QLatin1String("unreadable")
                            || situation == QLatin1String("closed folder");

        MainWindow window;
        QVERIFY(start(window));
        if (denied) {
            // The folder is listed and the store opened as the user who
            // may: the picture is one of its entries, and only its reading
            // is refused. Nothing is read ahead that the test user would
            // read in the test's place.
            PictureDecoder::setPrefetching(false);
            window.openFile(situation == QLatin1String("closed folder")
                                    ? pics + QStringLiteral("/closed/first.png")
                                    : file("a.png"));
            // A picture is on show at this point, so the empty scene checked further down comes
            // from the refused open. In the closed folder row the mode then becomes 0600: without
            // the search bit no file inside can be reached by name.
            QVERIFY(!window.imageScene()->isPictureEmpty());
            if (situation == QLatin1String("closed folder"))
                QVERIFY(::chmod(QFile::encodeName(pics + QStringLiteral("/closed")).constData(),
                                0600)
                        == 0);
        }
        // Prompts from the start or from the first open do not count.
        PromptLog::instance().clear();
        {
            // The pointer makes the switch conditional, and the closing brace ends it, so that the
            // checks below run with normal access again.
            std::unique_ptr<AsOtherUser> other;
            if (denied) {
                other.reset(new AsOtherUser);
                // Root that could not switch would simply read the file, so the row is skipped and
                // not failed.
                if (::geteuid() == 0 && !other->active)
                    QSKIP("file access cannot be checked as another user here");
            }
            window.openFile(path);
        }
        QCOMPARE(window.view(), int(ViewId::Image));
        QVERIFY(window.imageScene()->isPictureEmpty());
        // The notice has the bare name without its folder, for example "b.png: no permission".
        QCOMPARE(view(window)->notice(), name + QStringLiteral(": ") + reason);
        QCOMPARE(PromptLog::instance().count(), 0);

        // The folder gets its search bit back too. That result is not checked, since only one row
        // has such a folder.
        PictureDecoder::setPrefetching(true);
        ::chmod(QFile::encodeName(pics + QStringLiteral("/closed")).constData(), 0755);

        // The next picture shown takes the line away.
        window.openFile(file("a.png"));
        QVERIFY(!window.imageScene()->isPictureEmpty());
        QCOMPARE(view(window)->notice(), QString());
    }

    // What the reader's open meets, in the view's words.
    void errorsInPlainWords_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        QTest::newRow("ENOENT") << ENOENT << "not found";
        QTest::newRow("ENOTDIR") << ENOTDIR << "not found";
        QTest::newRow("EACCES") << EACCES << "no permission";
        QTest::newRow("EPERM") << EPERM << "no permission";
        QTest::newRow("EIO") << EIO << "cannot be read";
    }
    void errorsInPlainWords()
    {
        QFETCH(int, error);
        QFETCH(QString, reason);
        // Goes through both steps, from errno to reason and from reason to words, without needing
        // a file that fails in that way.
        QCOMPARE(UnshownReason::text(UnshownReason::fromError(error)), reason);
    }

    // Stepping and the slideshow go on past a picture that cannot be shown.
    void stepsGoOnPastIt()
    {
        // By name b.png falls between a.png and c.png, so each pass through the folder meets it.
        QVERIFY(write(file("b.png"), "not a picture"));
        Keys::SlideInterval.write(1);
        PrefDialog::initPrefs();
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(file("a.png"));
        PromptLog::instance().clear();
        PicScene *scene = window.imageScene();
        scene->navigate(NavCode::Next);
        // The failed picture still becomes the current one. If a.png stayed current, the next step
        // would run into b.png again and never reach c.png.
        QCOMPARE(shownName(window), QStringLiteral("b.png"));
        QCOMPARE(view(window)->notice(), QStringLiteral("b.png: not a picture or damaged"));
        scene->navigate(NavCode::Next);
        QCOMPARE(shownName(window), QStringLiteral("c.png"));
        QCOMPARE(view(window)->notice(), QString());

        scene->setPlaying(true);
        // The show starts at c.png, the last picture, so it has to wrap round to a.png first. The
        // macro keeps the event loop running while it waits, which lets the slide timer fire.
        QTRY_COMPARE_WITH_TIMEOUT(shownName(window), QStringLiteral("a.png"), 4000);
        QTRY_COMPARE_WITH_TIMEOUT(shownName(window), QStringLiteral("b.png"), 4000);
        // Compared at once and not waited for, so the notice must be in place as soon as the name
        // has changed.
        QCOMPARE(view(window)->notice(), QStringLiteral("b.png: not a picture or damaged"));
        QTRY_COMPARE_WITH_TIMEOUT(shownName(window), QStringLiteral("c.png"), 4000);
        QVERIFY(scene->isSlideTimerRunning());
        QCOMPARE(view(window)->notice(), QString());
        scene->setPlaying(false);
        QCOMPARE(PromptLog::instance().count(), 0);
    }

    // The line is drawn in the view, upright and in the middle whatever the
    // view's zoom and turn.
    void lineIsDrawn()
    {
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(file("gone.png"));
        PicView *picView = view(window);
        const QImage shot = picView->viewport()->grab().toImage();
        // A band 8 pixels high over the middle half of the width; a grab of 600 by 400 gives x 150
        // to 449 and y 196 to 203. It is measured on the image, so it also fits a scaled display.
        const QRect middle(shot.width() / 4, shot.height() / 2 - 4, shot.width() / 2, 8);
        int light = 0;
        // QRect's bottom() and right() are the last row and column inside it, hence the <= in both
        // loops.
        for (int y = middle.top(); y <= middle.bottom(); ++y)
            for (int x = middle.left(); x <= middle.right(); ++x)
                light += qGray(shot.pixel(x, y)) > 160;
        QVERIFY2(light > 10, qPrintable(QString::number(light)));
        picView->setNotice(QString());
        const QImage empty = picView->viewport()->grab().toImage();
        // A light background could pass the count by itself; a grab that changes when the notice
        // is emptied shows that the line was drawn.
        QVERIFY(empty != shot);
    }

    // A suffix that lies does not decide: the content does.
    void contentDecidesOverSuffix_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("PNG named .jpg") << "png.jpg" << QByteArray("PNG");
        QTest::newRow("JPEG named .png") << "jpeg.png" << QByteArray("JPEG");
        QTest::newRow("BMP named .gif") << "bmp.gif" << QByteArray("BMP");
        QTest::newRow("GIF named .bmp") << "gif.bmp" << QByteArray("GIF");
        QTest::newRow("TIFF named .jpg") << "tiff.jpg" << QByteArray("TIFF");
    }
    void contentDecidesOverSuffix()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        const QByteArray bytes = encoded(format.constData(), QSize(30, 20));
        // Fails here with the format's name when Qt has no writer for it, and not later as a
        // picture that would not open.
        QVERIFY2(!bytes.isEmpty(), format.constData());
        QVERIFY(write(file(name), bytes));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(file(name));
        // The size can only come from decoding the bytes with the right format, whatever the
        // suffix says.
        QCOMPARE(window.imageScene()->picture()->pictureSize(), QSize(30, 20));
        QCOMPARE(view(window)->notice(), QString());
    }
};

VARNEL_TEST_MAIN(TestUnshown)
#include "tst_unshown.moc"
