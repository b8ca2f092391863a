/*
 * Saves pictures through the Save As command and reads the files back to compare size, pixels,
 * colours and profile. Each test queues its answers in PromptLog in the order the command asks,
 * first the options dialog and then the file dialog, and only then triggers the action. Other
 * checks cover what follows a save: the picture on show, its stored rotation and the cached folder
 * listings. Failing writes are provoked with a locked folder or a file-size limit, the latter also
 * in a child process, which is this same program started with a special option.
 */
#include "testmain.h"

#include "../app/commandharness.h"
#include "base/settingskeys.h"
#include "browser/folderlist.h"
#include "colourfixtures.h"
#include "decode/colourmanager.h"
#include "decode/guardedreader.h"
#include "fileops/savedialog.h"
#include "fileopsharness.h"
#include "fixtures.h"
#include "imageview/pic.h"
#include "promptlog.h"
#include "saveasharness.h"
#include "testfolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QSlider>

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace CommandHarness;
using namespace FileOpsHarness;
using namespace SaveAsHarness;

namespace {
// What a row expects the written pixels to be, from the source picture.
enum class Expect { Fails, Same, Half, QuarterTurn, Cut, MirroredCut, SizeOnly };

// What a row does to the view before saving. applyEdits() skips the turn, flip and crop left at
// their defaults, but a scale of 1 is still applied.
struct Edits
{
    double rotation = 0;
    // An empty rectangle means no crop.
    QRectF crop;
    bool flipH = false;
    double scale = 1; // the view's scale (1: actual size)
};

// What the Save Options dialog showed when the test answered it.
struct Shown
{
    QString label;
    QString boxes; // "crop rotate flip resize", checked ones in capitals, disabled ones in ()
    // True when the slider for the quality is offered, which depends on the format chosen.
    bool qualityRow = false;
};

// Case shows the check mark and brackets show a disabled box, so one string holds both: "ROTATE"
// is checked and enabled, "(crop)" unchecked and disabled.
QString boxState(QCheckBox *box, const char *name)
{
    QString text = QLatin1String(name);
    if (box->isChecked())
        text = text.toUpper();
    if (!box->isEnabled())
        text = QLatin1Char('(') + text + QLatin1Char(')');
    return text;
}

// Copies the texts and states out of the dialog, because the tests compare them after the command
// has returned and the dialog may be gone.
Shown readDialog(SaveDialog *dialog)
{
    Shown shown;
    shown.label = dialog->findChild<QLabel *>(QStringLiteral("labelSize"))->text();
    shown.boxes = QStringList {boxState(dialog->findChild<QCheckBox *>(QStringLiteral("chkCrop")),
                                        "crop"),
                               boxState(dialog->findChild<QCheckBox *>(QStringLiteral("chkRotate")),
                                        "rotate"),
                               boxState(dialog->findChild<QCheckBox *>(QStringLiteral("chkFlip")),
                                        "flip"),
                               boxState(dialog->findChild<QCheckBox *>(QStringLiteral("chkResize")),
                                        "resize")}
                          .join(QLatin1Char(' '));
    // isHidden() tells whether the slider itself is hidden; isVisible() would also be false
    // whenever the dialog is not on screen.
    shown.qualityRow = !dialog->findChild<QSlider *>(QStringLiteral("slider"))->isHidden();
    return shown;
}

// Answers the Save Options dialog: change() sets it up, then Continue.
void answerOptions(Shown *seen, std::function<void(SaveDialog *)> change = {})
{
    // Both arguments are copied into the lambda, but seen is a pointer: the Shown it points to
    // must live until the command has been triggered.
    PromptLog::instance().answerWith([seen, change](const Prompts::Request &request) {
        SaveDialog *dialog = qobject_cast<SaveDialog *>(request.dialog);
        if (!dialog)
            return QVariant(int(QDialog::Rejected));
        if (change)
            change(dialog);
        // Read after change() and before accept(), so *seen holds what the dialog showed when
        // Continue was pressed.
        if (seen)
            *seen = readDialog(dialog);
        dialog->accept();
        // accept() can leave the dialog open, for example when the result would be too large, so
        // the real result is returned and not a fixed Accepted.
        return QVariant(dialog->result());
    });
}

// Joins the prompts so far as kind:title:text, for the message of a failing check.
QString promptsSeen()
{
    QStringList seen;
    // Title and text go into one arg() call, so a "%3" inside a title is not taken for a place to
    // fill.
    for (const PromptLog::Entry &entry : PromptLog::instance().entries())
        seen << QStringLiteral("%1:%2:%3").arg(entry.kind).arg(entry.title, entry.text);
    return seen.join(QLatin1String(" | "));
}

// Plays the user's edits in a fixed order. The crop comes after the turn and the flip, because its
// rectangle is meant for the view as those leave it; the rows named "rotation then crop" depend on
// this.
void applyEdits(MainWindow &window, const Edits &edits)
{
    PicScene *scene = window.imageScene();
    if (edits.rotation != 0)
        scene->setRotation(edits.rotation, true);
    if (edits.flipH)
        action("Flip Horizontal")->trigger();
    if (!edits.crop.isEmpty())
        scene->setCrop(edits.crop);
    // Also done for rows without edits: their default of 1 puts the picture at actual size, and at
    // that scale they expect the Resize box to be disabled.
    if (edits.scale > 0)
        scene->setZoom(QPointF(), edits.scale);
}

QAction *saveAsAction()
{
    return action("Save &As...");
}

// Restores the file-size limit and the signal it raises.
class FileSizeLimit
{
public:
    // Keeps the limits found at the start, so the object must be created before anything is
    // imposed.
    FileSizeLimit() { getrlimit(RLIMIT_FSIZE, &saved); }
    // A failed QCOMPARE returns from the test at once; the destructor takes the limit off on that
    // path too, so that later tests can write.
    ~FileSizeLimit() { lift(); }
    void impose(rlim_t bytes)
    {
        // By default this signal ends the process. Ignored, a write past the limit fails with an
        // error that the program can handle. It is set before the limit, so there is no moment
        // with the limit alone.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        // Only the soft limit is lowered. A process may raise that again up to its hard limit,
        // which lift() relies on; a lowered hard limit could not be undone without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // May be called more than once: it sets the same saved values each time, and the destructor
    // repeats it after an explicit call.
    void lift() { setrlimit(RLIMIT_FSIZE, &saved); }

private:
    // Holds the soft and the hard limit as found.
    rlimit saved;
};

// Passed as argv[1]; it makes the test program run fileSizeLimitChild() instead of the tests.
const char limitChildOption[] = "--file-size-limit-child";
// The file-size limit the child runs under, as after "ulimit -f 256" (bytes).
const rlim_t childLimit = 256 * 1024;

// Child process, started as a shell would start the program under a
// file-size limit: shows argv[2], turns it, saves it as argv[3] with the
// file dialog's filter argv[4], prints the last message shown and the turn on
// show, then closes its window as the user would.
int fileSizeLimitChild(int argc, char *argv[])
{
    // argv[1] is the option itself, so three more arguments are needed. Each early return has its
    // own code, which the parent prints when the child does not end with 0.
    if (argc < 5)
        return 2;
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    // Unlike FileSizeLimit, this leaves the signal alone: how the program copes with it is the
    // thing tested.
    limit.rlim_cur = childLimit;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 3;
    MainWindow window;
    if (!start(window))
        return 4;
    window.openFile(QString::fromLocal8Bit(argv[2]));
    // No other picture is opened afterwards, so the turn is still uncommitted when the save fails.
    action("Rotate Right")->trigger();
    answerOptions(nullptr);
    // Queued after the options answer because the file dialog comes second.
    answerFile(QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toInt());
    saveAsAction()->trigger();
    // The parent compares this output as a whole, so the wording and the line ends must match
    // there. %g prints 90 and not 90.000000.
    std::printf("shown: %s\nrotation: %g\n",
                qPrintable(PromptLog::instance().last().text),
                window.imageScene()->rotation());
    // Closing commits the turn to the store, which the parent reads once the child has ended.
    window.close();
    return 0;
}

// A picture of noise, which no encoder makes small.
QImage noise(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // Unsigned arithmetic wraps round, which mixes the bits without undefined behaviour.
            // The result depends on x and y alone, so each run gets the same picture; pixel (0, 0)
            // gives 0 and is black.
            const uint h = (uint(x) * 73856093u ^ uint(y) * 19349663u) * 2654435761u;
            // Red, green and blue take the top three bytes of the hash; the lowest byte is not
            // used.
            image.setPixel(x, y, qRgb(int(h >> 24), int((h >> 16) & 255), int((h >> 8) & 255)));
        }
    }
    return image;
}
} // namespace

// Lets QTest carry these types in data columns. The macro has to stand at global scope, outside
// the unnamed namespace, and before the first addColumn() that uses the type.
Q_DECLARE_METATYPE(Expect)
Q_DECLARE_METATYPE(Edits)

// Save As through the command, the options dialog and the file dialog
// (answered by the prompt log), onto real files in a temporary folder.
class TestSaveAs : public QObject
{
    Q_OBJECT

    TestFolder dir;

private slots:
    // Runs before each data row too, so neither files nor stored views pass from one row to the
    // next.
    void init()
    {
        TestHome::reset();
        QVERIFY(dir.clear());
    }

    // The cases of the options dialog, each written and read back.
    void savesTheViewShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Edits>("edits");
        // Written as boxState() gives it and read before the row's clicks, so it shows what the
        // dialog offers by itself.
        QTest::addColumn<QString>("boxesAtStart");
        QTest::addColumn<QString>("toggle"); // boxes the user clicks, in order
        QTest::addColumn<QString>("combo");  // format chosen in the dialog, "" keeps it
        QTest::addColumn<QString>("chosen"); // file name typed, "" takes the name proposed
        // Handed to answerFile() as the filter to pick: 0 is the JPEG one, and the rows use 1 with
        // .png names and 4 with .webp names.
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("label");
        // The file name expected on disk, which differs from the chosen one when a suffix is
        // added.
        QTest::addColumn<QString>("written");
        QTest::addColumn<Expect>("expect");
        QTest::addColumn<QSize>("writtenSize");

        const QSize pic(200, 150);
        QTest::newRow("plain save, all boxes off")
                << "plain.png" << pic << Edits() << "(crop) (rotate) (flip) (resize)"
                << ""
                << ""
                << "copy.png" << 1 << "Image Size: 200 x 150"
                << "copy.png" << Expect::Same << pic;
        // Odd sides show the rounding: half of 201 x 151 is 100.5 x 75.5, written as 101 x 76.
        Edits half;
        half.scale = 0.5;
        // Resize can be used here because the zoom is not 1, but it starts unchecked: without the
        // click the full size would be saved.
        QTest::newRow("zoom 0.5, Resize from Zoom Level")
                << "half.png" << QSize(201, 151) << half << "(crop) (rotate) (flip) resize"
                << "resize"
                << ""
                << "small.png" << 1 << "Image Size: 101 x 76"
                << "small.png" << Expect::Half << QSize(101, 76);
        Edits quarter;
        quarter.rotation = 90;
        // The sides change places, 400 x 300 to 300 x 400. A turn by 90 degrees needs no blending,
        // so the pixels are compared exactly.
        QTest::newRow("a quarter turn")
                << "turn.png" << QSize(400, 300) << quarter << "(crop) ROTATE (flip) (resize)"
                << ""
                << ""
                << "turned.png" << 1 << "Image Size: 300 x 400"
                << "turned.png" << Expect::QuarterTurn << QSize(300, 400);
        Edits fraction;
        // Position and size go to the nearest whole pixel: 10.4 and 20.6 become 10 and 21, 99.5
        // and 50.2 become 100 and 50. The Cut case below uses the same rectangle.
        fraction.crop = QRectF(10.4, 20.6, 99.5, 50.2);
        QTest::newRow("a fractional crop")
                << "crop.png" << pic << fraction << "CROP (rotate) (flip) (resize)"
                << ""
                << ""
                << "cut.png" << 1 << "Image Size: 100 x 50"
                << "cut.png" << Expect::Cut << QSize(100, 50);
        Edits turnedCrop;
        turnedCrop.rotation = 30;
        // Drawn on the tilted view, so it has no meaning on the straight picture: without the turn
        // the whole 200 x 150 is expected.
        turnedCrop.crop = QRectF(40, 30, 120, 80);
        QTest::newRow("rotation then crop: unchecking rotation takes the crop away")
                << "tilt.png" << pic << turnedCrop << "CROP ROTATE (flip) (resize)"
                << "rotate"
                << ""
                << "untilted.png" << 1 << "Image Size: 200 x 150"
                << "untilted.png" << Expect::Same << pic;
        // Two clicks on the same box bring back both the turn and its crop. A turn by 30 degrees
        // blends pixels, so the size alone is checked.
        QTest::newRow("rotation then crop: checked again, the crop is back")
                << "tilt.png" << pic << turnedCrop << "CROP ROTATE (flip) (resize)"
                << "rotate rotate"
                << ""
                << "tilted.png" << 1 << "Image Size: 120 x 80"
                << "tilted.png" << Expect::SizeOnly << QSize(120, 80);
        Edits flipCut;
        flipCut.flipH = true;
        // The rectangle lies in the left corner on purpose: cutting the wrong side of a mirrored
        // picture would give other pixels.
        flipCut.crop = QRectF(0, 0, 60, 50);
        QTest::newRow("a flip with a crop cuts what the mirror showed")
                << "mirror.png" << pic << flipCut << "CROP (rotate) FLIP (resize)"
                << ""
                << ""
                << "mirrored.png" << 1 << "Image Size: 60 x 50"
                << "mirrored.png" << Expect::MirroredCut << QSize(60, 50);
        Edits slant;
        // A 400 x 300 picture at 45 degrees spans (400 + 300) / 1.414, about 495 pixels each way.
        // The row demands that label and file agree on 496 x 495 to the pixel.
        slant.rotation = 45;
        QTest::newRow("45 degrees: the label tells the size written")
                << "slant.png" << QSize(400, 300) << slant << "(crop) ROTATE (flip) (resize)"
                << ""
                << ""
                << "slanted.png" << 1 << "Image Size: 496 x 495"
                << "slanted.png" << Expect::SizeOnly << QSize(496, 495);
        // The proposed name loses its extension; a dialog that does not add
        // the filter's own gets it here.
        QTest::newRow("PNG saved as JPEG under the name proposed")
                << "Photo.PNG" << pic << Edits() << "(crop) (rotate) (flip) (resize)"
                << ""
                << "JPEG"
                << "" << 0 << "Image Size: 200 x 150"
                << "Photo.jpg" << Expect::Same << pic;
        // "2010" is not taken for a picture suffix: .png is added after it and does not replace
        // it.
        QTest::newRow("a name with a dot but no picture suffix")
                << "scan.tiff" << pic << Edits() << "(crop) (rotate) (flip) (resize)"
                << ""
                << "PNG"
                << "holiday.2010" << 1 << "Image Size: 200 x 150"
                << "holiday.2010.png" << Expect::Same << pic;
        QTest::newRow("PNG saved as WebP")
                << "leaf.png" << pic << Edits() << "(crop) (rotate) (flip) (resize)"
                << ""
                << "WebP"
                << "leaf.webp" << 4 << "Image Size: 200 x 150"
                << "leaf.webp" << Expect::Same << pic;
        // Filter 0 with the proposed name aims the save at the source itself. It must fail and
        // leave all frames of the animation in place.
        QTest::newRow("the GIF over itself")
                << "anim.gif" << QSize(40, 30) << Edits() << "(crop) (rotate) (flip) (resize)"
                << ""
                << ""
                << "" << 0 << "Image Size: 40 x 30"
                << "anim.gif" << Expect::Fails << QSize();
    }
    void savesTheViewShown()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(Edits, edits);
        QFETCH(QString, boxesAtStart);
        QFETCH(QString, toggle);
        QFETCH(QString, combo);
        QFETCH(QString, chosen);
        QFETCH(int, filter);
        QFETCH(QString, label);
        QFETCH(QString, written);
        QFETCH(Expect, expect);
        QFETCH(QSize, writtenSize);

        QDir().mkpath(dir.filePath("pics"));
        const QString source = dir.filePath("pics/") + name;
        const QImage picture = Fixtures::gradient(size);
        // The GIF gets three frames, and the others are written with an explicit format, as a test
        // file's suffix such as .PNG should not decide how it is encoded.
        if (name.endsWith(QLatin1String(".gif")))
            QVERIFY(Fixtures::writeGif(source, Fixtures::colourFrames(size, 3)));
        else
            QVERIFY(picture.save(source,
                                 QFileInfo(name).suffix().toLower() == QLatin1String("tiff")
                                         ? "tiff"
                                         : "png"));
        // Compared again after the command: a save under another name, or one that fails, must not
        // touch the source.
        const QByteArray sourceBytes = bytesOf(source);

        MainWindow window;
        QVERIFY(start(window));
        window.openFile(source);
        QVERIFY(!window.imageScene()->isPictureEmpty());
        applyEdits(window, edits);

        Shown atStart;
        Shown atEnd;
        answerOptions(&atEnd, [&](SaveDialog *dialog) {
            // Read before the combo and the boxes are changed; answerOptions() fills atEnd
            // afterwards, so both ends of the visit are kept.
            atStart = readDialog(dialog);
            if (!combo.isEmpty()) {
                QComboBox *formats = dialog->findChild<QComboBox *>(QStringLiteral("comboFormat"));
                formats->setCurrentIndex(formats->findText(combo));
            }
            // Builds the object name from the word: "rotate" gives chkRotate. click() does nothing
            // on a disabled box, so a row toggling one would fail by its result.
            for (const QString &clicked : toggle.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                box(dialog, ("chk" + clicked.left(1).toUpper() + clicked.mid(1)).toLatin1())
                        ->click();
        });
        QString proposed;
        QString selected;
        // An empty name tells answerFile() to accept the one proposed. The two pointers are filled
        // while the action runs and hold nothing useful before that.
        answerFile(chosen.isEmpty() ? QString() : dir.filePath("pics/") + chosen,
                   filter,
                   &proposed,
                   &selected);
        saveAsAction()->trigger();

        QCOMPARE(atStart.boxes, boxesAtStart);
        QCOMPARE(atEnd.label, label);
        if (name == QLatin1String("Photo.PNG")) {
            // The source is a PNG, so the row is absent at first and appears once JPEG has been
            // picked in the combo.
            QVERIFY2(!atStart.qualityRow && atEnd.qualityRow, "the quality row follows JPEG");
            QCOMPARE(proposed,
                     QDir(dir.filePath("pics")).canonicalPath() + QStringLiteral("/Photo"));
            QCOMPARE(selected, SaveDialog::filterText(SaveDialog::Jpeg));
        }
        if (name == QLatin1String("anim.gif")) {
            // Here the proposed name keeps its extension, unlike that of Photo.PNG, although JPEG
            // is the filter selected.
            QCOMPARE(proposed,
                     QDir(dir.filePath("pics")).canonicalPath() + QStringLiteral("/anim.gif"));
            QCOMPARE(selected, SaveDialog::filterText(SaveDialog::Jpeg));
        }

        const QString out = dir.filePath("pics/") + written;
        if (expect == Expect::Fails) {
            QCOMPARE(PromptLog::instance().last().text, QStringLiteral("Unable to write file"));
            // The failed save left the source byte for byte as it was. No file was written, so the
            // checks further down do not apply.
            QCOMPARE(bytesOf(source), sourceBytes);
            return;
        }
        QVERIFY2(PromptLog::instance().count(Prompts::Information) == 0, qPrintable(promptsSeen()));
        QVERIFY2(QFileInfo::exists(out), qPrintable(out + " was not written; " + promptsSeen()));
        if (out != source)
            QCOMPARE(bytesOf(source), sourceBytes);
        // Opened to learn the format from the reader and not from the suffix, which would look
        // right even over the wrong encoding.
        GuardedReader reader(out);
        QVERIFY(reader.open());
        if (written.endsWith(QLatin1String(".jpg")))
            QCOMPARE(reader.format(), GuardedReader::Jpeg);
        if (written.endsWith(QLatin1String(".webp"))) {
            QCOMPARE(reader.format(), GuardedReader::Webp);
            QVERIFY2(atEnd.qualityRow, "WebP has a quality");
        }
        const QImage back = reader.read();
        QCOMPARE(back.size(), writtenSize);
        // The written file is shown.
        QCOMPARE(shownName(window), written);

        const bool lossy = written.endsWith(QLatin1String(".jpg"))
                           || written.endsWith(QLatin1String(".webp"));
        // PNG must match exactly; JPEG and WebP lose detail, so their pixels may be off by a
        // bounded amount.
        const int tolerance = lossy ? 64 : 0;
        // The source is read back from disk, which gives the pixels the program itself had to work
        // with. The picture in memory stands in when QImage cannot read the file.
        const QImage stored = QImage(source).isNull() ? picture : QImage(source);
        QImage expected;
        switch (expect) {
        case Expect::Same:
            expected = stored;
            break;
        case Expect::Half:
            expected = stored.scaled(writtenSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            break;
        case Expect::QuarterTurn:
            expected = stored.transformed(QTransform().rotate(90));
            break;
        case Expect::Cut:
            // The crop of 10.4, 20.6, 99.5 x 50.2 after rounding.
            expected = stored.copy(QRect(10, 21, 100, 50));
            break;
        case Expect::MirroredCut:
            // On screen the flip mirrors the view: the cut shows the part of
            // the picture under the rectangle, mirrored.
            expected = stored.copy(QRect(0, 0, 60, 50)).mirrored(true, false);
            break;
        // SizeOnly ends here: the size was compared above, and blended pixels have no simple
        // counterpart to compare with.
        default:
            return;
        }
        // Half is saved as PNG but still gets a tolerance of 40, because the scaling on screen
        // need not agree with QImage::scaled() pixel for pixel.
        const QString difference
                = firstDifference(back, expected, expect == Expect::Half ? 40 : tolerance);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void webpQualityHonoured()
    {
        const QImage picture = Fixtures::gradient(QSize(160, 120));
        QVERIFY(SaveDialog::writeImage(dir.filePath("low.webp"), picture, 5));
        QVERIFY(SaveDialog::writeImage(dir.filePath("high.webp"), picture, 100));
        const qint64 low = QFileInfo(dir.filePath("low.webp")).size();
        const qint64 high = QFileInfo(dir.filePath("high.webp")).size();
        // The factor of two makes sure that the quality really reaches the encoder. A missing file
        // has size 0, so low > 0 keeps a failed write from passing as a small one.
        QVERIFY2(low > 0 && low * 2 < high,
                 qPrintable(QStringLiteral("%1 and %2 bytes").arg(low).arg(high)));
        GuardedReader reader(dir.filePath("high.webp"));
        QVERIFY(reader.open());
        // The small and large files would also differ if the large one were broken, so it is
        // decoded as well.
        QCOMPARE(reader.read().size(), QSize(160, 120));
    }

    // Saving over the picture on show drops its remembered view: the saved
    // pixels come back as they are, not turned a second time.
    void overwriteDropsTheOldView_data()
    {
        QTest::addColumn<bool>("earlierRun");
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("view stored in this run") << false << false;
        QTest::newRow("view stored by an earlier run") << true << false;
        QTest::newRow("saved through a linked folder") << false << true;
    }
    void overwriteDropsTheOldView()
    {
        QFETCH(bool, earlierRun);
        QFETCH(bool, throughLink);
        // The sides differ, so a turn shows in the size: 80 x 40 becomes 40 x 80.
        QVERIFY(writePictures(dir.filePath("pics"), {"a.png", "p.png"}, QSize(80, 40)));
        QVERIFY(QFile::link(dir.filePath("pics"), dir.filePath("link")));
        // The picture is always shown by one path and saved by the other, link against real
        // folder. Both name the same file, so comparing the two paths as text would miss that the
        // picture on show is overwritten.
        const QString shown = throughLink ? dir.filePath("link/p.png") : dir.filePath("pics/p.png");
        const QString target
                = throughLink ? dir.filePath("pics/p.png") : dir.filePath("link/p.png");
        // An uncommon mode, with nothing for others, which a newly created file would hardly get
        // by chance; it is compared at the end of the earlier-run row.
        QFile::setPermissions(dir.filePath("pics/p.png"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        {
            MainWindow window;
            QVERIFY(start(window));
            window.openFile(shown);
            action("Rotate Right")->trigger();
            // Opening another picture and returning commits the turn, so there is a stored row for
            // the save to drop.
            window.openFile(dir.filePath("pics/a.png"));
            window.openFile(shown);
            QVERIFY2(storedRotations().contains(QLatin1String("p.png|90")),
                     qPrintable(storedRotations()));
            // Rows of this run save from the window that made the turn and are done; the
            // earlier-run row lets the window go and saves from a second one.
            if (!earlierRun) {
                answerOptions(nullptr);
                answerFile(target, 1);
                saveAsAction()->trigger();
                QCOMPARE(window.imageScene()->rotation(), 0.0);
                // The file now holds the turned pixels, 40 x 80, and is shown with no rotation.
                // Had the old view been kept, 90 degrees more would have been applied to it.
                QCOMPARE(window.imageScene()->contentRect().size(), QSizeF(40, 80));
                QVERIFY2(!storedRotations().contains(QLatin1String("p.png|90")),
                         qPrintable(storedRotations()));
                return;
            }
        }
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(shown);
        // Proves that the turn was loaded from the store before the save; otherwise its absence
        // afterwards would mean nothing.
        QCOMPARE(window.imageScene()->rotation(), 90.0);
        answerOptions(nullptr);
        answerFile(target, 1);
        saveAsAction()->trigger();
        QVERIFY2(PromptLog::instance().count(Prompts::Information) == 0, qPrintable(promptsSeen()));
        QCOMPARE(window.imageScene()->rotation(), 0.0);
        QCOMPARE(window.imageScene()->contentRect().size(), QSizeF(40, 80));
        QVERIFY2(!storedRotations().contains(QLatin1String("p.png|90")),
                 qPrintable(storedRotations()));
        // Replaced in place: the file keeps its permissions.
        const QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                            | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                            | QFile::ReadOther | QFile::WriteOther
                                            | QFile::ExeOther;
        // permissions() also reports bits for the current user, which the mask removes before the
        // comparison.
        QCOMPARE(QFileInfo(dir.filePath("pics/p.png")).permissions() & modeBits,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }

    // The new file is in the listing and shown, whichever folder the browser
    // holds, and a cached listing of the target folder has it too.
    void newFileIsShown_data()
    {
        QTest::addColumn<QString>("browserAt");
        QTest::addColumn<QString>("targetFolder");
        QTest::newRow("browser on another folder, saved beside the picture") << "other"
                                                                             << "pics";
        QTest::newRow("browser on the picture's folder") << "pics"
                                                         << "pics";
        QTest::newRow("into a folder whose listing is cached") << "other"
                                                               << "cached";
    }
    void newFileIsShown()
    {
        QFETCH(QString, browserAt);
        QFETCH(QString, targetFolder);
        QVERIFY(writePictures(dir.filePath("pics"), {"a.png", "b.png"}));
        QVERIFY(writePictures(dir.filePath("other"), {"o.png"}));
        QVERIFY(writePictures(dir.filePath("cached"), {"c.png"}));
        MainWindow window;
        QVERIFY(start(window));
        // Visited first so that the folder gets a listing, which then stays in the cache while the
        // browser and the view move on.
        window.openFile(dir.filePath("cached/c.png"));
        window.openFolder(dir.filePath(browserAt));
        window.openFile(dir.filePath("pics/a.png"));
        // The save must start from the Image View, whatever folder the browser was left on.
        QCOMPARE(window.view(), int(ViewId::Image));

        answerOptions(nullptr);
        answerFile(dir.filePath(targetFolder + "/new.png"), 1);
        saveAsAction()->trigger();
        // The window switches to the new file, under its real path, also when it went to another
        // folder.
        QCOMPARE(window.imageScene()->currentFilePath(),
                 QDir(dir.filePath(targetFolder)).canonicalPath() + QStringLiteral("/new.png"));
        FolderList *listing
                = FolderList::listingOf(QDir(dir.filePath(targetFolder)).canonicalPath());
        // listingOf() can return null, so this stands before the first use of the pointer.
        QVERIFY(listing);
        QVERIFY(listing->nameIndex.contains(QStringLiteral("new.png")));
        // The browser shows the new cell only when it holds the target folder; for the other rows
        // the listing is all there is to check.
        if (browserAt == targetFolder) {
            window.setView(ViewId::Browser);
            QVERIFY(browserNames(window).contains(QStringLiteral("new.png")));
        }
    }

    // A large JPEG is first shown from a reduced decode; Save As right after
    // opening it writes the whole picture, every pixel.
    void savesTheWholePictureRightAfterOpening()
    {
        QDir().mkpath(dir.filePath("pics"));
        // Large enough for the viewer to start with a reduced decode, which the check below
        // confirms.
        const QImage picture = Fixtures::gradient(QSize(3200, 2400));
        QVERIFY(picture.save(dir.filePath("pics/big.jpg"), "jpeg", 95));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("pics/big.jpg"));
        // Guards the test itself: with the full picture already loaded, the save would prove
        // nothing.
        QVERIFY2(window.imageScene()->picture()->isReduced(),
                 "the picture should still be shown from its reduced decode");

        answerOptions(nullptr);
        answerFile(dir.filePath("pics/whole.png"), 1);
        saveAsAction()->trigger();
        QVERIFY2(PromptLog::instance().count(Prompts::Information) == 0, qPrintable(promptsSeen()));
        const QImage back(dir.filePath("pics/whole.png"));
        // Both sides come from the same JPEG and PNG loses nothing, so the tolerance is 0. An
        // enlarged reduced decode would differ at once.
        const QString difference = firstDifference(back, QImage(dir.filePath("pics/big.jpg")), 0);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A name completed with the filter's suffix is checked for an existing
    // file, which the file dialog never saw.
    void completedNameAsksBeforeReplacing()
    {
        QVERIFY(writePictures(dir.filePath("pics"), {"a.png"}));
        // Plain text under a picture's name: any replacement is seen in the bytes.
        QVERIFY(writeBytes(dir.filePath("pics/shot.png"), "keep me"));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("pics/a.png"));

        answerOptions(nullptr);
        // The file dialog is given "shot", which does not exist; the clash with shot.png arises
        // only when the suffix is added.
        answerFile(dir.filePath("pics/shot"), 1);
        // Third in the queue, for the question about replacing. After No the command asks for a
        // name again, which takes the fourth answer below.
        PromptLog::instance().answer(int(QMessageBox::No));
        QString proposedAgain;
        PromptLog::instance().answerWith([&](const Prompts::Request &request) {
            proposedAgain = request.text;
            return QVariant(QString()); // cancelled
        });
        saveAsAction()->trigger();
        QCOMPARE(PromptLog::instance().count(Prompts::Question), 1);
        // The second file dialog starts from the completed name, so the user sees which file was
        // in the way.
        QCOMPARE(proposedAgain, dir.filePath("pics/shot.png"));
        QCOMPARE(bytesOf(dir.filePath("pics/shot.png")), QByteArray("keep me"));

        answerOptions(nullptr);
        answerFile(dir.filePath("pics/shot"), 1);
        PromptLog::instance().answer(int(QMessageBox::Yes));
        saveAsAction()->trigger();
        // The text file could not be read as an image and would give an empty size, so 64 x 48
        // shows that the picture took its place.
        QCOMPARE(QImage(dir.filePath("pics/shot.png")).size(), QSize(64, 48));
        QCOMPARE(shownName(window), QStringLiteral("shot.png"));
    }

    // Resizing past what a picture may hold is refused before anything is
    // rendered; the dialog stays open.
    void renderPastTheBudgetIsRefused()
    {
        QVERIFY(writePictures(dir.filePath("pics"), {"a.png"}, QSize(2000, 1500)));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("pics/a.png"));
        // At this scale 2000 x 1500 would be written as 200 000 x 150 000, thirty thousand million
        // pixels.
        window.imageScene()->setZoom(QPointF(), 100.0); // 10 000 %
        // Neither Accepted nor Rejected, so the check fails if the dialog is never shown.
        int result = -1;
        PromptLog::instance().answerWith([&](const Prompts::Request &request) {
            SaveDialog *dialog = qobject_cast<SaveDialog *>(request.dialog);
            // Without this click the zoom would not count and the picture would be saved at its
            // own size.
            box(dialog, "chkResize")->click();
            dialog->accept();
            result = dialog->result();
            return QVariant(result);
        });
        saveAsAction()->trigger();
        QCOMPARE(result, int(QDialog::Rejected));
        // The refusal comes before a file name is asked for.
        QCOMPARE(PromptLog::instance().count(Prompts::SaveFile), 0);
        QCOMPARE(PromptLog::instance().count(Prompts::Information), 1);
        QCOMPARE(PromptLog::instance().last().text, QStringLiteral("Unable to write file"));
        QCOMPARE(QDir(dir.filePath("pics")).entryList(QDir::Files), QStringList {"a.png"});
    }

    // A write that cannot finish leaves the picture as it was, byte for byte.
    void failedWritesLeaveTheOriginal_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("folder nobody may change") << "locked";
        QTest::newRow("the disk fills up half way") << "full";
    }
    void failedWritesLeaveTheOriginal()
    {
        QFETCH(QString, how);
        QDir().mkpath(dir.filePath("pics"));
        // At this quality the file is well over the 1024 bytes allowed later, so the write is
        // bound to be cut short.
        QVERIFY(Fixtures::gradient(QSize(300, 200)).save(dir.filePath("pics/p.jpg"), "jpeg", 95));
        const QByteArray before = bytesOf(dir.filePath("pics/p.jpg"));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(dir.filePath("pics/p.jpg"));
        // Gives the view a change that a failed save must not lose; it is checked at the end.
        action("Rotate Right")->trigger();

        // Created outside the answer, so that its destructor restores the limit even when a check
        // below returns early.
        FileSizeLimit limit;
        answerOptions(nullptr);
        // The limit is imposed as late as the file dialog, so that files the program writes before
        // that point are not affected.
        PromptLog::instance().answerWith([&](const Prompts::Request &request) {
            if (how == QLatin1String("full"))
                limit.impose(1024); // the encoder gets past the header only
            // The answer is a pair, the path proposed and the text of the filter.
            return QVariant(QStringList {request.text, SaveDialog::filterText(0)});
        });
        {
            // Held by a pointer so that just the "locked" row makes the folder immutable. The
            // block releases it before the checks, and before the next init() has to empty the
            // folder.
            std::unique_ptr<Immutable> locked;
            if (how == QLatin1String("locked")) {
                locked.reset(new Immutable(dir.filePath("pics")));
                QVERIFY(locked->ok);
            }
            saveAsAction()->trigger();
            // Taken off as soon as the command returns, so that nothing written afterwards, such
            // as the test's own output, is cut.
            limit.lift();
        }
        QCOMPARE(PromptLog::instance().last().text, QStringLiteral("Unable to write file"));
        QCOMPARE(bytesOf(dir.filePath("pics/p.jpg")), before);
        // Hidden files are listed too: a half-written temporary file left beside the picture would
        // show here.
        QCOMPARE(QDir(dir.filePath("pics")).entryList(QDir::Files | QDir::Hidden),
                 QStringList {"p.jpg"});
        QCOMPARE(window.imageScene()->rotation(), 90.0);
    }

    // Under a file-size limit the system ends a program whose write passes
    // it (SIGXFSZ) unless the program asks for the error instead: the child
    // starts as the program does, with the signal at its default, as a shell
    // leaves it. The write fails, the message says so, and the turn not yet
    // committed reaches the store when the window closes.
    void fileSizeLimitFailsTheWriteOnly_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("filter");
        // The three rows take different ways to the disk, because an error can surface at
        // different moments: during encoding, on a seek, or in one write of finished data.
        QTest::newRow("encoded while written (BMP)") << "copy.bmp" << int(SaveDialog::Bmp);
        QTest::newRow("encoded with a seek back to its header (TIFF)")
                << "copy.tif" << int(SaveDialog::Tiff);
        QTest::newRow("written from memory (lossless JPEG turn)")
                << "copy.jpg" << int(SaveDialog::Jpeg);
    }
    void fileSizeLimitFailsTheWriteOnly()
    {
        QFETCH(QString, target);
        QFETCH(int, filter);
        QDir().mkpath(dir.filePath("pics"));
        QVERIFY(noise(QSize(1000, 750)).save(dir.filePath("pics/p.jpg"), "jpeg", 95));
        // The lossless turn gives a file of about this size, so the source must itself be over the
        // limit of 262 144 bytes. The BMP is far over it, with 750 000 pixels of several bytes
        // each.
        QVERIFY(QFileInfo(dir.filePath("pics/p.jpg")).size() > qint64(childLimit));
        // An ignored signal stays ignored in a program started from this one, and
        // FileSizeLimit::impose() ignores it here. Going through env resets it. The arguments
        // after the program's path become argv[1] to argv[4] of the child.
        QProcess child;
        // The signal's default action, whatever this process does with it.
        child.start(QStringLiteral("env"),
                    {QStringLiteral("--default-signal=XFSZ"),
                     QCoreApplication::applicationFilePath(),
                     QString::fromLatin1(limitChildOption),
                     dir.filePath("pics/p.jpg"),
                     dir.filePath("pics/") + target,
                     QString::number(filter)});
        // False when the child has not ended after 30 seconds, so a hanging window fails the test
        // and does not block it.
        QVERIFY(child.waitForFinished(30000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
        // A child ended by the signal shows as CrashExit, which is told apart from one of its own
        // return codes.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(
                         QStringLiteral("the child ended with %1 (%2): %3 %4")
                                 .arg(child.exitCode())
                                 .arg(child.exitStatus() == QProcess::CrashExit ? "killed" : "exit")
                                 .arg(output,
                                      QString::fromLocal8Bit(child.readAllStandardError()))));
        QCOMPARE(output, QStringLiteral("shown: Unable to write file\nrotation: 90\n"));
        QCOMPARE(QDir(dir.filePath("pics")).entryList(QDir::Files | QDir::Hidden),
                 QStringList {"p.jpg"});
        // The child's store is read from this process: closing the window has written the turn,
        // and nothing else is in there.
        QCOMPARE(storedRotations(), QStringLiteral("p.jpg|90"));
    }

    // What is on show is in the display's colours; a file written is in its
    // own, with its own profile (a CMYK one, not written as CMYK, in sRGB).
    void savedInTheFilesOwnColours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("cmyk");
        // Whether colour management is switched on for the display; the written file is expected
        // to be the same in both cases.
        QTest::addColumn<bool>("managed");
        // Flat patches of known colours, so that one pixel from the middle of each is enough to
        // compare.
        const QByteArray png = Fixtures::pngData(Fixtures::patches(Fixtures::testColours()));
        const QByteArray wide = Fixtures::wideGamutProfile(true);
        QTest::newRow("wide-gamut PNG as PNG") << "wide.png" << Fixtures::withPngProfile(png, wide)
                                               << "wide-copy.png" << false << true;
        // The same picture in a second format, as each one stores its profile in its own way.
        QTest::newRow("wide-gamut PNG as TIFF") << "wide.png" << Fixtures::withPngProfile(png, wide)
                                                << "wide-copy.tif" << false << true;
        const QByteArray cmyk
                = Fixtures::withJpegProfile(Fixtures::cmykJpeg(Fixtures::cmykPatches(
                                                                       Fixtures::testInks()),
                                                               true),
                                            Fixtures::systemProfile(QStringLiteral("ps_cmyk.icc")));
        QTest::newRow("CMYK JPEG as PNG") << "print.jpg" << cmyk << "print.png" << true << true;
        QTest::newRow("CMYK JPEG as PNG, shown unmanaged")
                << "print.jpg" << cmyk << "print.png" << true << false;
        QTest::newRow("wide-gamut PNG as PNG, shown unmanaged")
                << "wide.png" << Fixtures::withPngProfile(png, wide) << "wide-copy.png" << false
                << false;
    }
    void savedInTheFilesOwnColours()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, file);
        QFETCH(QString, written);
        QFETCH(bool, cmyk);
        QFETCH(bool, managed);
        QDir().mkpath(dir.filePath("pics"));
        const QString source = dir.filePath("pics/") + name;
        QVERIFY(Fixtures::writeBytes(source, file));
        // Written before the window is created, so that the program starts with the setting; the
        // check after start() confirms it.
        Keys::ColourManaged.write(managed);
        MainWindow window;
        QVERIFY(start(window));
        QCOMPARE(ColourManager::isEnabled(), managed);
        window.openFile(source);
        QVERIFY(window.imageScene()->isPictureEmpty() == false);
        answerOptions(nullptr);
        // Filter 1 goes with the .png names and 2 with the .tif one.
        answerFile(dir.filePath("pics/") + written,
                   written.endsWith(QLatin1String(".png")) ? 1 : 2);
        saveAsAction()->trigger();
        const QString out = dir.filePath("pics/") + written;
        QVERIFY2(QFileInfo::exists(out), qPrintable(promptsSeen()));

        GuardedReader back(out);
        QVERIFY(back.open());
        const QImage pixels = back.read().convertToFormat(QImage::Format_RGB32);
        // Read from the written file, to be compared below with the one in the source.
        const QByteArray profile = ColourManager::profileOf(back, QImage());
        // A fresh reader on the source, so the expected values do not pass through what the window
        // shows.
        GuardedReader original(source);
        QVERIFY(original.open());
        if (cmyk) {
            // sRGB, and no CMYK profile to describe RGB pixels.
            bool inSrgb = false;
            // Gives the source as it is prepared for saving and sets the flag when it was
            // converted to sRGB, which is expected of CMYK.
            const QImage expected = ColourManager::readForSaving(original, &inSrgb);
            QVERIFY(inSrgb);
            QCOMPARE(pixels.pixel(Fixtures::patchCentre(0)),
                     expected.pixel(Fixtures::patchCentre(0)));
            QVERIFY(profile.isEmpty());
            return;
        }
        // Plain pixels as stored, with no conversion for the display. Both formats in these rows
        // are lossless, so the colours must agree exactly, whether the view was managed or not.
        const QImage own = original.read().convertToFormat(QImage::Format_RGB32);
        for (int i = 0; i < Fixtures::testColours().size(); ++i)
            QCOMPARE(QColor(pixels.pixel(Fixtures::patchCentre(i))).name(),
                     QColor(own.pixel(Fixtures::patchCentre(i))).name());
        QVERIFY(!profile.isEmpty());
        // The same bytes, not merely some profile: with another one the unchanged numbers would
        // mean other colours.
        QCOMPARE(profile, ColourManager::profileOf(original, QImage()));
    }

    // Save As of a multi-page TIFF writes the page on show, also when the
    // file's own colours are read again for it (a picture with a profile).
    void savesThePageShown_data()
    {
        // Empty for the row without a profile. With one, the picture on show is converted, so the
        // save has to go back to the file and find the right page again.
        QTest::addColumn<QByteArray>("icc");
        QTest::newRow("no profile") << QByteArray();
        QTest::newRow("wide-gamut profile, read again") << Fixtures::wideGamutProfile(true);
    }
    void savesThePageShown()
    {
        QFETCH(QByteArray, icc);
        QDir().mkpath(dir.filePath("pics"));
        // Pages of one size, so that the wrong page would pass for the right one.
        QVector<QImage> pages;
        for (const QColor &colour :
             {QColor(200, 30, 30), QColor(30, 200, 30), QColor(30, 30, 200)}) {
            QImage page(QSize(24, 16), QImage::Format_RGB32);
            page.fill(colour);
            pages.append(page);
        }
        const QString source = dir.filePath("pics/pages.tif");
        QVERIFY(Fixtures::writeBytes(source, Fixtures::multiPageTiffData(pages, -1, icc)));
        Keys::ColourManaged.write(true);
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(source);
        action("Next Page")->trigger();
        // Pages count from 0, so the second page is 1, here and in selectPage() below.
        QCOMPARE(window.imageScene()->pageShown(), 1);
        // Confirms that the two rows take different paths: only the one with a profile has
        // converted pixels on show.
        QCOMPARE(window.imageScene()->picture()->isColourConverted(), !icc.isEmpty());
        answerOptions(nullptr);
        answerFile(dir.filePath("pics/page2.png"), 1);
        saveAsAction()->trigger();
        const QString out = dir.filePath("pics/page2.png");
        QVERIFY2(QFileInfo::exists(out), qPrintable(promptsSeen()));
        const QImage back(out);
        QCOMPARE(back.size(), QSize(24, 16));
        // The file's own pixels of page 2 (with the profile, in its colours).
        GuardedReader original(source);
        QVERIFY(original.selectPage(1));
        const QImage own = original.read();
        QCOMPARE(QColor(back.pixel(12, 8)).name(), QColor(own.pixel(12, 8)).name());
        // Independent of the reader: the second page is (30, 200, 30), while the red and blue
        // pages have a green of 30. If both reads above took the same wrong page, this would still
        // fail.
        QVERIFY(qGreen(back.pixel(12, 8)) > 150);
    }

    // One page written over the file would lose the others: refused with a
    // word, the file untouched.
    void pageNeverReplacesItsFile()
    {
        QDir().mkpath(dir.filePath("pics"));
        QVector<QImage> pages;
        // Two pages are the least for which saving one would lose another; the message has to name
        // that number.
        for (int i = 0; i < 2; ++i) {
            QImage page(QSize(20, 10), QImage::Format_RGB32);
            page.fill(i ? Qt::green : Qt::red);
            pages.append(page);
        }
        const QString source = dir.filePath("pics/two.tiff");
        const QByteArray bytes = Fixtures::multiPageTiffData(pages);
        QVERIFY(Fixtures::writeBytes(source, bytes));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(source);
        action("Next Page")->trigger();
        answerOptions(nullptr);
        // The target is the file on show, with the filter that the tests use for TIFF.
        answerFile(source, 2);
        saveAsAction()->trigger();
        QCOMPARE(PromptLog::instance().count(Prompts::Information), 1);
        QVERIFY2(PromptLog::instance().last().text.contains(QStringLiteral("2 pages")),
                 qPrintable(promptsSeen()));
        QCOMPARE(bytesOf(source), bytes);
    }

    // Printing takes the colours shown.
    void printedInTheShownColours()
    {
        QDir().mkpath(dir.filePath("pics"));
        const QString source = dir.filePath("pics/print.png");
        const QImage picture = Fixtures::patches(Fixtures::testColours());
        QVERIFY(Fixtures::writeBytes(source,
                                     Fixtures::withPngProfile(Fixtures::pngData(picture),
                                                              Fixtures::wideGamutProfile())));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(source);
        // As large as the picture, so it is printed at its own size and the centre of each patch
        // is at the same point in both.
        QImage page(picture.size(), QImage::Format_RGB32);
        // Filled first because a new QImage holds undefined pixels; a spot left unpainted would
        // then be black.
        page.fill(Qt::black);
        {
            // The block ends the painter before the page's pixels are read.
            QPainter painter(&page);
            window.imageScene()->printPicture(painter, page.rect());
        }
        GuardedReader reader(source);
        // Read with the conversion for the display, while raw below holds the pixels as stored in
        // the file.
        const QImage shown = ColourManager::read(reader);
        GuardedReader plain(source);
        const QImage raw = plain.read();
        for (int i = 0; i < Fixtures::testColours().size(); ++i) {
            const QPoint at = Fixtures::patchCentre(i);
            QCOMPARE(QColor(page.pixel(at)).name(), QColor(shown.pixel(at)).name());
        }
        // Shows that the conversion changes something: if patch 1 were the same in both, the loop
        // above would pass without any colour management.
        QVERIFY(page.pixel(Fixtures::patchCentre(1)) != raw.pixel(Fixtures::patchCentre(1)));
    }
};

// Besides the tests, the program gets a second way in: started with the option, it runs the child
// function. This lets fileSizeLimitFailsTheWriteOnly() start its own executable.
VARNEL_TEST_MAIN_WITH_CHILD(TestSaveAs, limitChildOption, fileSizeLimitChild)
#include "tst_saveas.moc"
