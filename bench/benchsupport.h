#pragma once

// What the benchmark programs share.
//
// pointHomeAt points every per-user location of the benchmark process into a private
// folder (settings, data, cache, runtime), before the application object
// reads the environment, and runs offscreen unless a platform is named.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QObject>
#include <QString>

#include <algorithm>
#include <vector>

inline void pointHomeAt(const QString &path)
{
    qputenv("HOME", QFile::encodeName(path));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(path + QStringLiteral("/.local/share")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(path + QStringLiteral("/.cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path + QStringLiteral("/runtime")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QDir().mkpath(path + QStringLiteral("/runtime"));
    QFile::setPermissions(path + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

namespace Bench {
// The middle value of a run of measurements (the upper one of an even run).
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A photo-like picture: smooth gradients under per-pixel noise, so that it
// codes and decodes as a camera's picture does (seeded: the same every run).
inline QImage photoLike(const QSize &size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 27); // 0..31
            const int r = x * 200 / size.width() + noise;
            const int g = y * 200 / size.height() + (noise ^ 17);
            const int b = ((x + y) * 150 / (size.width() + size.height())) + 2 * noise;
            line[x] = qRgb(qMin(r, 255), qMin(g, 255), qMin(b, 255));
        }
    }
    return image;
}

// Watches a viewport for paint events.
class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// Runs the event loop until the watched viewport has painted, at most
// limitMs. processEvents returns only once the paint event has been handled.
inline bool waitForPaint(PaintWatch &watch, int limitMs = 10000)
{
    QElapsedTimer limit;
    limit.start();
    while (!watch.painted && limit.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return watch.painted;
}
} // namespace Bench
