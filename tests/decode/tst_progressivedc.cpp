#include "testmain.h"

#include "decode/progressivedc.h"
#include "decode/thumbnailreader.h"
#include "fixtures.h"
#include "testfolder.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>

namespace {

// The JPEG decoder's own picture at an eighth of the size (it decodes at an
// eighth only when both sides divide by eight: otherwise the size asked for
// is a little more than an eighth, and it decodes larger and scales).
QImage eighthByDecoder(const QByteArray &jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    const QSize size = reader.size();
    reader.setScaledSize(QSize((size.width() + 7) / 8, (size.height() + 7) / 8));
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// Mean absolute difference per channel (0..255), or of the luma alone.
double meanDifference(const QImage &a, const QImage &b, bool lumaOnly = false)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (lumaOnly)
                sum += 3
                       * std::abs(0.299 * (qRed(p) - qRed(q)) + 0.587 * (qGreen(p) - qGreen(q))
                                  + 0.114 * (qBlue(p) - qBlue(q)));
            else
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                       + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// A picture like a photo: a colour gradient under fine grain, and with
// detail, bands of strong colour a few blocks wide.
QImage photo(const QSize &size, quint32 seed, bool bands)
{
    QImage image = Fixtures::gradient(size, QColor(200, 40, 30), QColor(20, 90, 220));
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 28) - 8;
            const QRgb c = line[x];
            const int band = bands && (x / 37 + y / 23) % 3 == 0 ? 40 : 0;
            line[x] = qRgb(qBound(0, qRed(c) + n + band, 255),
                           qBound(0, qGreen(c) + n, 255),
                           qBound(0, qBlue(c) + n - band, 255));
        }
    }
    return image;
}

} // namespace

// Thumbnails of progressive JPEGs are read from their DC scans alone: an
// eighth of the picture, as the JPEG decoder would give it, without its
// whole-picture coefficient buffer; broken files give nothing, never more.
class TestProgressiveDc : public QObject
{
    Q_OBJECT

    TestFolder dir;

private slots:
    // Brightness is the decoder's to the unit; colour, which the decoder
    // draws with a little more detail inside each subsampled block, comes
    // close on a photo and stays near on strong colour detail.
    void eighthAsTheDecoderGivesIt_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("grey");
        QTest::addColumn<bool>("bands");
        QTest::addColumn<int>("quality");
        QTest::addColumn<double>("colourLimit");
        QTest::newRow("photo 1600x1200") << QSize(1600, 1200) << false << false << 90 << 1.0;
        QTest::newRow("photo 1000x1400, quality 60")
                << QSize(1000, 1400) << false << false << 60 << 1.0;
        QTest::newRow("strong colour bands") << QSize(1600, 1200) << false << true << 90 << 6.0;
        QTest::newRow("grey 1200x896") << QSize(1200, 896) << true << true << 90 << 0.01;
    }
    void eighthAsTheDecoderGivesIt()
    {
        QFETCH(QSize, size);
        QFETCH(bool, grey);
        QFETCH(bool, bands);
        QFETCH(int, quality);
        QFETCH(double, colourLimit);
        QImage picture = photo(size, 7, bands);
        if (grey)
            picture = picture.convertToFormat(QImage::Format_Grayscale8);
        const QByteArray jpeg = Fixtures::jpegData(picture, quality, true);
        QVERIFY(!jpeg.isEmpty());
        const QImage expected = eighthByDecoder(jpeg);
        const QImage eighth = ProgressiveDc::decodeEighth(jpeg);
        QCOMPARE(eighth.size(), QSize((size.width() + 7) / 8, (size.height() + 7) / 8));
        QCOMPARE(eighth.size(), expected.size());
        const double luma = meanDifference(eighth, expected, true);
        QVERIFY2(luma < 0.5, qPrintable(QStringLiteral("luma %1").arg(luma)));
        const double colour = meanDifference(eighth, expected);
        QVERIFY2(colour < colourLimit, qPrintable(QStringLiteral("colour %1").arg(colour)));
    }

    // Sides that do not divide by eight: the last row and column of blocks
    // are partly the encoder's padding, and still one pixel each.
    void oddSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1203x805") << QSize(1203, 805);
        QTest::newRow("20x10") << QSize(20, 10);
        QTest::newRow("7x3") << QSize(7, 3);
    }
    void oddSizes()
    {
        QFETCH(QSize, size);
        const QImage eighth
                = ProgressiveDc::decodeEighth(Fixtures::jpegData(photo(size, 9, false), 90, true));
        QCOMPARE(eighth.size(), QSize((size.width() + 7) / 8, (size.height() + 7) / 8));
    }

    void sequentialJpegIsNotForIt()
    {
        QVERIFY(ProgressiveDc::decodeEighth(Fixtures::jpegData(photo(QSize(400, 300), 1, false)))
                        .isNull());
        QVERIFY(ProgressiveDc::decodeEighth(QByteArray()).isNull());
        QVERIFY(ProgressiveDc::decodeEighth(QByteArray("\xFF\xD8\xFF\xD9", 4)).isNull());
    }

    // Cut short anywhere or with bytes changed, a file gives a picture of
    // the frame's size or none, and never reads past its end (the sanitizer
    // builds watch that).
    void brokenFilesGiveNothingMore()
    {
        const QByteArray jpeg = Fixtures::jpegData(photo(QSize(640, 480), 3, true), 75, true);
        QRandomGenerator random(20261218);
        for (int round = 0; round < 300; ++round) {
            QByteArray broken = jpeg;
            if (round % 3 == 0) {
                broken.truncate(int(random.bounded(jpeg.size())));
            } else {
                const int flips = 1 + int(random.bounded(8));
                for (int i = 0; i < flips; ++i) {
                    // Mostly the headers and the first scans, where the tables are.
                    const int reach = round % 2 ? jpeg.size() : qMin(jpeg.size(), 2000);
                    broken[int(random.bounded(reach))] = char(random.bounded(256));
                }
            }
            // A changed frame header may claim another size; the picture
            // then has that size (within the pixel budget) or there is none.
            const QImage image = ProgressiveDc::decodeEighth(broken);
            QVERIFY2(image.isNull() || (image.width() <= 8192 && image.height() <= 8192),
                     qPrintable(QStringLiteral("round %1: %2x%3")
                                        .arg(round)
                                        .arg(image.width())
                                        .arg(image.height())));
        }
    }

    // A Huffman table that claims more short codes than their length has
    // room for is refused before its lookup table is filled (filled first,
    // the third code's entries would land past the table's end, inside the
    // decoder's other tables: clang's bounds check in the fuzz build sees
    // that, gcc's in the asan build does not).
    void overfullHuffmanTable()
    {
        QByteArray jpeg = Fixtures::jpegData(photo(QSize(320, 240), 3, true), 75, true);
        const int table = jpeg.indexOf("\xFF\xC4");
        QVERIFY(table > 0);
        char *counts = jpeg.data() + table + 5; // after the marker, length and class
        // Three codes of one bit, the symbols' number kept: the third would
        // start past the end of the table of 9-bit codes.
        int moved = 0;
        for (int length = 15; length > 0 && moved < 3; --length) {
            while (uchar(counts[length]) > 0 && moved < 3) {
                counts[length] = char(uchar(counts[length]) - 1);
                ++moved;
            }
        }
        QCOMPARE(moved, 3);
        counts[0] = char(uchar(counts[0]) + 3);
        const QImage image = ProgressiveDc::decodeEighth(jpeg);
        QVERIFY(image.isNull());
    }

    // In the browser: the cell of a progressive JPEG is near enough the
    // decoder's own cell to be the same picture.
    void thumbnailOfAProgressiveJpeg()
    {
        const QString path = dir.filePath(QStringLiteral("progressive.jpg"));
        const QByteArray jpeg = Fixtures::jpegData(photo(QSize(2003, 1501), 5, false), 90, true);
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(jpeg);
        out.close();
        ThumbnailReader::setCacheUsed(false);
        const ThumbnailReader::Result result = ThumbnailReader::read(path, 120, 55);
        QCOMPARE(int(result.source), int(ThumbnailReader::Decoded));
        QCOMPARE(result.image.size(), QSize(120, 89));
        QImageReader reader(path);
        reader.setQuality(55);
        reader.setScaledSize(QSize(120, 89));
        const QImage expected = reader.read().convertToFormat(QImage::Format_RGB32);
        const double difference
                = meanDifference(result.image.convertToFormat(QImage::Format_RGB32), expected);
        QVERIFY2(difference < 1.0, qPrintable(QString::number(difference)));
    }
};

VARNEL_TEST_MAIN(TestProgressiveDc)
#include "tst_progressivedc.moc"
