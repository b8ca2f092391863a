/*
 * Tests that pictures carrying an ICC profile reach the screen, the image view, the thumbnails and
 * the saving code in the right colours, and that RGB pictures without a usable profile keep their
 * decoded pixels. A typical test builds a file from Fixtures, writes it into the shared folder,
 * reads it with colour management off for the raw pixels and on for the result, and holds that
 * result against the same pixels converted by a LittleCMS tool or by LittleCMS called directly.
 * The comparison helpers return an empty string on a match, so that a mismatch doubles as the
 * failure message. The colour and cache settings belong to the whole process, so they are put back
 * before and after each test.
 */
#include "testmain.h"

#include "app/mainactions.h"
#include "app/mainwindow.h"
#include "colourfixtures.h"
#include "decode/colourmanager.h"
#include "decode/guardedreader.h"
#include "decode/iccprofile.h"
#include "decode/picturedecoder.h"
#include "decode/thumbnailreader.h"
#include "fixtures.h"
#include "imageview/pic.h"
#include "imageview/picscene.h"
#include "testfolder.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

// The oracle is LittleCMS's own command-line tools: jpgicc converts a JPEG
// through its embedded profile, tificc a TIFF through the profile given.
// The program's pixels must agree with theirs to within a few levels.
namespace {

// Inclusive: a channel that is 3 off still passes in patchDifference, one that is 4 off fails.
constexpr int tolerance = 3; // levels per channel

QString tool(const QString &name)
{
    // The result is empty when the program is not on the PATH; initTestCase relies on that to stop
    // the run early.
    return QStandardPaths::findExecutable(name);
}

// Runs a command-line tool to its end and says whether it succeeded. On failure log, if given,
// receives the command line and what the tool wrote to standard error; on success log is left as
// it was.
bool run(const QString &program, const QStringList &arguments, QString *log)
{
    QProcess process;
    process.start(tool(program), arguments);
    // The order matters: the exit status and code mean something only once the process has
    // finished, and the code only after a normal exit. A tool that does not start, or runs longer
    // than 30 seconds, fails at the first condition.
    const bool ok = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
                    && process.exitCode() == 0;
    if (!ok && log)
        *log = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
               + QString::fromLocal8Bit(process.readAllStandardError());
    return ok;
}

// Reads a tool's output with Qt alone, so that the program's own conversion can never touch the
// oracle. The fixed RGB32 format gives the comparisons one layout whatever the file held; a file
// that cannot be read gives a null image.
QImage plainRead(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// The picture at path as the program shows it whole, colour management on or off.
QImage programRead(const QString &path, bool managed, bool *converted = nullptr)
{
    // The switch is global, so the setting found here is put back after the read. Tests can thus
    // mix managed and unmanaged reads without one changing the next. For the same reason this must
    // not be called from several threads at once.
    const bool was = ColourManager::isEnabled();
    ColourManager::setEnabled(managed);
    GuardedReader reader(path);
    QImage image = ColourManager::read(reader, QSize(), -1, converted);
    ColourManager::setEnabled(was);
    return image;
}

// The first patch whose centre differs by more than tolerance, described.
QString patchDifference(const QImage &got, const QImage &expected, int count)
{
    // Checked first because the patch centres are positions in a picture of one given size. It
    // also catches a null image from a tool that failed, whose size is 0 by 0.
    if (got.size() != expected.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
                .arg(got.width())
                .arg(got.height())
                .arg(expected.width())
                .arg(expected.height());
    // Only the centre of each patch is looked at, since lossy compression and scaling blur the
    // colours near the edges. count must not exceed the number of patches the picture was made
    // with.
    for (int i = 0; i < count; ++i) {
        const QPoint at = Fixtures::patchCentre(i);
        const QColor a = got.pixelColor(at);
        const QColor b = expected.pixelColor(at);
        if (qAbs(a.red() - b.red()) > tolerance || qAbs(a.green() - b.green()) > tolerance
            || qAbs(a.blue() - b.blue()) > tolerance)
            return QStringLiteral("patch %1: %2 against %3").arg(i).arg(a.name(), b.name());
    }
    return QString();
}

// The largest difference of any channel at the patches' centres.
int largestDifference(const QImage &a, const QImage &b, int count)
{
    // Sizes are not checked here, so both pictures must already have the layout that patchCentre
    // describes. The tests use this mostly the other way round, to show that two pictures are far
    // apart and a conversion really took place.
    int most = 0;
    for (int i = 0; i < count; ++i) {
        const QColor x = a.pixelColor(Fixtures::patchCentre(i));
        const QColor y = b.pixelColor(Fixtures::patchCentre(i));
        most = qMax(most,
                    qMax(qAbs(x.red() - y.red()),
                         qMax(qAbs(x.green() - y.green()), qAbs(x.blue() - y.blue()))));
    }
    return most;
}

// The read that the threads of oneTransformPerProfile share. Unlike programRead it leaves the
// global switch alone, as one thread restoring it could change the setting under another.
bool readConverted(const QString &path)
{
    bool done = false;
    GuardedReader reader(path);
    ColourManager::read(reader, QSize(), -1, &done);
    return done;
}

// Demands identical pixels, with no tolerance, for the cases where nothing may have been
// converted. Formats must match too, because the rows are compared as raw bytes; callers convert
// one side first where the formats may differ.
QString firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return QStringLiteral("size or format differs");
    // Only the bytes that hold pixels are compared, as the padding at the end of a row is
    // undefined. A row of 3 pixels at 24 bits compares 9 bytes, though the row takes up 12.
    for (int y = 0; y < a.height(); ++y) {
        if (memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width() * a.depth() / 8)) != 0)
            return QStringLiteral("row %1 differs").arg(y);
    }
    return QString();
}

// A picture file of the test patches in format carrying icc.
QByteArray taggedPicture(const QByteArray &format, const QByteArray &icc)
{
    // The JPEG is written at quality 100 so that compression costs few levels, and its profile
    // goes in pieces of 1000 bytes, which makes a larger profile span several markers. A format
    // other than jpeg or png gives a TIFF.
    const QImage picture = Fixtures::patches(Fixtures::testColours());
    if (format == "jpeg")
        return Fixtures::withJpegProfile(Fixtures::jpegData(picture, 100), icc, 1000);
    if (format == "png")
        return Fixtures::withPngProfile(Fixtures::pngData(picture), icc);
    return Fixtures::tiffData(picture, icc);
}

// LittleCMS's transform from icc to sRGB, perceptual, both sides in format;
// null when icc is no profile. The caller deletes it.
cmsHTRANSFORM toSrgb(const QByteArray &icc, cmsUInt32Number format, cmsUInt32Number flags)
{
    // Opening from memory fails on bytes that are no profile. Creating the transform can fail as
    // well, for instance when the profile's colour space does not fit format, so callers test the
    // returned handle in both cases.
    cmsHPROFILE source = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    if (!source)
        return nullptr;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform
            = cmsCreateTransform(source, format, srgb, format, INTENT_PERCEPTUAL, flags);
    // The finished transform no longer needs the two profiles, so they are closed here whether or
    // not it could be created.
    cmsCloseProfile(source);
    cmsCloseProfile(srgb);
    return transform;
}

// raw (RGB32) converted from icc to sRGB by LittleCMS computing each pixel
// itself in floating point, without any table or grid, rounded.
QImage exactly(const QImage &raw, const QByteArray &icc)
{
    // The first flag keeps LittleCMS from replacing the profile's steps by precomputed ones, the
    // second from reusing the result of the previous pixel. Floating-point RGB runs from 0 to 1,
    // hence the division by 255 below.
    cmsHTRANSFORM transform = toSrgb(icc, TYPE_RGB_FLT, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    if (!transform)
        return QImage();
    QImage out(raw.size(), QImage::Format_RGB32);
    // One row of three floats per pixel, reused for each row and converted in place.
    std::vector<float> line(size_t(raw.width()) * 3);
    for (int y = 0; y < raw.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(raw.constScanLine(y));
        for (int x = 0; x < raw.width(); ++x) {
            line[size_t(x) * 3] = qRed(in[x]) / 255.0f;
            line[size_t(x) * 3 + 1] = qGreen(in[x]) / 255.0f;
            line[size_t(x) * 3 + 2] = qBlue(in[x]) / 255.0f;
        }
        cmsDoTransform(transform, line.data(), line.data(), cmsUInt32Number(raw.width()));
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        // The floating-point result can fall outside 0 to 1 for colours that sRGB cannot hold, so
        // it is clamped before it is scaled: 1.02 becomes 255, -0.1 becomes 0, and 0.5 gives
        // 127.5, which rounds to 128.
        const auto level = [](float v) { return int(std::lround(qBound(0.0f, v, 1.0f) * 255)); };
        for (int x = 0; x < raw.width(); ++x)
            row[x] = qRgb(level(line[size_t(x) * 3]),
                          level(line[size_t(x) * 3 + 1]),
                          level(line[size_t(x) * 3 + 2]));
    }
    cmsDeleteTransform(transform);
    return out;
}

// raw (RGB32) converted from icc to sRGB by LittleCMS's own optimised
// 8-bit transform.
QImage optimised(const QImage &raw, const QByteArray &icc)
{
    // BGRA is the order in which the bytes of an RGB32 pixel lie in memory on a little-endian
    // machine. Flags of 0 leave LittleCMS free to optimise.
    cmsHTRANSFORM transform = toSrgb(icc, TYPE_BGRA_8, 0);
    if (!transform)
        return QImage();
    // The conversion works in place on a copy, so raw stays available for the failure message.
    // LittleCMS does not write the fourth byte unless asked to, and it keeps the value it had in
    // raw.
    QImage out = raw.copy();
    for (int y = 0; y < out.height(); ++y)
        cmsDoTransform(transform, out.scanLine(y), out.scanLine(y), cmsUInt32Number(out.width()));
    cmsDeleteTransform(transform);
    return out;
}

// The largest difference of any channel of any pixel, and where the first
// such pixel is, described; empty when it is no more than most.
QString pixelDifference(
        const QImage &got, const QImage &expected, const QImage &raw, int most, const char *oracle)
{
    // Also needed for the loops below, which read both pictures at the same positions.
    if (got.size() != expected.size())
        return QStringLiteral("sizes differ");
    int worst = 0;
    QPoint at;
    qint64 over = 0;
    for (int y = 0; y < got.height(); ++y) {
        for (int x = 0; x < got.width(); ++x) {
            const QRgb a = got.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            const int d = qMax(qAbs(qRed(a) - qRed(b)),
                               qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
            // The comparison adds 1 or 0, so over counts the pixels beyond the limit. With most 2
            // and differences of 1, 3, 5 and 5, over ends at 3 and worst at 5.
            over += d > most;
            // Strictly greater, so that among equally bad pixels the first one is reported: with
            // 1, 3, 5 and 5 that is the third pixel.
            if (d > worst) {
                worst = d;
                at = QPoint(x, y);
            }
        }
    }
    if (worst <= most)
        return QString();
    return QStringLiteral("%1 pixels more than %2 levels off, the worst %3 off: %4 became %5, "
                          "%6 gives %7")
            .arg(over)
            .arg(most)
            .arg(worst)
            .arg(QColor(raw.pixel(at)).name(),
                 QColor(got.pixel(at)).name(),
                 QLatin1String(oracle),
                 QColor(expected.pixel(at)).name());
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot named after a test with
// _data added fills the table of rows for that test, and init and cleanup run around each row.
class TestColourManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void convertsAsTheToolsDo_data();
    void convertsAsTheToolsDo();
    void wholeJpegAsJpgicc();
    void sweepAsLittleCmsComputesIt_data();
    void sweepAsLittleCmsComputesIt();
    void cmykJpeg_data();
    void cmykJpeg();
    void untaggedUntouched_data();
    void untaggedUntouched();
    void hostileProfileUnconverted_data();
    void hostileProfileUnconverted();
    void matrixProfileWithOddCurves_data();
    void matrixProfileWithOddCurves();
    void jpegMarkers_data();
    void jpegMarkers();
    void preferenceOffUntouched();
    void oneTransformPerProfile();
    void imageViewDecodes_data();
    void imageViewDecodes();
    void thumbnails_data();
    void thumbnails();
    void thumbnailCacheFollowsTheColours();
    void changedPreferenceDecodesWhatIsShownAgain();
    void animatedWebpFramesInTheStillsColours();
    void savingKeepsTheFilesColours();

private:
    // Writes bytes to a file called name in the test folder and returns its full path, or an empty
    // string when writing failed. An existing file of that name is meant to be replaced, as
    // several tests reuse names from row to row.
    QString write(const QString &name, const QByteArray &bytes);
    // tificc's conversion of the pixels at path (raw, as the decoder gives
    // them) through icc to sRGB.
    QImage tificcOf(const QImage &raw, const QByteArray &icc);

    // Holds the files of all the tests, so names must differ wherever a test depends on a path
    // that has not been seen before, as the thumbnail cache tests do.
    TestFolder dir;
    // The bytes of the wide-gamut profile, made once in initTestCase and only read afterwards. The
    // data slots that use it can do so because Qt Test calls initTestCase before them.
    QByteArray wide;
};

void TestColourManager::initTestCase()
{
    QVERIFY(dir.isValid());
    // Without the two tools there is nothing to compare with. A failure here makes Qt Test skip
    // all the tests, and the message names the missing tool.
    for (const char *name : {"jpgicc", "tificc"})
        QVERIFY2(!tool(QLatin1String(name)).isEmpty(), name);
    wide = Fixtures::wideGamutProfile();
    QVERIFY(!wide.isEmpty());
}

// Brings the global settings to a known state before each row: management on, no display profile,
// so that pictures are converted to sRGB as the oracles are, and the thumbnail cache in use.
void TestColourManager::init()
{
    ColourManager::setEnabled(true);
    ColourManager::setDisplayProfile(QByteArray());
    ThumbnailReader::setCacheUsed(true);
}

// Runs even when a test has failed and returned halfway, for example with management off or a
// display profile still set, so nothing leaks into what follows.
void TestColourManager::cleanup()
{
    init();
}

QString TestColourManager::write(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    return Fixtures::writeBytes(path, bytes) ? path : QString();
}

QImage TestColourManager::tificcOf(const QImage &raw, const QByteArray &icc)
{
    // Counts across all the tests, so that each call has its own set of files, such as raw1.tif,
    // profile1.icc and tificc1.tif.
    static int made = 0;
    const QString tag = QString::number(++made);
    // The pixels are written without a profile of their own; the one given to tificc with -i is
    // what defines their colours.
    const QString in = write(QStringLiteral("raw%1.tif").arg(tag), Fixtures::tiffData(raw));
    const QString profile = write(QStringLiteral("profile%1.icc").arg(tag), icc);
    const QString out = dir.filePath(QStringLiteral("tificc%1.tif").arg(tag));
    QString log;
    // A failure of the tool is logged and gives a null image. Callers notice it either by testing
    // for null or through the size check in patchDifference.
    if (!run(QStringLiteral("tificc"), {QStringLiteral("-i") + profile, in, out}, &log)) {
        qWarning("%s", qPrintable(log));
        return QImage();
    }
    return plainRead(out);
}

void TestColourManager::convertsAsTheToolsDo_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("outputClass");
    // Three formats times two kinds of profile give six rows. The printer's kind is tested
    // separately because Qt itself does not read such profiles, so the program has to get at them
    // on its own.
    for (const char *format : {"jpeg", "png", "tiff"}) {
        QTest::addRow("%s, a display profile", format) << QByteArray(format) << false;
        QTest::addRow("%s, a printer's RGB profile", format) << QByteArray(format) << true;
    }
}

void TestColourManager::convertsAsTheToolsDo()
{
    QFETCH(QByteArray, format);
    QFETCH(bool, outputClass);
    const QByteArray icc = Fixtures::wideGamutProfile(outputClass);
    const QString path = write(QStringLiteral("tagged.") + format, taggedPicture(format, icc));
    // The unmanaged read supplies the input for tificc. Both sides therefore start from the same
    // decoded pixels, and losses from the JPEG compression cancel out instead of using up the
    // tolerance.
    const QImage raw = programRead(path, false);
    bool converted = false;
    const QImage shown = programRead(path, true, &converted);
    QVERIFY(converted);
    const QImage expected = tificcOf(raw, icc);
    QVERIFY(!expected.isNull());
    const int count = int(Fixtures::testColours().size());
    QVERIFY2(patchDifference(shown, expected, count).isEmpty(),
             qPrintable(patchDifference(shown, expected, count)));
    // A wide gamut moves these colours far: the conversion did happen.
    QVERIFY(largestDifference(shown, raw, count) > 20);
}

void TestColourManager::wholeJpegAsJpgicc()
{
    // jpgicc reads the profile from the file itself, split over markers.
    const QString path = write(QStringLiteral("wide.jpg"), taggedPicture("jpeg", wide));
    // Here the tool decodes the JPEG itself, so its whole path from file to sRGB is compared,
    // including how it joins the pieces of the profile. Quality 100 keeps the loss of the second
    // compression small.
    const QString out = dir.filePath(QStringLiteral("wide-jpgicc.jpg"));
    QString log;
    QVERIFY2(run(QStringLiteral("jpgicc"), {QStringLiteral("-q100"), path, out}, &log),
             qPrintable(log));
    const QImage shown = programRead(path, true);
    const QString difference
            = patchDifference(shown, plainRead(out), int(Fixtures::testColours().size()));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Every colour of a sweep through the cube, in each wide-gamut working
// space, as the picture is shown whole, in the image view and in its
// thumbnail: within two levels of LittleCMS's own exact result for the same
// pixels, also at the dark end of a channel at the gamut's edge. A table
// profile goes through LittleCMS's own 8-bit transform: within two levels
// of that (which is itself far off the exact result at the gamut's edge).
void TestColourManager::sweepAsLittleCmsComputesIt_data()
{
    QTest::addColumn<int>("gamut");
    QTest::addColumn<QString>("path");
    const struct
    {
        const char *name;
        Fixtures::Gamut gamut;
    } gamuts[] = {{"ProPhoto", Fixtures::Gamut::ProPhoto},
                  {"Adobe RGB", Fixtures::Gamut::AdobeRgb},
                  {"Wide Gamut", Fixtures::Gamut::WideGamut},
                  {"ECI-RGB v4", Fixtures::Gamut::EciRgbV4},
                  {"ProPhoto as tables", Fixtures::Gamut::ProPhotoTables}};
    // Five colour spaces times three ways through the program give fifteen rows. The gamut travels
    // as an int, a type that Qt Test can store in a column without further registration, and the
    // test casts it back.
    for (const auto &gamut : gamuts) {
        for (const char *path : {"whole", "image view", "thumbnail"})
            QTest::addRow("%s, %s", gamut.name, path)
                    << int(gamut.gamut) << QString::fromLatin1(path);
    }
}

void TestColourManager::sweepAsLittleCmsComputesIt()
{
    QFETCH(int, gamut);
    QFETCH(QString, path);
    const QByteArray icc = Fixtures::gamutProfile(Fixtures::Gamut(gamut));
    QVERIFY(!icc.isEmpty());
    // The three rows of a gamut share one file name, and the content is the same for each of them.
    const QString file
            = write(QStringLiteral("sweep%1.png").arg(gamut),
                    Fixtures::withPngProfile(Fixtures::pngData(Fixtures::colourSweep()), icc));
    // With the cache on, the second thumbnail read below could return a stored cell instead of
    // converting the pixels anew.
    ThumbnailReader::setCacheUsed(false);
    QImage raw;
    QImage shown;
    if (path == QLatin1String("whole")) {
        raw = programRead(file, false);
        bool converted = false;
        shown = programRead(file, true, &converted);
        QVERIFY(converted);
    } else if (path == QLatin1String("image view")) {
        raw = programRead(file, false);
        // The function given to take chooses the scale from the picture's size; a constant 1.0
        // asks for the picture undiminished.
        const DecodedPicture decoded
                = PictureDecoder::instance().take(file, [](const QSize &) { return 1.0; });
        QVERIFY(decoded.colourConverted);
        shown = decoded.image;
    } else {
        // The raw cell is read at the same size and quality as the managed one, so the oracle
        // converts pixels that have been through the same reduction, and only the colour
        // conversion is left to differ.
        ColourManager::setEnabled(false);
        raw = ThumbnailReader::read(file, 256, 90).image;
        ColourManager::setEnabled(true);
        const ThumbnailReader::Result thumbnail = ThumbnailReader::read(file, 256, 90);
        QCOMPARE(thumbnail.source, ThumbnailReader::Decoded);
        shown = thumbnail.image;
    }
    QVERIFY(!raw.isNull() && !shown.isNull());
    // Both oracles read the rows directly as QRgb values, which holds only for a 32-bit format.
    raw = raw.convertToFormat(QImage::Format_RGB32);
    // The choice of oracle follows the kind of profile: the table version of ProPhoto is compared
    // with the optimised 8-bit transform, the other four with the floating-point one.
    const bool tables = Fixtures::Gamut(gamut) == Fixtures::Gamut::ProPhotoTables;
    const QImage expected = tables ? optimised(raw, icc) : exactly(raw, icc);
    QVERIFY(!expected.isNull());
    const QString difference = pixelDifference(shown.convertToFormat(QImage::Format_RGB32),
                                               expected,
                                               raw,
                                               2,
                                               tables ? "LittleCMS's 8-bit transform"
                                                      : "LittleCMS computing each pixel");
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Covers both ways of storing ink values, plain and inverted, each with an embedded profile and
// without one. The two rows without one show that such a picture is still converted, using the
// default CMYK profile.
void TestColourManager::cmykJpeg_data()
{
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<QString>("profile"); // embedded; empty: none
    QTest::newRow("plain, own profile") << false << QStringLiteral("ps_cmyk.icc");
    QTest::newRow("Adobe inverted, own profile") << true << QStringLiteral("ps_cmyk.icc");
    QTest::newRow("Adobe inverted, no profile") << true << QString();
    QTest::newRow("plain, no profile") << false << QString();
}

void TestColourManager::cmykJpeg()
{
    QFETCH(bool, inverted);
    QFETCH(QString, profile);
    // Rows with a profile of their own need this to exist as well, since the check comes before
    // the rows part ways.
    const QByteArray fallback = ColourManager::defaultCmykProfile();
    QVERIFY2(!fallback.isEmpty(), "no default CMYK profile on the system");
    QByteArray jpeg = Fixtures::cmykJpeg(Fixtures::cmykPatches(Fixtures::testInks()), inverted);
    QVERIFY(!jpeg.isEmpty());
    QStringList arguments {QStringLiteral("-q100")};
    if (!profile.isEmpty()) {
        const QByteArray icc = Fixtures::systemProfile(profile);
        QVERIFY(!icc.isEmpty());
        // A JPEG marker gives its length in 16 bits and so holds less than 64 KiB. A larger
        // profile has to be split, and pieces of 30000 bytes fit with room to spare.
        jpeg = Fixtures::withJpegProfile(jpeg, icc, 30000);
    } else {
        // With no profile in the file, jpgicc is handed the very one the program falls back to;
        // otherwise the two would start from different inks and could not agree.
        arguments << QStringLiteral("-i") + write(QStringLiteral("default.icc"), fallback);
    }
    const QString path = write(QStringLiteral("cmyk.jpg"), jpeg);
    // Checked before any pixels are compared: taking inverted inks for plain ones would turn the
    // whole picture around, and this tells that cause from a wrong conversion.
    QCOMPARE(IccProfile::jpegColours(jpeg).adobe, inverted);
    const QString out = dir.filePath(QStringLiteral("cmyk-jpgicc.jpg"));
    QString log;
    QVERIFY2(run(QStringLiteral("jpgicc"), arguments << path << out, &log), qPrintable(log));

    bool converted = false;
    const QImage shown = programRead(path, true, &converted);
    QVERIFY(converted);
    const QImage expected = plainRead(out);
    const int count = int(Fixtures::testInks().size());
    QVERIFY2(patchDifference(shown, expected, count).isEmpty(),
             qPrintable(patchDifference(shown, expected, count)));
    // Not the decoder's own naive inversion.
    QVERIFY(largestDifference(programRead(path, false), expected, count) > 20);
}

void TestColourManager::untaggedUntouched_data()
{
    QTest::addColumn<QByteArray>("format");
    for (const char *format : {"jpeg", "png", "tiff", "bmp", "gif"})
        QTest::newRow(format) << QByteArray(format);
}

void TestColourManager::untaggedUntouched()
{
    QFETCH(QByteArray, format);
    const QString path = dir.filePath(QStringLiteral("plain.") + format);
    QVERIFY(Fixtures::writePicture(path, QSize(300, 200), format));
    // The count is compared again at the end, to show that a picture without a profile does not
    // even cause a transform to be made.
    const int transforms = ColourManager::transformsMade();
    // Starts out as the wrong answer, so the test also fails if the read leaves the flag unset.
    bool converted = true;
    const QImage shown = programRead(path, true, &converted);
    QVERIFY(!converted);
    QVERIFY(!shown.isNull());
    // Decodes the same file through the same reader but past ColourManager; the result must match
    // bit for bit.
    GuardedReader reader(path);
    const QImage decoded = reader.read();
    QVERIFY2(firstDifference(shown, decoded).isEmpty(),
             qPrintable(firstDifference(shown, decoded)));
    QCOMPARE(ColourManager::transformsMade(), transforms);
}

void TestColourManager::hostileProfileUnconverted_data()
{
    QTest::addColumn<QByteArray>("file");
    const QImage picture = Fixtures::patches(Fixtures::testColours());
    const QByteArray jpeg = Fixtures::jpegData(picture, 95);
    const QByteArray png = Fixtures::pngData(picture);
    const QByteArray wide = Fixtures::wideGamutProfile();
    // A fixed formula instead of random bytes makes a failure repeatable. Byte 1, for example, is
    // 7919 shifted right by 3, which is 989, of which the low eight bits, 0xDD, are kept.
    QByteArray garbage(4000, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919) >> 3);
    QByteArray lying = wide; // a tag table that claims far more than there is
    // An ICC profile starts with a header of 128 bytes, directly followed by the number of tags as
    // a big-endian 32-bit value. The rest of the profile stays valid, so only this count is wrong.
    qToBigEndian<quint32>(0x7FFFFFFF, lying.data() + 128);
    // Qt reads no printer's profile: these reach the program's own reading.
    const QByteArray printer = Fixtures::wideGamutProfile(true);
    // Deflates to very little. The row below strips the four bytes of length that qCompress puts
    // in front, as a PNG holds the bare zlib stream.
    QByteArray zeros(64 << 20, '\0');
    QTest::newRow("jpeg, garbage") << Fixtures::withJpegProfile(jpeg, garbage);
    // Half of the bytes are gone, while the header still states the full length.
    QTest::newRow("jpeg, truncated") << Fixtures::withJpegProfile(jpeg, wide.left(wide.size() / 2));
    QTest::newRow("jpeg, tag count that lies") << Fixtures::withJpegProfile(jpeg, lying);
    // This profile and the grey one are sound in themselves but describe other channels than the
    // picture has, so being readable is not enough for a profile to be used.
    QTest::newRow("jpeg, CMYK profile on RGB")
            << Fixtures::withJpegProfile(jpeg,
                                         Fixtures::systemProfile(QStringLiteral("ps_cmyk.icc")));
    QTest::newRow("jpeg, grey profile on RGB")
            << Fixtures::withJpegProfile(jpeg,
                                         Fixtures::systemProfile(QStringLiteral("sgray.icc")));
    // Three markers announced, the second missing.
    QByteArray gap = Fixtures::withJpegProfile(jpeg, printer, (printer.size() + 2) / 3);
    // The length 13 is given because the text contains a zero byte: twelve bytes of signature and
    // then the marker's number, here 2.
    const int second = gap.indexOf(QByteArray("ICC_PROFILE\0\x02", 13));
    // The signature comes after two marker bytes and two length bytes, so the marker starts 4
    // bytes earlier. Its length counts itself but not the marker bytes, hence the 2 added. A piece
    // of 334 bytes has the length 2 + 14 + 334 = 350, and 352 bytes are removed.
    gap.remove(second - 4, ((uchar(gap[second - 2]) << 8) | uchar(gap[second - 1])) + 2);
    QTest::newRow("jpeg, a marker missing") << gap;
    QTest::newRow("png, garbage") << Fixtures::withPngProfile(png, garbage);
    // With the last argument true the bytes are stored as they stand instead of being compressed
    // first, so here the decompression itself fails. In the row before, it succeeds and yields
    // garbage.
    QTest::newRow("png, broken stream") << Fixtures::withPngProfile(png, garbage, true);
    // Inflates to 64 MiB: never inflated past the largest profile taken.
    QTest::newRow("png, inflates huge")
            << Fixtures::withPngProfile(png, qCompress(zeros, 9).mid(4), true);
    QTest::newRow("tiff, garbage") << Fixtures::tiffData(picture, garbage);
    QByteArray farTag = Fixtures::tiffData(picture, wide);
    // Finds the profile's entry in the TIFF directory by its tag number and type, both
    // little-endian. An entry is 2 bytes of tag, 2 of type, 4 of count and then 4 of offset, so
    // the offset is written at entry + 8.
    const int entry = farTag.indexOf(QByteArray("\x73\x87\x07\x00", 4));
    qToLittleEndian<quint32>(0x7FFFFFF0, farTag.data() + entry + 8);
    QTest::newRow("tiff, profile past the end") << farTag;
}

void TestColourManager::hostileProfileUnconverted()
{
    QFETCH(QByteArray, file);
    // The file name gets the ending that fits the content, so that what is tested is the profile
    // and not a misleading name.
    const QByteArray format = GuardedReader::sniff(file) == GuardedReader::Jpeg  ? "jpg"
                              : GuardedReader::sniff(file) == GuardedReader::Png ? "png"
                                                                                 : "tif";
    const QString path = write(QStringLiteral("hostile.") + format, file);
    // Set to true beforehand, so that false can only come from the read itself.
    bool converted = true;
    const QImage shown = programRead(path, true, &converted);
    QVERIFY(!converted);
    QVERIFY(!shown.isNull());
    // An unusable profile must cost nothing but the conversion: the picture still appears, with
    // the pixels it has when management is off.
    const QImage raw = programRead(path, false);
    QVERIFY2(firstDifference(shown.convertToFormat(raw.format()), raw).isEmpty(),
             qPrintable(firstDifference(shown.convertToFormat(raw.format()), raw)));
}

// A matrix profile whose tone curve gives no numbers, or absurd ones: the
// conversion takes none of them into its tables (under the sanitizers, no
// index from a number that is none), and the picture keeps its size.
void TestColourManager::matrixProfileWithOddCurves_data()
{
    QTest::addColumn<double>("gamma");
    QTest::newRow("negative") << -2.2;
    QTest::newRow("zero") << 0.0;
    QTest::newRow("tiny") << 1e-9;
    QTest::newRow("huge") << 1e9;
    QTest::newRow("not a number") << double(NAN);
    QTest::newRow("infinite") << double(INFINITY);
}

void TestColourManager::matrixProfileWithOddCurves()
{
    QFETCH(double, gamma);
    // White point and primaries are given as chromaticity x and y with luminance Y. They are
    // ordinary values, which leaves the tone curve as the only odd part of the profile.
    const cmsCIExyY white {0.3457, 0.3585, 1.0};
    const cmsCIExyYTRIPLE primaries {{0.7347, 0.2653, 1.0},
                                     {0.1596, 0.8404, 1.0},
                                     {0.0366, 0.0001, 1.0}};
    cmsToneCurve *curve = cmsBuildGamma(nullptr, gamma);
    QVERIFY(curve);
    // One curve serves red, green and blue. The profile keeps copies of its own, so the curve is
    // freed once, right after the profile is made and before the check that could leave the
    // function.
    cmsToneCurve *curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    QVERIFY(profile);
    cmsUInt32Number size = 0;
    // The first call, without a buffer, only reports the size needed; the second fills a buffer of
    // that size.
    QVERIFY(cmsSaveProfileToMem(profile, nullptr, &size));
    QByteArray icc(int(size), '\0');
    QVERIFY(cmsSaveProfileToMem(profile, icc.data(), &size));
    cmsCloseProfile(profile);
    QImage image = Fixtures::colourSweep();
    // The return value is left aside on purpose, because such a profile may be either refused or
    // applied. What counts is that the call comes back with a picture of the same size.
    ColourManager::convert(image, icc);
    QCOMPARE(image.size(), Fixtures::colourSweep().size());
}

void TestColourManager::jpegMarkers_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<bool>("found");
    const QByteArray jpeg = Fixtures::jpegData(Fixtures::patches(Fixtures::testColours()), 90);
    // Dividing with rounding up gives exactly three pieces: a profile of 1000 bytes would be cut
    // into 334, 334 and 332.
    const QByteArray three = Fixtures::withJpegProfile(jpeg, wide, (wide.size() + 2) / 3);
    // Four bytes before the signature, which is where the marker starts; length then covers the
    // whole marker, its two leading bytes included.
    const int first = three.indexOf("ICC_PROFILE") - 4;
    const int length = ((uchar(three[first + 2]) << 8) | uchar(three[first + 3])) + 2;
    QTest::newRow("one marker") << Fixtures::withJpegProfile(jpeg, wide) << true;
    QTest::newRow("three markers") << three << true;
    // The first marker moved behind the others: put back by its number.
    QByteArray moved = three;
    const QByteArray marker = moved.mid(first, length);
    moved.remove(first, length);
    // Looked up again after the removal, as the positions behind the first marker have shifted.
    // The copy goes in right after marker 3, so the file now holds them in the order 2, 3, 1.
    const int last = moved.indexOf(QByteArray("ICC_PROFILE\0\x03", 13)) - 4;
    moved.insert(last + ((uchar(moved[last + 2]) << 8) | uchar(moved[last + 3])) + 2, marker);
    QTest::newRow("markers out of order") << moved << true;
    // Number 1 now appears twice with the same content. Even so the profile counts as not found.
    QByteArray twice = three;
    twice.insert(first, marker);
    QTest::newRow("a marker twice") << twice << false;
    QByteArray zeroCount = three;
    // After the 4 bytes of marker and length come 12 of signature and 1 of sequence number, so the
    // total number of markers is at offset 13 behind them.
    zeroCount[first + 4 + 13] = 0;
    QTest::newRow("no marker count") << zeroCount << false;
    QByteArray counts = three;
    // The first marker now claims four in total while the other two still say three.
    counts[first + 4 + 13] = 4;
    QTest::newRow("counts that differ") << counts << false;
    // The data ends 40 bytes after the first marker, so the profile cannot be complete.
    QTest::newRow("cut in the middle") << three.left(first + length + 40) << false;
}

void TestColourManager::jpegMarkers()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(bool, found);
    const QByteArray icc = IccProfile::fromJpeg(jpeg);
    // Either the exact bytes of the profile or nothing: a partly assembled profile must not be
    // returned.
    QCOMPARE(icc, found ? wide : QByteArray());
}

void TestColourManager::preferenceOffUntouched()
{
    const QString path = write(QStringLiteral("off.png"), taggedPicture("png", wide));
    bool converted = true;
    // The file has a usable profile, so only the switch can be the reason that nothing is
    // converted.
    const QImage shown = programRead(path, false, &converted);
    QVERIFY(!converted);
    GuardedReader reader(path);
    const QImage decoded = reader.read();
    QVERIFY2(firstDifference(shown, decoded).isEmpty(),
             qPrintable(firstDifference(shown, decoded)));
}

void TestColourManager::oneTransformPerProfile()
{
    // A folder of one camera's pictures: one transform, shared by the threads.
    ColourManager::clearTransforms();
    // Taken after the cache has been emptied, so that the difference at the end covers just the
    // transforms made for these eight reads. Earlier tests use the same profile and would
    // otherwise have left one ready.
    const int before = ColourManager::transformsMade();
    QStringList paths;
    for (int i = 0; i < 8; ++i)
        paths << write(QStringLiteral("camera%1.jpg").arg(i), taggedPicture("jpeg", wide));
    // Elements of type char rather than bool, because a vector of bool packs its elements into
    // shared bytes, and threads writing neighbouring ones would then race. The vector has its full
    // size before the threads start, so nothing moves under them.
    std::vector<char> converted(size_t(paths.size()), 0);
    std::vector<std::thread> threads;
    // Each thread takes i by value, as the loop goes on changing it, and writes only its own
    // element.
    for (int i = 0; i < paths.size(); ++i)
        threads.emplace_back(
                [&converted, &paths, i] { converted[size_t(i)] = readConverted(paths[i]); });
    // All threads must have ended before the results are read and before the vectors they refer to
    // go away.
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(std::count(converted.begin(), converted.end(), 1), qint64(paths.size()));
    QCOMPARE(ColourManager::transformsMade() - before, 1);
}

// Three ways into the image view: a first decode at a quarter followed by the whole picture, the
// whole picture at once, and a picture read ahead.
void TestColourManager::imageViewDecodes_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("prefetched");
    QTest::newRow("reduced first decode") << 0.25 << false;
    QTest::newRow("whole") << 1.0 << false;
    QTest::newRow("read ahead") << 1.0 << true;
}

void TestColourManager::imageViewDecodes()
{
    QFETCH(double, scale);
    QFETCH(bool, prefetched);
    // Patches large enough to be flat at a quarter.
    QImage picture = Fixtures::patches(Fixtures::testColours());
    // The default scaling repeats pixels without blending, so the patches stay flat. Eight times
    // larger, then decoded at a quarter, leaves each patch twice its original width.
    picture = picture.scaled(picture.size() * 8);
    // Scale and prefetching are part of the name, so no row can be served with a picture that the
    // decoder kept from another.
    const QString path = write(QStringLiteral("view%1%2.jpg").arg(scale).arg(prefetched),
                               Fixtures::withJpegProfile(Fixtures::jpegData(picture, 100), wide));
    PictureDecoder &decoder = PictureDecoder::instance();
    if (prefetched) {
        decoder.prefetch(path);
        QVERIFY(decoder.isPrefetched(path));
    }
    DecodedPicture decoded = decoder.take(path, [scale](const QSize &) { return scale; });
    // After a reduced decode the whole picture is fetched in a second step, tied to the first by
    // its stamp. It has to be converted too, or the colours would jump when it replaces the small
    // one.
    if (!decoded.isWhole()) {
        decoder.decodeWhole(path, decoded.stamp);
        const DecodedPicture whole = decoder.takeWhole(decoded.stamp, true);
        QVERIFY(whole.colourConverted);
        QCOMPARE(whole.image.size(), picture.size());
    }
    QVERIFY(decoded.colourConverted);
    // The oracle works on the unscaled patches, and the decoded picture is brought down to their
    // size, so that patchCentre points at the same patches in both.
    const QImage small = Fixtures::patches(Fixtures::testColours());
    const QImage expected = tificcOf(small, wide);
    const QImage shown
            = decoded.image.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int count = int(Fixtures::testColours().size());
    QVERIFY2(patchDifference(shown, expected, count).isEmpty(),
             qPrintable(patchDifference(shown, expected, count)));
}

void TestColourManager::thumbnails_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("cmyk");
    QImage picture = Fixtures::patches(Fixtures::testColours());
    // Enlarged so that the thumbnail is a real reduction; the test expects the cell to come out at
    // the original size of the patches.
    picture = picture.scaled(picture.size() * 8);
    QTest::newRow("jpeg") << Fixtures::withJpegProfile(Fixtures::jpegData(picture, 100), wide)
                          << false;
    QTest::newRow("progressive jpeg, from its DC scans")
            << Fixtures::withJpegProfile(Fixtures::jpegData(picture, 100, true), wide) << false;
    QTest::newRow("png") << Fixtures::withPngProfile(Fixtures::pngData(picture), wide) << false;
    Fixtures::Cmyk inks = Fixtures::cmykPatches(Fixtures::testInks());
    // The ink samples, four bytes per pixel, are dressed up as ARGB32 only to let QImage enlarge
    // them. Scaling without smoothing copies whole pixels and so never mixes ink values.
    QImage big(reinterpret_cast<const uchar *>(inks.samples.constData()),
               inks.width,
               inks.height,
               QImage::Format_ARGB32);
    // The first image merely refers to the memory of inks.samples. Scaling gives big memory of its
    // own, which has to happen before the samples are replaced below.
    big = big.scaled(big.size() * 8);
    inks.width = big.width();
    inks.height = big.height();
    inks.samples
            = QByteArray(reinterpret_cast<const char *>(big.constBits()), int(big.sizeInBytes()));
    QTest::newRow("CMYK jpeg") << Fixtures::withJpegProfile(Fixtures::cmykJpeg(inks, true),
                                                            Fixtures::systemProfile(
                                                                    QStringLiteral("ps_cmyk.icc")))
                               << true;
}

void TestColourManager::thumbnails()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, cmyk);
    // A new name for each row, so that the first read finds nothing in the cache. The name ends in
    // .jpg for the PNG row as well.
    static int made = 0;
    const QString path = write(QStringLiteral("thumb%1.jpg").arg(++made), file);
    // The picture as shown whole, brought to the cell's size, is the oracle
    // (its colours are checked against the tools above).
    const ThumbnailReader::Result first = ThumbnailReader::read(path, 96, 90);
    QCOMPARE(first.source, ThumbnailReader::Decoded);
    const QImage whole
            = programRead(path, true)
                      .scaled(first.image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The CMYK picture shows the test inks, the others the test colours, and the two lists may
    // differ in length.
    const int count = cmyk ? int(Fixtures::testInks().size()) : int(Fixtures::testColours().size());
    // The patch positions are those of the unscaled picture, so the comparisons below hold only if
    // the cell has exactly that size.
    QCOMPARE(first.image.size(), Fixtures::patches(Fixtures::testColours()).size());
    QVERIFY2(patchDifference(first.image, whole, count).isEmpty(),
             qPrintable(patchDifference(first.image, whole, count)));
    // Makes sure that the cell and the oracle do not agree merely because neither was converted.
    QVERIFY(largestDifference(first.image,
                              programRead(path, false).scaled(first.image.size()),
                              count)
            > 20);
    // The cache holds the converted cell.
    const ThumbnailReader::Result again = ThumbnailReader::read(path, 96, 90);
    QCOMPARE(again.source, ThumbnailReader::Cache);
    QVERIFY(largestDifference(again.image, first.image, count) <= 1);
}

void TestColourManager::thumbnailCacheFollowsTheColours()
{
    const QString path = write(QStringLiteral("follow.png"), taggedPicture("png", wide));
    // The first read fills the cache and the second must be served from it. The same pair is
    // repeated after the display profile changes, to show that the new cell is stored as well.
    QCOMPARE(ThumbnailReader::read(path, 64, 90).source, ThumbnailReader::Decoded);
    QCOMPARE(ThumbnailReader::read(path, 64, 90).source, ThumbnailReader::Cache);
    // Another display profile: the cell made for sRGB is not used.
    ColourManager::setDisplayProfile(Fixtures::wideGamutProfile());
    QCOMPARE(ThumbnailReader::read(path, 64, 90).source, ThumbnailReader::Decoded);
    QCOMPARE(ThumbnailReader::read(path, 64, 90).source, ThumbnailReader::Cache);
    // Colour management off: neither.
    ColourManager::setEnabled(false);
    const ThumbnailReader::Result off = ThumbnailReader::read(path, 64, 90);
    QCOMPARE(off.source, ThumbnailReader::Decoded);
    // The plain decode at the cache entry's size, drawn into the cell.
    GuardedReader reader(path);
    QVERIFY(reader.open());
    // Follows the two steps of the thumbnail code: decode to the size of the cache entry, then
    // scale smoothly to the cell. Going straight to the cell's size could give slightly different
    // pixels, and the comparison is exact.
    const QImage raw
            = reader.readScaled(ThumbnailReader::entryBox(reader.size(), 64), 90)
                      .scaled(off.image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY2(firstDifference(off.image.convertToFormat(raw.format()), raw).isEmpty(),
             "the unmanaged cell is not the plain decode");
}

// Turning colour management off (or on) redraws the picture on show the new
// way at once, and nothing decoded the old way is shown afterwards: not the
// whole picture held for it, nor the neighbour read ahead.
void TestColourManager::changedPreferenceDecodesWhatIsShownAgain()
{
    QImage picture = Fixtures::patches(Fixtures::testColours());
    const QByteArray jpeg = Fixtures::withJpegProfile(Fixtures::jpegData(picture, 100), wide);
    // The two pictures get a folder to themselves, apart from the files other tests have written.
    // It must exist before write is called.
    QDir().mkpath(dir.filePath(QStringLiteral("shown")));
    const QString first = write(QStringLiteral("shown/a.jpg"), jpeg);
    const QString second = write(QStringLiteral("shown/b.jpg"), jpeg);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.openFile(first);
    Pic *pic = window.imageScene()->picture();
    // Finishes the pending decode, so that the checks look at the final picture and not at a
    // passing state.
    pic->completeNow();
    QVERIFY(pic->isColourConverted());
    PictureDecoder &decoder = PictureDecoder::instance();
    // Read ahead while management is still on, so that a converted neighbour is waiting when the
    // setting changes.
    decoder.prefetch(second);
    QVERIFY(decoder.isPrefetched(second));

    // The switch has to change first, because the decoding started by the next call uses the
    // setting in force at that moment.
    ColourManager::setEnabled(false);
    window.mainActions()->decodeShownAgain();
    pic->completeNow();
    QVERIFY(!pic->isColourConverted());
    QVERIFY(!decoder.isPrefetched(second));
    // With the read-ahead copy dropped, opening the neighbour decodes it anew, and it must come up
    // unconverted.
    window.openFile(second);
    pic->completeNow();
    QVERIFY(!window.imageScene()->picture()->isColourConverted());
    window.close();
}

// An animated WebP with a profile plays in the display's colours, as its
// still picture was shown, not in the file's own numbers.
void TestColourManager::animatedWebpFramesInTheStillsColours()
{
    // Other than jpgicc and tificc, which the whole suite depends on, these tools are needed by
    // this test alone, so it is skipped without them instead of failing.
    if (QStandardPaths::findExecutable(QStringLiteral("webpmux")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("img2webp")).isEmpty())
        QSKIP("webpmux or img2webp is missing (scripts/setup.sh installs them)");
    QVector<QImage> frames;
    // Each frame is one flat colour, so a single pixel identifies it, and the two colours are far
    // enough apart that one frame cannot pass for the other.
    for (const QColor &colour : {QColor(10, 200, 5), QColor(220, 30, 40)}) {
        QImage frame(16, 12, QImage::Format_RGB32);
        frame.fill(colour);
        frames << frame;
    }
    const QString plain
            = write(QStringLiteral("anim-plain.webp"), Fixtures::animatedWebpData(frames, 400));
    const QString icc = write(QStringLiteral("wide.icc"), wide);
    const QString tagged = dir.filePath(QStringLiteral("anim.webp"));
    QProcess mux;
    mux.start(QStringLiteral("webpmux"),
              {QStringLiteral("-set"),
               QStringLiteral("icc"),
               icc,
               plain,
               QStringLiteral("-o"),
               tagged});
    QVERIFY(mux.waitForFinished(30000));
    QCOMPARE(mux.exitCode(), 0);

    Pic pic;
    pic.load(tagged);
    QVERIFY(pic.isAnimated());
    QVERIFY(pic.isColourConverted());
    // The second frame as the display shows it.
    QImage expected(1, 1, QImage::Format_RGB32);
    expected.fill(QColor(220, 30, 40));
    QVERIFY(ColourManager::convert(expected, wide));
    const QRgb shown = expected.pixel(0, 0);
    // Frames are numbered from 0, so 1 is the second. The macro keeps the event loop running while
    // it waits, without which the animation would not advance.
    QTRY_VERIFY(pic.lastFrameNumber() == 1);
    QImage painted(16, 12, QImage::Format_RGB32);
    painted.fill(Qt::black);
    {
        // The inner block ends the painter before the pixels are read, so that all the drawing has
        // reached the image by then.
        QPainter painter(&painted);
        pic.paint(&painter, nullptr, nullptr);
    }
    const QRgb frame = painted.pixel(8, 6);
    QVERIFY2(qAbs(qRed(frame) - qRed(shown)) <= 2 && qAbs(qGreen(frame) - qGreen(shown)) <= 2
                     && qAbs(qBlue(frame) - qBlue(shown)) <= 2,
             qPrintable(QStringLiteral("shown %1, frame %2").arg(shown, 0, 16).arg(frame, 0, 16)));
}

void TestColourManager::savingKeepsTheFilesColours()
{
    const QString path = write(QStringLiteral("save.png"), taggedPicture("png", wide));
    GuardedReader reader(path);
    // Starts as true, so that the false checked below must have been set by the call. The second
    // call starts from that false and has to set true.
    bool inSrgb = true;
    const QImage own = ColourManager::readForSaving(reader, &inSrgb);
    QVERIFY(!inSrgb);
    // A second reader on the same file gives the untouched pixels. Saving them together with the
    // file's profile keeps the colours, whereas converted pixels under that profile would be
    // converted twice when shown.
    GuardedReader plain(path);
    const QImage raw = plain.read();
    QVERIFY2(firstDifference(own.convertToFormat(raw.format()), raw).isEmpty(),
             "not the file's own pixels");

    // A CMYK picture is written as sRGB: its profile no longer fits.
    const QByteArray icc = Fixtures::systemProfile(QStringLiteral("ps_cmyk.icc"));
    const QString cmyk
            = write(QStringLiteral("save-cmyk.jpg"),
                    Fixtures::withJpegProfile(Fixtures::cmykJpeg(Fixtures::cmykPatches(
                                                                         Fixtures::testInks()),
                                                                 true),
                                              icc));
    GuardedReader cmykReader(cmyk);
    const QImage srgb = ColourManager::readForSaving(cmykReader, &inSrgb);
    QVERIFY(inSrgb);
    // On an sRGB display that is what is shown.
    const QImage shown = programRead(cmyk, true);
    // Comparable only because init has cleared the display profile, which makes the shown picture
    // sRGB as well.
    QVERIFY(largestDifference(srgb, shown, int(Fixtures::testInks().size())) <= 1);
}

// The class is declared in a .cpp file and uses Q_OBJECT, so the code moc generates for it has to
// be included below, where the full class definition is known.
VARNEL_TEST_MAIN(TestColourManager)
#include "tst_colourmanager.moc"
