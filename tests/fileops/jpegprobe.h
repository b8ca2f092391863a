#pragma once

// What the lossless-save tests need to look inside JPEGs on their own: JPEGs
// of a chosen chroma subsampling made here, the quantised DCT coefficients
// of a file read block by block, and the command-line tools used as
// independent oracles (jpegtran, exiftool).

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <turbojpeg.h>

namespace JpegProbe {

// A JPEG of the size and subsampling (TJSAMP_*). Flat: every 8 x 8 block
// one grey, at quality 100, so that any decoder gives back exactly these
// pixels however the blocks are moved (no ringing, no chroma to blend).
// Otherwise a textured picture of colour noise over gradients, whose
// coefficients are anything but symmetric.
inline QByteArray makeJpeg(const QSize &size, int subsamp, bool flat, quint32 seed = 1)
{
    const int w = size.width();
    const int h = size.height();
    QVector<unsigned char> rgb(w * h * 3);
    quint32 state = seed * 2654435761u + 12345u;
    const auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0xFF;
    };
    QVector<int> blockGrey(((w + 7) / 8) * ((h + 7) / 8));
    for (int &g : blockGrey)
        g = int(next());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char *p = rgb.data() + (y * w + x) * 3;
            if (flat) {
                p[0] = p[1] = p[2]
                        = static_cast<unsigned char>(blockGrey[(y / 8) * ((w + 7) / 8) + x / 8]);
            } else {
                p[0] = static_cast<unsigned char>((x * 255 / qMax(1, w - 1) + int(next() % 40))
                                                  & 0xFF);
                p[1] = static_cast<unsigned char>((y * 255 / qMax(1, h - 1) + int(next() % 40))
                                                  & 0xFF);
                p[2] = static_cast<unsigned char>(((x * y) % 256 + int(next() % 40)) & 0xFF);
            }
        }
    }
    tjhandle handle = tjInitCompress();
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    const int rc = tjCompress2(handle,
                               rgb.constData(),
                               w,
                               0,
                               h,
                               TJPF_RGB,
                               &out,
                               &outSize,
                               subsamp,
                               flat ? 100 : 90,
                               0);
    tjDestroy(handle);
    QByteArray jpeg = rc == 0 ? QByteArray(reinterpret_cast<const char *>(out), int(outSize))
                              : QByteArray();
    tjFree(out);
    return jpeg;
}

// Every block's 64 quantised coefficients, per component.
struct Coefficients
{
    QString error;
    QSize size;
    int subsamp = -1;
    QVector<QSize> blocks;          // per component, in blocks
    QVector<QVector<short>> planes; // per component, 64 per block, rows of blocks
    // Pixels one block of the component covers.
    QSize blockPixels(int component) const
    {
        if (component == 0 || subsamp < 0)
            return QSize(8, 8);
        return QSize(tjMCUWidth[subsamp], tjMCUHeight[subsamp]);
    }
};

inline int grabCoefficients(short *coeffs,
                            tjregion arrayRegion,
                            tjregion planeRegion,
                            int component,
                            int,
                            tjtransform *transform)
{
    Coefficients *c = static_cast<Coefficients *>(transform->data);
    if (component >= c->planes.size()) {
        c->planes.resize(component + 1);
        c->blocks.resize(component + 1);
    }
    const int across = planeRegion.w / 8;
    if (c->planes[component].isEmpty()) {
        c->blocks[component] = QSize(across, planeRegion.h / 8);
        c->planes[component].resize(across * (planeRegion.h / 8) * 64);
    }
    const int rows = arrayRegion.h / 8;
    const int cols = arrayRegion.w / 8;
    for (int by = 0; by < rows; ++by) {
        for (int bx = 0; bx < cols; ++bx) {
            const int tx = arrayRegion.x / 8 + bx;
            const int ty = arrayRegion.y / 8 + by;
            if (tx >= across || ty >= planeRegion.h / 8)
                continue;
            std::copy_n(coeffs + (by * cols + bx) * 64,
                        64,
                        c->planes[component].begin() + (ty * across + tx) * 64);
        }
    }
    return 0;
}

inline Coefficients readCoefficients(const QByteArray &jpeg)
{
    Coefficients c;
    tjhandle handle = tjInitTransform();
    int w = 0, h = 0, colorspace = 0;
    if (tjDecompressHeader3(handle,
                            reinterpret_cast<const unsigned char *>(jpeg.constData()),
                            jpeg.size(),
                            &w,
                            &h,
                            &c.subsamp,
                            &colorspace)
        != 0) {
        c.error = QString::fromLocal8Bit(tjGetErrorStr2(handle));
        tjDestroy(handle);
        return c;
    }
    c.size = QSize(w, h);
    tjtransform t {};
    t.op = TJXOP_NONE;
    t.options = TJXOPT_NOOUTPUT;
    t.data = &c;
    t.customFilter = grabCoefficients;
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    if (tjTransform(handle,
                    reinterpret_cast<const unsigned char *>(jpeg.constData()),
                    jpeg.size(),
                    1,
                    &out,
                    &outSize,
                    &t,
                    0)
        != 0)
        c.error = QString::fromLocal8Bit(tjGetErrorStr2(handle));
    tjFree(out);
    tjDestroy(handle);
    return c;
}

// Compares every block of ours that holds picture pixels with the block of
// ref that lies at offset (in pixels, on the block grid of every
// component). "" when all agree, else the first block that does not.
inline QString firstCoefficientDifference(const Coefficients &ours,
                                          const Coefficients &ref,
                                          const QPoint &offset)
{
    if (!ours.error.isEmpty() || !ref.error.isEmpty())
        return QStringLiteral("unreadable: ") + ours.error + QLatin1Char(' ') + ref.error;
    if (ours.planes.size() != ref.planes.size() || ours.subsamp != ref.subsamp)
        return QStringLiteral("components %1 (subsampling %2), reference %3 (%4)")
                .arg(ours.planes.size())
                .arg(ours.subsamp)
                .arg(ref.planes.size())
                .arg(ref.subsamp);
    for (int c = 0; c < ours.planes.size(); ++c) {
        const QSize px = ours.blockPixels(c);
        if (offset.x() % px.width() != 0 || offset.y() % px.height() != 0)
            return QStringLiteral("offset %1,%2 is off component %3's blocks")
                    .arg(offset.x())
                    .arg(offset.y())
                    .arg(c);
        const int ox = offset.x() / px.width();
        const int oy = offset.y() / px.height();
        // Blocks that hold pixels: the rest only pads the last MCU.
        const int wide = (ours.size.width() + px.width() - 1) / px.width();
        const int high = (ours.size.height() + px.height() - 1) / px.height();
        for (int by = 0; by < high; ++by) {
            for (int bx = 0; bx < wide; ++bx) {
                const int rx = bx + ox;
                const int ry = by + oy;
                if (rx >= ref.blocks[c].width() || ry >= ref.blocks[c].height())
                    return QStringLiteral("component %1 block %2,%3 lies outside the reference")
                            .arg(c)
                            .arg(bx)
                            .arg(by);
                const short *a
                        = ours.planes[c].constData() + (by * ours.blocks[c].width() + bx) * 64;
                const short *b = ref.planes[c].constData() + (ry * ref.blocks[c].width() + rx) * 64;
                for (int k = 0; k < 64; ++k) {
                    if (a[k] != b[k])
                        return QStringLiteral("component %1 block %2,%3 coefficient %4 is %5, "
                                              "the reference's %6")
                                .arg(c)
                                .arg(bx)
                                .arg(by)
                                .arg(k)
                                .arg(a[k])
                                .arg(b[k]);
                }
            }
        }
    }
    return QString();
}

// Runs a tool; its standard output, or empty with error set.
inline QByteArray run(const QString &program, const QStringList &args, QString *error = nullptr)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        if (error)
            *error = program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(": ")
                     + QString::fromLocal8Bit(process.readAllStandardError())
                     + process.errorString();
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

} // namespace JpegProbe
