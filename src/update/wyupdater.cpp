#include "wyupdater.h"

#include "base/settingskeys.h"
#include "detachedprogram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
// The maker's download host, over a secure transport; the path and the form
// of the argument are what the updater's configuration expects.
const char betaServerUrl[] = "https://downloads.talvane.example/winupdates/wyserverbeta.wys";

// A candidate is taken only if it is a regular file that may be run: a folder,
// a device, a pipe or a plain document of that name is no updater.
QString acceptable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || !info.isExecutable())
        return QString();
    const QString resolved = info.canonicalFilePath();
    const QFileInfo target(resolved);
    if (resolved.isEmpty() || !target.isFile() || !target.isExecutable())
        return QString();
    return resolved;
}
} // namespace

WyUpdater::WyUpdater(QObject *parent)
    : QObject(parent)
{
    if (!applicationDir || !today)
        resetSeams();
}

// A running updater is left running: it may be installing.
WyUpdater::~WyUpdater() = default;

void WyUpdater::resetSeams()
{
    applicationDir = [] { return QCoreApplication::applicationDirPath(); };
    today = [] { return QDate::currentDate(); };
}

QString WyUpdater::programName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("wyUpdate.exe");
#else
    return QStringLiteral("wyUpdate");
#endif
}

QString WyUpdater::betaServerArgument()
{
    return QStringLiteral("-server=\"%1\"").arg(QLatin1String(betaServerUrl));
}

QString WyUpdater::findProgram()
{
    const QString folder
            = applicationDir ? applicationDir() : QCoreApplication::applicationDirPath();
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return QString();
    const QString beside = acceptable(QDir(folder).filePath(programName()));
    if (!beside.isEmpty())
        return beside;
    // Two folders up, then "includes"; when that folder is not there, there
    // is no second place (never the folder two levels up itself).
    return acceptable(QDir::cleanPath(folder + QStringLiteral("/../../includes/") + programName()));
}

bool WyUpdater::available() const
{
    return !findProgram().isEmpty();
}

void WyUpdater::checkIfDue()
{
    QSettings settings;
    const QDate last = settings.value(Keys::UpdateLastCheckDate.key()).toDate();
    const int interval
            = settings.value(Keys::UpdateInterval.key(), Keys::UpdateInterval.fallback).toInt();
    if (interval < 0)
        return; // automatic checks are off
    const QDate now = today();
    if (!last.isValid()) {
        // Never checked: the next start finds the check due.
        settings.setValue(Keys::UpdateLastCheckDate.key(), now.addDays(-interval));
        return;
    }
    if (now >= last.addDays(interval))
        checkForUpdates(true, false);
}

void WyUpdater::checkForUpdates(bool quick, bool beta)
{
    Keys::UpdateLastCheckDate.write(today());
    quickCheck = quick;
    betaServer = beta;
    runUpdater();
}

void WyUpdater::runUpdater()
{
    if (process)
        return; // one updater at a time
    // No program, no process: a later check, once the program is there, runs it.
    const QString program = findProgram();
    if (program.isEmpty())
        return;
    QStringList arguments;
    if (quickCheck)
        arguments << QStringLiteral("/quickcheck");
    if (betaServer)
        arguments << betaServerArgument();
    DetachedProgram *run = new DetachedProgram(this);
    if (!run->start(program, arguments)) {
        delete run; // failed to start: nothing is left running
        return;
    }
    process = run;
    connect(run, &DetachedProgram::finished, this, &WyUpdater::processFinished);
}

void WyUpdater::processFinished()
{
    if (!process)
        return;
    process->deleteLater();
    process = nullptr;
}
