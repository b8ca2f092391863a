#include "testmain.h"

#include "app/translations.h"
#include "prefs/desktopentry.h"
#include "prefs/keyfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTranslator>

namespace {
struct Run
{
    bool ok = false;
    QString output;
};

Run run(const QString &program, const QStringList &arguments, int timeoutMs = 120000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(timeoutMs)) {
        result.output = program + QStringLiteral(" did not run: ") + process.errorString()
                        + QStringLiteral(" (scripts/setup.sh installs it)");
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    result.output = QString::fromUtf8(process.readAll());
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return result;
}

const QString appId = QStringLiteral(VARNEL_APP_ID);
} // namespace

// `cmake --install` of this build tree into a prefix of its own (with a blank
// in it): the files a desktop needs, each in place and accepted by the
// desktop's own validators.
class TestInstall : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString prefix;

    QString installed(const QString &relative) const { return prefix + QLatin1Char('/') + relative; }

private slots:
    void initTestCase()
    {
        prefix = dir.filePath(QStringLiteral("some prefix"));
        const Run install = run(QStringLiteral(VARNEL_CMAKE_COMMAND),
                                {QStringLiteral("--install"), QStringLiteral(VARNEL_BINARY_DIR),
                                 QStringLiteral("--prefix"), prefix});
        QVERIFY2(install.ok, qPrintable(install.output));
    }

    void filesInPlace()
    {
        const QFileInfo binary(installed(QStringLiteral("bin/varnel")));
        QVERIFY2(binary.isFile() && binary.isExecutable(), qPrintable(binary.filePath()));
        const QStringList files = {QStringLiteral("share/applications/") + appId + ".desktop",
                                   QStringLiteral("share/metainfo/") + appId + ".metainfo.xml"};
        for (const QString &file : files)
            QVERIFY2(QFileInfo(installed(file)).isFile(), qPrintable(file));
    }

    void iconsAtTheirSizes_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::newRow(qPrintable(QStringLiteral("%1 px").arg(size))) << size;
    }
    void iconsAtTheirSizes()
    {
        QFETCH(int, size);
        const QString path = installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size)
                                       + appId + QStringLiteral(".png"));
        const QImage icon(path);
        QVERIFY2(!icon.isNull(), qPrintable(path));
        QCOMPARE(icon.size(), QSize(size, size));
        QVERIFY(icon.hasAlphaChannel());
        // Drawn, not blank: the middle of the tile is opaque.
        QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
    }

    void scalableIcon()
    {
        const QString path = installed(QStringLiteral("share/icons/hicolor/scalable/apps/") + appId
                                       + QStringLiteral(".svg"));
        QSvgRenderer svg(path);
        QVERIFY2(svg.isValid(), qPrintable(path));
        QCOMPARE(svg.defaultSize(), QSize(256, 256));
    }

    void desktopEntryValidates()
    {
        const QString path = installed(QStringLiteral("share/applications/") + appId + ".desktop");
        const Run validate = run(QStringLiteral("desktop-file-validate"), {path});
        QVERIFY2(validate.ok && validate.output.trimmed().isEmpty(), qPrintable(validate.output));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes, DesktopEntry::installedEntry()); // the one the program carries
        const KeyFile entry(bytes);
        const QByteArray group = "Desktop Entry";
        // The five types first, then the later formats.
        QCOMPARE(KeyFile::listItems(entry.value(group, "MimeType")),
                 (QList<QByteArray>{"image/jpeg", "image/png", "image/tiff", "image/bmp", "image/gif",
                                    "image/webp", "image/avif", "image/heic", "image/heif", "image/jxl",
                                    "image/x-canon-cr2", "image/x-canon-cr3", "image/x-nikon-nef",
                                    "image/x-nikon-nrw", "image/x-sony-arw", "image/x-adobe-dng",
                                    "image/x-olympus-orf", "image/x-panasonic-rw2", "image/x-fuji-raf",
                                    "image/x-pentax-pef", "image/x-samsung-srw"}));
        QCOMPARE(entry.value(group, "Icon"), appId.toUtf8());
        QStringList exec;
        QVERIFY(DesktopEntry::splitExec(entry.value(group, "Exec"), &exec));
        QCOMPARE(DesktopEntry::programOf(exec), QStringLiteral("varnel"));
        QCOMPARE(entry.value(group, "TryExec"), QByteArray("varnel"));
    }

    void metainfoValidates()
    {
        const QString path = installed(QStringLiteral("share/metainfo/") + appId + ".metainfo.xml");
        const Run validate = run(QStringLiteral("appstreamcli"),
                                 {QStringLiteral("validate"), QStringLiteral("--no-net"), path});
        QVERIFY2(validate.ok, qPrintable(validate.output));
        // The component, its desktop entry and its icon belong together.
        const Run tree = run(QStringLiteral("appstreamcli"),
                             {QStringLiteral("validate-tree"), QStringLiteral("--no-net"), prefix});
        QVERIFY2(tree.ok, qPrintable(tree.output));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray xml = file.readAll();
        QVERIFY(xml.contains("<id>" + appId.toUtf8() + "</id>"));
        QVERIFY(xml.contains("<release version=\"" VARNEL_VERSION "\""));
    }

    // The German catalogue lies where the installed program looks first.
    void catalogueWhereTheProgramLooks()
    {
        const QString folder = Translations::catalogueFolders(installed(QStringLiteral("bin")))
                                       .first();
        QVERIFY2(QFileInfo(folder + QStringLiteral("/varnel_de.qm")).isFile(), qPrintable(folder));
        QTranslator german;
        QVERIFY(german.load(QStringLiteral("varnel_de"), folder));
        QCOMPARE(german.translate("MainActions", "&File"), QStringLiteral("&Datei"));
    }
};

VARNEL_TEST_MAIN(TestInstall)
#include "tst_install.moc"
