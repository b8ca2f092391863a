/*
 * Runs encoded pictures through the guarded reader, the thumbnail reader, the image view's decoder
 * and Pic, and checks format, size and orientation. Most fixtures start from quarters(), a picture
 * with one red corner; make() encodes it with a stored orientation, and redCorner() says where the
 * red must appear once the picture is upright. The rows() table feeds both the full-size and the
 * thumbnail test. bomb() instead forges huge sizes into headers, which open() must refuse. Other
 * tests feed hand-built header bytes straight to PictureHeaders.
 */
#include "testmain.h"

#include "decode/guardedreader.h"
#include "decode/picturedecoder.h"
#include "decode/pictureheaders.h"
#include "decode/thumbnailreader.h"
#include "fixtures.h"
#include "imageview/pic.h"
#include "testfolder.h"

#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>

// WebP, AVIF, HEIF, JPEG XL and camera raw files: the guarded reader sniffs
// them, checks their declared size before a decoder runs, and hands out the
// picture upright, for the view and for thumbnails.
class TestPictureFormats : public QObject
{
    Q_OBJECT

    TestFolder dir;

    // A picture whose stored top-left quarter is red and the rest blue.
    static QImage quarters(const QSize &size)
    {
        // One marked corner and unequal sides tell the turns apart together: orientations 1 and 5
        // both leave the red at the top left, but 5 swaps width and height.
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(0, 0, 255));
        for (int y = 0; y < size.height() / 2; ++y)
            for (int x = 0; x < size.width() / 2; ++x)
                image.setPixel(x, y, qRgb(255, 0, 0));
        return image;
    }

    // Where the stored top-left quarter ends up after an EXIF orientation,
    // as a point inside it in a picture of the shown size.
    static QPoint redCorner(int orientation, const QSize &shown)
    {
        // Each point is the middle of a quarter, well away from the colour edge that lossy codecs
        // blur. For orientation 6 a stored 64x48 is shown as 48x64, and the point is (36, 16).
        const int w = shown.width(), h = shown.height();
        switch (orientation) {
        case 2:
            return QPoint(w * 3 / 4, h / 4);
        case 3:
            return QPoint(w * 3 / 4, h * 3 / 4);
        case 4:
            return QPoint(w / 4, h * 3 / 4);
        case 6:
            return QPoint(w * 3 / 4, h / 4);
        case 7:
            return QPoint(w * 3 / 4, h * 3 / 4);
        case 8:
            return QPoint(w / 4, h * 3 / 4);
        default:
            return QPoint(w / 4, h / 4); // 1, and 5 (transposed)
        }
    }

    static QString describe(const QImage &image, const QPoint &at)
    {
        const QRgb p = image.pixel(at);
        return QStringLiteral("%1x%2, pixel at %3,%4 is %5,%6,%7")
                .arg(image.width())
                .arg(image.height())
                .arg(at.x())
                .arg(at.y())
                .arg(qRed(p))
                .arg(qGreen(p))
                .arg(qBlue(p));
    }

    // The thresholds leave room for lossy colour: the wanted channel must exceed 100 and be more
    // than twice the other. A grey or black pixel is neither red nor blue, so it fails both
    // checks.
    static bool isRed(QRgb p) { return qRed(p) > 2 * qBlue(p) && qRed(p) > 100; }
    static bool isBlue(QRgb p) { return qBlue(p) > 2 * qRed(p) && qBlue(p) > 100; }

    // The picture's bytes for a row: a tool's output, or a DNG made here.
    QByteArray make(const QByteArray &kind, const QSize &stored, int orientation)
    {
        const QImage picture = quarters(stored);
        if (kind == "dng")
            return Fixtures::dngData(picture, orientation);
        // Swapping red and blue makes the preview blue where the raw data is red, so the colour of
        // the corner tells which of the two was decoded. The preview is stored unturned, like the
        // raw data, and needs the same orientation applied.
        if (kind == "dng-preview") // a full-size preview, green where the raw is red
            return Fixtures::dngData(picture,
                                     orientation,
                                     Fixtures::jpegData(quarters(stored).rgbSwapped(), 95));
        // The preview is a quarter of each side, 16x12 for 64x48, in the same colours as the raw
        // data. Here the size gives it away: handing out the preview as it is would miss the full
        // size that opensUpright() expects.
        if (kind == "dng-small-preview")
            return Fixtures::dngData(picture,
                                     orientation,
                                     Fixtures::jpegData(quarters(stored / 4), 95));
        // irot counts quarter turns anticlockwise while EXIF 6 asks for one clockwise, hence 3 for
        // 6, 1 for 8 and 2 for 3. Orientations with mirroring have no irot value here and would
        // get 0, so the rows use only 6 and 8 with this kind.
        if (kind == "heif-irot") // heif-enc leaves the turn to irot, which is added here
            return Fixtures::withIrot(Fixtures::encodeWithTool("heif", picture),
                                      orientation == 6   ? 3
                                      : orientation == 8 ? 1
                                      : orientation == 3 ? 2
                                                         : 0);
        return Fixtures::encodeWithTool(kind, picture, orientation);
    }

    void skipWithoutTool(const QByteArray &kind)
    {
        // heif-irot is a kind of this test alone; its bytes come from the heif encoder and are
        // patched afterwards, so that encoder is the one to look for.
        const QString tool = Fixtures::encoderFor(kind == "heif-irot" ? QByteArray("heif") : kind);
        if (!tool.isEmpty() && QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(tool + QStringLiteral(" is missing (scripts/setup.sh installs it)")));
    }

    // Shared by both upright tests. "kind" picks the fixture in make(), "name" the file name,
    // whose ending may contradict the content, and "format" is what the reader must report, kept
    // as an int for QTEST. Orientation 1 is upright.
    void rows()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("format");
        QTest::newRow("webp") << QByteArray("webp") << "a.webp" << 1 << int(GuardedReader::Webp);
        QTest::newRow("webp turned right (exif)")
                << QByteArray("webp") << "r6.webp" << 6 << int(GuardedReader::Webp);
        QTest::newRow("webp upside down (exif)")
                << QByteArray("webp") << "r3.webp" << 3 << int(GuardedReader::Webp);
        QTest::newRow("webp turned left (exif)")
                << QByteArray("webp") << "r8.webp" << 8 << int(GuardedReader::Webp);
        // The ending says JPEG but the bytes are WebP; the content must win.
        QTest::newRow("webp named jpg")
                << QByteArray("webp") << "lies.jpg" << 1 << int(GuardedReader::Webp);
        QTest::newRow("avif") << QByteArray("avif") << "a.avif" << 1 << int(GuardedReader::Avif);
        QTest::newRow("avif turned right (irot, imir)")
                << QByteArray("avif") << "r6.avif" << 6 << int(GuardedReader::Avif);
        QTest::newRow("avif upside down")
                << QByteArray("avif") << "r3.avif" << 3 << int(GuardedReader::Avif);
        QTest::newRow("heic") << QByteArray("heif") << "a.heic" << 1 << int(GuardedReader::Heif);
        QTest::newRow("heic turned right (irot)")
                << QByteArray("heif-irot") << "r6.heic" << 6 << int(GuardedReader::Heif);
        QTest::newRow("heic turned left (irot)")
                << QByteArray("heif-irot") << "r8.heic" << 8 << int(GuardedReader::Heif);
        QTest::newRow("heif named avif")
                << QByteArray("heif") << "lies.avif" << 1 << int(GuardedReader::Heif);
        QTest::newRow("jpeg xl") << QByteArray("jxl") << "a.jxl" << 1 << int(GuardedReader::Jxl);
        QTest::newRow("jpeg xl turned left")
                << QByteArray("jxl") << "r8.jxl" << 8 << int(GuardedReader::Jxl);
        QTest::newRow("dng demosaiced")
                << QByteArray("dng") << "a.dng" << 1 << int(GuardedReader::Raw);
        QTest::newRow("dng demosaiced, turned right")
                << QByteArray("dng") << "r6.dng" << 6 << int(GuardedReader::Raw);
        QTest::newRow("dng with full preview, turned right")
                << QByteArray("dng-preview") << "p6.dng" << 6 << int(GuardedReader::Raw);
        QTest::newRow("dng with small preview, upside down")
                << QByteArray("dng-small-preview") << "s3.dng" << 3 << int(GuardedReader::Raw);
        QTest::newRow("dng demosaiced, mirrored")
                << QByteArray("dng") << "m2.dng" << 2 << int(GuardedReader::Raw);
        // Transposing keeps the red corner at the top left, so only the swapped sides show that
        // this orientation was applied.
        QTest::newRow("dng demosaiced, transposed")
                << QByteArray("dng") << "t5.dng" << 5 << int(GuardedReader::Raw);
        QTest::newRow("dng with full preview, transverse")
                << QByteArray("dng-preview") << "p7.dng" << 7 << int(GuardedReader::Raw);
        QTest::newRow("dng with full preview, mirrored")
                << QByteArray("dng-preview") << "p2.dng" << 2 << int(GuardedReader::Raw);
        QTest::newRow("dng named nef")
                << QByteArray("dng") << "a.nef" << 1 << int(GuardedReader::Raw);
        // A DNG is built as a TIFF, so here the name does decide: .tif leaves it to the TIFF
        // reader, while .nef in the row above still means raw.
        QTest::newRow("dng named tif is a tiff")
                << QByteArray("dng") << "a.tif" << 1 << int(GuardedReader::Tiff);
    }

private slots:
    void opensUpright_data() { rows(); }
    void opensUpright()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QString, name);
        QFETCH(int, orientation);
        skipWithoutTool(kind);
        const QSize stored(64, 48);
        const QByteArray bytes = make(kind, stored, orientation);
        QVERIFY2(!bytes.isEmpty(), "the fixture could not be made");
        QVERIFY(Fixtures::writeBytes(dir.filePath(name), bytes));

        GuardedReader reader(dir.filePath(name));
        QVERIFY2(reader.open(), qPrintable(reader.errorString()));
        // Compares with the "format" column of the current row.
        QTEST(int(reader.format()), "format");
        if (reader.format() == GuardedReader::Tiff)
            return; // what Qt's TIFF reader makes of a sensor is its own affair
        // Orientations 5 to 8 include a quarter turn or a transposition, so width and height
        // change places; 2 to 4 keep them.
        const QSize shown = orientation >= 5 ? stored.transposed() : stored;
        QCOMPARE(reader.size(), shown);
        const QImage image = reader.read();
        QCOMPARE(image.size(), shown);
        const QPoint red = redCorner(orientation, shown);
        // The red point mirrored through the centre: in 48x64, (36, 16) becomes (11, 47). It lies
        // in the quarter diagonally opposite, which is blue in each orientation.
        const QPoint opposite(shown.width() - 1 - red.x(), shown.height() - 1 - red.y());
        if (kind == "dng-preview") {
            // The camera's preview is shown, not the demosaiced sensor.
            QVERIFY2(isBlue(image.pixel(red)), qPrintable(describe(image, red)));
            QVERIFY2(isRed(image.pixel(opposite)), qPrintable(describe(image, opposite)));
            return;
        }
        QVERIFY2(isRed(image.pixel(red)), qPrintable(describe(image, red)));
        QVERIFY2(isBlue(image.pixel(opposite)), qPrintable(describe(image, opposite)));
    }

    void thumbnailsUpright_data() { rows(); }
    void thumbnailsUpright()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QString, name);
        QFETCH(int, orientation);
        skipWithoutTool(kind);
        // This file is read as a TIFF, for which opensUpright() makes no claim about the pixels
        // either.
        if (name.endsWith(QLatin1String(".tif")))
            return;
        // Four times the box asked for, so the thumbnail comes out at exactly 32x24, or 24x32 when
        // turned, with no rounding of the short side.
        const QSize stored(128, 96);
        // The prefix keeps these files apart from those opensUpright() writes under the same names
        // with another size.
        QVERIFY(Fixtures::writeBytes(dir.filePath(QStringLiteral("thumb-") + name),
                                     make(kind, stored, orientation)));
        // With the cache off the result has to come from this file, not from an earlier thumbnail.
        ThumbnailReader::setCacheUsed(false);
        const ThumbnailReader::Result result
                = ThumbnailReader::read(dir.filePath(QStringLiteral("thumb-") + name), 32, 75);
        // Switched back on before the first comparison: a failing QCOMPARE returns at once and
        // would leave the cache off for later tests.
        ThumbnailReader::setCacheUsed(true);
        const QSize box = orientation >= 5 ? QSize(24, 32) : QSize(32, 24);
        QCOMPARE(result.image.size(), box);
        const QPoint red = redCorner(orientation, box);
        const QPoint opposite(box.width() - 1 - red.x(), box.height() - 1 - red.y());
        if (kind == "dng-preview") {
            QVERIFY2(isBlue(result.image.pixel(red)), qPrintable(describe(result.image, red)));
            return;
        }
        QVERIFY2(isRed(result.image.pixel(red)), qPrintable(describe(result.image, red)));
        QVERIFY2(isBlue(result.image.pixel(opposite)),
                 qPrintable(describe(result.image, opposite)));
    }

    // Headers claiming more than the pixel budget are refused before any
    // decoder runs; the sizes are read from the container.
    void headerBombsRefused_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("webp canvas") << QByteArray("webp-canvas") << "bomb.webp";
        QTest::newRow("avif ispe") << QByteArray("avif") << "bomb.avif";
        QTest::newRow("heic ispe") << QByteArray("heif") << "bomb.heic";
        QTest::newRow("jpeg xl size header") << QByteArray("jxl") << "bomb.jxl";
        QTest::newRow("dng sensor") << QByteArray("dng") << "bomb.dng";
    }
    void headerBombsRefused()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QString, name);
        skipWithoutTool(kind == "webp-canvas" ? QByteArray("webp") : kind);
        QByteArray bytes = bomb(kind);
        QVERIFY2(!bytes.isEmpty(), "the fixture could not be made");
        QVERIFY(Fixtures::writeBytes(dir.filePath(name), bytes));
        GuardedReader reader(dir.filePath(name));
        QVERIFY(!reader.open());
        // The refusal must be put down to the content, as distinct from a file that could not be
        // read.
        QVERIFY(reader.failedOnContent());
        // The exact message matters. The forged files are damaged as well, so a decoder that ran
        // and failed would also make open() return false; only this text shows that the size was
        // the reason.
        QVERIFY2(reader.errorString() == QLatin1String("picture too large"),
                 qPrintable(reader.errorString()));
    }

    void exifOrientationOfWebp()
    {
        // Big-endian EXIF with the orientation as its second entry, and a
        // block that claims more entries than it holds.
        QByteArray exif("MM\0\x2A\0\0\0\x08\0\x02", 10);
        // Tag 0x010F, type 2 (text), four bytes held in the entry itself. The literal is split
        // because "ABC" right after \x04 would be read as more hex digits.
        exif.append(QByteArray("\x01\x0F\0\x02\0\0\0\x04"
                               "ABC\0",
                               12));
        // Tag 0x0112, type 3 (a 16-bit number), count 1, value 8 in the first two of the four
        // value bytes.
        exif.append(QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x08\0\0", 12));
        QCOMPARE(PictureHeaders::exifOrientation(exif), 8);
        // The block is accepted with the "Exif" prefix and without it.
        QCOMPARE(PictureHeaders::exifOrientation(QByteArray("Exif\0\0", 6) + exif), 8);
        // Ten bytes of header and count, then ten of the first entry's twelve: the orientation is
        // never reached, and the answer falls back to 1, upright.
        QByteArray cut = exif.left(20);
        QCOMPARE(PictureHeaders::exifOrientation(cut), 1);
        QByteArray many = exif;
        // Byte 9 is the low byte of the entry count, which now claims 255 entries where two exist.
        // The orientation is still found, as it comes before the data ends.
        many[9] = char(0xFF);
        QCOMPARE(PictureHeaders::exifOrientation(many), 8);
        // The second entry starts at byte 22, so 30 bytes cut it off just before its value; the
        // count of 255 must not lead the parser past the end.
        QCOMPARE(PictureHeaders::exifOrientation(many.left(30)), 1);
    }

    void containerSizes()
    {
        // VP8L: 14 bits a side, less one.
        QByteArray lossless("RIFF\0\0\0\0WEBPVP8L\0\0\0\0\x2F", 21);
        // Width less one in the low 14 bits, height less one in the next 14: 99 and 49 stand for
        // 100x50.
        Fixtures::appendLE32(lossless, (99u) | (49u << 14));
        lossless.append(QByteArray(10, '\0'));
        QCOMPARE(PictureHeaders::webp(lossless).size, QSize(100, 50));
        // A JPEG XL SizeHeader: small, 8 * 2 high, ratio 7 (2:1).
        QByteArray jxl("\xFF\x0A", 2);
        // From the lowest bit: the small flag, five bits of height / 8 - 1 (1 stands for 16), then
        // the ratio's three bits. Only two of those fit in this byte; the third opens the next
        // one. Ratio 7 makes the width twice the height, 32.
        jxl.append(char(0x1 | (1 << 1) | (0x7 << 6)));
        jxl.append(char(0x1)); // ratio's last bit, then all_default
        QCOMPARE(PictureHeaders::jxlCodestream(jxl).size, QSize(32, 16));
        // The signature alone holds no size and must give an invalid header, not one made up from
        // absent bits.
        QVERIFY(!PictureHeaders::jxlCodestream(QByteArray("\xFF\x0A", 2)).isValid());
    }

    // An AVIF whose clean aperture crops its coded picture: the image view
    // gets the crop at its own size, not stretched to the coded size.
    void croppedAvifIsShownAsDecoded()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("avifenc")).isEmpty())
            QSKIP("avifenc is missing (scripts/setup.sh installs it)");
        const QString png = dir.filePath("coded.png");
        QVERIFY(quarters(QSize(64, 48)).save(png, "png"));
        QProcess encoder;
        // The crop keeps the left half of the 64x48 picture, so the coded width and the shown
        // width differ and cannot be mistaken for each other.
        encoder.start(QStringLiteral("avifenc"),
                      {QStringLiteral("-s"),
                       QStringLiteral("10"),
                       QStringLiteral("--crop"),
                       QStringLiteral("0,0,32,48"),
                       png,
                       dir.filePath("clap.avif")});
        QVERIFY(encoder.waitForFinished(30000));
        QCOMPARE(encoder.exitCode(), 0);
        GuardedReader reader(dir.filePath("clap.avif"));
        QVERIFY(reader.open());
        QCOMPARE(reader.size(), QSize(32, 48)); // the thumbnail's box is laid out by it
        const DecodedPicture decoded
                = PictureDecoder::instance().take(dir.filePath("clap.avif"),
                                                  [](const QSize &) { return 1.0; });
        // Image and shown size must agree on the crop; a shownSize of 64x48 would have the view
        // stretch the picture and isWhole() deny that it is complete.
        QCOMPARE(decoded.image.size(), QSize(32, 48));
        QCOMPARE(decoded.shownSize, QSize(32, 48));
        QVERIFY(decoded.isWhole());
    }

    void animatedWebpPlays()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("img2webp")).isEmpty())
            QSKIP("img2webp is missing (scripts/setup.sh installs it)");
        const QByteArray bytes
                = Fixtures::animatedWebpData(Fixtures::colourFrames(QSize(16, 12), 3), 40);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(Fixtures::writeBytes(dir.filePath("anim.webp"), bytes));
        GuardedReader reader(dir.filePath("anim.webp"));
        QVERIFY(reader.open());
        QVERIFY(reader.isAnimated());
        QCOMPARE(reader.size(), QSize(16, 12));
        Pic pic;
        pic.load(dir.filePath("anim.webp"));
        QCOMPARE(pic.pictureSize(), QSize(16, 12));
        QVERIFY(pic.isAnimated());
        // Nothing here starts the movie, so load() must have done it.
        QCOMPARE(pic.movieState(), QMovie::Running);

        // A still WebP does not.
        QVERIFY(Fixtures::writeBytes(dir.filePath("still.webp"),
                                     Fixtures::encodeWithTool("webp", quarters(QSize(16, 12)))));
        // The counterpart: without it, a Pic that called each WebP animated would pass.
        Pic still;
        still.load(dir.filePath("still.webp"));
        QCOMPARE(still.pictureSize(), QSize(16, 12));
        QVERIFY(!still.isAnimated());
    }

private:
    // Builds a file whose header claims a huge picture while the file itself stays small, so only
    // the declared size can give it away.
    QByteArray bomb(const QByteArray &kind)
    {
        // The canvas sides are stored less one in 24 bits each, so 0xFFFFFF means 16777216. The 30
        // bytes end with the canvas and hold no frame at all.
        if (kind == "webp-canvas") {
            // A VP8X canvas of 2^24 a side.
            QByteArray webp("RIFF\0\0\0\0WEBPVP8X\x0A\0\0\0\x02\0\0\0\xFF\xFF\xFF\xFF\xFF\xFF", 30);
            return webp;
        }
        if (kind == "dng") {
            QByteArray dng = Fixtures::dngData(quarters(QSize(16, 16)));
            // Width and height of IFD0 patched to 20000 x 20000.
            const quint32 ifd0 = qFromLittleEndian<quint32>(dng.constData() + 4);
            const int entries = qFromLittleEndian<quint16>(dng.constData() + ifd0);
            for (int i = 0; i < entries; ++i) {
                char *entry = dng.data() + ifd0 + 2 + 12 * i;
                const quint16 tag = qFromLittleEndian<quint16>(entry);
                // Tags 256 and 257 are the width and the height. 20000 fits in 16 bits and is
                // written low byte first, so the entry reads the same whether its type is 16 or 32
                // bits wide.
                if (tag == 256 || tag == 257)
                    qToLittleEndian<quint32>(20000, entry + 8);
            }
            return dng;
        }
        QByteArray bytes = Fixtures::encodeWithTool(kind, quarters(QSize(64, 48)));
        if (kind == "jxl") {
            // Not small; 1 + 30 bits of height (selector 3), ratio 1:1.
            QByteArray out("\xFF\x0A", 2);
            // bits: small=0, selector=3 (2 bits), 30 bits of 0x3FFFFFFF... packed LSB first
            quint64 bits = 0;
            int n = 0;
            // Appends the low bits of v above those already stored, as JPEG XL reads its fields
            // from the lowest bit up. The values must fit their counts, or they would spill into
            // the next field.
            const auto put = [&](quint64 v, int count) {
                bits |= v << n;
                n += count;
            };
            put(0, 1);
            put(3, 2);
            // The height is stored less one, so this claims 100000. The ratio of 1:1 that follows
            // makes the width the same, with no width field needed.
            put(100000 - 1, 30);
            put(1, 3);
            put(1, 1);
            // 1 + 2 + 30 + 3 + 1 = 37 bits take five bytes; the sixth is zero.
            for (int i = 0; i < 6; ++i)
                out.append(char((bits >> (8 * i)) & 0xFF));
            // The new signature and header stand in place of the first eight bytes of the encoded
            // file, and the rest follows unchanged.
            return out + bytes.mid(8);
        }
        // AVIF and HEIF: every ispe claims 100000 x 100000.
        for (int at = bytes.indexOf("ispe"); at >= 0; at = bytes.indexOf("ispe", at + 1)) {
            // Counted from the four letters of the box type: four bytes of type, four of version
            // and flags, then width at 8 and height at 12, both big-endian. Overwriting them in
            // place keeps the box lengths valid.
            qToBigEndian<quint32>(100000, bytes.data() + at + 8);
            qToBigEndian<quint32>(100000, bytes.data() + at + 12);
        }
        return bytes;
    }
};

VARNEL_TEST_MAIN(TestPictureFormats)
#include "tst_pictureformats.moc"
