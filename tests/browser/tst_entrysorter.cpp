#include "testmain.h"

#include "browser/entrysorter.h"
#include "testfolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace {
const QStringList picturePatterns = {QStringLiteral("*.jpg"),
                                     QStringLiteral("*.png"),
                                     QStringLiteral("*.jpeg"),
                                     QStringLiteral("*.tiff"),
                                     QStringLiteral("*.tif"),
                                     QStringLiteral("*.bmp"),
                                     QStringLiteral("*.gif")};

// The two filter sets of the folder listing: with sub-folders and "..", and
// pictures only.
const QDir::Filters withFolders = QDir::Files | QDir::Readable | QDir::AllDirs | QDir::NoDot;
const QDir::Filters picturesOnly = QDir::Files | QDir::Readable;

// A zone with daylight saving time, so that QDir's relabelling of local
// times as UTC shows: in its autumn hour, two instants share one wall time.
const char dstZone[] = "Europe/Berlin";

qint64 utcMs(int year, int month, int day, int hour, int minute, int second = 0, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC)
            .toMSecsSinceEpoch();
}

// The common time of most fixture entries; b.PNG and Z.gif lie 400 and 401 ms
// after it.
const qint64 t0 = utcMs(2023, 6, 1, 12, 0);
// The one time of every entry of the "same-time" folder, and of "..".
const qint64 t1 = utcMs(2022, 1, 15, 9, 30, 0, 250);

qint64 statModifiedMs(const QString &path)
{
    struct stat st;
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

// Sets the modification time to the ms, before 1970 too, and checks that the
// file system kept it exactly.
bool setModified(const QString &path, qint64 ms)
{
    qint64 seconds = ms / 1000;
    qint64 rest = ms % 1000;
    if (rest < 0) {
        --seconds;
        rest += 1000;
    }
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_t(seconds);
    times[0].tv_nsec = times[1].tv_nsec = long(rest * 1000000);
    if (utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        return false;
    return statModifiedMs(path) == ms;
}

void setZone(const QString &zone)
{
    if (zone.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone.toLatin1());
    tzset();
}

QStringList namesOf(const QFileInfoList &infos)
{
    QStringList names;
    for (const QFileInfo &info : infos)
        names.append(info.fileName());
    return names;
}
} // namespace

class TestEntrySorter : public QObject
{
    Q_OBJECT

    TestFolder root;
    QByteArray savedZone;
    bool zoneWasSet = false;

    QString folder(const QString &name) const { return root.filePath(name); }

    bool makeFile(const QString &path, qint64 modified, int bytes = 0)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(bytes, 'x')) != bytes)
            return false;
        file.close();
        return setModified(path, modified);
    }

    struct Entry
    {
        const char *name;
        qint64 modified;
        int bytes;
        bool isFolder;
    };

    // Sub-folders get their times after everything else exists, since
    // creating an entry touches its folder.
    bool makeFolder(const QString &name, const QVector<Entry> &entries)
    {
        const QString path = folder(name);
        if (!QDir().mkpath(path))
            return false;
        for (const Entry &entry : entries) {
            const QString entryPath = path + QLatin1Char('/') + QLatin1String(entry.name);
            if (entry.isFolder ? !QDir().mkdir(entryPath)
                               : !makeFile(entryPath, entry.modified, entry.bytes)) {
                qWarning() << "could not create" << entryPath;
                return false;
            }
        }
        for (const Entry &entry : entries) {
            const QString entryPath = path + QLatin1Char('/') + QLatin1String(entry.name);
            if (entry.isFolder && !setModified(entryPath, entry.modified)) {
                qWarning() << "could not date" << entryPath;
                return false;
            }
        }
        return true;
    }

    // The local modification time read as if it were UTC, as QDir compares it.
    QDateTime wallTime(const QString &path) const
    {
        QDateTime local = QFileInfo(path).lastModified();
        local.setTimeSpec(Qt::UTC);
        return local;
    }

private slots:
    void initTestCase()
    {
        zoneWasSet = qEnvironmentVariableIsSet("TZ");
        savedZone = qgetenv("TZ");
        QVERIFY(root.isValid());

        const qint64 day = 86400000;
        const qint64 hour = 3600000;
        QVERIFY(makeFolder(QStringLiteral("mixed"),
                           {{"a.jpg", t0, 3, false},
                            {"A.jpg", t0, 0, false},
                            {"B.png", t0, 0, false},
                            {"b.PNG", t0 + 400, 3, false},
                            {"Z.gif", t0 + 401, 10, false},
                            {"e.gif", t0 - day, 0, false},
                            // 02:30 CET, 02:30 CEST and 02:45 CEST on the night
                            // the clocks go back.
                            {"fall-a.jpg", utcMs(2023, 10, 29, 1, 30), 0, false},
                            {"fall-b.jpg", utcMs(2023, 10, 29, 0, 30), 0, false},
                            {"fall-c.jpg", utcMs(2023, 10, 29, 0, 45), 0, false},
                            // Before 1970 Qt ignores daylight saving time, and
                            // after 2037 it takes the offset of the same day in
                            // 2037: each pair, half an hour around the clocks
                            // going back, is in the other order by the zone's
                            // own rules.
                            {"old-a.bmp", utcMs(1949, 10, 2, 0, 30, 0, 500), 0, false},
                            {"old-b.bmp", utcMs(1949, 10, 2, 1, 15), 0, false},
                            {"later-a.tif", utcMs(2038, 10, 31, 0, 30), 0, false},
                            {"later-b.tiff", utcMs(2038, 10, 31, 1, 15), 0, false},
                            {".h.jpg", t0, 0, false},
                            {"notes.txt", t0, 0, false},
                            {"..old", t0 - hour, 0, true},
                            {"x", t0, 0, true},
                            {"Y", t0 + hour, 0, true},
                            {"w", t0 + 400, 0, true}}));

        // Case pairs that tie when case is ignored, enough of them that the
        // sort partitions instead of only inserting.
        QVector<Entry> sameTime;
        QList<QByteArray> names;
        for (int i = 0; i < 24; ++i) {
            names.append(QByteArray("p") + QByteArray::number(i % 7) + QByteArray::number(i)
                         + ".jpg");
            names.append(names.last().toUpper());
        }
        for (int i = 0; i < 6; ++i) {
            names.append(QByteArray("q") + QByteArray::number(i));
            names.append(names.last().toUpper());
        }
        for (const QByteArray &name : qAsConst(names))
            sameTime.append(
                    {name.constData(), t1, 0, name.startsWith('q') || name.startsWith('Q')});
        QVERIFY(makeFolder(QStringLiteral("same-time"), sameTime));

        QVERIFY(makeFolder(QStringLiteral("only-folders"),
                           {{"b", t0, 0, true},
                            {"A", t1, 0, true},
                            {"a", t1, 0, true},
                            {"C", t0, 0, true},
                            {"c", t0 + 1, 0, true}}));
        QVERIFY(makeFolder(QStringLiteral("empty"), {}));

        // The root is ".." of every folder above.
        QVERIFY(setModified(root.path(), t1));

        // The fixture shows what it is meant to: ms apart, and one wall time
        // for two instants in the daylight-saving zone.
        setZone(QLatin1String(dstZone));
        QCOMPARE(QFileInfo(folder(QStringLiteral("mixed/b.PNG")))
                         .lastModified()
                         .msecsTo(QFileInfo(folder(QStringLiteral("mixed/Z.gif"))).lastModified()),
                 qint64(1));
        QCOMPARE(wallTime(folder(QStringLiteral("mixed/fall-a.jpg"))),
                 wallTime(folder(QStringLiteral("mixed/fall-b.jpg"))));
    }

    void cleanupTestCase()
    {
        if (zoneWasSet)
            qputenv("TZ", savedZone);
        else
            qunsetenv("TZ");
        tzset();
    }

    void matchesQDir_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<int>("filters");
        QTest::addColumn<int>("sort");

        struct Named
        {
            const char *name;
            int flags;
        };
        const Named orders[] = {{"name", QDir::Name | QDir::IgnoreCase},
                                {"name reversed", QDir::Name | QDir::IgnoreCase | QDir::Reversed},
                                {"time", QDir::Time},
                                {"time reversed", QDir::Time | QDir::Reversed}};
        const Named filterSets[]
                = {{"with folders", int(withFolders)}, {"pictures only", int(picturesOnly)}};
        const char *folders[] = {"mixed", "same-time", "only-folders", "empty", "missing"};

        const auto addOrders =
                [&](const char *folderName, const QString &zone, const char *label, bool timeOnly) {
                    for (const Named &order : orders) {
                        if (timeOnly && !(order.flags & QDir::Time))
                            continue;
                        for (bool dirsFirst : {false, true}) {
                            for (const Named &filterSet : filterSets) {
                                const QByteArray row = QByteArray(label) + ": " + order.name
                                                       + (dirsFirst ? " dirs-first" : "") + ", "
                                                       + filterSet.name;
                                QTest::newRow(row.constData())
                                        << QString::fromLatin1(folderName) << zone
                                        << filterSet.flags
                                        << (order.flags | (dirsFirst ? int(QDir::DirsFirst) : 0));
                            }
                        }
                    }
                };
        for (const char *folderName : folders)
            addOrders(folderName, QLatin1String(dstZone), folderName, false);
        // The machine's own zone, read from the system rather than from TZ.
        addOrders("mixed", QString(), "mixed in the system zone", true);

        // Flags the folder listing does not use: the promise is QDir's order
        // for any of them.
        const QString mixed = QStringLiteral("mixed");
        const QString zone = QLatin1String(dstZone);
        const int all = int(withFolders);
        QTest::newRow("mixed: no sort given, QDir's own default")
                << mixed << zone << all << int(QDir::NoSort);
        QTest::newRow("mixed: no filter given")
                << mixed << zone << int(QDir::NoFilter) << int(QDir::Time | QDir::DirsFirst);
        QTest::newRow("mixed: unsorted") << mixed << zone << all << int(QDir::Unsorted);
        QTest::newRow("mixed: name with case") << mixed << zone << all << int(QDir::Name);
        QTest::newRow("mixed: name dirs-last")
                << mixed << zone << all << int(QDir::IgnoreCase | QDir::DirsLast);
        QTest::newRow("mixed: name locale-aware")
                << mixed << zone << all << int(QDir::IgnoreCase | QDir::LocaleAware);
        QTest::newRow("mixed: size dirs-first")
                << mixed << zone << all << int(QDir::Size | QDir::DirsFirst);
        QTest::newRow("mixed: type ignoring case")
                << mixed << zone << all << int(QDir::Type | QDir::IgnoreCase);
        QTest::newRow("mixed: type reversed")
                << mixed << zone << all << int(QDir::Type | QDir::Reversed);
        QTest::newRow("mixed: time with type")
                << mixed << zone << all << int(QDir::Time | QDir::Type);
    }

    void matchesQDir()
    {
        QFETCH(QString, folderName);
        QFETCH(QString, zone);
        QFETCH(int, filters);
        QFETCH(int, sort);
        setZone(zone);

        const QString path = folder(folderName);
        const auto filterFlags = QDir::Filters(filters);
        const auto sortFlags = QDir::SortFlags(sort);
        const QStringList expected
                = namesOf(QDir(path).entryInfoList(picturePatterns, filterFlags, sortFlags));
        const QStringList actual
                = namesOf(EntrySorter::list(path, picturePatterns, filterFlags, sortFlags));

        QVERIFY2(actual == expected,
                 qPrintable(QLatin1String("EntrySorter: ") + actual.join(QLatin1String(", "))
                            + QLatin1String("\nQDir:        ")
                            + expected.join(QLatin1String(", "))));

        // Guards the fixture: a missing folder lists nothing, and only the
        // folders without pictures list nothing (not even "..") when folders
        // are left out.
        const bool mayBeEmpty = folderName == QLatin1String("missing")
                                || (!(filterFlags & QDir::AllDirs)
                                    && (folderName == QLatin1String("empty")
                                        || folderName == QLatin1String("only-folders")));
        QVERIFY2(mayBeEmpty == expected.isEmpty(), qPrintable(expected.join(QLatin1String(", "))));
    }
};

VARNEL_TEST_MAIN(TestEntrySorter)
#include "tst_entrysorter.moc"
