/*
 * Brings paths and file: URLs to one comparable spelling. canonical, entry and folderOf start from
 * the cleaned text that absolute gives, then ask the file system where links lead. localFile and
 * fileUrl carry file names through URLs byte for byte on systems other than Windows. No state is
 * kept: a relative path depends on the current folder at the time of the call.
 */
#include "pathspelling.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace PathSpelling {

QString absolute(const QString &path)
{
    if (path.isEmpty())
        return QString();
    return QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath());
}

QString canonical(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // ".." is taken away from the spelling first, as Qt's own absolute
    // paths do, so that a folder and its entries are resolved alike.
    const QString clean = absolute(path);
    const QString resolved = QFileInfo(clean).canonicalFilePath();
    if (!resolved.isEmpty())
        return resolved;

    // Walk up to the longest part that exists and keep the rest as it is.
    QString existing = clean;
    QStringList missing;
    // Each turn moves one name from the end of existing to the front of missing. If only /a
    // exists, /a/b/c leaves b and c in missing, and both are joined to the resolved /a in that
    // order.
    for (;;) {
        const QFileInfo info(existing);
        const QString head = info.canonicalFilePath();
        if (!head.isEmpty()) {
            QString out = head;
            for (const QString &name : qAsConst(missing))
                out = join(out, name);
            return out;
        }
        const QString parent = info.path();
        // A root is its own parent, so without this check the loop would never end when nothing
        // resolves.
        if (parent == existing || info.fileName().isEmpty())
            return clean; // not even the root exists
        missing.prepend(info.fileName());
        existing = parent;
    }
}

QString entry(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(absolute(path));
    const QString name = info.fileName();
    if (name.isEmpty())
        return canonical(path); // a root
    return join(canonical(info.path()), name);
}

QStringList entries(const QStringList &paths)
{
    QStringList out;
    out.reserve(paths.size());
    for (const QString &path : paths)
        out.append(entry(path));
    return out;
}

QString folderOf(const QString &filePath)
{
    if (filePath.isEmpty())
        return QString();
    return canonical(QFileInfo(absolute(filePath)).path());
}

QString join(const QString &folder, const QString &name)
{
    // filePath adds a separator only where folder lacks one at its end, so the root / gives /name,
    // not //name.
    return QDir(folder).filePath(name);
}

QString matchable(const QString &name)
{
    QString out = name;
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // A proper pair is one character beyond U+FFFF and is stepped over whole. Replacement is
        // one unit for one, so positions in the result match those in name.
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

QString localFile(const QUrl &url)
{
    if (!url.isLocalFile())
        return QString();
    const QString plain = url.toLocalFile();
#ifdef Q_OS_WIN
    return plain; // names are UTF-16 there, always valid in a URL
#else
    // toLocalFile keeps the host as //host/path; the decoding below sees only the path and would
    // lose it.
    if (!url.host().isEmpty())
        return plain;
    const QByteArray bytes
            = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return QFile::decodeName(bytes);
#endif
}

QString fileUrl(const QString &path)
{
#ifndef Q_OS_WIN
    const QByteArray bytes = QFile::encodeName(path);
    // Invalid UTF-8 does not survive the round trip: a lone byte E9 comes back as EF BF BD, so the
    // name is encoded here as %E9.
    if (QString::fromUtf8(bytes).toUtf8() != bytes && QDir::isAbsolutePath(path))
        return QStringLiteral("file://")
               + QString::fromLatin1(bytes.toPercentEncoding("/!$&'()*+,;=:@"));
#endif
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
}

bool same(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

} // namespace PathSpelling
