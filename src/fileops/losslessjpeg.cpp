#include "losslessjpeg.h"

#include <QImage>
#include <QTransform>

#include <turbojpeg.h>

#include <cstring>
#include <memory>

namespace {
struct Handle
{
    tjhandle h = nullptr;
    explicit Handle(tjhandle h)
        : h(h)
    { }
    ~Handle()
    {
        if (h)
            tjDestroy(h);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
};

int opOf(const LosslessJpeg::Turn &t)
{
    using T = LosslessJpeg::Turn;
    const struct
    {
        T turn;
        int op;
    } ops[] = {
            {T {1, 0, 0, 1}, TJXOP_NONE},
            {T {-1, 0, 0, 1}, TJXOP_HFLIP},
            {T {1, 0, 0, -1}, TJXOP_VFLIP},
            {T {0, 1, 1, 0}, TJXOP_TRANSPOSE},
            {T {0, -1, -1, 0}, TJXOP_TRANSVERSE},
            {T {0, -1, 1, 0}, TJXOP_ROT90},
            {T {-1, 0, 0, -1}, TJXOP_ROT180},
            {T {0, 1, -1, 0}, TJXOP_ROT270},
    };
    for (const auto &entry : ops) {
        if (entry.turn == t)
            return entry.op;
    }
    return -1;
}

// One axis of the output: where its wanted span [from, to) of the turned
// picture lies in the library's transformed image, moved to the grid.
struct Axis
{
    bool ok = false;
    int from = 0;   // in the turned picture, after moving to the grid
    int offset = 0; // in the library's transformed image
    int length = 0;
};

// extent: the file's pixels along the source axis; block: its MCU size along
// it; grid: the alignment the library wants for this output axis; mirrored:
// the output runs against the source axis.
Axis placeAxis(int from, int to, int extent, int block, int grid, bool mirrored)
{
    Axis a;
    // A mirrored axis starts at the last whole block of the file: the partial
    // block beyond it stays where it is and cannot be part of the output.
    const int partial = mirrored ? extent % block : 0;
    const int start = from - partial;
    if (start < 0)
        return a;
    const int aligned = start / grid * grid;
    a.ok = true;
    a.offset = aligned;
    a.from = aligned + partial;
    a.length = to - a.from;
    return a;
}
} // namespace

namespace {
// The file's own coded picture without its metadata: every marker segment
// but APPn and comments (JFIF and Adobe, which say how to read the colours,
// stay), the scans as they are, nothing after the end of the picture. Empty
// when the structure is anything but plain, for the library to deal with.
QByteArray plainCopy(const QByteArray &jpeg)
{
    const int size = jpeg.size();
    const auto byte = [&jpeg](int at) { return quint8(jpeg.at(at)); };
    if (size < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return QByteArray();
    QByteArray out = jpeg.left(2);
    out.reserve(size);
    int at = 2;
    bool scanned = false;
    for (;;) {
        if (at + 2 > size || byte(at) != 0xFF)
            return QByteArray();
        while (at + 2 <= size && byte(at + 1) == 0xFF) // fill bytes
            ++at;
        if (at + 2 > size)
            return QByteArray();
        const quint8 marker = byte(at + 1);
        if (marker == 0xD9) { // end of the picture
            if (!scanned)
                return QByteArray();
            out.append(jpeg.constData() + at, 2);
            return out;
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8) || at + 4 > size)
            return QByteArray();
        const int length = (byte(at + 2) << 8) | byte(at + 3);
        const int end = at + 2 + length;
        if (length < 2 || end > size)
            return QByteArray();
        const bool appOrComment = (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
        const QByteArray tag = jpeg.mid(at + 4, 5);
        const bool colourMarker = (marker == 0xE0 && tag == QByteArray("JFIF\0", 5))
                                  || (marker == 0xEE && tag == "Adobe");
        if (!appOrComment || colourMarker)
            out.append(jpeg.constData() + at, end - at);
        at = end;
        if (marker != 0xDA)
            continue;
        // Entropy-coded data: 0xFF only as a stuffed 0xFF 0x00 or a restart
        // marker, until the next marker.
        scanned = true;
        int data = at;
        for (;;) {
            const void *ff = std::memchr(jpeg.constData() + data, 0xFF, size_t(size - data));
            if (!ff)
                return QByteArray();
            data = int(static_cast<const char *>(ff) - jpeg.constData());
            if (data + 1 >= size)
                return QByteArray();
            const quint8 next = byte(data + 1);
            if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7))
                break;
            data += 2;
        }
        out.append(jpeg.constData() + at, data - at);
        at = data;
    }
}
} // namespace

LosslessJpeg::Turn LosslessJpeg::Turn::then(const Turn &n) const
{
    return Turn {n.xx * xx + n.xy * yx,
                 n.xx * xy + n.xy * yy,
                 n.yx * xx + n.yy * yx,
                 n.yx * xy + n.yy * yy};
}

LosslessJpeg::Turn LosslessJpeg::Turn::fromOrientation(QImageIOHandler::Transformations o)
{
    // The reader mirrors and flips first, then turns a quarter clockwise.
    Turn t {o & QImageIOHandler::TransformationMirror ? -1 : 1,
            0,
            0,
            o & QImageIOHandler::TransformationFlip ? -1 : 1};
    if (o & QImageIOHandler::TransformationRotate90)
        t = t.then(Turn {0, -1, 1, 0});
    return t;
}

LosslessJpeg::Turn LosslessJpeg::Turn::fromTransform(const QTransform &transform,
                                                     const QSize &size,
                                                     bool *exact)
{
    const QTransform m = QImage::trueMatrix(transform, size.width(), size.height());
    // Row vectors: x' = m11 x + m21 y, y' = m12 x + m22 y.
    const Turn t {int(m.m11()), int(m.m21()), int(m.m12()), int(m.m22())};
    const auto unit = [](double v) { return v == 0. || v == 1. || v == -1.; };
    bool ok = m.type() <= QTransform::TxRotate && unit(m.m11()) && unit(m.m12()) && unit(m.m21())
              && unit(m.m22()) && opOf(t) >= 0;
    if (exact)
        *exact = ok;
    return ok ? t : Turn();
}

LosslessJpeg::Header LosslessJpeg::readHeader(const QByteArray &jpeg)
{
    Header header;
    Handle handle(tjInitDecompress());
    if (!handle.h || jpeg.isEmpty())
        return header;
    int width = 0;
    int height = 0;
    int subsamp = -1;
    int colorspace = -1;
    if (tjDecompressHeader3(handle.h,
                            reinterpret_cast<const unsigned char *>(jpeg.constData()),
                            static_cast<unsigned long>(jpeg.size()),
                            &width,
                            &height,
                            &subsamp,
                            &colorspace)
                != 0
        || subsamp < 0 || subsamp >= TJ_NUMSAMP || width <= 0 || height <= 0)
        return header;
    header.ok = true;
    header.size = QSize(width, height);
    header.block = QSize(tjMCUWidth[subsamp], tjMCUHeight[subsamp]);
    return header;
}

LosslessJpeg::Plan LosslessJpeg::plan(const Header &header, const Turn &turn, const QRect &cut)
{
    Plan p;
    const int op = opOf(turn);
    if (!header.ok || op < 0)
        return p;
    const QSize turned = turn.transposes() ? header.size.transposed() : header.size;
    const QRect whole(QPoint(0, 0), turned);
    const QRect wanted = cut.isNull() ? whole : cut.intersected(whole);
    if (wanted.isEmpty()) {
        p.refusal = Plan::EmptyRect;
        return p;
    }
    // The library checks a crop's corner against the file's own MCU; a
    // transposed output needs the block of the other axis too. Both are
    // powers of two, so the larger is a multiple of both.
    const int bw = header.block.width();
    const int bh = header.block.height();
    const int gridX = turn.transposes() ? qMax(bw, bh) : bw;
    const int gridY = turn.transposes() ? qMax(bw, bh) : bh;
    // Which source axis each output axis runs along, and which way.
    const bool xFromX = turn.xx != 0;
    const bool xMirrored = (xFromX ? turn.xx : turn.xy) < 0;
    const bool yMirrored = (xFromX ? turn.yy : turn.yx) < 0;
    const int xExtent = xFromX ? header.size.width() : header.size.height();
    const int yExtent = xFromX ? header.size.height() : header.size.width();
    const int xBlock = xFromX ? bw : bh;
    const int yBlock = xFromX ? bh : bw;

    const Axis ax = placeAxis(wanted.left(), wanted.right() + 1, xExtent, xBlock, gridX, xMirrored);
    const Axis ay = placeAxis(wanted.top(), wanted.bottom() + 1, yExtent, yBlock, gridY, yMirrored);
    if (!ax.ok || !ay.ok) {
        p.refusal = Plan::EdgeBlocks;
        return p;
    }
    p.possible = true;
    p.refusal = Plan::None;
    p.op = op;
    p.grid = qMax(gridX, gridY);
    p.region = QRect(ax.offset, ay.offset, ax.length, ay.length);
    p.output = QRect(ax.from, ay.from, ax.length, ay.length);
    p.extended = p.output != wanted;
    p.crop = p.output != whole;
    return p;
}

QByteArray LosslessJpeg::transform(const QByteArray &jpeg, const Plan &plan, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    if (!plan.possible)
        return fail(QStringLiteral("no lossless transform planned"));
    // Nothing moves: the file's own coded picture is the result, bytes and
    // all, without the time it takes to decode and code it again.
    if (plan.op == TJXOP_NONE && !plan.crop) {
        const QByteArray copy = plainCopy(jpeg);
        if (!copy.isEmpty())
            return copy;
    }
    Handle handle(tjInitTransform());
    if (!handle.h)
        return fail(QStringLiteral("no JPEG transformer"));
    tjtransform t {};
    t.op = plan.op;
    t.options = TJXOPT_COPYNONE;
    if (plan.crop) {
        t.options |= TJXOPT_CROP;
        t.r.x = plan.region.x();
        t.r.y = plan.region.y();
        t.r.w = plan.region.width();
        t.r.h = plan.region.height();
    }
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    const int rc = tjTransform(handle.h,
                               reinterpret_cast<const unsigned char *>(jpeg.constData()),
                               static_cast<unsigned long>(jpeg.size()),
                               1,
                               &out,
                               &outSize,
                               &t,
                               0);
    std::unique_ptr<unsigned char, void (*)(unsigned char *)> owned(out, tjFree);
    // A warning (say, data missing at the end) still gives a whole file, but
    // of pixels the picture did not show: only a clean run counts.
    if (rc != 0 || !out || outSize == 0)
        return fail(QString::fromLocal8Bit(tjGetErrorStr2(handle.h)));
    return QByteArray(reinterpret_cast<const char *>(out), int(outSize));
}
