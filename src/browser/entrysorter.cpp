#include "entrysorter.h"

#include "base/pathspelling.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

namespace {

// The keys of one entry. std::sort moves these small records, and the result
// is taken from the iterator's list through index. Qt's sort is not stable, so
// the order of entries that compare equal (a.jpg and A.jpg ignoring case)
// depends on the starting order and on every comparison giving the answer
// QDir's would: the records start in the iterator's order and the comparator
// below answers as QDir's does for every pair.
struct SortItem
{
    // By time: the wall-clock modification time in ms, read as if it were
    // UTC (QDir relabels the local time as UTC before comparing). By size: bytes.
    qint64 key = 0;
    // By time: false when the time could not be read. QDateTime::msecsTo
    // gives 0 for an invalid time, so such an entry ties with any other.
    bool keyValid = true;
    bool isDir = false;
    int index = 0;
};

// Lower-cased (with IgnoreCase) names and suffixes, filled on first use as
// QDir fills its own caches: a time order needs names only for ties.
class TextKeys
{
public:
    TextKeys(const QFileInfoList &infos, bool ignoreCase)
        : infos(infos)
        , ignoreCase(ignoreCase)
        , names(infos.size())
        , suffixes(infos.size())
    { }

    const QString &name(int i)
    {
        QString &key = names[i];
        if (key.isNull())
            key = ignoreCase ? infos.at(i).fileName().toLower() : infos.at(i).fileName();
        return key;
    }

    const QString &suffix(int i)
    {
        QString &key = suffixes[i];
        if (key.isNull()) {
            key = ignoreCase ? infos.at(i).suffix().toLower() : infos.at(i).suffix();
            // A file without a suffix has an empty, not a null, key; keep it
            // from being read again.
            if (key.isNull())
                key = QLatin1String("");
        }
        return key;
    }

private:
    const QFileInfoList &infos;
    const bool ignoreCase;
    std::vector<QString> names;
    std::vector<QString> suffixes;
};

class Comparator
{
public:
    Comparator(QDir::SortFlags flags, TextKeys *text)
        : flags(flags)
        , sortBy(int(flags & QDir::SortByMask) | int(flags & QDir::Type))
        , text(text)
    { }

    bool operator()(const SortItem &a, const SortItem &b) const
    {
        if ((flags & QDir::DirsFirst) && a.isDir != b.isDir)
            return a.isDir;
        if ((flags & QDir::DirsLast) && a.isDir != b.isDir)
            return !a.isDir;

        // Time, Size and Type decide first; any other combination (Time with
        // Type among them) falls through to the name.
        qint64 r = 0;
        switch (sortBy) {
        case QDir::Time:
            if (a.keyValid && b.keyValid)
                r = b.key - a.key;
            break;
        case QDir::Size:
            r = b.key - a.key;
            break;
        case QDir::Type:
            r = compare(text->suffix(a.index), text->suffix(b.index));
            break;
        default:
            break;
        }
        if (r == 0)
            r = compare(text->name(a.index), text->name(b.index));
        return (flags & QDir::Reversed) ? r > 0 : r < 0;
    }

private:
    int compare(const QString &a, const QString &b) const
    {
        return (flags & QDir::LocaleAware) ? a.localeAwareCompare(b) : a.compare(b);
    }

    QDir::SortFlags flags;
    int sortBy;
    TextKeys *text;
};

// Qt's own value: the local modification time relabelled as UTC. It costs
// several time-zone look-ups per entry, so it is the fallback only.
void readTimeThroughQt(const QFileInfo &info, SortItem *item)
{
    QDateTime modified = info.lastModified();
    modified.setTimeSpec(Qt::UTC);
    item->keyValid = modified.isValid();
    item->key = item->keyValid ? modified.toMSecsSinceEpoch() : 0;
}

#ifdef Q_OS_UNIX
// Reads the same value as readTimeThroughQt with one stat and one
// localtime_r. Qt converts times from 1970 up to the end of 2037 with
// localtime_r and keeps the millisecond; earlier and later times go through
// rules of its own, so they, and anything stat cannot read here, are left to
// Qt. Returns false when it left the value to the caller.
bool readTimeDirectly(int folderFd, const QFileInfo &info, SortItem *item)
{
    // The last second that Qt hands to localtime_r, 2037-12-31T23:59:59Z.
    constexpr qint64 lastDirectMs = 2145916799LL * 1000;
    constexpr qint64 msPerDay = 86400000;
    static const qint64 epochDay = QDate(1970, 1, 1).toJulianDay();

    struct stat st;
    // Follows symbolic links, as QFileInfo does.
    if (fstatat(folderFd, QFile::encodeName(info.fileName()).constData(), &st, 0) != 0)
        return false;
    // Qt truncates the nanoseconds to whole ms.
    const qint64 utcMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    if (utcMs < 0 || utcMs > lastDirectMs)
        return false;
    const time_t seconds = time_t(utcMs / 1000);
    struct tm local;
    // A leap second (a "right/" zone) would make Qt's QTime invalid.
    if (!localtime_r(&seconds, &local) || local.tm_sec > 59)
        return false;
    const QDate day(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    item->key = (day.toJulianDay() - epochDay) * msPerDay
                + ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * qint64(1000)
                + utcMs % 1000;
    item->keyValid = true;
    return true;
}
#endif

void readTimes(const QString &folder, const QFileInfoList &infos, std::vector<SortItem> &items)
{
#ifdef Q_OS_UNIX
    // Qt calls tzset() before every conversion; once per listing sees the
    // same zone without reading the zone file for each entry.
    tzset();
    const int folderFd
            = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (SortItem &item : items) {
        const QFileInfo &info = infos.at(item.index);
        if (folderFd < 0 || !readTimeDirectly(folderFd, info, &item))
            readTimeThroughQt(info, &item);
    }
    if (folderFd >= 0)
        ::close(folderFd);
#else
    Q_UNUSED(folder)
    for (SortItem &item : items)
        readTimeThroughQt(infos.at(item.index), &item);
#endif
}

// The name filters as QDirIterator applies them (case as the filters say,
// folders exempt with AllDirs), on the name made matchable first: Qt's own
// matching finds nothing in a name holding bytes that are not UTF-8, and such
// a picture would be left out of its folder without a sign.
class NameFilters
{
public:
    NameFilters(const QStringList &patterns, QDir::Filters filters)
        : foldersExempt(filters & QDir::AllDirs)
    {
        const QRegularExpression::PatternOptions options
                = (filters & QDir::CaseSensitive) ? QRegularExpression::NoPatternOption
                                                  : QRegularExpression::CaseInsensitiveOption;
        for (const QString &pattern : patterns)
            expressions.append(
                    QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                       options));
    }

    bool accepts(const QFileInfo &info) const
    {
        if (expressions.isEmpty() || (foldersExempt && info.isDir()))
            return true;
        const QString name = PathSpelling::matchable(info.fileName());
        for (const QRegularExpression &expression : expressions) {
            if (expression.match(name).hasMatch())
                return true;
        }
        return false;
    }

private:
    QList<QRegularExpression> expressions;
    bool foldersExempt;
};

} // namespace

QFileInfoList EntrySorter::list(const QString &path,
                                const QStringList &nameFilters,
                                QDir::Filters filters,
                                QDir::SortFlags sort)
{
    // QDir replaces "no value" arguments by its own defaults; take them from
    // a QDir made as the caller's would be.
    const QDir dir(path);
    if (filters == QDir::NoFilter)
        filters = dir.filter();
    if (sort == QDir::NoSort)
        sort = dir.sorting();

    QFileInfoList infos;
    const NameFilters names(nameFilters, filters);
    QDirIterator it(dir.path(), filters);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (names.accepts(info))
            infos.append(info);
    }
    const int count = infos.size();
    if (count < 2 || (sort & QDir::SortByMask) == QDir::Unsorted)
        return infos;

    std::vector<SortItem> items(count);
    const bool dirsMatter = sort & (QDir::DirsFirst | QDir::DirsLast);
    for (int i = 0; i < count; ++i) {
        items[i].index = i;
        if (dirsMatter)
            items[i].isDir = infos.at(i).isDir();
    }
    const int sortBy = int(sort & QDir::SortByMask) | int(sort & QDir::Type);
    if (sortBy == QDir::Time) {
        readTimes(dir.path(), infos, items);
    } else if (sortBy == QDir::Size) {
        for (SortItem &item : items)
            item.key = infos.at(item.index).size();
    }

    TextKeys text(infos, sort & QDir::IgnoreCase);
    std::sort(items.begin(), items.end(), Comparator(sort, &text));

    QFileInfoList sorted;
    sorted.reserve(count);
    for (const SortItem &item : items)
        sorted.append(infos.at(item.index));
    return sorted;
}
