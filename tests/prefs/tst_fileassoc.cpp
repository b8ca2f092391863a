/*
 * Runs FileAssoc against an INI file in a test folder instead of the registry. The tests seed that
 * file with store() or the program's own settings directly, call associateAll() or unassociate()
 * on a newly built FileAssoc, and look at the outcome through read() and backup(), which open the
 * settings afresh. All helpers share registryPath, which init() sets before each test. The return
 * codes checked are 0 for success, 1 for a store that cannot be written, and 2 when Explorer keeps
 * a protected choice; in that last case the extension also stays in the list given to
 * associateAll().
 */
#include "testmain.h"

#include "base/settingskeys.h"
#include "fixtures.h"
#include "prefs/fileassoc.h"
#include "registrystandin.h"
#include "testfolder.h"
#include "unwritable.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {
const QString jpgDefault = RegistryStore::extDefaultKey(QStringLiteral(".jpg"));
const QString jpegDefault = RegistryStore::extDefaultKey(QStringLiteral(".jpeg"));
const QString pngDefault = RegistryStore::extDefaultKey(QStringLiteral(".png"));
// The key as a whole, which tests name as protected or remove; pngChoiceId is the value in which
// the chosen prog-id is stored and read.
const QString pngChoice = RegistryStore::userChoiceKey(QStringLiteral(".png"));
const QString pngChoiceId = RegistryStore::userChoiceProgIdKey(QStringLiteral(".png"));

// Every key of an INI file with its value, for messages and comparisons.
QString dump(QSettings &settings)
{
    // Brings in what other QSettings objects have written to the same file, so the listing is
    // current.
    settings.sync();
    QStringList lines;
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys)
        lines << key + QLatin1Char('=') + settings.value(key).toString();
    return lines.join(QLatin1String("; "));
}
} // namespace

// FileAssoc over the INI stand-in of the registry branch: the keys written
// and removed, the backups in the program's own settings, protected keys of
// Explorer's per-user choice, and writes that fail.
class TestFileAssoc : public QObject
{
    Q_OBJECT

    TestFolder dir;
    // Empty until init() fills it, so no helper may be used before that.
    QString registryPath;

    // Gives a new object on each call. Its destructor writes pending changes to the file, so how
    // long the caller keeps it decides when they land.
    std::unique_ptr<QSettings> registry()
    {
        return std::make_unique<QSettings>(registryPath, QSettings::IniFormat);
    }
    FileAssoc assoc(const QStringList &protectedKeys = {})
    {
        return FileAssoc(std::make_unique<RegistryStandIn>(registryPath, protectedKeys));
    }
    void store(const QString &key, const QString &value)
    {
        // The object dies at the end of the function and so flushes the value. Tests that compare
        // the raw bytes of the file rely on this.
        auto settings = registry();
        settings->setValue(key, value);
    }
    // The fallback text tells a missing key from one that is present but empty, which would read
    // as "".
    QString read(const QString &key)
    {
        return registry()->value(key, QStringLiteral("(absent)")).toString();
    }
    static QString backup(const QString &ext)
    {
        QSettings settings;
        return settings.value(Keys::fileTypeBackup(ext), QStringLiteral("(absent)")).toString();
    }

private slots:
    // Qt Test calls this before every test function and again for each data row, so no row sees
    // the keys of another.
    void init()
    {
        TestHome::reset();
        QVERIFY(dir.clear());
        // The file gets a subfolder of its own, so that failedWritesAreReported() can lock that
        // folder and leave the rest of the test folder alone.
        registryPath = dir.filePath(QStringLiteral("registry/HKCU-Software.ini"));
        QDir().mkpath(QFileInfo(registryPath).absolutePath());
    }

    // Only ".jpg" is ever passed in; the ".jpeg" keys must appear and disappear along with it.
    void jpegGoesWithJpgBothWays()
    {
        {
            FileAssoc fa = assoc();
            QStringList add {QStringLiteral(".jpg")};
            QCOMPARE(fa.associateAll(add), 0);
            // The list is an in-out argument: extensions that were taken are removed from it, so
            // empty means nothing was refused.
            QVERIFY(add.isEmpty());
        }
        QCOMPARE(read(jpgDefault), QStringLiteral("Varnel.jpg"));
        QCOMPARE(read(jpegDefault), QStringLiteral("Varnel.jpeg"));
        for (const char *ext : {".jpg", ".jpeg"}) {
            const QString e = QLatin1String(ext);
            QCOMPARE(read(RegistryStore::openCommandKey(e)), RegistryStore::openCommand());
            QCOMPARE(read(RegistryStore::defaultIconKey(e)), RegistryStore::iconValue(e));
        }
        // The expected ending is the closing quote of the program path, a space and the quoted %1,
        // so that paths with spaces stay one argument.
        QVERIFY(RegistryStore::openCommand().endsWith(QLatin1String("\" \"%1\"")));
        QVERIFY(RegistryStore::iconValue(QStringLiteral(".jpg"))
                        .endsWith(QLatin1String("jpg.ico, 0")));
        QVERIFY(assoc().isAssociated(QStringLiteral(".jpg")));

        // There was no default before, so there is nothing to put back and both values are
        // removed.
        QCOMPARE(assoc().unassociate(QStringLiteral(".jpg")), 0);
        QCOMPARE(read(jpgDefault), QStringLiteral("(absent)"));
        QCOMPARE(read(jpegDefault), QStringLiteral("(absent)"));
        // The prog-id's own keys stay.
        QCOMPARE(read(RegistryStore::openCommandKey(QStringLiteral(".jpg"))),
                 RegistryStore::openCommand());
        QVERIFY(!assoc().isAssociated(QStringLiteral(".jpg")));
    }

    // Follows one value round: PaintApp.png moves from the default to the backup, then returns to
    // the default, and the used backup is deleted.
    void earlierProgIdComesBack()
    {
        store(pngDefault, QStringLiteral("PaintApp.png"));
        QStringList add {QStringLiteral(".png")};
        QCOMPARE(assoc().associateAll(add), 0);
        QCOMPARE(read(pngDefault), QStringLiteral("Varnel.png"));
        QCOMPARE(backup(QStringLiteral(".png")), QStringLiteral("PaintApp.png"));

        QCOMPARE(assoc().unassociate(QStringLiteral(".png")), 0);
        QCOMPARE(read(pngDefault), QStringLiteral("PaintApp.png"));
        QCOMPARE(backup(QStringLiteral(".png")), QStringLiteral("(absent)"));
    }

    void existingCommandIsLeftAsItIs()
    {
        const QString command = RegistryStore::openCommandKey(QStringLiteral(".bmp"));
        const QString icon = RegistryStore::defaultIconKey(QStringLiteral(".bmp"));
        // Differs from RegistryStore::openCommand() on purpose, so an overwrite would show.
        store(command, QStringLiteral("\"C:\\old place\\varnel.exe\" \"%1\""));
        store(icon, QStringLiteral("C:\\old place\\icons\\bmp.ico, 0"));
        QStringList add {QStringLiteral(".bmp")};
        QCOMPARE(assoc().associateAll(add), 0);
        QCOMPARE(read(command), QStringLiteral("\"C:\\old place\\varnel.exe\" \"%1\""));
        QCOMPARE(read(icon), QStringLiteral("C:\\old place\\icons\\bmp.ico, 0"));
    }

    // Two earlier handlers compete here. Explorer's choice, PhotoApp.png, wins over the Classes
    // default, PaintApp.png, and is what unassociate() later writes as the default.
    void deletableExplorerChoiceBecomesTheBackup()
    {
        store(pngDefault, QStringLiteral("PaintApp.png"));
        store(pngChoiceId, QStringLiteral("PhotoApp.png"));
        QStringList add {QStringLiteral(".png")};
        QCOMPARE(assoc().associateAll(add), 0);
        QVERIFY(add.isEmpty());
        QCOMPARE(read(pngChoiceId), QStringLiteral("(absent)"));
        QCOMPARE(backup(QStringLiteral(".png")), QStringLiteral("PhotoApp.png"));
        QVERIFY(assoc().isAssociated(QStringLiteral(".png")));
        QCOMPARE(assoc().unassociate(QStringLiteral(".png")), 0);
        QCOMPARE(read(pngDefault), QStringLiteral("PhotoApp.png"));
    }

    // Only the primary extension's protected choice is reported.
    void protectedChoices_data()
    {
        QTest::addColumn<QStringList>("protectedExts");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("left");
        // Here ".tif" is only the companion of the requested ".tiff", so its protected choice
        // gives code 0 and an empty list.
        QTest::newRow(".tif protected") << QStringList {".tif"} << 0 << QStringList {};
        QTest::newRow(".tiff protected") << QStringList {".tiff"} << 2 << QStringList {".tiff"};
        QTest::newRow("both protected")
                << QStringList {".tiff", ".tif"} << 2 << QStringList {".tiff"};
    }
    void protectedChoices()
    {
        QFETCH(QStringList, protectedExts);
        QFETCH(int, code);
        QFETCH(QStringList, left);
        QStringList keys;
        // Both extensions get a foreign choice in every row; the rows differ only in which of
        // those keys is protected.
        for (const char *ext : {".tiff", ".tif"}) {
            store(RegistryStore::userChoiceProgIdKey(QLatin1String(ext)),
                  QStringLiteral("Other.tif"));
            if (protectedExts.contains(QLatin1String(ext)))
                keys << RegistryStore::userChoiceKey(QLatin1String(ext));
        }
        QStringList add {QStringLiteral(".tiff")};
        QCOMPARE(assoc(keys).associateAll(add), code);
        QCOMPARE(add, left);
        // Classes is written whatever Explorer holds.
        QCOMPARE(read(RegistryStore::extDefaultKey(QStringLiteral(".tiff"))),
                 QStringLiteral("Varnel.tiff"));
        QCOMPARE(read(RegistryStore::extDefaultKey(QStringLiteral(".tif"))),
                 QStringLiteral("Varnel.tif"));
        // Must agree with the return code: a held ".tiff" choice means not associated, while a
        // protected ".tif" alone does not count.
        QCOMPARE(assoc(keys).isAssociated(QStringLiteral(".tiff")), code == 0);
    }

    // The warning path: Explorer keeps its choice. Associating again must not
    // back up the program itself over the earlier default, so that giving the
    // type up still restores it.
    void checkingAgainAfterTheWarningKeepsTheBackup()
    {
        store(pngDefault, QStringLiteral("PaintApp.png"));
        store(pngChoiceId, QStringLiteral("PhotoApp.png"));
        // Round 0 finds PaintApp.png as the default and backs it up. Round 1 finds Varnel.png
        // there and must leave the backup alone. PhotoApp.png is not backed up, because Explorer
        // still holds it.
        for (int round = 0; round < 2; ++round) {
            QStringList add {QStringLiteral(".png")};
            QCOMPARE(assoc({pngChoice}).associateAll(add), 2);
            QCOMPARE(add, QStringList {QStringLiteral(".png")});
            QCOMPARE(read(pngDefault), QStringLiteral("Varnel.png"));
            QCOMPARE(read(pngChoiceId), QStringLiteral("PhotoApp.png"));
            QVERIFY2(backup(QStringLiteral(".png")) == QLatin1String("PaintApp.png"),
                     qPrintable(
                             QStringLiteral("round %1: backup %2").arg(round).arg(backup(".png"))));
            QVERIFY(!assoc({pngChoice}).isAssociated(QStringLiteral(".png")));
        }
        // Explorer lets go (the user changed it there); the program's
        // association is in force and a later association keeps the backup.
        store(pngChoiceId, QString());
        // QSettings::remove() also drops the keys below the given one, and the temporary object
        // writes the change when the statement ends.
        registry()->remove(pngChoice);
        QVERIFY(assoc().isAssociated(QStringLiteral(".png")));
        QStringList add {QStringLiteral(".png")};
        QCOMPARE(assoc().associateAll(add), 0);
        QCOMPARE(backup(QStringLiteral(".png")), QStringLiteral("PaintApp.png"));
        QCOMPARE(assoc().unassociate(QStringLiteral(".png")), 0);
        QCOMPARE(read(pngDefault), QStringLiteral("PaintApp.png"));
    }

    // A backup naming the program itself, as an earlier version could leave,
    // is no earlier default: giving up removes the value.
    void ownIdAsBackupIsNotRestored()
    {
        store(pngDefault, QStringLiteral("Varnel.png"));
        QSettings().setValue(Keys::fileTypeBackup(QStringLiteral(".png")),
                             QStringLiteral("Varnel.png"));
        QCOMPARE(assoc().unassociate(QStringLiteral(".png")), 0);
        QCOMPARE(read(pngDefault), QStringLiteral("(absent)"));
        QCOMPARE(backup(QStringLiteral(".png")), QStringLiteral("(absent)"));
    }

    // The store passes the writability check but its writes fail: the step
    // reports the failure and nothing of it stays behind.
    void failedWritesAreReported_data()
    {
        QTest::addColumn<bool>("associating");
        QTest::newRow("associate") << true;
        QTest::newRow("unassociate") << false;
    }
    void failedWritesAreReported()
    {
        QFETCH(bool, associating);
        // Each row starts from the state its step would normally change: a foreign default to
        // replace, or the program's own default with a backup to restore.
        store(pngDefault,
              associating ? QStringLiteral("PaintApp.png") : QStringLiteral("Varnel.png"));
        if (!associating)
            QSettings().setValue(Keys::fileTypeBackup(QStringLiteral(".png")),
                                 QStringLiteral("PaintApp.png"));
        // Taken before the folder is locked, as the reference for the byte comparison at the end.
        const QByteArray before = Fixtures::readBytes(registryPath);
        // Locks the folder, not the file. QSettings saves an INI file by way of a lock file and a
        // temporary file beside it, so saving fails although the existing file still counts as
        // writable.
        Unwritable locked(QFileInfo(registryPath).absolutePath());
        if (!locked.isActive())
            QSKIP("cannot make a folder unwritable here");
        {
            // Proves that the early check passes, so the code 1 below comes from the write itself.
            // Otherwise this would repeat unwritableStoreChangesNothing().
            auto probe = registry();
            QVERIFY2(probe->isWritable(), "the stand-in must pass the check before writing");
        }
        int code;
        if (associating) {
            QStringList add {QStringLiteral(".png")};
            code = assoc().associateAll(add);
        } else {
            code = assoc().unassociate(QStringLiteral(".png"));
        }
        QCOMPARE(code, 1);
        locked.release();
        QCOMPARE(Fixtures::readBytes(registryPath), before);
        // The backup must match the unchanged default: none is left after a failed association,
        // and the existing one survives a failed unassociate() so that a later try can still
        // restore it.
        QCOMPARE(backup(QStringLiteral(".png")),
                 associating ? QStringLiteral("(absent)") : QStringLiteral("PaintApp.png"));
    }

    void unwritableStoreChangesNothing()
    {
        store(pngDefault, QStringLiteral("PaintApp.png"));
        const QByteArray before = Fixtures::readBytes(registryPath);
        // Locks the file itself, so the store already fails the writability check, unlike in
        // failedWritesAreReported().
        Unwritable locked(registryPath);
        if (!locked.isActive())
            QSKIP("cannot make a file unwritable here");
        QStringList add {QStringLiteral(".png")};
        QCOMPARE(assoc().associateAll(add), 1);
        // Code 1 is expected even though the default belongs to another program.
        QCOMPARE(assoc().unassociate(QStringLiteral(".png")), 1);
        locked.release();
        QCOMPARE(Fixtures::readBytes(registryPath), before);
        QCOMPARE(backup(QStringLiteral(".png")), QStringLiteral("(absent)"));
        // Kept in a named variable because dump() takes a non-const reference, which cannot bind
        // to a temporary.
        auto settings = registry();
        QVERIFY2(dump(*settings).contains(QLatin1String("PaintApp.png")),
                 qPrintable(dump(*settings)));
    }
};

VARNEL_TEST_MAIN(TestFileAssoc)
#include "tst_fileassoc.moc"
