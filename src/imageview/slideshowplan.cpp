/*
 * Lays out the pictures of a slideshow and hands them out one at a time. begin() must run before
 * next(): it fills the fixed list, copies it into the current round and sets the position to the
 * picture on show. next() steps through the round and at its end stops, starts the same order
 * again or has a new one shuffled.
 */
#include "slideshowplan.h"

#include "base/appglobals.h"
#include "base/settingskeys.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {
// Adds the pictures of the folders below folder, not folder's own. Depth is 1 for the direct
// sub-folders, so those at depth 32 are still read and the call with 33 returns at once.
void addBelow(const QString &folder,
              const QStringList &nameFilters,
              int depth,
              QSet<QString> &seen,
              QStringList &out)
{
    if (depth > SlideshowPlan::deepest || out.size() >= SlideshowPlan::mostPictures)
        return;
    const QDir dir(folder);
    const QFileInfoList subfolders
            = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &sub : subfolders) {
        const QString canonical = sub.canonicalFilePath();
        // The canonical path is empty for a dangling link. For a link back up the tree it is one
        // already seen, which keeps the recursion from going round.
        if (canonical.isEmpty() || seen.contains(canonical))
            continue;
        seen.insert(canonical);
        const QDir inside(sub.filePath());
        const QFileInfoList files
                = inside.entryInfoList(nameFilters, QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &file : files) {
            if (out.size() >= SlideshowPlan::mostPictures)
                return;
            out.append(file.filePath());
        }
        addBelow(sub.filePath(), nameFilters, depth + 1, seen, out);
    }
}
} // namespace

SlideshowPlan::Options SlideshowPlan::stored()
{
    Options stored;
    stored.random = Keys::SlideRandom.read();
    stored.loop = Keys::SlideLoop.read();
    stored.subfolders = Keys::SlideSubfolders.read();
    return stored;
}

QStringList SlideshowPlan::subfolderPictures(const QString &folder, const QStringList &nameFilters)
{
    QStringList out;
    // The starting folder counts as seen, so a link to it from below does not add its pictures a
    // second time.
    QSet<QString> seen {QFileInfo(folder).canonicalFilePath()};
    addBelow(folder, nameFilters, 1, seen, out);
    return out;
}

void SlideshowPlan::begin(const QStringList &folderPictures,
                          const QString &folder,
                          const QString &start,
                          const Options &chosen,
                          quint32 seed)
{
    options = chosen;
    // The generator is seeded once and runs on through later rounds, so each shuffle continues the
    // same sequence.
    random.seed(seed);
    pictures = folderPictures;
    if (options.subfolders && AppGlobals::nameFilters)
        pictures += subfolderPictures(folder, *AppGlobals::nameFilters);
    order = pictures;
    position = std::max(0, int(order.indexOf(start)));
    if (options.random) {
        // The picture on show opens the first round; the rest follow in turn.
        std::shuffle(order.begin(), order.end(), random);
        // Index 0 needs no move, and -1 means the start is not in the list.
        const int at = order.indexOf(start);
        if (at > 0)
            order.move(at, 0);
        position = 0;
    }
}

void SlideshowPlan::shuffleRound(QString notFirst)
{
    order = pictures;
    std::shuffle(order.begin(), order.end(), random);
    // No picture twice in a row across the rounds.
    if (order.size() > 1 && order.first() == notFirst)
        order.swapItemsAt(0, order.size() - 1);
}

QString SlideshowPlan::next()
{
    if (order.isEmpty())
        return QString();
    // The position is the picture handed out last: with three pictures and position 0, two calls
    // give indexes 1 and 2, and the third reaches the end of the round.
    if (position + 1 < order.size())
        return order.at(++position);
    // The position stays on the last picture, so further calls also return the empty string.
    if (!options.loop)
        return QString();
    if (options.random)
        shuffleRound(order.at(position));
    position = 0;
    return order.first();
}
