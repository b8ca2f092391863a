#pragma once

#include <QTextCodec>

// The locale's codec when the locale is UTF-8, with one difference: it takes
// any bytes back and forth unchanged. Qt turns file names, the command line
// and folder listings into text with the locale's codec; under UTF-8 a name
// that is not valid UTF-8 ("bad\xff.jpg") would otherwise come back as U+FFFD
// and name another file, or none. Each byte that is not part of a valid UTF-8
// sequence becomes the lone surrogate U+DC80 + (byte - 0x80) (the same escape
// Python's file names use), and turns back into that byte on the way out, so
// QFile, QDir and QCoreApplication::arguments() keep every name byte for byte
// while valid names are decoded exactly as before.
class FileNameCodec : public QTextCodec
{
public:
    // Makes this the locale's codec when the locale's is UTF-8; does nothing
    // under another codec (whose 8-bit names already come back unchanged) or
    // when it is installed already. Call first thing in main, before the
    // command line is read.
    static void install();

    QByteArray name() const override;
    int mibEnum() const override;

protected:
    QString convertToUnicode(const char *in, int length, ConverterState *state) const override;
    QByteArray convertFromUnicode(const QChar *in,
                                  int length,
                                  ConverterState *state) const override;
};
