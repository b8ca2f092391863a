#pragma once

// What the benchmark programs share.
//
// pointHomeAt points every per-user location of the benchmark process into a private
// folder (settings, data, cache, runtime), before the application object
// reads the environment, and runs offscreen unless a platform is named.

#include <QDir>
#include <QFile>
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
} // namespace Bench
