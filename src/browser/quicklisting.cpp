#include "quicklisting.h"

#include "base/pathspelling.h"
#include "listingorder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Whether the name's bytes are all ASCII: such a name is its own text, one
// character a byte, so it is decoded, matched and compared on its bytes.
bool isAscii(const char *raw, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(raw[i]) >= 0x80)
            return false;
    }
    return true;
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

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
                const QString folded = filter.mid(2).toCaseFolded();
                suffixes.insert(folded);
                longestSuffix = qMax(longestSuffix, int(filter.size()) - 2);
                const QByteArray bytes = folded.toLatin1();
                if (isAscii(bytes.constData(), std::size_t(bytes.size()))
                    && QString::fromLatin1(bytes) == folded)
                    asciiSuffixes.emplace_back(bytes.constData(), std::size_t(bytes.size()));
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
        return matchesOthers(name);
    }

    // The same for an ASCII name, from its bytes: no text made for the
    // suffix; the wildcards, if any, still see the name.
    bool matchesAscii(const char *raw, std::size_t size, const QString &name) const
    {
        const char *dot = static_cast<const char *>(memrchr(raw, '.', size));
        if (dot) {
            const std::size_t length = size - std::size_t(dot + 1 - raw);
            if (length <= std::size_t(longestSuffix) && length <= 64) {
                char folded[64];
                for (std::size_t i = 0; i < length; ++i)
                    folded[i] = lowerAscii(dot[1 + i]);
                for (const std::string &suffix : asciiSuffixes) {
                    if (suffix.size() == length && suffix.compare(0, length, folded, length) == 0)
                        return true;
                }
            }
        }
        return matchesOthers(name);
    }

private:
    bool matchesOthers(const QString &name) const
    {
        // A pattern such as "*.tar.gz" spans more than the last suffix.
        for (const QRegularExpression &pattern : others) {
            if (pattern.match(name).hasMatch())
                return true;
        }
        return false;
    }

    QSet<QString> suffixes;
    // The suffixes whose folded form is ASCII, which alone an ASCII name
    // can end in.
    std::vector<std::string> asciiSuffixes;
    int longestSuffix = 0;
    QVector<QRegularExpression> others;
};

struct Entry
{
    QString name;
    // The name as the order compares it: its bytes (lowered when case is
    // ignored) for an ASCII name, else key.
    std::string bytes;
    QString key;
    bool folder = false;
    bool ascii = false;
};

// Compares ASCII bytes with UTF-16 text unit by unit, as QString::compare
// compares two texts.
int compareUnits(const std::string &bytes, const QString &text)
{
    const std::size_t common = std::min(bytes.size(), std::size_t(text.size()));
    for (std::size_t i = 0; i < common; ++i) {
        const ushort a = static_cast<unsigned char>(bytes[i]);
        const ushort b = text.at(int(i)).unicode();
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (bytes.size() == std::size_t(text.size()))
        return 0;
    return bytes.size() < std::size_t(text.size()) ? -1 : 1;
}

// The order's comparison of two sort keys: bytes against bytes where both
// names are ASCII (the same order their texts give), text otherwise.
int compareKeys(const Entry &a, const Entry &b)
{
    if (a.ascii && b.ascii)
        return a.bytes.compare(b.bytes);
    if (a.ascii)
        return compareUnits(a.bytes, b.key);
    if (b.ascii)
        return -compareUnits(b.bytes, a.key);
    return a.key.compare(b.key);
}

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
        const std::size_t size = strlen(raw);
        entry.ascii = isAscii(raw, size);
        entry.folder = folder;
        if (entry.ascii) {
            entry.name = QString::fromLatin1(raw, int(size));
            if (!folder && !patterns.matchesAscii(raw, size, entry.name))
                continue;
            entry.bytes.assign(raw, size);
        } else {
            entry.name = QFile::decodeName(raw);
            if (!folder && !patterns.matches(PathSpelling::matchable(entry.name)))
                continue;
        }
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
        for (Entry &entry : entries) {
            if (localeAware)
                entry.ascii = false;
            if (!entry.ascii)
                entry.key = ignoreCase ? entry.name.toLower() : entry.name;
            else if (ignoreCase)
                std::transform(entry.bytes.begin(),
                               entry.bytes.end(),
                               entry.bytes.begin(),
                               lowerAscii);
        }
        std::sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
            if (dirsFirst(a, b))
                return a.folder;
            const int r = localeAware ? a.key.localeAwareCompare(b.key) : compareKeys(a, b);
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
