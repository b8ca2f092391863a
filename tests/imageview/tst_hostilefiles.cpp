#include "testmain.h"

#include "base/appglobals.h"
#include "browser/folderlist.h"
#include "browser/thumb.h"
#include "browser/thumbscene.h"
#include "decodepaths.h"
#include "hostilefiles.h"
#include "testfolder.h"

#include <QDir>
#include <QFileInfo>

using HostileFiles::Outcome;

namespace {

const QStringList pictureFilters
        = {"*.jpg", "*.png", "*.jpeg", "*.tiff", "*.tif", "*.bmp", "*.gif"};

QString outcomeName(Outcome outcome)
{
    switch (outcome) {
    case HostileFiles::Shown:
        return QStringLiteral("shown");
    case HostileFiles::Refused:
        return QStringLiteral("refused");
    case HostileFiles::Either:
        break;
    }
    return QStringLiteral("either");
}

// Empty when what was seen fits the outcome, else what was seen.
QString mismatch(Outcome outcome, bool shown, const QString &where, const QString &path)
{
    if (outcome == HostileFiles::Either || shown == (outcome == HostileFiles::Shown))
        return QString();
    return QStringLiteral("%1 %2 %3, expected %4")
            .arg(where,
                 QFileInfo(path).fileName(),
                 shown ? QStringLiteral("showed a picture") : QStringLiteral("showed nothing"),
                 outcomeName(outcome));
}

} // namespace

// Every row of the hostile-file table goes through both ways the program
// decodes a picture: the image view's item (whole picture, and the movie for
// animated GIFs) and the browser's thumbnail decode. Nothing may crash or
// hang (the test's timeout); refused files show nothing, good ones show.
class TestHostileFiles : public QObject
{
    Q_OBJECT

    TestFolder dir;
    QVector<HostileFiles::Row> rows = HostileFiles::table();

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        AppGlobals::nameFilters = &pictureFilters;
    }
    void init() { TestHome::reset(); }
    void cleanupTestCase()
    {
        AppGlobals::nameFilters = nullptr;
        TestHome::reset();
    }

    void pictureItemAndThumbnail_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < rows.size(); ++i)
            QTest::newRow(qPrintable(rows.at(i).name)) << i;
    }
    void pictureItemAndThumbnail()
    {
        QFETCH(int, row);
        const HostileFiles::Row &entry = rows.at(row);
        const QString folder = dir.filePath(QString::number(row));
        QVERIFY(QDir().mkpath(folder));
        const QStringList paths = entry.make(folder);
        if (paths.isEmpty())
            QSKIP("this machine cannot make the row's files");

        QStringList wrong;
        for (const QString &path : paths) {
            // An animated picture plays a few frames through the item's movie.
            const QSize shown = DecodePaths::pictureItem(path, 60);
            wrong << mismatch(entry.outcome, !shown.isEmpty(), "picture item", path);
            wrong << mismatch(entry.outcome,
                              !DecodePaths::thumbnail(path).isNull(),
                              "thumbnail",
                              path);
        }
        wrong.removeAll(QString());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("; "))));
    }

    // The whole table in one folder, shown by the browser: its run decodes
    // everything on the pool threads at once.
    void browserShowsTheWholeTable()
    {
        const QString folder = QFileInfo(dir.filePath(QStringLiteral("all"))).absoluteFilePath();
        QVERIFY(QDir().mkpath(folder));
        QHash<QString, Outcome> expected;
        for (const HostileFiles::Row &row : qAsConst(rows)) {
            const QStringList paths = row.make(folder);
            for (const QString &path : paths)
                expected.insert(QFileInfo(path).fileName(), row.outcome);
        }

        ThumbScene scene(nullptr);
        FolderList *listing = FolderList::acquire(folder);
        QVERIFY(listing);
        scene.setFolder(listing);
        const bool complete
                = QTest::qWaitFor([listing] { return listing->thumbsComplete; }, 120000);
        QStringList wrong;
        for (const Thumb *thumb : scene.thumbnails()) {
            if (thumb->entryKind() != Thumb::Picture)
                continue;
            const QString name = QFileInfo(thumb->entryPath()).fileName();
            const bool shown = thumb->thumbImage() && !thumb->thumbImage()->isNull();
            wrong << mismatch(expected.value(name, HostileFiles::Either),
                              shown,
                              "browser cell",
                              thumb->entryPath());
        }
        QVERIFY2(complete, "the browser's run did not end");
        wrong.removeAll(QString());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("; "))));
    }
};

VARNEL_TEST_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
