// Arbitrary bytes as a picture file. The first byte picks the name's suffix
// among those the program lists; the rest is the file. A file the guarded
// reader lets through is decoded every way the program decodes it: the
// image view's picture item, the browser's thumbnail, and the frames of its
// movie when it is a GIF.

#include "decodepaths.h"
#include "fuzzsupport.h"
#include "hostilefiles.h"
#include "imageview/guardedreader.h"

#include <QMovie>

#include <memory>

namespace {

// Pixels an input may decode to: far below the reader's budget, so that a
// run spends its time on many inputs, not on a few big pictures.
constexpr qint64 pixelBudget = 1 << 20;
// Movie frames stepped through per input.
constexpr int movieFrames = 16;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QStringList suffixes = HostileFiles::suffixes();
    if (size < 1)
        return 0;
    const QString path = FuzzSupport::scratchPath(QStringLiteral("input.")
                                                  + suffixes.at(data[0] % suffixes.size()));
    if (!FuzzSupport::writeFile(path, data + 1, size - 1))
        return 0;

    GuardedReader::Format format;
    {
        GuardedReader probe(path);
        if (!probe.open())
            return 0;
        const QSize stored = probe.storedSize();
        if (qint64(stored.width()) * stored.height() > pixelBudget)
            return 0;
        format = probe.format();
    }

    DecodePaths::pictureItem(path);
    DecodePaths::thumbnail(path);

    if (format == GuardedReader::Gif) {
        // The picture item's movie, stepped frame by frame.
        GuardedReader reader(path);
        std::unique_ptr<QFile> device = reader.open() ? reader.takeDevice() : nullptr;
        if (device) {
            QMovie movie;
            movie.setFormat(QByteArrayLiteral("gif"));
            movie.setDevice(device.get());
            for (int i = 0; i < movieFrames && movie.jumpToNextFrame(); ++i)
                movie.currentImage();
            movie.setDevice(nullptr);
        }
    }
    return 0;
}
