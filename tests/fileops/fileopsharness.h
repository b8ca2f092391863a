#pragma once

// What the tests of the commands that write and move files share: the
// private home's trash and its .trashinfo files, a folder made unwritable
// even for root, the store's rows, and a file's bytes.

#include "sqlpeek.h"
#include "testhome.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace FileOpsHarness {

inline QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The private home's trash.
inline QString homeTrash()
{
    return TestHome::instance()->dataHome() + QStringLiteral("/Trash");
}

inline QStringList trashed(const QString &sub = QStringLiteral("files"))
{
    return QDir(homeTrash() + QLatin1Char('/') + sub)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
}

// A .trashinfo as the trash layout has it: "[Trash Info]", then Path= (the
// original place, percent-encoded) and DeletionDate=. error tells what is
// wrong with it, empty when nothing is.
struct TrashInfo
{
    QByteArray rawPath;
    QString path; // decoded
    QDateTime deleted;
    QString error;
};

inline TrashInfo readTrashInfo(const QString &infoFile)
{
    TrashInfo info;
    const QList<QByteArray> lines = bytesOf(infoFile).split('\n');
    if (lines.isEmpty() || lines.first() != "[Trash Info]") {
        info.error = QStringLiteral("no [Trash Info] header");
        return info;
    }
    for (const QByteArray &line : lines.mid(1)) {
        if (line.startsWith("Path="))
            info.rawPath = line.mid(5);
        else if (line.startsWith("DeletionDate="))
            info.deleted = QDateTime::fromString(QString::fromLatin1(line.mid(13)),
                                                 QStringLiteral("yyyy-MM-ddThh:mm:ss"));
        else if (!line.isEmpty())
            info.error = QStringLiteral("unexpected line ") + QString::fromLatin1(line);
    }
    // Only unreserved characters, "/" and escapes may stand in the value.
    for (char c : qAsConst(info.rawPath)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
                           || (c >= '0' && c <= '9') || QByteArray("-._~/%").contains(c);
        if (!plain)
            info.error = QStringLiteral("unescaped byte in Path: ")
                         + QString::fromLatin1(info.rawPath);
    }
    info.path = QFile::decodeName(QByteArray::fromPercentEncoding(info.rawPath));
    if (!info.deleted.isValid())
        info.error = QStringLiteral("no valid DeletionDate");
    return info;
}

// Makes a folder unwritable even for root (chattr +i) while alive.
class Immutable
{
public:
    explicit Immutable(const QString &path)
        : path(path)
    {
        ok = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
    }
    ~Immutable() { QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path}); }
    Immutable(const Immutable &) = delete;
    Immutable &operator=(const Immutable &) = delete;
    bool ok = false;

private:
    QString path;
};

inline QString databasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
           + QStringLiteral("/varnel.db");
}

// The stored rows of pictures as "name|rotation", sorted by name.
inline QString storedRotations()
{
    SqlPeek peek(databasePath());
    return peek.rows(QStringLiteral("SELECT name, rotation FROM Pics ORDER BY name"));
}

// Sets an environment variable while alive, then puts the old value back.
class EnvSet
{
public:
    EnvSet(const char *name, const QByteArray &value)
        : name(name)
        , had(qEnvironmentVariableIsSet(name))
        , old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvSet()
    {
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }
    EnvSet(const EnvSet &) = delete;
    EnvSet &operator=(const EnvSet &) = delete;

private:
    const char *name;
    bool had;
    QByteArray old;
};

// Runs with another current folder while alive.
class InFolder
{
public:
    explicit InFolder(const QString &path)
        : old(QDir::currentPath())
    {
        QDir::setCurrent(path);
    }
    ~InFolder() { QDir::setCurrent(old); }
    InFolder(const InFolder &) = delete;
    InFolder &operator=(const InFolder &) = delete;

private:
    QString old;
};

} // namespace FileOpsHarness
