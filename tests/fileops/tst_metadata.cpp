/*
 * Drives the main window through Save As and checks what happens to a photo's metadata. JPEGs are
 * built on the fly: exiftool fills in well-formed tags, while broken segments are spliced in by
 * hand. A test opens such a file, may turn the picture, queues answers for the options dialog and
 * the file dialog, and only then triggers the action, because the dialogs come up during that
 * call. The saved file is then read back from disk, by exiftool for the tags and by Qt for size
 * and colour space. One check skips the window and hands bytes straight to the metadata reader.
 */
#include "testmain.h"

#include "../app/commandharness.h"
#include "base/settingskeys.h"
#include "fileops/savedialog.h"
#include "fileopsharness.h"
#include "jpegprobe.h"
#include "promptlog.h"
#include "saveasharness.h"
#include "testfolder.h"

#include <QColorSpace>
#include <QComboBox>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

using namespace CommandHarness;
using namespace FileOpsHarness;
using namespace SaveAsHarness;

namespace {
// Everything exiftool reads from a file, by "group:tag", values as numbers.
QJsonObject exiftool(const QString &path, QString *error)
{
    // -G1 gives the exact group, such as IFD0 or IFD1, so the main picture's tags and the
    // thumbnail's stay apart. -n prints raw numbers, so an orientation arrives as 6 and not as a
    // phrase.
    const QByteArray json = JpegProbe::run(QStringLiteral("exiftool"),
                                           {QStringLiteral("-j"),
                                            QStringLiteral("-n"),
                                            QStringLiteral("-a"),
                                            QStringLiteral("-G1"),
                                            path},
                                           error);
    // exiftool writes an array with one object per file, and one path is passed, so the first
    // entry is the whole answer. Output that is not JSON ends as an empty object, which is why
    // callers look at the error string before they trust the tags.
    return QJsonDocument::fromJson(json).array().first().toObject();
}

// The raw profile bytes as stored in the file, for a comparison byte by byte. No error string is
// requested here, so a failed read shows up as a mismatch in the caller.
QByteArray iccOf(const QString &path)
{
    return JpegProbe::run(QStringLiteral("exiftool"),
                          {QStringLiteral("-b"), QStringLiteral("-ICC_Profile"), path});
}

// What a phone leaves in a photo: the camera, the exposure, the time, where
// it was taken (EXIF and XMP), a title, keywords, a colour profile and a
// thumbnail, with the picture stored on its side (orientation 6).
bool makePhonePhoto(const QString &path,
                    const QString &folder,
                    const QByteArray &icc,
                    int orientation = 6)
{
    // The profile and the thumbnail go through helper files because exiftool's "<=" syntax takes a
    // tag's value from a file. Both are left in the folder and overwritten by the next call.
    const QString iccFile = folder + QStringLiteral("/profile.icc");
    const QString thumbFile = folder + QStringLiteral("/thumb.jpg");
    // The stored picture is 96 x 64, so with orientation 6 it is shown as 64 x 96. The thumbnail's
    // pixels are never filled in: the tests only ask whether a thumbnail is there, not what it
    // shows.
    if (!writeBytes(path, JpegProbe::makeJpeg(QSize(96, 64), TJSAMP_420, false))
        || !writeBytes(iccFile, icc) || !QImage(16, 12, QImage::Format_RGB32).save(thumbFile))
        return false;
    QString error;
    // The "#" after Orientation makes exiftool take the number itself instead of a description.
    // Without -overwrite_original it would leave a backup copy beside the photo. The position and
    // the orientation are each written twice, in EXIF and in XMP, so a save that corrects just one
    // of the copies is caught.
    JpegProbe::run(QStringLiteral("exiftool"),
                   {QStringLiteral("-q"),
                    QStringLiteral("-overwrite_original"),
                    QStringLiteral("-Orientation#=%1").arg(orientation),
                    QStringLiteral("-Make=Phonemaker"),
                    QStringLiteral("-Model=Phone 12"),
                    QStringLiteral("-DateTimeOriginal=2024:05:01 10:20:30"),
                    QStringLiteral("-ExposureTime=1/120"),
                    QStringLiteral("-ExifImageWidth=96"),
                    QStringLiteral("-ExifImageHeight=64"),
                    QStringLiteral("-GPSLatitude=48.8566"),
                    QStringLiteral("-GPSLatitudeRef=N"),
                    QStringLiteral("-GPSLongitude=2.3522"),
                    QStringLiteral("-GPSLongitudeRef=E"),
                    QStringLiteral("-XMP-dc:Title=Tower"),
                    QStringLiteral("-XMP-exif:GPSLatitude=48.8566"),
                    QStringLiteral("-XMP-tiff:Orientation#=%1").arg(orientation),
                    QStringLiteral("-IPTC:Keywords=tower"),
                    QStringLiteral("-ICC_Profile<=") + iccFile,
                    QStringLiteral("-ThumbnailImage<=") + thumbFile,
                    path},
                   &error);
    return error.isEmpty();
}
} // namespace

// Save As keeps what the picture says about itself, corrected for the edit,
// read back by exiftool.
class TestMetadata : public QObject
{
    Q_OBJECT

    TestFolder dir;

private slots:
    // Runs before each test and each data row, so a setting written by one row, such as the one
    // that keeps the position, does not reach the next.
    void init()
    {
        TestHome::reset();
        QVERIFY(dir.clear());
        QVERIFY(QDir().mkpath(dir.filePath("pics")));
    }

    // The lossless column is what the save dialog must report: true for a JPEG left as it is or
    // turned by 90 degrees, false for a turn by 30 degrees and for the other formats. The
    // orientation column is the tag in the source, and the rotation is applied on top of it in the
    // window.
    void keptAndCorrected_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<QString>("format"); // combo text
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("dropGps");
        QTest::addColumn<bool>("lossless");

        QTest::newRow("upright JPEG as it is, the position dropped") << 1 << 0.0 << "JPEG"
                                                                     << "jpg" << true << true;
        QTest::newRow("JPEG turned a quarter without loss, the position dropped")
                << 6 << 90.0 << "JPEG"
                << "jpg" << true << true;
        QTest::newRow("JPEG turned a quarter without loss, the position kept")
                << 6 << 90.0 << "JPEG"
                << "jpg" << false << true;
        QTest::newRow("JPEG re-encoded after a free rotation") << 6 << 30.0 << "JPEG"
                                                               << "jpg" << true << false;
        QTest::newRow("PNG, the position dropped") << 6 << 0.0 << "PNG"
                                                   << "png" << true << false;
        QTest::newRow("TIFF, the position kept") << 6 << 0.0 << "TIFF"
                                                 << "tiff" << false << false;
    }
    void keptAndCorrected()
    {
        QFETCH(int, orientation);
        QFETCH(double, rotation);
        QFETCH(QString, format);
        QFETCH(QString, suffix);
        QFETCH(bool, dropGps);
        QFETCH(bool, lossless);

        const QByteArray icc = QColorSpace(QColorSpace::DisplayP3).iccProfile();
        const QString source = dir.filePath("pics/phone.jpg");
        QVERIFY(makePhonePhoto(source, dir.filePath("."), icc, orientation));
        QString error;
        const QJsonObject before = exiftool(source, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Makes sure the source really carries the orientation and the thumbnail. Otherwise
        // finding them corrected or gone after the save would prove nothing.
        QCOMPARE(before.value(QStringLiteral("IFD0:Orientation")).toInt(), orientation);
        QVERIFY(before.contains(QStringLiteral("IFD1:ThumbnailImage")));
        // Only the rows that keep the position write the setting. The others rely on dropping it
        // being the default after the reset in init().
        if (!dropGps)
            Keys::DropGpsOnSave.write(false);

        const QString out = dir.filePath("pics/saved.") + suffix;
        QString sizeLabel;
        {
            // The window lives in its own block, so it is destroyed before the saved file is
            // examined.
            MainWindow window;
            QVERIFY(start(window));
            window.openFile(source);
            if (rotation != 0)
                window.imageScene()->setRotation(rotation, true);
            // The callback finds the widgets by object name, so renaming comboFormat or labelSize
            // in the dialog breaks this test. The size label is read after the format is chosen
            // and kept, to be compared with the real size of the file once it exists.
            answerSaveOptions([&](SaveDialog *dialog) {
                QComboBox *formats = dialog->findChild<QComboBox *>(QStringLiteral("comboFormat"));
                formats->setCurrentIndex(formats->findText(format));
                sizeLabel = dialog->findChild<QLabel *>(QStringLiteral("labelSize"))->text();
            });
            answerFile(out, 0);
            action("Save &As...")->trigger();
            QCOMPARE(SaveDialog::savesLosslessly(), lossless);
        }

        const QJsonObject after = exiftool(out, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // All tags of the saved file on one line, used as the message when a check below fails.
        const QString dump = QString::fromUtf8(QJsonDocument(after).toJson(QJsonDocument::Compact));
        QImageReader reader(out);
        // Applies the file's own orientation, so the size is the one a viewer would show. A
        // leftover orientation 6 on pixels that are already upright would swap width and height
        // here.
        reader.setAutoTransform(true);
        const QSize shown = reader.read().size();
        QCOMPARE(sizeLabel,
                 QStringLiteral("Image Size: %1 x %2").arg(shown.width()).arg(shown.height()));
        // Orientation 6 turns the stored 96 x 64 into 64 x 96, and orientation 1 leaves it alone.
        // Rows with a rotation have no fixed size here and are held to the dialog's label above.
        if (rotation == 0)
            QCOMPARE(shown, orientation == 6 ? QSize(64, 96) : QSize(96, 64)); // upright, as shown

        // 1 means the pixels are already upright. If the old 6 stayed after the turn went into the
        // pixels, viewers would turn the picture a second time.
        QVERIFY2(after.value(QStringLiteral("IFD0:Orientation")).toInt() == 1, qPrintable(dump));
        // The EXIF size has to follow the new pixels: the source says 96 x 64, but the upright PNG
        // must say 64 x 96. The TIFF row is exempt from this check.
        if (suffix != QLatin1String("tiff")) {
            QVERIFY2(after.value(QStringLiteral("ExifIFD:ExifImageWidth")).toInt() == shown.width()
                             && after.value(QStringLiteral("ExifIFD:ExifImageHeight")).toInt()
                                        == shown.height(),
                     qPrintable(dump));
        }
        // Some programs read the orientation from XMP, so this copy has to agree with the EXIF
        // one.
        QVERIFY2(after.value(QStringLiteral("XMP-tiff:Orientation")).toInt() == 1,
                 qPrintable(dump));
        // Tags that an edit does not affect must come through with the same value, across EXIF,
        // XMP and IPTC.
        for (const char *key : {"IFD0:Make",
                                "IFD0:Model",
                                "ExifIFD:DateTimeOriginal",
                                "ExifIFD:ExposureTime",
                                "XMP-dc:Title",
                                "IPTC:Keywords"}) {
            QVERIFY2(after.value(QLatin1String(key)) == before.value(QLatin1String(key)),
                     qPrintable(QLatin1String(key) + QStringLiteral(" changed: ") + dump));
        }
        // The thumbnail shows the picture from before the edit. Its offset tag is checked as well,
        // so that no pointer to the old data remains.
        QVERIFY2(!after.contains(QStringLiteral("IFD1:ThumbnailImage"))
                         && !after.contains(QStringLiteral("IFD1:ThumbnailOffset")),
                 qPrintable(QStringLiteral("the old thumbnail stayed: ") + dump));
        // One comparison serves both kinds of row: with dropGps true each key must be absent, with
        // false it must be present and, below, unchanged. The XMP copy counts too, since a
        // position left there would still give the place away.
        for (const char *key : {"GPS:GPSLatitude", "GPS:GPSLongitude", "XMP-exif:GPSLatitude"}) {
            QVERIFY2(after.contains(QLatin1String(key)) == !dropGps,
                     qPrintable(QLatin1String(key) + QStringLiteral(": ") + dump));
            if (!dropGps)
                QCOMPARE(after.value(QLatin1String(key)), before.value(QLatin1String(key)));
        }
        QCOMPARE(iccOf(out), icc);
        // Readers find it where they look (a PNG profile needs a name).
        QImageReader plain(out);
        QVERIFY2(plain.read().colorSpace() == QColorSpace(QColorSpace::DisplayP3),
                 "the profile is not where a reader takes it from");
    }

    // BMP has nowhere to put it: the picture is saved all the same.
    void formatWithoutRoomSavesThePicture()
    {
        // No orientation is passed, so the photo gets the default 6 and the turn has to end up in
        // the BMP's pixels, giving 64 x 96 at the end.
        const QString source = dir.filePath("pics/phone.jpg");
        QVERIFY(makePhonePhoto(source,
                               dir.filePath("."),
                               QColorSpace(QColorSpace::SRgb).iccProfile()));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(source);
        answerSaveOptions([](SaveDialog *dialog) {
            QComboBox *formats = dialog->findChild<QComboBox *>(QStringLiteral("comboFormat"));
            formats->setCurrentIndex(formats->findText(QStringLiteral("BMP")));
        });
        answerFile(dir.filePath("pics/saved.bmp"), 3);
        action("Save &As...")->trigger();
        // Losing the metadata must not bring up a message either.
        QCOMPARE(PromptLog::instance().count(Prompts::Information), 0);
        QCOMPARE(QImage(dir.filePath("pics/saved.bmp")).size(), QSize(64, 96));
    }

    // Metadata that cannot be understood is left behind, never the picture.
    // Exiv2 reads an HEIF file as a QuickTime movie, and its movie parser
    // loops for ever on this one (found by fuzzing): metadata is read only
    // from the kinds of file whose metadata a save carries.
    void otherContainersAreNotParsed()
    {
        const QByteArray spinning
                = QByteArray::fromHex("ff0a001c6674797068656963000000006d696631686569636d6961660000"
                                      "01e16d6574610000000000000069"
                                      "6c6f63720000000000000000706963740000000000000000000000000000"
                                      "00000e7069746d00000000000200"
                                      "000010696461740000696c6f6300200000004c696c6f6301000000444000"
                                      "0300010000000000000205000100"
                                      "000000000001fb0002000100000000000000010000080000000000000300"
                                      "0000000000040000010000000000"
                                      "000012008b3eb830ad0020000003002122000100064401c173c089000000"
                                      "1469737065000000000000004000"
                                      "000040000000146973706500000000000000350000002000000010706978"
                                      "6900000000030808080000001a69"
                                      "706d61000000000000000200010281020002020384000000286972656600"
                                      "0000000000000e64696d670002c5"
                                      "1e5a243964e69fd4335d60155fbe6aa9435041037dda4641ca5dfc5bc5ec"
                                      "650bda0582bdc7d0b5218a4fa055"
                                      "905129cc5222c3f0b2ff2595f9d451ed71970eadd5bc94cbff414e4d46ff"
                                      "09c8731c5be4784299fa8fc986f0"
                                      "2a91fde44640173fbb96256a4644bceb85e9794c683d844d608a8347fdba"
                                      "acba89f79aaaf697b4cc0831cb68"
                                      "6b13602fce69b7f3e4ed0e3b8908c7cbd784567e8b06f57ea97a2a061361"
                                      "12122909d455dc8b1ae7ff00ff6b"
                                      "71f3315905225c58f8cc2eaeb2f6cabeaf01733c5d8f390ff8000000004d"
                                      "4d002a0000000800004d616b6500"
                                      "00");
        // Calls the reader directly, without a window. It has to refuse the data by returning
        // false and must hold nothing afterwards. If the container were parsed after all, the test
        // would hang here instead of failing a check.
        PictureMetadata metadata;
        QVERIFY(!metadata.read(spinning));
        QVERIFY(metadata.isEmpty());
    }

    // The lengths are spelled out because the segments contain zero bytes: without them,
    // QByteArray would stop after the four letters of "Exif". Whoever edits a segment must count
    // again, for example 6 bytes of header, 8 of TIFF header and 2 of entry count make 16.
    void brokenMetadataIsLeftBehind_data()
    {
        QTest::addColumn<QByteArray>("segment");
        QTest::newRow("EXIF whose byte order is garbage")
                << QByteArray("Exif\x00\x00"
                              "XX\x00\x2A\x00\x00\x00\x08\x00\x00",
                              16);
        QTest::newRow("EXIF whose first directory lies far outside")
                << QByteArray("Exif\x00\x00"
                              "MM\x00\x2A\x7F\xFF\xFF\xF0\x00\x00",
                              16);
        QTest::newRow("EXIF directory claiming more entries than there are bytes")
                << QByteArray("Exif\x00\x00"
                              "MM\x00\x2A\x00\x00\x00\x08\xFF\xFF\x01\x12",
                              18);
        QTest::newRow("XMP that is no XML") << QByteArray("http://ns.adobe.com/xap/1.0/\x00"
                                                          "<x:<<<",
                                                          35);
    }
    void brokenMetadataIsLeftBehind()
    {
        QFETCH(QByteArray, segment);
        QByteArray jpeg = JpegProbe::makeJpeg(QSize(96, 64), TJSAMP_420, true);
        QByteArray app1("\xFF\xE1", 2);
        // A JPEG segment's length is stored high byte first and counts its own two bytes but not
        // the marker. A 16 byte segment therefore gives 18, written as 00 12.
        app1.append(char((segment.size() + 2) >> 8)).append(char((segment.size() + 2) & 0xFF));
        // Offset 2 is just behind the start-of-image marker, which has to stay first in the file.
        jpeg.insert(2, app1 + segment);
        const QString source = dir.filePath("pics/broken.jpg");
        QVERIFY(writeBytes(source, jpeg));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(source);
        QVERIFY(!window.imageScene()->isPictureEmpty());
        // The quarter turn makes the result recognisable: 96 x 64 has to come out as 64 x 96, so
        // an unedited copy of the source would not pass.
        window.imageScene()->setRotation(90, true);
        // No callback is given, so the test changes none of the options.
        answerSaveOptions({});
        answerFile(dir.filePath("pics/saved.jpg"), 0);
        action("Save &As...")->trigger();
        QCOMPARE(PromptLog::instance().count(Prompts::Information), 0);
        QCOMPARE(QImage(dir.filePath("pics/saved.jpg")).size(), QSize(64, 96));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it, or the
// signals and slots code would be missing at link time.
VARNEL_TEST_MAIN(TestMetadata)
#include "tst_metadata.moc"
