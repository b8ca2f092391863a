#include "clipboardcopy.h"

#include "base/pathspelling.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace {
QList<QUrl> urlsOf(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        // The name's own bytes, also where they are not UTF-8.
        urls.append(QUrl::fromEncoded(PathSpelling::fileUrl(path).toLatin1()));
    return urls;
}
} // namespace

QMimeData *ClipboardCopy::pictureData(const QImage &image, const QString &path)
{
    if (image.isNull())
        return nullptr;
    QMimeData *data = new QMimeData;
    data->setImageData(image);
    if (!path.isEmpty()) {
        data->setUrls(urlsOf({path}));
        // Pasted as text, the path, not the file: URL the window system
        // would make of the uri-list.
        data->setText(QDir::toNativeSeparators(path));
    }
    return data;
}

QMimeData *ClipboardCopy::pathData(const QStringList &paths)
{
    if (paths.isEmpty())
        return nullptr;
    QMimeData *data = new QMimeData;
    // A text field takes the plain paths, not the file: URLs.
    data->setUrls(urlsOf(paths));
    QStringList native;
    for (const QString &path : paths)
        native.append(QDir::toNativeSeparators(path));
    data->setText(native.join(QLatin1Char('\n')));
    return data;
}

bool ClipboardCopy::put(QMimeData *data)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!data || !clipboard) {
        delete data;
        return false;
    }
    clipboard->setMimeData(data, QClipboard::Clipboard);
    return true;
}
