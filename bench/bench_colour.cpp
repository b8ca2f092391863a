// Times colour management against the decode it follows.
//
// A generated 6000 x 4000 JPEG (24 megapixels), once without a profile and
// once with a wide-gamut one, and the same picture as a CMYK JPEG with a
// print profile:
//  - the decode alone (GuardedReader::read: no colour management);
//  - the program's decode (ColourManager::read: profile looked up, picture
//    converted), for the picture with a profile also the conversion alone
//    (ColourManager::convert on the decoded picture), in bands on several
//    threads and on one;
//  - a reduced first decode at a quarter (the image view's first step), and
//    a 256-pixel thumbnail (ThumbnailReader, no cache), each with and without
//    the profile.
// Medians of several runs after one unmeasured run (which builds the
// transform, once per profile). Runs in a private temporary home; prints the
// figures, checks nothing.
//
// Usage: bench_colour [runs]   (default 7)

#include "benchsupport.h"
#include "colourfixtures.h"
#include "decode/colourmanager.h"
#include "decode/guardedreader.h"
#include "decode/thumbnailreader.h"
#include "fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

int runs = 7;

double medianMs(const std::function<void()> &step)
{
    step(); // unmeasured: files in the page cache, the transform made
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return Bench::median(times);
}

void line(const char *what, double ms, double against = 0)
{
    if (against > 0)
        std::printf("  %-52s %8.1f ms  (%.1f %% of the decode alone)\n",
                    what,
                    ms,
                    100.0 * ms / against);
    else
        std::printf("  %-52s %8.1f ms\n", what, ms);
}

QImage decodePlain(const QString &path, const QSize &size = QSize())
{
    GuardedReader reader(path);
    reader.open();
    return size.isValid() ? reader.readScaled(size, 49) : reader.read();
}

QImage decodeManaged(const QString &path, const QSize &size = QSize())
{
    GuardedReader reader(path);
    reader.open();
    return ColourManager::read(reader, size, size.isValid() ? 49 : -1);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    pointHomeAt(home.path());
    QApplication app(argc, argv);
    GuardedReader::initDecoderLimits();
    if (argc >= 2)
        runs = qMax(1, atoi(argv[1]));
    ThumbnailReader::setCacheUsed(false);

    const QSize size(6000, 4000);
    const QImage picture = Fixtures::gradient(size);
    const QByteArray jpeg = Fixtures::jpegData(picture, 90);
    const QByteArray wide = Fixtures::wideGamutProfile();
    const QString plain = home.filePath(QStringLiteral("plain.jpg"));
    const QString tagged = home.filePath(QStringLiteral("tagged.jpg"));
    Fixtures::writeBytes(plain, jpeg);
    Fixtures::writeBytes(tagged, Fixtures::withJpegProfile(jpeg, wide));

    // The CMYK picture: the gradient's inks (a naive split, enough for timing).
    Fixtures::Cmyk inks;
    inks.width = size.width();
    inks.height = size.height();
    inks.samples.resize(inks.width * inks.height * 4);
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < inks.height; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        char *out = inks.samples.data() + qint64(y) * inks.width * 4;
        for (int x = 0; x < inks.width; ++x) {
            out[4 * x] = char(255 - qRed(row[x]));
            out[4 * x + 1] = char(255 - qGreen(row[x]));
            out[4 * x + 2] = char(255 - qBlue(row[x]));
            out[4 * x + 3] = 0;
        }
    }
    const QString cmyk = home.filePath(QStringLiteral("cmyk.jpg"));
    Fixtures::writeBytes(cmyk,
                         Fixtures::withJpegProfile(Fixtures::cmykJpeg(inks, true, 90),
                                                   Fixtures::systemProfile(
                                                           QStringLiteral("ps_cmyk.icc"))));

    std::printf("Colour management, 6000 x 4000 JPEG, medians of %d runs\n", runs);
    std::printf("Without a profile:\n");
    const double plainDecode = medianMs([&] { decodePlain(plain); });
    line("decode alone", plainDecode);
    line("decode, colour managed", medianMs([&] { decodeManaged(plain); }), plainDecode);

    std::printf("With a wide-gamut profile (APP2):\n");
    const double taggedDecode = medianMs([&] { decodePlain(tagged); });
    line("decode alone", taggedDecode);
    line("decode, colour managed", medianMs([&] { decodeManaged(tagged); }), taggedDecode);
    // The conversion of a picture just decoded (its only owner converts in place).
    const auto conversionMs = [&](const QRect &part) {
        const QImage decoded = decodePlain(tagged);
        std::vector<double> times;
        for (int i = 0; i <= runs; ++i) {
            QImage fresh = decoded.copy(part);
            QElapsedTimer timer;
            timer.start();
            ColourManager::convert(fresh, wide);
            if (i > 0)
                times.push_back(timer.nsecsElapsed() / 1e6);
        }
        return Bench::median(times);
    };
    line("conversion alone, in bands", conversionMs(QRect(QPoint(), size)), taggedDecode);
    // One band: below the size that is split.
    line("conversion alone, one thread (scaled to 24 MP)",
         conversionMs(QRect(0, 0, 6000, 160)) * 4000 / 160,
         taggedDecode);

    std::printf("Reduced first decode at a quarter (1500 x 1000):\n");
    const QSize quarter(1500, 1000);
    const double reducedPlain = medianMs([&] { decodePlain(plain, quarter); });
    line("without a profile, decode alone", reducedPlain);
    line("without a profile, colour managed",
         medianMs([&] { decodeManaged(plain, quarter); }),
         reducedPlain);
    const double reducedTagged = medianMs([&] { decodePlain(tagged, quarter); });
    line("with the profile, decode alone", reducedTagged);
    line("with the profile, colour managed",
         medianMs([&] { decodeManaged(tagged, quarter); }),
         reducedTagged);

    std::printf("Thumbnail of 256 pixels (no cache):\n");
    ColourManager::setEnabled(false);
    const double thumbPlainOff = medianMs([&] { ThumbnailReader::read(plain, 256, 55); });
    const double thumbTaggedOff = medianMs([&] { ThumbnailReader::read(tagged, 256, 55); });
    ColourManager::setEnabled(true);
    line("without a profile, unmanaged", thumbPlainOff);
    line("without a profile, colour managed",
         medianMs([&] { ThumbnailReader::read(plain, 256, 55); }),
         thumbPlainOff);
    line("with the profile, unmanaged", thumbTaggedOff);
    line("with the profile, colour managed",
         medianMs([&] { ThumbnailReader::read(tagged, 256, 55); }),
         thumbTaggedOff);

    std::printf("CMYK JPEG with a print profile:\n");
    const double cmykNaive = medianMs([&] { decodePlain(cmyk); });
    line("decode alone (the decoder's naive RGB)", cmykNaive);
    line("decode of the inks and conversion", medianMs([&] { decodeManaged(cmyk); }), cmykNaive);
    std::printf("Transforms made: %d\n", ColourManager::transformsMade());
    return 0;
}
