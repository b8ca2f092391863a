/*
 * Gives a test process its own home by creating a temporary folder, pointing HOME and the XDG
 * variables into it, and putting global program state back between tests. The constructor must run
 * before the application object, since the platform choice is read from the environment there, and
 * prepareApplication() after it. reset() reaches the live home through the static self pointer.
 */
#include "testhome.h"

#include "app/resources.h"
#include "browser/baseview.h"
#include "browser/folderlist.h"
#include "imageview/toolids.h"
#include "prefs/assocstore.h"
#include "prefs/prefdialog.h"
#include "promptlog.h"
#include "store/picstore.h"
#include "update/autoupdater.h"

#include <QApplication>
#include <QDir>
#include <QSettings>

#include <cstdlib>

namespace {
void pointAt(const char *variable, const QString &folder)
{
    QDir().mkpath(folder);
    qputenv(variable, QFile::encodeName(folder));
}

// Removes the contents but keeps the folder itself, so the path held in the environment stays
// valid.
void emptyFolder(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    // System is needed to list dangling links, pipes and sockets too, which would otherwise stay
    // behind.
    const QStringList entries
            = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        QFileInfo info(dir, entry);
        // A link to a folder is removed as a link, so the files in its target survive.
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
}
} // namespace

TestHome::TestHome()
    : dir(QDir::tempPath() + QStringLiteral("/varnel-test-XXXXXX"))
{
    // Without a folder dir.path() is empty, and the paths below would land in the root, such as
    // "/.config".
    if (!dir.isValid())
        std::abort();
    self = this;
    pointAt("HOME", dir.path());
    pointAt("XDG_CONFIG_HOME", dir.path() + QStringLiteral("/.config"));
    pointAt("XDG_DATA_HOME", dir.path() + QStringLiteral("/.local/share"));
    pointAt("XDG_CACHE_HOME", dir.path() + QStringLiteral("/.cache"));
    const QString runtime = dir.path() + QStringLiteral("/runtime");
    pointAt("XDG_RUNTIME_DIR", runtime);
    // The XDG rules demand a runtime folder that only its owner can access (mode 0700).
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A platform already set in the environment wins, so tests can also be run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

TestHome::~TestHome()
{
    if (self == this)
        self = nullptr;
}

QString TestHome::dataHome() const
{
    return dir.path() + QStringLiteral("/.local/share");
}

QString TestHome::configHome() const
{
    return dir.path() + QStringLiteral("/.config");
}

QString TestHome::cacheHome() const
{
    return dir.path() + QStringLiteral("/.cache");
}

void TestHome::prepareApplication()
{
    // The QSettings() objects in reset() find their file through these two names.
    QCoreApplication::setOrganizationName(QStringLiteral("Talvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Varnel"));
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    initResources();
    PromptLog::install();
    // The window waits for a folder's listing as long as it takes, as it
    // does on an idle machine: a loaded or sanitized run must not turn the
    // tests into tests of a listing that arrives later (those set their own).
    FolderList::listingPatience = listingPatience;
}

void TestHome::reset()
{
    FolderList::releaseAll();
    FolderList::setCurrentFolderList(nullptr);
    // The store next: its connection must be gone before its file is removed.
    PicStore::resetInstance();
    QSettings().clear();
    QSettings().sync();
    // Null in a child process that made no TestHome, so the parent's folders are not emptied from
    // there. The runtime folder is left as it is.
    if (self) {
        emptyFolder(self->dataHome());
        emptyFolder(self->configHome());
        emptyFolder(self->cacheHome());
    }
    PromptLog::instance().clear();
    PrefDialog::initPrefs();
    ToolId::current = ToolId::None;
    ToolId::previous = ToolId::None;
    BaseView::setWindowModeValue(BaseView::Windowed);
    // Drops makers that a test installed, whose lambdas would otherwise serve the next test.
    AutoUpdater::setMaker(nullptr);
    AssocStore::setMaker(nullptr);
}
