#pragma once

#include <QString>
#include <QStringList>

class QUrl;

// The one spelling of a path that the program keys folder listings and store
// rows by, shows in titles and keeps as "RecentDirectory": absolute, clean
// (".", "..", doubled and trailing separators resolved) and, where the path
// exists, with symbolic links resolved. One folder thus has one spelling
// however it was reached (a relative path from a shell, a link, the browser,
// the Open dialog), and two folders never share one. Every path that comes
// from outside (command line, drops, dialogs, settings) goes through here
// before it is compared, stored or shown.
//
// A folder's own spelling resolves every link on the way (canonical); an
// entry of a folder (a picture, a sub-folder as the browser lists it) is
// spelled as its folder's canonical path plus its own name, so that a link
// lying in a folder is named as the link, not as what it points to.
namespace PathSpelling {

// The canonical spelling of a folder or file path, resolved against the
// current folder when relative. The part of a path that does not exist (a
// file just removed or renamed) is kept, cleaned, after the canonical
// spelling of the part that does. Empty for an empty path.
QString canonical(const QString &path);

// An entry's spelling: the canonical spelling of its folder, then its name.
QString entry(const QString &path);
QStringList entries(const QStringList &paths);

// The canonical spelling of the folder a file path lies in.
QString folderOf(const QString &filePath);

// The entry called name in a folder spelled canonically.
QString join(const QString &folder, const QString &name);

// Absolute and clean, but with links left as they are.
QString absolute(const QString &path);

// The name as text that pattern matching (QRegularExpression, QDir::match)
// takes: each byte of a name that is not valid UTF-8 (kept in the name as a
// lone surrogate, see FileNameCodec) shown as U+FFFD. For matching only: the
// result names no file.
QString matchable(const QString &name);

// The local file a file: URL names (a drop, a file manager), its
// percent-encoded bytes taken as the file system's: QUrl::toLocalFile reads
// them as UTF-8 and gives U+FFFD, another file's name, for the rest. Empty
// for a URL that names no local file.
QString localFile(const QUrl &url);

// The file: URL, encoded, of a local file for other programs (a desktop
// entry's %u, the file manager, the wallpaper settings): the bytes of a name
// that is not valid UTF-8 percent-encoded as they are, where QUrl would
// give the URL of another name. localFile reads it back.
QString fileUrl(const QString &path);

// Whether two spellings name one path: exactly equal, or equal but for letter
// case where file names ignore it (Windows).
bool same(const QString &a, const QString &b);

} // namespace PathSpelling
