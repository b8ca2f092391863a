#pragma once

#include <QImage>
#include <QStringList>

class QMimeData;

// What the clipboard commands put on the clipboard: the picture's pixels as
// Save As would render them with the file's address beside them, or the
// paths of files as text (one per line) and as a uri-list. File managers
// take the uri-list, image editors the pixels, text fields the text.
class ClipboardCopy
{
public:
    // The image and the file's address (text/uri-list, and the path as
    // text); nullptr for a null image.
    static QMimeData *pictureData(const QImage &image, const QString &path);
    // The paths as text in the platform's spelling, one per line, and as a
    // uri-list; nullptr for no path.
    static QMimeData *pathData(const QStringList &paths);
    // Hands data to the application's clipboard (which then owns it).
    static bool put(QMimeData *data);
};
