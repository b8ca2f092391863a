/*
 * Walks the marker segments of a JPEG held in memory and builds an image with one pixel per 8 x 8
 * block. Tables, frame data and the restart interval are stored in one Decoder as their segments
 * come, so a scan works with whatever was defined before it. A scan that starts at coefficient 0
 * is entropy-decoded into block arrays, one array per component; other scans are stepped over by
 * searching for the next marker. When the walk ends and the components have their DC values, the
 * arrays are scaled, stretched to a common resolution and converted to RGB. A failed check along
 * the way ends the walk with a null image.
 */
#include "progressivedc.h"

#include "guardedreader.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// Sizes the fixed arrays in dcScan() and assemble(). frame() accepts one or three components, so
// indexes into them stay in range.
constexpr int maxComponents = 3;

// Nine bits make a table of 512 entries. Longer codes take the search by length in decodeSymbol().
constexpr int lookaheadBits = 9;

// A Huffman table in the canonical form of the JPEG standard (its F.2.2.3):
// for every code length, the largest code, the first code and where its
// symbols start; and for codes of up to lookaheadBits bits, a table that
// gives length and symbol from the next bits at once.
struct Huffman
{
    // The arrays below have no initial values, so they mean nothing until build() has set this;
    // dcScan() checks it before the first symbol is read.
    bool defined = false;
    int maxcode[17];
    int mincode[17];
    int valptr[17];
    uchar values[256];
    // Zero is free as the mark for a longer code, because a real entry has a length of at least 1
    // in its high byte, even for symbol 0.
    quint16 fast[1 << lookaheadBits]; // length << 8 | symbol; 0 when longer

    // counts holds 16 numbers and symbols holds total bytes, where total must be the sum of the
    // counts and at most 256; huffman() checks both. Codes are numbered upwards within a length.
    // With counts 0, 1, 5 the 2-bit code is 00 and the 3-bit codes run from 010 to 110: mincode 2,
    // maxcode 6, valptr 1.
    bool build(const uchar *counts, const uchar *symbols, int total)
    {
        int code = 0;
        int k = 0;
        std::memset(fast, 0, sizeof fast);
        for (int length = 1; length <= 16; ++length) {
            const int n = counts[length - 1];
            // This also keeps the writes to fast in bounds: a code below 1 << length, shifted up
            // to nine bits, ends at entry 512 at the latest.
            if (code + n > (1 << length))
                return false; // more codes than the length has room for
            valptr[length] = k;
            mincode[length] = code;
            for (int i = 0; i < n && length <= lookaheadBits; ++i) {
                // A short code owns every entry that begins with it, whatever bits follow. The
                // 2-bit code 01 fills entries 128 to 255.
                const int first = (code + i) << (lookaheadBits - length);
                const int last = first + (1 << (lookaheadBits - length));
                for (int j = first; j < last; ++j)
                    fast[j] = quint16(length << 8 | symbols[k + i]);
            }
            code += n;
            k += n;
            // Minus one marks a length without codes, which decodeSymbol() passes over.
            maxcode[length] = n ? code - 1 : -1;
            // The first code of the next length is the one after this length's last, with a zero
            // appended.
            code <<= 1;
        }
        std::memcpy(values, symbols, size_t(total));
        defined = true;
        return true;
    }
};

// Reads the bits of an entropy-coded segment, undoing the stuffed zero
// after each 0xFF and stopping at a marker (after which it reads zeros, as
// decoders do).
class BitReader
{
public:
    BitReader(const uchar *from, const uchar *end)
        : p(from)
        , end(end)
    { }

    // The next count (1..24) bits, without taking them.
    int peek(int count)
    {
        // A refill leaves at least 57 bits held, which covers the largest count allowed here.
        if (held < count)
            refill();
        // Unread bits sit at the top of the buffer. A count of 0 would shift by 64, which is
        // undefined, so bits() answers that case before it gets here.
        return int(buffer >> (64 - count));
    }
    // For bits that a peek has already brought in: nothing is refilled here, so skipping more
    // would make held negative.
    void skip(int count)
    {
        buffer <<= count;
        held -= count;
    }
    int bit() { return bits(1); }
    int bits(int count)
    {
        if (count == 0)
            return 0;
        const int value = peek(count);
        skip(count);
        return value;
    }
    // At a restart: the bits left over go, and the restart marker is passed.
    void restart()
    {
        // In well-formed data less than a byte of padding is left before the restart marker, so p
        // already stands on it. If something else is there, p and atMarker stay as they are, and a
        // reader stopped at a marker goes on giving zeros.
        buffer = 0;
        held = 0;
        if (p + 1 < end && p[0] == 0xFF && p[1] >= 0xD0 && p[1] <= 0xD7) {
            p += 2;
            atMarker = false;
        }
    }
    // True once the data ended before a marker did.
    bool ranOut() const { return exhausted; }
    // Can be ahead of the bits used, because refill() reads in advance. It still does not pass the
    // marker that ends the scan, since refill() stops there, so skipEntropy() can search on from
    // here.
    const uchar *position() const { return p; }

private:
    void refill()
    {
        // Up to 56 held bits leave room for one more whole byte.
        while (held <= 56) {
            quint64 byte = 0;
            // At a marker the byte stays zero but counts as held, so the loop ends and peek() has
            // its bits while p does not move.
            if (atMarker) {
            } else if (p >= end) {
                // The look-ahead sets this, so it can come true while real bits are still in the
                // buffer.
                exhausted = true;
            } else if (*p == 0xFF) {
                if (p + 1 < end && p[1] == 0x00) {
                    byte = 0xFF;
                    p += 2;
                } else {
                    atMarker = true; // left where it is, for the caller to read
                }
            } else {
                byte = *p++;
            }
            // Places the byte right below the bits held. With 3 held it is shifted by 53 and fills
            // bits 60 to 53. The OR relies on zeros there, which the left shift in skip()
            // provides.
            buffer |= byte << (56 - held);
            held += 8;
        }
    }

    const uchar *p;
    const uchar *end;
    quint64 buffer = 0; // bits from the top
    int held = 0;
    bool atMarker = false;
    bool exhausted = false;
};

// The first marker at or after p that ends entropy-coded data.
const uchar *skipEntropy(const uchar *p, const uchar *end)
{
    while (p < end) {
        const auto *mark = static_cast<const uchar *>(std::memchr(p, 0xFF, size_t(end - p)));
        // A 0xFF in the last byte has no marker code after it, so the search ends.
        if (!mark || mark + 1 >= end)
            return end;
        const uchar next = mark[1];
        if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7))
            return mark;
        // One byte further, not two: in FF FF C4 the second FF has to be looked at again, as it
        // starts the marker.
        p = mark + 1;
    }
    return end;
}

// Takes one code from the reader and returns its symbol, 0 to 255, or -1 when the bits match no
// code. In that case nothing is taken.
int decodeSymbol(BitReader &reader, const Huffman &table)
{
    const int look = reader.peek(lookaheadBits);
    // An entry of 0x0305 means a 3-bit code for symbol 5: three bits are skipped and 5 is
    // returned.
    if (const quint16 entry = table.fast[look]) {
        reader.skip(entry >> 8);
        return entry & 0xFF;
    }
    int code = reader.peek(16);
    for (int length = lookaheadBits + 1; length <= 16; ++length) {
        const int prefix = code >> (16 - length);
        // Shorter codes are ruled out by now, so the first length whose largest code is not below
        // the prefix is the right one. With length 10, mincode 1020 and valptr 20, the prefix 1022
        // gives values[22].
        if (table.maxcode[length] >= 0 && prefix <= table.maxcode[length]) {
            const int index = table.valptr[length] + prefix - table.mincode[length];
            reader.skip(length);
            return index >= 0 && index < 256 ? table.values[index] : -1;
        }
    }
    return -1;
}

struct Component
{
    int id = 0;
    int h = 1;
    int v = 1;
    int table = 0;   // quantisation table
    // The row length of dc, used for both kinds of scan, even where a scan of the component alone
    // covers fewer blocks per row.
    int blocksW = 0; // of the block array, padded to whole MCUs
    int blocksH = 0;
    int scanBlocksW = 0; // blocks a scan of this component alone covers
    int scanBlocksH = 0;
    int quant = 0; // DC quantiser, as at the component's first DC scan
    // Set by a first scan. A refinement needs it, and run() gives no picture while a component
    // lacks it.
    bool dcSeen = false;
    // Row by row, blocksW to a row. The values are already shifted up by the scan's al but not yet
    // multiplied by the quantiser.
    std::vector<qint32> dc;
};

// Serves one picture: frame() refuses a second frame, and nothing puts the tables and flags back
// to their starting values.
class Decoder
{
public:
    QImage run(const uchar *data, qint64 size);

private:
    bool frame(const uchar *s, int n);
    bool huffman(const uchar *s, int n);
    bool quantisation(const uchar *s, int n);
    // A DC scan over the components listed; the reader is left after it.
    bool dcScan(BitReader &reader,
                const std::vector<int> &scan,
                const std::vector<int> &tables,
                int ah,
                int al);
    QImage assemble() const;

    std::vector<Component> components;
    int width = 0;
    int height = 0;
    int hmax = 1;
    int vmax = 1;
    int mcusX = 0;
    int mcusY = 0;
    int restartInterval = 0;
    // Just the DC entry of each table; the other 63 values are not kept.
    int quant[4] = {0, 0, 0, 0};
    bool quantDefined[4] = {false, false, false, false};
    Huffman dcTables[4];
    // Stays -1 until an Adobe segment gives a value; assemble() takes 0 to mean that the
    // components are RGB already.
    int adobeTransform = -1;
    bool jfif = false;
};

bool Decoder::frame(const uchar *s, int n)
{
    if (!components.empty() || n < 6 || s[0] != 8)
        return false; // one frame, 8-bit samples only
    height = qFromBigEndian<quint16>(s + 1);
    width = qFromBigEndian<quint16>(s + 3);
    const int count = s[5];
    // A component takes three bytes after the six of the fixed part, so this check covers the
    // reads in the loop below.
    if (width == 0 || height == 0 || (count != 1 && count != 3) || n < 6 + 3 * count)
        return false;
    // Checked before the block arrays are allocated, so a few header bytes cannot ask for memory
    // beyond the budget. The product is 64-bit because 65535 x 65535 does not fit an int.
    if (qint64(width) * height > GuardedReader::maxPixels)
        return false;
    for (int i = 0; i < count; ++i) {
        Component c;
        c.id = s[6 + 3 * i];
        // The high half of the byte is the horizontal factor, the low half the vertical one: 0x21
        // gives h 2 and v 1. The check below keeps table inside the four slots of quant.
        c.h = s[7 + 3 * i] >> 4;
        c.v = s[7 + 3 * i] & 15;
        c.table = s[8 + 3 * i];
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.table > 3)
            return false;
        hmax = qMax(hmax, c.h);
        vmax = qMax(vmax, c.v);
        components.push_back(c);
    }
    // Rounded up to whole MCUs: 100 pixels with hmax 2 take (100 + 15) / 16 = 7 MCUs.
    mcusX = (width + 8 * hmax - 1) / (8 * hmax);
    mcusY = (height + 8 * vmax - 1) / (8 * vmax);
    for (Component &c : components) {
        c.blocksW = mcusX * c.h;
        c.blocksH = mcusY * c.v;
        // A scan of one component alone leaves out the MCU padding. At width 100 with h 2 and hmax
        // 2, blocksW is 14, but the 100 samples need 13 blocks.
        const int samplesW = (width * c.h + hmax - 1) / hmax;
        const int samplesH = (height * c.v + vmax - 1) / vmax;
        c.scanBlocksW = (samplesW + 7) / 8;
        c.scanBlocksH = (samplesH + 7) / 8;
        c.dc.assign(size_t(c.blocksW) * size_t(c.blocksH), 0);
    }
    return true;
}

// One segment may hold several tables back to back, each with a byte for class and id, 16 counts
// and then the symbols.
bool Decoder::huffman(const uchar *s, int n)
{
    int at = 0;
    while (at < n) {
        if (n - at < 17)
            return false;
        const int tableClass = s[at] >> 4;
        const int id = s[at] & 15;
        if (tableClass > 1 || id > 3)
            return false;
        int total = 0;
        for (int i = 0; i < 16; ++i)
            total += s[at + 1 + i];
        // More than 256 symbols would overrun the values array that build() copies them to.
        if (total > 256 || n - at - 17 < total)
            return false;
        // Class 0 is DC. AC tables are measured and stepped over without being built, as no AC
        // scan is decoded.
        if (tableClass == 0 && !dcTables[id].build(s + at + 1, s + at + 17, total))
            return false;
        at += 17 + total;
    }
    return true;
}

bool Decoder::quantisation(const uchar *s, int n)
{
    int at = 0;
    while (at < n) {
        const int precision = s[at] >> 4;
        const int id = s[at] & 15;
        const int bytes = precision ? 128 : 64;
        if (precision > 1 || id > 3 || n - at - 1 < bytes)
            return false;
        // The first value of a table belongs to the DC coefficient; 16-bit values are stored high
        // byte first.
        quant[id] = precision ? qFromBigEndian<quint16>(s + at + 1) : s[at + 1];
        quantDefined[id] = true;
        at += 1 + bytes;
    }
    return true;
}

// With ah 0 this is a first scan, which decodes a difference per block; otherwise it is a
// refinement that reads one bit per block. tables runs parallel to scan and is used by first scans
// alone.
bool Decoder::dcScan(BitReader &reader,
                     const std::vector<int> &scan,
                     const std::vector<int> &tables,
                     int ah,
                     int al)
{
    for (size_t i = 0; i < scan.size(); ++i) {
        Component &c = components[size_t(scan[i])];
        if (ah == 0) {
            if (!dcTables[tables[i]].defined || !quantDefined[c.table])
                return false;
            // A later segment may redefine the same table slot, so the value in force now is
            // copied to the component.
            if (!c.dcSeen)
                c.quant = quant[c.table];
            c.dcSeen = true;
        } else if (!c.dcSeen) {
            return false; // a refinement of nothing
        }
    }
    // Indexed by position in the scan, not by component number.
    qint32 predictors[maxComponents] = {0, 0, 0};
    const auto block = [&](int index, size_t at) {
        Component &c = components[size_t(scan[size_t(index)])];
        if (ah == 0) {
            const int category = decodeSymbol(reader, dcTables[tables[size_t(index)]]);
            if (category < 0 || category > 11)
                return false;
            int diff = 0;
            if (category) {
                diff = reader.bits(category);
                // The lower half of a category's range stands for negative differences. In
                // category 3 the bits 101 give 5, while 010 gives 2, which is below 4 and becomes
                // 2 - 7 = -5.
                if (diff < (1 << (category - 1)))
                    diff -= (1 << category) - 1;
            }
            qint32 &predictor = predictors[index];
            // Broken data could add up without end. With this bound and al at most 13 the product
            // below stays within 2^29. It multiplies because shifting a negative number left is
            // undefined in older C++.
            predictor = qBound(-65536, predictor + diff, 65536);
            c.dc[at] = predictor * (1 << al);
        } else if (reader.bit()) {
            // Setting the bit works for negative values too, in two's complement: -6 from a first
            // scan with al 1 becomes -5.
            c.dc[at] |= 1 << al;
        }
        return true;
    };

    const bool interleaved = scan.size() > 1;
    const Component &only = components[size_t(scan.front())];
    // A unit is an MCU when several components share the scan and a single block otherwise. The
    // restart interval counts the same units.
    const qint64 units
            = interleaved ? qint64(mcusX) * mcusY : qint64(only.scanBlocksW) * only.scanBlocksH;
    for (qint64 unit = 0; unit < units; ++unit) {
        if (restartInterval && unit > 0 && unit % restartInterval == 0) {
            reader.restart();
            // Differences start again from zero after a restart, so a predictor left over would
            // shift the blocks that follow.
            for (qint32 &predictor : predictors)
                predictor = 0;
        }
        if (interleaved) {
            const int mx = int(unit % mcusX);
            const int my = int(unit / mcusX);
            for (size_t i = 0; i < scan.size(); ++i) {
                const Component &c = components[size_t(scan[i])];
                for (int v = 0; v < c.v; ++v) {
                    for (int h = 0; h < c.h; ++h) {
                        // In MCU column 2 of row 1, with c.h and c.v 2 and blocksW 14, the block
                        // at v 1, h 0 is in row 3, column 4: 3 x 14 + 4 = 46.
                        const size_t at
                                = size_t(my * c.v + v) * size_t(c.blocksW) + size_t(mx * c.h + h);
                        if (!block(int(i), at))
                            return false;
                    }
                }
            }
        } else {
            // The position counts scanBlocksW blocks to a row, while the array steps by blocksW.
            // With 13 and 14, unit 13 is the first block of the second row and lands at index 14.
            const int bx = int(unit % only.scanBlocksW);
            const int by = int(unit / only.scanBlocksW);
            if (!block(0, size_t(by) * size_t(only.blocksW) + size_t(bx)))
                return false;
        }
        // Data that ends in a first scan leaves blocks without a value.
        if (reader.ranOut())
            return ah != 0;
    }
    return true;
}

QImage Decoder::assemble() const
{
    // Rounded up, so a partly covered last block still gets a pixel; padding blocks beyond that
    // are not drawn.
    const int w = (width + 7) / 8;
    const int h = (height + 7) / 8;
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    // As the picture's decoder would: a DC value per block, scaled back by
    // the quantiser, an eighth of it plus the middle grey. A subsampled
    // component gives each pixel the value of the block that covers it (the
    // decoder draws a little detail into it from the lowest frequencies,
    // which only the AC scans carry).
    std::vector<std::vector<uchar>> planes; // full resolution, one per component
    for (const Component &c : components) {
        std::vector<uchar> blocks(c.dc.size(), 0);
        for (size_t i = 0; i < c.dc.size(); ++i) {
            // A value near 2^29 times a 16-bit quantiser needs 64 bits.
            const qint64 value = qint64(c.dc[i]) * c.quant;
            // Adding 4 rounds the division by eight. A coefficient of 67 with quantiser 12 gives
            // 804, then 101, then grey 229.
            blocks[i] = uchar(qBound<qint64>(0, ((value + 4) >> 3) + 128, 255));
        }
        std::vector<int> columns(static_cast<size_t>(w), 0);
        for (int x = 0; x < w; ++x)
            columns[size_t(x)] = qMin(x * c.h / hmax, c.blocksW - 1);
        std::vector<uchar> plane(size_t(w) * size_t(h), 0);
        for (int y = 0; y < h; ++y) {
            const uchar *row = blocks.data()
                               + size_t(qMin(y * c.v / vmax, c.blocksH - 1)) * size_t(c.blocksW);
            uchar *out = plane.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x)
                out[x] = row[columns[size_t(x)]];
        }
        planes.push_back(std::move(plane));
    }
    const bool gray = components.size() == 1;
    bool rgb = false;
    if (!gray) {
        // An Adobe segment decides first. Without one, a JFIF file is taken as YCbCr, and other
        // files count as RGB just when their component ids spell it.
        if (adobeTransform >= 0)
            rgb = adobeTransform == 0;
        else if (!jfif)
            rgb = components[0].id == 'R' && components[1].id == 'G' && components[2].id == 'B';
    }
    // YCbCr to RGB in the decoder's fixed point (16 fraction bits).
    constexpr int scale = 16;
    constexpr int half = 1 << (scale - 1);
    // Adding 0.5 before the cut rounds to nearest for the positive factors used here: 1.402
    // becomes 91881.
    const auto fix = [](double x) { return int(x * (1 << scale) + 0.5); };
    const int crToR = fix(1.40200), cbToB = fix(1.77200), crToG = fix(0.71414),
              cbToG = fix(0.34414);
    const size_t n = components.size();
    for (int y = 0; y < h; ++y) {
        const uchar *rows[maxComponents] = {nullptr, nullptr, nullptr};
        for (size_t k = 0; k < n; ++k)
            rows[k] = planes[k].data() + size_t(y) * size_t(w);
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = rows[0][x];
            if (gray) {
                line[x] = qRgb(a, a, a);
                continue;
            }
            const int b = rows[1][x];
            const int c = rows[2][x];
            if (rgb) {
                line[x] = qRgb(a, b, c);
                continue;
            }
            const int cb = b - 128;
            const int cr = c - 128;
            // With cr 100 this adds (9188100 + 32768) >> 16 = 140. Such sums can leave 0 to 255,
            // hence the bounds below.
            const int r = a + ((crToR * cr + half) >> scale);
            const int g = a + ((-cbToG * cb - crToG * cr + half) >> scale);
            const int bl = a + ((cbToB * cb + half) >> scale);
            line[x] = qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, bl, 255));
        }
    }
    return image;
}

QImage Decoder::run(const uchar *d, qint64 size)
{
    const uchar *end = d + size;
    if (size < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return QImage();
    const uchar *p = d + 2;
    int scans = 0;
    while (p + 2 <= end) {
        if (p[0] != 0xFF)
            return QImage();
        const uchar marker = p[1];
        if (marker == 0xFF) { // fill byte
            ++p;
            continue;
        }
        p += 2;
        if (marker == 0xD9) // end of image
            break;
        // These markers have no length field, so there is nothing to jump over.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (end - p < 2)
            return QImage();
        // The length includes its own two bytes. p stays on the field, so adding length after the
        // switch lands on the next marker.
        const int length = qFromBigEndian<quint16>(p);
        if (length < 2 || end - p < length)
            return QImage();
        const uchar *s = p + 2;
        const int n = length - 2;
        switch (marker) {
        case 0xC2: // progressive, Huffman-coded
            if (!frame(s, n))
                return QImage();
            break;
        case 0xC4:
            if (!huffman(s, n))
                return QImage();
            break;
        case 0xDB:
            if (!quantisation(s, n))
                return QImage();
            break;
        case 0xDD:
            if (n < 2)
                return QImage();
            // Holds for the scans that follow; 0 turns restarts off.
            restartInterval = qFromBigEndian<quint16>(s);
            break;
        case 0xE0:
            jfif = jfif || (n >= 5 && std::memcmp(s, "JFIF\0", 5) == 0);
            break;
        case 0xEE:
            if (n >= 12 && std::memcmp(s, "Adobe", 5) == 0)
                adobeTransform = s[11];
            break;
        case 0xDA: {
            // AC scans count towards the limit too, since searching through them is work as well.
            if (components.empty() || n < 1 || ++scans > GuardedReader::maxJpegScans)
                return QImage();
            const int count = s[0];
            if (count < 1 || count > int(components.size()) || n < 1 + 2 * count + 3)
                return QImage();
            std::vector<int> scan;
            std::vector<int> tables;
            for (int i = 0; i < count; ++i) {
                int index = -1;
                for (size_t k = 0; k < components.size(); ++k) {
                    // If two components share an id, the last one wins; the other gets no DC scan,
                    // and the walk then ends in a null image.
                    if (components[k].id == s[1 + 2 * i])
                        index = int(k);
                }
                // Refusing repeats keeps the scan within three entries, which the predictors in
                // dcScan() rely on.
                if (index < 0 || std::find(scan.begin(), scan.end(), index) != scan.end())
                    return QImage();
                scan.push_back(index);
                tables.push_back(s[2 + 2 * i] >> 4);
                if (tables.back() > 3)
                    return QImage();
            }
            const int ss = s[1 + 2 * count];
            const int se = s[2 + 2 * count];
            const int ah = s[3 + 2 * count] >> 4;
            const int al = s[3 + 2 * count] & 15;
            p = s + n; // the entropy-coded data
            if (ss == 0) {
                if (se != 0 || al > 13)
                    return QImage();
                BitReader reader(p, end);
                if (!dcScan(reader, scan, tables, ah, al))
                    return QImage();
                p = reader.position();
            }
            // Passes a whole AC scan, or whatever a DC scan left unread. The continue skips the
            // step by length, as p is already beyond the segment.
            p = skipEntropy(p, end);
            continue;
        }
        default:
            // Another kind of frame (baseline, arithmetic-coded, lossless)
            // or a line count after the first scan: not for this reader.
            if ((marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8
                 && marker != 0xCC)
                || marker == 0xDC)
                return QImage();
            break; // application data and comments
        }
        p += length;
    }
    if (components.empty())
        return QImage();
    // Missing refinement scans are accepted and just leave the values coarser.
    for (const Component &c : components) {
        if (!c.dcSeen)
            return QImage();
    }
    return assemble();
}

} // namespace

QImage ProgressiveDc::decodeEighth(const QByteArray &jpeg)
{
    Decoder decoder;
    return decoder.run(reinterpret_cast<const uchar *>(jpeg.constData()), jpeg.size());
}
