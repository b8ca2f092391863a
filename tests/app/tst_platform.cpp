/*
 * Checks the Qt installation and the test environment rather than the program: image plugins, the
 * SQLite driver and the redirected home. The format tests run once per row, so a failure names the
 * format that is missing.
 */
#include "testmain.h"

#include <QImageReader>
#include <QImageWriter>
#include <QSqlDatabase>
#include <QStandardPaths>

// The machine has what showing pictures and remembering views needs: a
// missing plugin would otherwise show up only as empty pictures.
class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void imageReadersPresent_data()
    {
        QTest::addColumn<QByteArray>("format");
        for (const char *format : {"jpeg", "png", "gif", "tiff", "bmp"})
            QTest::newRow(format) << QByteArray(format);
    }
    void imageReadersPresent()
    {
        QFETCH(QByteArray, format);
        QVERIFY2(QImageReader::supportedImageFormats().contains(format),
                 qPrintable(QStringLiteral("no reader for ") + QString::fromLatin1(format)));
    }

    void imageWritersPresent_data()
    {
        QTest::addColumn<QByteArray>("format");
        // GIF is left out here though it is in the list of readers: it has to be shown but not
        // written.
        for (const char *format : {"jpeg", "png", "tiff", "bmp"})
            QTest::newRow(format) << QByteArray(format);
    }
    void imageWritersPresent()
    {
        QFETCH(QByteArray, format);
        QVERIFY2(QImageWriter::supportedImageFormats().contains(format),
                 qPrintable(QStringLiteral("no writer for ") + QString::fromLatin1(format)));
    }

    void sqliteDriverPresent()
    {
        // On failure the message lists the drivers that were found.
        QVERIFY2(QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")),
                 qPrintable(QSqlDatabase::drivers().join(QLatin1Char(' '))));
    }

    void homeIsPrivate()
    {
        // Settings and data locations must all lie below the test home, or running the tests would
        // touch the user's own files.
        const QString home = TestHome::instance()->path();
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                        .startsWith(home));
        QVERIFY(QSettings().fileName().startsWith(home));
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::HomeLocation).startsWith(home));
    }
};

VARNEL_TEST_MAIN(TestPlatform)
#include "tst_platform.moc"
