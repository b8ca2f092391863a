#include "quicklisting.h"

#include "base/pathspelling.h"
#include "listingorder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The name patterns, matched as QDir matches them (ignoring case): most are
// "*.suffix", looked up as a suffix; the others as wildcards.
class Patterns
{
public:
    explicit Patterns(const QStringList &filters)
    {
        static const QRegularExpression plainSuffix(QStringLiteral("^\\*\\.[^*?\\[\\]]+$"));
        for (const QString &filter : filters) {
            if (plainSuffix.match(filter).hasMatch()) {
                suffixes.insert(filter.mid(2).toCaseFolded());
                longestSuffix = qMax(longestSuffix, int(filter.size()) - 2);
            } else {
                others.append(
                        QRegularExpression(QRegularExpression::wildcardToRegularExpression(filter),
                                           QRegularExpression::CaseInsensitiveOption));
            }
        }
    }

    bool matches(const QString &name) const
    {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0 && name.size() - dot - 1 <= longestSuffix
            && suffixes.contains(name.mid(dot + 1).toCaseFolded()))
            return true;
        // A pattern such as "*.tar.gz" spans more than the last suffix.
        for (const QRegularExpression &pattern : others) {
            if (pattern.match(name).hasMatch())
                return true;
        }
        return false;
    }

private:
    QSet<QString> suffixes;
    int longestSuffix = 0;
    QVector<QRegularExpression> others;
};

struct Entry
{
    QString name;
    QString key; // the name as the order compares it
    bool folder = false;
};

} // namespace

bool QuickListing::ordersByName(int order)
{
    const ListingOrder::Kind kind = ListingOrder::kindOf(order);
    if (kind == ListingOrder::Natural)
        return true;
    return kind == ListingOrder::Specified && (order & QDir::SortByMask) == QDir::Name
           && !(order & QDir::Type);
}

bool QuickListing::list(const QString &path,
                        const QStringList &nameFilters,
                        int order,
                        bool withFolders,
                        QStringList &names,
                        QVector<bool> &folders)
{
    names.clear();
    folders.clear();
    if (!ordersByName(order))
        return false;
    DIR *dir = opendir(QFile::encodeName(path).constData());
    if (!dir)
        return false;
    const int fd = dirfd(dir);
    const Patterns patterns(nameFilters);
    std::vector<Entry> entries;
    while (const dirent *found = readdir(dir)) {
        const char *raw = found->d_name;
        const bool parent = raw[0] == '.' && raw[1] == '.' && raw[2] == '\0';
        // Hidden entries are not listed, nor ".", nor ".." without folders.
        if (raw[0] == '.' && !(parent && withFolders))
            continue;
        bool folder = found->d_type == DT_DIR;
        bool file = found->d_type == DT_REG;
        if (found->d_type == DT_UNKNOWN || found->d_type == DT_LNK) {
            // Links are listed as what they lead to, as the exact listing does.
            struct stat status
            {
            };
            if (fstatat(fd, raw, &status, 0) != 0)
                continue;
            folder = S_ISDIR(status.st_mode);
            file = S_ISREG(status.st_mode);
        }
        if (folder ? !withFolders : !file)
            continue;
        Entry entry;
        entry.name = QFile::decodeName(raw);
        entry.folder = folder;
        if (!folder && !patterns.matches(PathSpelling::matchable(entry.name)))
            continue;
        entries.push_back(std::move(entry));
    }
    closedir(dir);

    const bool reversed = order & QDir::Reversed;
    const auto dirsFirst = [withFolders](const Entry &a, const Entry &b) {
        return withFolders && a.folder != b.folder;
    };
    if (ListingOrder::kindOf(order) == ListingOrder::Natural) {
        std::sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
            if (dirsFirst(a, b))
                return a.folder;
            const int r = ListingOrder::naturalCompare(a.name, b.name);
            return reversed ? r > 0 : r < 0;
        });
    } else {
        const bool ignoreCase = order & QDir::IgnoreCase;
        const bool localeAware = order & QDir::LocaleAware;
        for (Entry &entry : entries)
            entry.key = ignoreCase ? entry.name.toLower() : entry.name;
        std::sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
            if (dirsFirst(a, b))
                return a.folder;
            const int r = localeAware ? a.key.localeAwareCompare(b.key) : a.key.compare(b.key);
            return reversed ? r > 0 : r < 0;
        });
    }
    names.reserve(int(entries.size()));
    folders.reserve(int(entries.size()));
    // ".." leads, as in the exact listing.
    for (const Entry &entry : entries) {
        if (entry.folder && entry.name == QLatin1String("..")) {
            names.append(entry.name);
            folders.append(true);
        }
    }
    for (const Entry &entry : entries) {
        if (entry.folder && entry.name == QLatin1String(".."))
            continue;
        names.append(entry.name);
        folders.append(entry.folder);
    }
    return true;
}
