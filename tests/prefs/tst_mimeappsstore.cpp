#include "testmain.h"

#include "base/settingskeys.h"
#include "fixtures.h"
#include "giooracle.h"
#include "prefs/desktopentry.h"
#include "prefs/fileassoc.h"
#include "prefs/keyfile.h"
#include "prefs/mimeappsstore.h"
#include "prefs/prefdialog.h"
#include "promptlog.h"
#include "unwritable.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QSettings>

namespace {
using Fixtures::readBytes;
using Fixtures::writeBytes;

QString configHome()
{
    return TestHome::instance()->configHome();
}

QString listPath()
{
    return configHome() + QStringLiteral("/mimeapps.list");
}

// A desktop's own list is named after the desktop in lower case. It counts only while
// XDG_CURRENT_DESKTOP names GNOME, and then it takes precedence over mimeapps.list.
QString gnomeListPath()
{
    return configHome() + QStringLiteral("/gnome-mimeapps.list");
}

QString entryPath()
{
    return TestHome::instance()->dataHome() + QStringLiteral("/applications/") + DesktopEntry::id();
}

QString backup(const QString &ext)
{
    return QSettings().value(Keys::fileTypeBackup(ext), QStringLiteral("(absent)")).toString();
}

int associate(const QString &ext, QStringList *left = nullptr)
{
    QStringList list {ext};
    const int code = FileAssoc().associateAll(list);
    if (left)
        *left = list;
    return code;
}

int unassociate(const QString &ext)
{
    return FileAssoc().unassociate(ext);
}

const QByteArray own = DesktopEntry::id().toUtf8();

// Where a package puts the entry: the applications folder of the test's own
// system data folder, which the store and the desktop's tools both read.
QString installedFolder()
{
    return GioOracle::systemDataFolder() + QStringLiteral("/applications");
}

// The entry as a package installs it, for binary, with the folder's
// mimeinfo.cache made the way the package's trigger makes it.
bool installEntry(const QString &binary)
{
    KeyFile entry(DesktopEntry::installedEntry());
    entry.setValue("Desktop Entry", "Exec", binary.toUtf8() + " %f");
    entry.setValue("Desktop Entry", "TryExec", binary.toUtf8());
    if (!writeBytes(installedFolder() + QLatin1Char('/') + DesktopEntry::id(), entry.toBytes()))
        return false;
    return QProcess::execute(QStringLiteral("update-desktop-database"), {installedFolder()}) == 0;
}

// A stand-in for the program: writes its arguments to "started" beside it.
QString standInProgram()
{
    const QString path = TestHome::instance()->path() + QStringLiteral("/bin/viewer");
    if (!writeBytes(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/started\"\n")
        || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QString();
    return path;
}

QStringList handledTypes()
{
    QStringList types;
    const QList<QByteArray> items = KeyFile::listItems(
            KeyFile(DesktopEntry::installedEntry()).value("Desktop Entry", "MimeType"));
    for (const QByteArray &item : items)
        types.append(QString::fromLatin1(item));
    return types;
}
} // namespace

// Associations over the user's mimeapps.list and the program's desktop entry
// in a private home, with GLib's `gio mime` as the judge of what the desktop
// now opens a type with.
class TestMimeAppsStore : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestHome::reset();
        qunsetenv("XDG_CURRENT_DESKTOP");
        // Nothing installed but what a test installs.
        QDir(installedFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(installedFolder()));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(GioOracle::systemDataFolder()));
        QVERIFY(GioOracle::writeOtherApplication(QStringLiteral("earlier.desktop")));
        QVERIFY(GioOracle::writeOtherApplication(QStringLiteral("other.desktop")));
    }

    void associateThenUnassociate_data()
    {
        QTest::addColumn<QByteArray>("list");      // mimeapps.list before, "" for none
        QTest::addColumn<QByteArray>("gnomeList"); // gnome-mimeapps.list before, "" for none
        QTest::addColumn<QString>("before");       // gio's answer before
        QTest::addColumn<QString>("backedUp");
        QTest::addColumn<QString>("after"); // gio's answer after giving the type up
        // With no default of anyone's, gio falls back to the programs that
        // handle the type, which the program stays one of.
        QTest::newRow("no earlier default") << QByteArray() << QByteArray() << QString()
                                            << QStringLiteral("(absent)") << DesktopEntry::id();
        QTest::newRow("earlier default in mimeapps.list")
                << QByteArray("[Default Applications]\nimage/jpeg=earlier.desktop;\n")
                << QByteArray() << QStringLiteral("earlier.desktop")
                << QStringLiteral("earlier.desktop;") << QStringLiteral("earlier.desktop");
        QTest::newRow("desktop's own choice, removable")
                << QByteArray("[Default Applications]\nimage/jpeg=earlier.desktop;\n")
                << QByteArray("[Default "
                              "Applications]\nimage/jpeg=other.desktop\nimage/png=other.desktop\n")
                << QStringLiteral("other.desktop") << QStringLiteral("other.desktop")
                << QStringLiteral("other.desktop");
    }
    void associateThenUnassociate()
    {
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, gnomeList);
        QFETCH(QString, before);
        QFETCH(QString, backedUp);
        QFETCH(QString, after);
        if (!list.isEmpty())
            QVERIFY(writeBytes(listPath(), list));
        if (!gnomeList.isEmpty()) {
            QVERIFY(writeBytes(gnomeListPath(), gnomeList));
            qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        }
        QCOMPARE(GioOracle::defaultFor(QStringLiteral("image/jpeg")), before);

        QCOMPARE(associate(QStringLiteral(".jpg")), 0);
        QCOMPARE(GioOracle::defaultFor(QStringLiteral("image/jpeg")), DesktopEntry::id());
        QCOMPARE(backup(QStringLiteral(".jpg")), backedUp);
        QVERIFY(FileAssoc().isAssociated(QStringLiteral(".jpg")));
        QVERIFY(DesktopEntry::startsProgram(readBytes(entryPath()),
                                            QCoreApplication::applicationFilePath()));
        // One MIME type for .jpg and .jpeg: one line, and no backup for .jpeg.
        QCOMPARE(readBytes(listPath()).count("image/jpeg="), 1);
        QCOMPARE(backup(QStringLiteral(".jpeg")), QStringLiteral("(absent)"));
        if (!gnomeList.isEmpty()) // the desktop's other lines stay
            QCOMPARE(readBytes(gnomeListPath()),
                     QByteArray("[Default Applications]\nimage/png=other.desktop\n"));

        QCOMPARE(unassociate(QStringLiteral(".jpg")), 0);
        QCOMPARE(GioOracle::defaultFor(QStringLiteral("image/jpeg")), after);
        QVERIFY(!FileAssoc().isAssociated(QStringLiteral(".jpg")));
        QVERIFY2(!readBytes(listPath()).contains(own), readBytes(listPath()).constData());
        QCOMPARE(backup(QStringLiteral(".jpg")), QStringLiteral("(absent)"));
        if (gnomeList.isEmpty() && !list.isEmpty())
            QCOMPARE(readBytes(listPath()), list);
    }

    // Every line, group and comment the program has no business with comes
    // back byte for byte; giving the type up restores the file.
    void otherLinesUntouched_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QByteArray>("afterGivingUp");
        const QByteArray busy = "# the user's own notes\n"
                                "[Added Associations]\n"
                                "image/jpeg=earlier.desktop;other.desktop;\n"
                                "text/plain=editor.desktop;\n"
                                "\n"
                                "[Default Applications]\n"
                                "text/plain = editor.desktop\n"
                                "  image/png\t=other.desktop;\n"
                                "x-scheme-handler/http=browser.desktop\n"
                                "# keep me\n"
                                "\n"
                                "[Removed Associations]\n"
                                "image/gif=other.desktop;\n";
        QTest::newRow("groups, comments, spacing") << busy << busy;
        QTest::newRow("CRLF and no final newline")
                << QByteArray("[Default Applications]\r\nimage/png=other.desktop;\r\n# end")
                << QByteArray("[Default Applications]\r\nimage/png=other.desktop;\r\n# end");
        QTest::newRow("no defaults group")
                << QByteArray("[Added Associations]\nimage/png=other.desktop;\n")
                << QByteArray("[Added Associations]\nimage/png=other.desktop;\n\n[Default "
                              "Applications]\n");
        QTest::newRow("earlier default among the lines")
                << QByteArray("[Default Applications]\nimage/png=other.desktop;\n"
                              "image/jpeg = earlier.desktop;other.desktop;\nimage/gif=x.desktop\n")
                << QByteArray("[Default Applications]\nimage/png=other.desktop;\n"
                              "image/jpeg = earlier.desktop;other.desktop;\nimage/gif=x.desktop\n");
        QTest::newRow("lines no reader understands")
                << QByteArray("stray line\n[Default Applications]\nnot a key\n\xff\xfe\n")
                << QByteArray("stray line\n[Default Applications]\nnot a key\n\xff\xfe\n");
    }
    void otherLinesUntouched()
    {
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, afterGivingUp);
        QVERIFY(writeBytes(listPath(), list));
        QFile::setPermissions(listPath(), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(associate(QStringLiteral(".jpg")), 0);

        // Exactly one line names the program now; all others are as they were.
        QList<QByteArray> lines = readBytes(listPath()).split('\n');
        QList<QByteArray> changed;
        for (const QByteArray &line : lines) {
            if (line.contains(own))
                changed << line;
        }
        QCOMPARE(changed.size(), 1);
        QVERIFY2(changed.first().trimmed().startsWith("image/jpeg"), changed.first().constData());
        QVERIFY(MimeAppsStore().valueNames(QString::fromUtf8(changed.first().mid(
                                                   changed.first().indexOf('=') + 1)),
                                           DesktopEntry::id()));
        const QFile::Permissions mode = QFile::permissions(listPath());
        QVERIFY2((mode & QFile::WriteOwner)
                         && !(mode
                              & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther
                                 | QFile::WriteOther)),
                 qPrintable(QString::number(mode, 16)));

        QCOMPARE(unassociate(QStringLiteral(".jpg")), 0);
        QCOMPARE(readBytes(listPath()), afterGivingUp);
    }

    // A list kept elsewhere through a link (a folder of dotfiles) stays a link.
    void linkedListStaysALink()
    {
        const QString real
                = TestHome::instance()->path() + QStringLiteral("/dotfiles/mimeapps.list");
        QVERIFY(writeBytes(real, "[Default Applications]\nimage/png=other.desktop;\n"));
        QVERIFY(QFile::link(real, listPath()));
        QCOMPARE(associate(QStringLiteral(".png")), 0);
        QVERIFY(QFileInfo(listPath()).isSymLink());
        QVERIFY2(readBytes(real).contains("image/png=" + own), readBytes(real).constData());
        QCOMPARE(GioOracle::defaultFor(QStringLiteral("image/png")), DesktopEntry::id());
    }

    // The desktop's own choice cannot be removed: the warning, and checking
    // again keeps the real earlier default as the backup.
    void protectedDesktopChoiceKeepsTheBackup()
    {
        qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
        QVERIFY(writeBytes(listPath(), "[Default Applications]\nimage/png=earlier.desktop;\n"));
        QVERIFY(writeBytes(gnomeListPath(), "[Default Applications]\nimage/png=other.desktop;\n"));
        Unwritable locked(gnomeListPath());
        if (!locked.isActive())
            QSKIP("cannot make a file unwritable here");
        for (int round = 0; round < 2; ++round) {
            QStringList left;
            QCOMPARE(associate(QStringLiteral(".png"), &left), 2);
            QCOMPARE(left, QStringList {QStringLiteral(".png")});
            QCOMPARE(GioOracle::defaultFor(QStringLiteral("image/png")),
                     QStringLiteral("other.desktop"));
            QVERIFY2(backup(QStringLiteral(".png")) == QLatin1String("earlier.desktop;"),
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(backup(".png"))));
            QVERIFY(!FileAssoc().isAssociated(QStringLiteral(".png")));
        }
        locked.release();
        // The user changes it in the desktop's settings: the program's
        // default is in force, and giving it up restores the earlier one.
        QVERIFY(writeBytes(gnomeListPath(), "[Default Applications]\n"));
        QCOMPARE(GioOracle::defaultFor(QStringLiteral("image/png")), DesktopEntry::id());
        QVERIFY(FileAssoc().isAssociated(QStringLiteral(".png")));
        QCOMPARE(unassociate(QStringLiteral(".png")), 0);
        QCOMPARE(GioOracle::defaultFor(QStringLiteral("image/png")),
                 QStringLiteral("earlier.desktop"));
    }

    // Nothing can be written: the error code, and every file as it was.
    void unwritableGivesTheErrorWithNothingLost_data()
    {
        QTest::addColumn<QString>("locked"); // what is made unwritable
        QTest::newRow("read-only mimeapps.list") << QStringLiteral("list");
        QTest::newRow("its folder (the list itself is writable)") << QStringLiteral("config");
        QTest::newRow("the applications folder") << QStringLiteral("applications");
    }
    void unwritableGivesTheErrorWithNothingLost()
    {
        QFETCH(QString, locked);
        const QByteArray list = "# mine\n[Default Applications]\nimage/jpeg=earlier.desktop;\n";
        QVERIFY(writeBytes(listPath(), list));
        const QString applications = QFileInfo(entryPath()).absolutePath();
        QVERIFY(QDir().mkpath(applications));
        {
            // The program's own settings file (for the backups) exists, so
            // that only the list's own write can fail.
            QSettings settings;
            settings.setValue(QStringLiteral("Probe"), 1);
            settings.sync();
            QCOMPARE(settings.status(), QSettings::NoError);
        }
        const QString target = locked == QLatin1String("list")     ? listPath()
                               : locked == QLatin1String("config") ? configHome()
                                                                   : applications;
        {
            Unwritable guard(target);
            if (!guard.isActive())
                QSKIP("cannot make it unwritable here");
            QCOMPARE(associate(QStringLiteral(".jpg")), 1);
            // Through the dialog: the error, and the type is not marked done.
            PrefDialog dialog(nullptr, nullptr, nullptr);
            auto *types = dialog.findChild<QListWidget *>(QStringLiteral("listFileTypes"));
            types->item(0)->setCheckState(Qt::Checked);
            dialog.apply();
            QCOMPARE(PromptLog::instance().count(Prompts::Critical), 1);
            QVERIFY(PromptLog::instance().last().text.contains(QLatin1String("could not write")));
            dialog.apply();
            QCOMPARE(PromptLog::instance().count(Prompts::Critical), 2);
        }
        QCOMPARE(readBytes(listPath()), list);
        QCOMPARE(backup(QStringLiteral(".jpg")), QStringLiteral("(absent)"));
        QCOMPARE(GioOracle::defaultFor(QStringLiteral("image/jpeg")),
                 QStringLiteral("earlier.desktop"));
    }

    void movedProgramGetsItsEntryRewritten()
    {
        const QByteArray moved = DesktopEntry::forProgram(DesktopEntry::installedEntry(),
                                                          QStringLiteral("/opt/old place/varnel"));
        QVERIFY(writeBytes(entryPath(), moved));
        QCOMPARE(associate(QStringLiteral(".gif")), 0);
        QVERIFY(DesktopEntry::startsProgram(readBytes(entryPath()),
                                            QCoreApplication::applicationFilePath()));
        QCOMPARE(GioOracle::defaultFor(QStringLiteral("image/gif")), DesktopEntry::id());

        // An entry that already starts this binary is left as it is.
        QByteArray entry = readBytes(entryPath());
        entry += "X-Note=kept\n";
        QVERIFY(writeBytes(entryPath(), entry));
        QCOMPARE(associate(QStringLiteral(".bmp")), 0);
        QCOMPARE(readBytes(entryPath()), entry);
    }

    // WebP, AVIF, HEIF, JPEG XL and raw files reach the desktop under its MIME types.
    void laterFormatsReachTheDesktop_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("mime");
        QTest::newRow("webp") << ".webp"
                              << "image/webp";
        QTest::newRow("avif") << ".avif"
                              << "image/avif";
        QTest::newRow("heic") << ".heic"
                              << "image/heic";
        QTest::newRow("heif") << ".heif"
                              << "image/heif";
        QTest::newRow("jpeg xl") << ".jxl"
                                 << "image/jxl";
        QTest::newRow("dng") << ".dng"
                             << "image/x-adobe-dng";
        QTest::newRow("nef") << ".nef"
                             << "image/x-nikon-nef";
        QTest::newRow("cr3") << ".cr3"
                             << "image/x-canon-cr3";
    }
    void laterFormatsReachTheDesktop()
    {
        QFETCH(QString, ext);
        QFETCH(QString, mime);
        QCOMPARE(MimeAppsStore::mimeType(ext), mime);
        QCOMPARE(associate(ext), 0);
        QCOMPARE(GioOracle::defaultFor(mime), DesktopEntry::id());
    }

    // What the user does: check JPEG in the tab and Apply, later uncheck it.
    void fileTypesTabDrivesTheDesktop()
    {
        QVERIFY(writeBytes(listPath(), "[Default Applications]\nimage/jpeg=earlier.desktop\n"));
        {
            PrefDialog dialog(nullptr, nullptr, nullptr);
            auto *types = dialog.findChild<QListWidget *>(QStringLiteral("listFileTypes"));
            QCOMPARE(types->item(0)->checkState(), Qt::Unchecked);
            types->item(0)->setCheckState(Qt::Checked);
            dialog.accept();
        }
        QCOMPARE(PromptLog::instance().count(), 0);
        QCOMPARE(GioOracle::defaultFor(QStringLiteral("image/jpeg")), DesktopEntry::id());
        {
            PrefDialog dialog(nullptr, nullptr, nullptr);
            auto *types = dialog.findChild<QListWidget *>(QStringLiteral("listFileTypes"));
            QCOMPARE(types->item(0)->checkState(), Qt::Checked);
            types->item(0)->setCheckState(Qt::Unchecked);
            dialog.accept();
        }
        QCOMPARE(GioOracle::defaultFor(QStringLiteral("image/jpeg")),
                 QStringLiteral("earlier.desktop"));
        QCOMPARE(readBytes(listPath()),
                 QByteArray("[Default Applications]\nimage/jpeg=earlier.desktop\n"));
        // The registry is never opened here: QSettings would have made a file
        // named after its path in the working folder.
        const QStringList strays
                = QDir::current().entryList({QStringLiteral("HKEY*")}, QDir::AllEntries);
        QVERIFY2(strays.isEmpty(), qPrintable(strays.join(QLatin1String(", "))));
    }

    // Taking the types over leaves the program in GLib's lists of programs
    // for each of its types (what "Open With" offers): the installed entry
    // is used as it is, and a copy in the user's folder, where one is
    // needed, is listed in that folder's mimeinfo.cache.
    void openWithListsKeepTheProgram_data()
    {
        QTest::addColumn<QString>("installedFor"); // "" nothing installed, "self", "other"
        QTest::addColumn<bool>("earlierCopy");     // a copy from before, never listed
        QTest::addColumn<bool>("copy");            // a user copy afterwards
        QTest::newRow("installed for this binary") << "self" << false << false;
        QTest::newRow("installed for another binary") << "other" << false << true;
        QTest::newRow("nothing installed") << "" << false << true;
        QTest::newRow("installed, and an unlisted copy from before") << "self" << true << true;
    }
    void openWithListsKeepTheProgram()
    {
        QFETCH(QString, installedFor);
        QFETCH(bool, earlierCopy);
        QFETCH(bool, copy);
        const QString self = QCoreApplication::applicationFilePath();
        if (installedFor == QLatin1String("self"))
            QVERIFY(installEntry(self));
        else if (installedFor == QLatin1String("other"))
            QVERIFY(installEntry(standInProgram()));
        if (earlierCopy) {
            KeyFile entry(DesktopEntry::installedEntry());
            entry.setValue("Desktop Entry", "Exec", "\"" + self.toUtf8() + "\" %f");
            entry.remove("Desktop Entry", "TryExec");
            QVERIFY(writeBytes(entryPath(), entry.toBytes()));
        }

        for (int round = 0; round < 2; ++round) {
            QCOMPARE(associate(QStringLiteral(".jpg")), 0);
            QCOMPARE(QFileInfo::exists(entryPath()), copy);
            QCOMPARE(GioOracle::defaultFor(QStringLiteral("image/jpeg")), DesktopEntry::id());
            QVERIFY(FileAssoc().isAssociated(QStringLiteral(".jpg")));
            const QStringList types = handledTypes();
            QVERIFY(types.contains(QStringLiteral("image/png")));
            for (const QString &type : types) {
                QStringList registered;
                QStringList recommended;
                QVERIFY(GioOracle::applicationsFor(type, &registered, &recommended));
                QVERIFY2(registered.contains(DesktopEntry::id())
                                 && recommended.contains(DesktopEntry::id()),
                         qPrintable(QStringLiteral("round %1, %2: registered %3, recommended %4")
                                            .arg(round)
                                            .arg(type,
                                                 registered.join(QLatin1Char(' ')),
                                                 recommended.join(QLatin1Char(' ')))));
            }
        }
        if (copy) { // listed once per type, beside what the folder lists already
            const QByteArray cache = readBytes(QFileInfo(entryPath()).absolutePath()
                                               + QStringLiteral("/mimeinfo.cache"));
            QCOMPARE(cache.count(own), handledTypes().size());
        }

        // Giving the type up keeps the program among the type's programs.
        QCOMPARE(unassociate(QStringLiteral(".jpg")), 0);
        QStringList registered;
        QStringList recommended;
        QVERIFY(GioOracle::applicationsFor(QStringLiteral("image/jpeg"),
                                           &registered,
                                           &recommended));
        QVERIFY(registered.contains(DesktopEntry::id()));
    }

    // The user's folder lists other programs already: they keep their places,
    // and a type the entry no longer handles loses the program.
    void userCacheKeepsOtherPrograms()
    {
        const QString cachePath
                = QFileInfo(entryPath()).absolutePath() + QStringLiteral("/mimeinfo.cache");
        QVERIFY(writeBytes(cachePath,
                           "[MIME Cache]\nimage/jpeg=earlier.desktop;\n"
                           "text/plain=other.desktop;"
                                   + own
                                   + ";\n"
                                     "image/x-gone="
                                   + own + ";\n"));
        QCOMPARE(associate(QStringLiteral(".jpg")), 0);
        const KeyFile cache(readBytes(cachePath));
        QCOMPARE(cache.value("MIME Cache", "image/jpeg"), "earlier.desktop;" + own + ';');
        QCOMPARE(cache.value("MIME Cache", "text/plain"), QByteArray("other.desktop;"));
        QVERIFY(!cache.contains("MIME Cache", "image/x-gone"));
        QCOMPARE(cache.value("MIME Cache", "image/png"), own + ';');
    }

    // xdg-utils on a desktop they do not know (no XDG_CURRENT_DESKTOP) name
    // the program as the default and start it: they take the first word of
    // Exec as the program, quotes and all.
    void xdgUtilsOpenWithTheProgram_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("earlierCopy"); // a copy with the path quoted, as once written
        QTest::newRow("installed") << true << false;
        QTest::newRow("user copy") << false << false;
        QTest::newRow("installed, and a quoted copy from before") << true << true;
    }
    void xdgUtilsOpenWithTheProgram()
    {
        QFETCH(bool, installed);
        QFETCH(bool, earlierCopy);
        const QString program = standInProgram();
        QVERIFY(!program.isEmpty());
        if (installed)
            QVERIFY(installEntry(program));
        if (earlierCopy) {
            KeyFile entry(DesktopEntry::installedEntry());
            entry.setValue("Desktop Entry", "Exec", "\"" + program.toUtf8() + "\" %f");
            entry.setValue("Desktop Entry", "X-Note", "kept");
            entry.remove("Desktop Entry", "TryExec");
            QVERIFY(writeBytes(entryPath(), entry.toBytes()));
        }
        // What the desktop's tools made of the user's folder so far.
        const QString applications = QFileInfo(entryPath()).absolutePath();
        QVERIFY(QProcess::execute(QStringLiteral("update-desktop-database"), {applications}) == 0);
        QVERIFY(writeBytes(listPath(), "[Default Applications]\nimage/jpeg=earlier.desktop;\n"));
        QCOMPARE(GioOracle::xdgDefaultFor(QStringLiteral("image/jpeg")),
                 QStringLiteral("earlier.desktop"));

        AssocStore::setMaker([program] { return std::make_unique<MimeAppsStore>(program); });
        QCOMPARE(associate(QStringLiteral(".jpg")), 0);
        QCOMPARE(QFileInfo::exists(entryPath()), !installed || earlierCopy);
        if (earlierCopy) // the rest of the user's copy as it was
            QVERIFY(readBytes(entryPath()).contains("\nX-Note=kept"));
        QCOMPARE(GioOracle::xdgDefaultFor(QStringLiteral("image/jpeg")), DesktopEntry::id());

        const QString picture = TestHome::instance()->path() + QStringLiteral("/pictures/a.jpg");
        QVERIFY(QDir().mkpath(QFileInfo(picture).absolutePath()));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picture, "JPEG"));
        const QString marker = QFileInfo(program).absolutePath() + QStringLiteral("/started");
        QString output;
        QVERIFY2(GioOracle::xdgOpen(picture, &output), qPrintable(output));
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromUtf8(readBytes(marker)),
                                  picture + QLatin1Char('\n'),
                                  10000);
    }

    // Names from XDG_CURRENT_DESKTOP only ever name files in the config folder.
    void desktopNamesAreFileNames()
    {
        qputenv("XDG_CURRENT_DESKTOP", "../escape:KDE::.");
        const QStringList paths = MimeAppsStore().desktopListPaths();
        QCOMPARE(paths, QStringList {configHome() + QStringLiteral("/kde-mimeapps.list")});
    }
};

VARNEL_TEST_MAIN(TestMimeAppsStore)
#include "tst_mimeappsstore.moc"
