/*
 * Drives Save As on JPEGs through a real main window and checks whether turns, flips and crops
 * come out as moved blocks or as a re-encoded picture. saveEdited() carries one save through: it
 * opens the source, applies the edits, prepares the answers to the options dialog and the file
 * dialog in that order, triggers the command and returns what the first dialog said. The result on
 * disk is then held against the source turned in memory, or against the coefficients jpegtran
 * produces from the same source. Edits give their crop in the frame of the written picture, and
 * sceneCrop() converts it to the frame the scene uses. The answers have to be in place before the
 * command is triggered, because the dialogs come up inside it.
 */
#include "testmain.h"

#include "../app/commandharness.h"
#include "fileops/savedialog.h"
#include "fileopsharness.h"
#include "jpegprobe.h"
#include "promptlog.h"
#include "saveasharness.h"
#include "testfolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace CommandHarness;
using namespace FileOpsHarness;
using namespace SaveAsHarness;

namespace {
// The edits of one row, as the user makes them on the picture shown.
struct Edits
{
    int rotation = 0; // degrees, clockwise
    bool flipH = false;
    bool flipV = false;
    QRect wanted; // the crop in the written picture (turned, then flipped); null: none
};

// What the Save Options dialog said.
struct Said
{
    QString size;
    // Read even while the label is hidden, so it may hold text the user does not see; noteShown
    // tells the two apart.
    QString note;
    bool noteShown = false;
    bool exactOffered = false;
};

// The label has to exist in the dialog under this object name: the result of findChild() is used
// without a null check.
QString text(SaveDialog *dialog, const char *name)
{
    return dialog->findChild<QLabel *>(QLatin1String(name))->text();
}

Said readDialog(SaveDialog *dialog)
{
    Said said;
    said.size = text(dialog, "labelSize");
    said.note = text(dialog, "labelLossless");
    // isHidden() reports the state of the label itself, not whether its parents are on screen, so
    // the answer does not depend on the dialog being painted.
    said.noteShown = !dialog->findChild<QLabel *>(QStringLiteral("labelLossless"))->isHidden();
    said.exactOffered = !box(dialog, "chkExactCrop")->isHidden();
    return said;
}

// Width and height swap at 90 and 270. A free angle such as 30 also lands in the swapped branch,
// but the size is used only to place crops and to compare lossless results, and the row with 30
// degrees has neither.
QSize turnedSize(const QSize &upright, int rotation)
{
    return rotation % 180 == 0 ? upright : upright.transposed();
}

// The crop the scene holds for a rectangle of the written picture: the
// scene's frame is turned but not flipped.
QRect sceneCrop(const Edits &e, const QSize &turned)
{
    QRect r = e.wanted;
    // Mirrors the position only; moveLeft() keeps the width. With a turned width of 141, a wanted
    // crop at x 40 and 50 wide starts at 141 - 40 - 50 = 51 in the scene.
    if (e.flipH)
        r.moveLeft(turned.width() - e.wanted.left() - e.wanted.width());
    if (e.flipV)
        r.moveTop(turned.height() - e.wanted.top() - e.wanted.height());
    return r;
}

QImage decodeUpright(const QString &path)
{
    QImageReader reader(path);
    // Applies the Exif orientation, so a file that stores its turn as a tag and one whose blocks
    // were really turned decode to the same picture. Without it the rows with orientation 6 and 8
    // would compare different frames.
    reader.setAutoTransform(true);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// The picture shown, turned and flipped as the screen showed it, in memory.
QImage turnedInMemory(const QImage &upright, const Edits &e)
{
    QTransform t;
    // QTransform puts each new operation in front of the earlier ones, so points are rotated first
    // and mirrored second, although scale() is called first. Swapping the two calls would mirror
    // before the turn, which differs at 90 and 270 degrees.
    t.scale(e.flipH ? -1 : 1, e.flipV ? -1 : 1);
    t.rotate(e.rotation);
    // transformed() shifts the result back to the origin, so the negative scales need no
    // translation here.
    return upright.transformed(t);
}

QString sizeText(const QSize &s)
{
    // Compared as a whole string with the dialog's label, so the wording and spacing must stay the
    // same as there.
    return QStringLiteral("Image Size: %1 x %2").arg(s.width()).arg(s.height());
}

void applyEdits(MainWindow &window, const Edits &e, const QSize &turned)
{
    PicScene *scene = window.imageScene();
    if (e.rotation != 0)
        scene->setRotation(e.rotation, true);
    // The argument picks the axis, true for horizontal and false for vertical; it does not switch
    // the flip on or off.
    if (e.flipH)
        scene->flipView(true);
    if (e.flipV)
        scene->flipView(false);
    // The crop is set last and in the turned frame, which is why the size after the turn has to be
    // passed in.
    if (!e.wanted.isNull())
        scene->setCrop(QRectF(sceneCrop(e, turned)));
}

// Keeps the table rows short; the default null rectangle means no crop. Inside blocksMoveExactly()
// the fetched variable of the same name hides this function.
Edits edits(int rotation, bool flipH = false, bool flipV = false, const QRect &wanted = QRect())
{
    Edits e;
    e.rotation = rotation;
    e.flipH = flipH;
    e.flipV = flipV;
    e.wanted = wanted;
    return e;
}

// Restores the file-size limit and the signal it raises.
class FileSizeLimit
{
public:
    // Keeps both the soft and the hard limit, so that lift() can put back exactly what was in
    // force.
    FileSizeLimit() { getrlimit(RLIMIT_FSIZE, &saved); }
    // Covers a test that returns early from a failed check. Lifting twice does no harm, since it
    // sets the same saved values again.
    ~FileSizeLimit() { lift(); }
    void lift() { setrlimit(RLIMIT_FSIZE, &saved); }
    void impose(rlim_t bytes)
    {
        // The default action of SIGXFSZ ends the process. Once it is ignored, a write past the
        // limit fails with EFBIG instead, and the program can go on to report the error.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        // Only the soft limit goes down. An unprivileged process may raise that again up to the
        // hard limit, but could not undo a lowered hard limit.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }

private:
    rlimit saved;
};
} // namespace

// Lets Edits travel through QVariant, which addColumn() and QFETCH need. The macro has to stand at
// global scope, hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Edits)

// Save As of JPEGs through the command, the options and the file dialog:
// quarter turns, flips and crops move the file's blocks, checked pixel for
// pixel against the picture turned in memory and coefficient for
// coefficient against jpegtran.
class TestLossless : public QObject
{
    Q_OBJECT

    TestFolder dir;

    // Opens path, makes the edits and saves as out; what the dialog said.
    Said saveEdited(const QString &path,
                    const QSize &turned,
                    const Edits &e,
                    const QString &out,
                    bool keepExact = false,
                    std::function<void()> atFileDialog = {})
    {
        MainWindow window;
        // The empty Said returned here has noteShown false and an empty note, so callers that
        // check either one fail instead of passing unnoticed.
        if (!start(window))
            return Said();
        window.openFile(path);
        applyEdits(window, e, turned);
        Said said;
        answerSaveOptions([&](SaveDialog *dialog) {
            // The box is ticked before the dialog is read, so that the size and the note returned
            // are those that follow from the choice.
            if (keepExact)
                box(dialog, "chkExactCrop")->setChecked(true);
            said = readDialog(dialog);
        });
        // atFileDialog runs after the options are accepted and before the file name is returned,
        // the last moment to change conditions ahead of the write. The answer names the JPEG
        // filter whatever suffix out has.
        PromptLog::instance().answerWith([&](const Prompts::Request &) {
            if (atFileDialog)
                atFileDialog();
            return QVariant(QStringList {out, SaveDialog::filterText(SaveDialog::Jpeg)});
        });
        // Both dialogs are answered during this call, so the locals the answers capture by
        // reference are still alive, and said is filled in when it returns.
        action("Save &As...")->trigger();
        return said;
    }

private slots:
    // Runs before each test and each data row. Emptying the folder matters because a file left by
    // an earlier row would satisfy the check that something was written.
    void init()
    {
        TestHome::reset();
        QVERIFY(dir.clear());
        QVERIFY(QDir().mkpath(dir.filePath("pics")));
    }

    void blocksMoveExactly_data()
    {
        QTest::addColumn<int>("subsamp");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<Edits>("edits");
        QTest::addColumn<bool>("keepExact");
        QTest::addColumn<QRect>("written");    // in the written picture; null: re-encoded
        QTest::addColumn<QString>("jpegtran"); // the same transform, for the oracle

        // 96 x 64 is 6 x 4 units of 16 x 16 for 4:2:0, so either axis can be mirrored without
        // leaving a partial unit at its start.
        const QSize whole(96, 64);     // whole 16-pixel blocks both ways
        // For grey, 203 is 25 blocks of 8 and 3 pixels over, and 141 is 17 blocks and 5 over. A
        // JPEG can only be cut short at the right and the bottom, so mirroring an axis would bring
        // its leftover to the start, where it cannot stay.
        const QSize partial(203, 141); // partial blocks at the right and the bottom
        QTest::newRow("4:2:0 upright and untouched: the file's own scans")
                << int(TJSAMP_420) << whole << 1 << edits(0) << false << QRect(0, 0, 96, 64) << "";
        QTest::newRow("grey partial blocks untouched")
                << int(TJSAMP_GRAY) << partial << 1 << edits(0) << false << QRect(0, 0, 203, 141)
                << "";
        QTest::newRow("4:2:0 whole blocks turned a quarter")
                << int(TJSAMP_420) << whole << 1 << edits(90) << false << QRect(0, 0, 64, 96)
                << "-rotate 90";
        QTest::newRow("4:2:0 whole blocks turned a half")
                << int(TJSAMP_420) << whole << 1 << edits(180) << false << QRect(0, 0, 96, 64)
                << "-rotate 180";
        QTest::newRow("4:2:0 whole blocks turned three quarters")
                << int(TJSAMP_420) << whole << 1 << edits(270) << false << QRect(0, 0, 64, 96)
                << "-rotate 270";
        QTest::newRow("4:2:0 whole blocks flipped horizontally")
                << int(TJSAMP_420) << whole << 1 << edits(0, true) << false << QRect(0, 0, 96, 64)
                << "-flip horizontal";
        QTest::newRow("4:2:0 whole blocks flipped vertically")
                << int(TJSAMP_420) << whole << 1 << edits(0, false, true) << false
                << QRect(0, 0, 96, 64) << "-flip vertical";
        // Mirroring both axes equals a half turn, so a single jpegtran operation can stand for the
        // two flips.
        QTest::newRow("4:4:4 flipped both ways")
                << int(TJSAMP_444) << whole << 1 << edits(0, true, true) << false
                << QRect(0, 0, 96, 64) << "-rotate 180";
        // A clockwise quarter turn takes (x, y) to (H-1-y, x); the horizontal flip then gives (y,
        // x), which is a plain transposition.
        QTest::newRow("4:2:2 turned a quarter and flipped")
                << int(TJSAMP_422) << whole << 1 << edits(90, true) << false << QRect(0, 0, 64, 96)
                << "-transpose";
        QTest::newRow("4:2:0 cropped on the block grid")
                << int(TJSAMP_420) << whole << 1 << edits(0, false, false, QRect(16, 32, 48, 16))
                << false << QRect(16, 32, 48, 16) << "";
        // The left and top edges move out to multiples of 16, 21 to 16 and 37 to 32, while the
        // right edge 61 and the bottom edge 57 stay. That leaves 61 - 16 = 45 by 57 - 32 = 25.
        QTest::newRow("4:2:0 cropped off the grid grows to it")
                << int(TJSAMP_420) << whole << 1 << edits(0, false, false, QRect(21, 37, 40, 20))
                << false << QRect(16, 32, 45, 25) << "";
        QTest::newRow("4:2:0 cropped off the grid, the exact rectangle kept")
                << int(TJSAMP_420) << whole << 1 << edits(0, false, false, QRect(21, 37, 40, 20))
                << true << QRect() << "";
        // The turned picture is 64 x 96. The left edge 3 goes to 0 and the top 40 to 32; the far
        // edges 33 and 70 stay, which gives 33 x 38.
        QTest::newRow("4:2:0 turned a quarter and cropped off the grid")
                << int(TJSAMP_420) << whole << 1 << edits(90, false, false, QRect(3, 40, 30, 30))
                << false << QRect(0, 32, 33, 38) << "-rotate 90";
        QTest::newRow("4:2:2 partial blocks turned a quarter: re-encoded")
                << int(TJSAMP_422) << partial << 1 << edits(90) << false << QRect() << "";
        QTest::newRow("4:2:2 partial blocks turned a quarter, cropped clear of the edge blocks")
                << int(TJSAMP_422) << partial << 1 << edits(90, false, false, QRect(20, 10, 60, 50))
                << false << QRect(5, 0, 75, 60) << "-rotate 90";
        // Three quarters mirrors the stored width into the height, so the 3 leftover pixels of 203
        // come at the top and the rows of blocks start at y 3, 11, 19. The crop at y 3 is on that
        // grid, and x 8 is on the plain one, so nothing grows.
        QTest::newRow("grey partial blocks turned three quarters, cropped on the shifted grid")
                << int(TJSAMP_GRAY) << partial << 1
                << edits(270, false, false, QRect(8, 3, 100, 80)) << false << QRect(8, 3, 100, 80)
                << "-rotate 270";
        QTest::newRow("grey partial blocks turned three quarters: re-encoded")
                << int(TJSAMP_GRAY) << partial << 1 << edits(270) << false << QRect() << "";
        QTest::newRow("4:4:4 partial blocks flipped horizontally: re-encoded")
                << int(TJSAMP_444) << partial << 1 << edits(0, true) << false << QRect() << "";
        // Of the height 141, the 5 leftover pixels would come to the top. Starting at y 5 leaves
        // 136 pixels, exactly 17 blocks. The partial column at the right is not mirrored and may
        // stay.
        QTest::newRow("4:4:4 partial blocks flipped vertically, cropped to the last whole block")
                << int(TJSAMP_444) << partial << 1 << edits(0, false, true, QRect(0, 5, 203, 136))
                << false << QRect(0, 5, 203, 136) << "-flip vertical";
        QTest::newRow("orientation 6 left as it is comes upright")
                << int(TJSAMP_420) << whole << 6 << edits(0) << false << QRect(0, 0, 64, 96)
                << "-rotate 90";
        // Orientation 6 already asks for a quarter turn clockwise, and the user's quarter is added
        // to it, so the stored blocks make a half turn and the size is 96 x 64 again.
        QTest::newRow("orientation 6 turned a quarter")
                << int(TJSAMP_420) << whole << 6 << edits(90) << false << QRect(0, 0, 96, 64)
                << "-rotate 180";
        // Orientation 8 followed by a horizontal flip mirrors both axes and swaps them. The 4:2:2
        // units become 8 wide and 16 high, with the grid starting at 141 % 8 = 5 and 203 % 16 =
        // 11. So x 40 goes back to 37 and y 30 to 27, and the far edges at 90 give 53 x 63.
        QTest::newRow("orientation 8, partial blocks, flipped and cropped")
                << int(TJSAMP_422) << partial << 8 << edits(0, true, false, QRect(40, 30, 50, 60))
                << false << QRect(37, 27, 53, 63) << "-transverse";
        QTest::newRow("a free rotation: re-encoded")
                << int(TJSAMP_420) << whole << 1 << edits(30) << false << QRect() << "";
    }
    void blocksMoveExactly()
    {
        QFETCH(int, subsamp);
        QFETCH(QSize, stored);
        QFETCH(int, orientation);
        QFETCH(Edits, edits);
        QFETCH(bool, keepExact);
        QFETCH(QRect, written);
        QFETCH(QString, jpegtran);
        const bool lossless = !written.isNull();
        // Exif orientations 5 to 8 swap the axes, 1 to 4 do not.
        const QSize upright = orientation >= 5 ? stored.transposed() : stored;
        const QSize turned = turnedSize(upright, edits.rotation);

        // Flat blocks show every pixel; texture shows every coefficient.
        for (const bool flat : {true, false}) {
            const QString kind = flat ? QStringLiteral("flat") : QStringLiteral("textured");
            const QString source = dir.filePath("pics/") + kind + QStringLiteral(".jpg");
            const QString out = dir.filePath("pics/") + kind + QStringLiteral("-saved.jpg");
            QByteArray jpeg = JpegProbe::makeJpeg(stored, subsamp, flat);
            QVERIFY(!jpeg.isEmpty());
            if (orientation != 1)
                jpeg = Fixtures::withExif(jpeg, orientation);
            QVERIFY(writeBytes(source, jpeg));

            const Said said = saveEdited(source, turned, edits, out, keepExact);
            QVERIFY2(QFileInfo::exists(out),
                     qPrintable(kind + QStringLiteral(": nothing written; ") + said.note));
            QVERIFY2(said.noteShown, "the dialog says what happens");
            QCOMPARE(SaveDialog::savesLosslessly(), lossless);
            if (!lossless) {
                QVERIFY2(said.note.startsWith(QLatin1String("Re-encoded")), qPrintable(said.note));
                const QImage back = decodeUpright(out);
                // The announced size is checked against the decoded file, since the table holds no
                // size for re-encoded rows. Their pixels are not compared, because coding again
                // changes them.
                QCOMPARE(said.size, sizeText(back.size()));
                if (!edits.wanted.isNull())
                    QCOMPARE(back.size(), edits.wanted.size());
                continue;
            }
            QVERIFY2(said.note.startsWith(QLatin1String("Saved without loss")),
                     qPrintable(said.note));
            // The exact crop is offered only where the block grid made it grow: for 21,37 40 x 20
            // written as 16,32 45 x 25, but not for a crop already on the grid.
            QCOMPARE(said.exactOffered, !edits.wanted.isNull() && written != edits.wanted);
            QCOMPARE(said.size, sizeText(written.size()));

            if (flat) {
                // The whole source is turned first and cut afterwards, because written is given in
                // the turned and flipped frame. The tolerance can be 0 thanks to the flat grey
                // blocks.
                const QImage expected = turnedInMemory(decodeUpright(source), edits).copy(written);
                const QImage back = decodeUpright(out);
                const QString difference = firstDifference(back, expected, 0);
                QVERIFY2(difference.isEmpty(), qPrintable(difference));
                continue;
            }
            // jpegtran makes the whole transform, dropping the edge blocks it
            // cannot move (always at the start of a mirrored axis); ours is a
            // window of it.
            QString error;
            QStringList args {QStringLiteral("-copy"),
                              QStringLiteral("none"),
                              QStringLiteral("-trim")};
            // Rows without a transform have an empty string here. Skipping empty parts keeps it
            // from reaching jpegtran as an empty argument, which it would take for a file name.
            args << jpegtran.split(QLatin1Char(' '), Qt::SkipEmptyParts) << source;
            const QByteArray reference = JpegProbe::run(QStringLiteral("jpegtran"), args, &error);
            QVERIFY2(!reference.isEmpty(), qPrintable(error));
            const JpegProbe::Coefficients ref = JpegProbe::readCoefficients(reference);
            const JpegProbe::Coefficients ours = JpegProbe::readCoefficients(bytesOf(out));
            QCOMPARE(ours.size, written.size());
            // What -trim took off, all of it at the left or the top of the turned picture. In the
            // orientation 8 row that is 5,11, so the crop at 37,27 is found at 32,16 in the
            // reference: block 4,1 of units 8 wide and 16 high.
            const QPoint trimmed(turned.width() - ref.size.width(),
                                 turned.height() - ref.size.height());
            const QString difference
                    = JpegProbe::firstCoefficientDifference(ours, ref, written.topLeft() - trimmed);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }
    }

    // Nothing to move: the file's own scans are written as they are (here
    // progressive, which coding them again would not give), its comment
    // once, and nothing of what follows the end of the picture.
    void untouchedKeepsItsScans()
    {
        const QString plain = dir.filePath("pics/plain.jpg");
        QVERIFY(writeBytes(plain, JpegProbe::makeJpeg(QSize(96, 64), TJSAMP_420, false)));
        QString error;
        const QByteArray progressive = JpegProbe::run(QStringLiteral("jpegtran"),
                                                      {QStringLiteral("-progressive"), plain},
                                                      &error);
        QVERIFY2(!progressive.isEmpty(), qPrintable(error));
        // From the first start-of-scan marker to the end of the file, so it takes in all the
        // progressive scans, the tables between them and the end marker.
        const QByteArray scans = progressive.mid(progressive.indexOf("\xFF\xDA"));
        const QString source = dir.filePath("pics/p.jpg");
        // Start marker, then a comment segment whose length 0x0B counts its own two bytes and the
        // nine letters. The size 15 is given because the zero byte would end a C string, and the
        // literal is split since the a would otherwise be read as part of the hex escape. mid(2)
        // drops the second start marker.
        QVERIFY(writeBytes(source,
                           QByteArray("\xFF\xD8\xFF\xFE\x00\x0B"
                                      "a comment",
                                      15)
                                   + progressive.mid(2) + QByteArray("trailing")));
        const QString out = dir.filePath("pics/out.jpg");
        const Said said = saveEdited(source, QSize(96, 64), Edits(), out);
        QVERIFY2(said.note.startsWith(QLatin1String("Saved without loss")), qPrintable(said.note));
        const QByteArray written = bytesOf(out);
        // Ending with the same bytes shows that the scans were copied and also that nothing comes
        // after the end marker.
        QVERIFY2(written.endsWith(scans), "the scans were coded again");
        QCOMPARE(written.count("a comment"), 1);
        QVERIFY2(!written.contains("trailing"), "what followed the picture stayed");
        const QString difference = firstDifference(decodeUpright(out), decodeUpright(source), 0);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // The line under the options follows every choice that decides it.
    void noteFollowsTheChoices()
    {
        const QString source = dir.filePath("pics/p.jpg");
        QVERIFY(writeBytes(source, JpegProbe::makeJpeg(QSize(96, 64), TJSAMP_420, true)));
        QVERIFY(Fixtures::writePicture(dir.filePath("pics/q.png"), QSize(96, 64), "png"));

        MainWindow window;
        QVERIFY(start(window));
        window.openFile(source);
        window.imageScene()->setCrop(QRectF(21, 37, 40, 20));
        // Half size on screen is what the resize option picks up later: the 40 x 20 crop becomes
        // 20 x 10 in the fourth entry.
        window.imageScene()->setZoom(QPointF(), 0.5);
        QStringList seen;
        answerSaveOptions([&](SaveDialog *dialog) {
            // Boils the dialog down to one line: the size, the note up to its first colon or a
            // dash when hidden, and a mark if the exact crop is offered.
            const auto note = [&]() {
                const Said s = readDialog(dialog);
                seen << s.size + QStringLiteral(" | ")
                                + (s.noteShown ? s.note.section(QLatin1Char(':'), 0, 0)
                                               : QStringLiteral("-"))
                                + (s.exactOffered ? QStringLiteral(" | exact?") : QString());
            };
            note();
            box(dialog, "chkExactCrop")->setChecked(true);
            note();
            // Each choice is taken back before the next one is tried, so that an entry shows the
            // effect of a single change. PNG, for its part, goes back to JPEG before the resize.
            box(dialog, "chkExactCrop")->setChecked(false);
            QComboBox *formats = dialog->findChild<QComboBox *>(QStringLiteral("comboFormat"));
            formats->setCurrentIndex(formats->findText(QStringLiteral("PNG")));
            note();
            formats->setCurrentIndex(formats->findText(QStringLiteral("JPEG")));
            box(dialog, "chkResize")->setChecked(true);
            note();
            box(dialog, "chkResize")->setChecked(false);
            box(dialog, "chkCrop")->setChecked(false);
            note();
        });
        answerFile(dir.filePath("pics/out.jpg"), 0);
        action("Save &As...")->trigger();
        QCOMPARE(seen,
                 QStringList({
                         "Image Size: 45 x 25 | Saved without loss | exact?",
                         "Image Size: 40 x 20 | Re-encoded at the chosen quality | exact?",
                         "Image Size: 40 x 20 | -",
                         "Image Size: 20 x 10 | Re-encoded at the chosen quality",
                         "Image Size: 96 x 64 | Saved without loss",
                 }));

        // A picture that is no JPEG says nothing of blocks.
        window.openFile(dir.filePath("pics/q.png"));
        // Starts as true so that the test fails if the dialog never comes up and the answer is not
        // run.
        bool shown = true;
        answerSaveOptions([&](SaveDialog *dialog) { shown = readDialog(dialog).noteShown; });
        answerFile(dir.filePath("pics/q-out.jpg"), 0);
        action("Save &As...")->trigger();
        QVERIFY(!shown);
    }

    // Chosen lossless, but the name asks for PNG: the pixels the dialog
    // showed are rendered after all.
    void anotherSuffixRendersAfterAll()
    {
        const QString source = dir.filePath("pics/p.jpg");
        QVERIFY(writeBytes(source, JpegProbe::makeJpeg(QSize(96, 64), TJSAMP_420, true)));
        const Edits e = edits(90);
        // The answer carries the JPEG filter, so only the suffix of the name asks for PNG. The
        // note still promises a lossless save, because it is read before the name is known.
        const Said said = saveEdited(source, QSize(64, 96), e, dir.filePath("pics/p.png"));
        QVERIFY2(said.note.startsWith(QLatin1String("Saved without loss")), qPrintable(said.note));
        const QImage back = decodeUpright(dir.filePath("pics/p.png"));
        const QImage expected = turnedInMemory(decodeUpright(source), e);
        const QString difference = firstDifference(back, expected, 0);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A file the library cannot transform cleanly (cut short) is saved from
    // what the screen showed instead.
    void damagedSourceIsRendered()
    {
        const QString source = dir.filePath("pics/cut.jpg");
        const QByteArray jpeg = JpegProbe::makeJpeg(QSize(96, 64), TJSAMP_420, false);
        // Losing the last quarter takes away the end of the scan data and the end marker.
        QVERIFY(writeBytes(source, jpeg.left(jpeg.size() * 3 / 4)));
        const QString out = dir.filePath("pics/cut-saved.jpg");
        saveEdited(source, QSize(64, 96), edits(90), out);
        QVERIFY2(PromptLog::instance().count(Prompts::Information) == 0, "no error shown");
        const QImage back = decodeUpright(out);
        // Only the size is checked: what a decoder puts in place of the lost blocks is not fixed.
        QCOMPARE(back.size(), QSize(64, 96));
    }

    // Over the picture itself: the same whole-or-nothing write as any save.
    void overTheSourceWholeOrNotAtAll_data()
    {
        QTest::addColumn<bool>("roomForIt");
        QTest::newRow("written") << true;
        QTest::newRow("the file-size limit cuts it short") << false;
    }
    void overTheSourceWholeOrNotAtAll()
    {
        QFETCH(bool, roomForIt);
        const QString source = dir.filePath("pics/p.jpg");
        const QByteArray jpeg = JpegProbe::makeJpeg(QSize(256, 192), TJSAMP_420, true);
        QVERIFY(writeBytes(source, jpeg));
        // Decoded now, because the save replaces this very file.
        const QImage before = decodeUpright(source);
        FileSizeLimit limit;
        // The limit holds for the whole process, its threads included, so it is imposed only at
        // the file dialog, after the window has started and opened the picture. Half the source's
        // size is too little, since the turned blocks take about as much room as before.
        saveEdited(source, QSize(192, 256), edits(90), source, false, [&]() {
            if (!roomForIt)
                limit.impose(jpeg.size() / 2); // the picture only, the store keeps its room
        });
        // Lifted before the checks, so that whatever the test writes next, such as its log, is not
        // cut short as well.
        limit.lift();
        if (!roomForIt) {
            QVERIFY2(PromptLog::instance().count(Prompts::Information) == 1,
                     qPrintable(QStringLiteral("%1 prompts, last %2; %3 bytes written of %4")
                                        .arg(PromptLog::instance().entries().size())
                                        .arg(PromptLog::instance().entries().isEmpty()
                                                     ? QString()
                                                     : PromptLog::instance().last().text)
                                        .arg(bytesOf(source).size())
                                        .arg(jpeg.size())));
            // Byte for byte the old file: a failed save must leave the source whole, neither
            // truncated nor partly replaced.
            QCOMPARE(bytesOf(source), jpeg);
            return;
        }
        QCOMPARE(PromptLog::instance().count(Prompts::Information), 0);
        QVERIFY(SaveDialog::savesLosslessly());
        const QString difference
                = firstDifference(decodeUpright(source), turnedInMemory(before, edits(90)), 0);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
};

VARNEL_TEST_MAIN(TestLossless)
#include "tst_lossless.moc"
