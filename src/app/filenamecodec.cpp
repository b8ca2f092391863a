#include "filenamecodec.h"

namespace {

constexpr ushort escapeBase = 0xDC00; // + a byte from 0x80 to 0xFF
constexpr int utf8Mib = 106;

// The length of the valid UTF-8 sequence at in (1 to 4), 0 when the bytes
// there are not one (a stray or invalid byte, an overlong form, a surrogate,
// a code point past U+10FFFF), or -1 when they are the valid start of a
// sequence cut off by the end.
int sequenceLength(const uchar *in, int left, uint *codePoint)
{
    const uchar lead = in[0];
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    int length;
    uint value;
    uint minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if (i >= left)
            return -1;
        if ((in[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (in[i] & 0x3F);
        // The second byte alone rules out overlong forms, surrogates and
        // code points past U+10FFFF, so such a start is never held back as
        // the beginning of a sequence cut off by the end.
        if (i == 1) {
            const uchar second = in[1];
            if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F)
                || (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
                return 0;
        }
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

} // namespace

void FileNameCodec::install()
{
    QTextCodec *current = QTextCodec::codecForLocale();
    if (!current || current->mibEnum() != utf8Mib)
        return;
    // Registered with Qt for good: codecs are never deleted before exit.
    QTextCodec::setCodecForLocale(new FileNameCodec);
}

QByteArray FileNameCodec::name() const
{
    return QByteArrayLiteral("UTF-8 (file names)");
}

int FileNameCodec::mibEnum() const
{
    // Not an IANA number, so that looking up UTF-8 by number or name still
    // finds Qt's own codec.
    return 3106;
}

QString FileNameCodec::convertToUnicode(const char *in, int length, ConverterState *state) const
{
    // Bytes of a sequence cut off by the end of the last chunk come first.
    QByteArray held;
    if (state && state->remainingChars > 0) {
        held = QByteArray(reinterpret_cast<const char *>(state->state_data), state->remainingChars);
        state->remainingChars = 0;
    }
    held.append(in, length);
    const uchar *bytes = reinterpret_cast<const uchar *>(held.constData());
    const int size = held.size();

    QString out;
    out.reserve(size);
    int i = 0;
    while (i < size) {
        uint codePoint = 0;
        const int n = sequenceLength(bytes + i, size - i, &codePoint);
        if (n > 0) {
            if (QChar::requiresSurrogates(codePoint)) {
                out.append(QChar(QChar::highSurrogate(codePoint)));
                out.append(QChar(QChar::lowSurrogate(codePoint)));
            } else {
                out.append(QChar(ushort(codePoint)));
            }
            i += n;
        } else if (n < 0 && state && !(state->flags & IgnoreHeader)) {
            // Kept for the next piece of a stream (QTextStream, QTextDecoder).
            // Qt's folder listing asks with IgnoreHeader whether a whole name
            // decodes, and leaves out any name that leaves bytes held back.
            for (int k = 0; i + k < size; ++k)
                state->state_data[k] = bytes[i + k];
            state->remainingChars = size - i;
            break;
        } else {
            // Not counted as invalid: the byte comes back unchanged, and Qt's
            // folder listing leaves out names with invalid characters.
            out.append(QChar(ushort(escapeBase + bytes[i])));
            ++i;
        }
    }
    return out;
}

QByteArray FileNameCodec::convertFromUnicode(const QChar *in,
                                             int length,
                                             ConverterState *state) const
{
    QByteArray out;
    out.reserve(length * 3);
    for (int i = 0; i < length; ++i) {
        const ushort unit = in[i].unicode();
        uint codePoint = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < length && in[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(unit, in[i + 1].unicode());
            ++i;
        } else if (unit >= escapeBase + 0x80 && unit <= escapeBase + 0xFF) {
            out.append(char(unit - escapeBase));
            continue;
        } else if (QChar::isSurrogate(unit)) {
            // A surrogate that no byte was decoded to has no spelling.
            out.append('?');
            if (state)
                ++state->invalidChars;
            continue;
        }
        if (codePoint < 0x80) {
            out.append(char(codePoint));
        } else if (codePoint < 0x800) {
            out.append(char(0xC0 | (codePoint >> 6)));
            out.append(char(0x80 | (codePoint & 0x3F)));
        } else if (codePoint < 0x10000) {
            out.append(char(0xE0 | (codePoint >> 12)));
            out.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
            out.append(char(0x80 | (codePoint & 0x3F)));
        } else {
            out.append(char(0xF0 | (codePoint >> 18)));
            out.append(char(0x80 | ((codePoint >> 12) & 0x3F)));
            out.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
            out.append(char(0x80 | (codePoint & 0x3F)));
        }
    }
    return out;
}
