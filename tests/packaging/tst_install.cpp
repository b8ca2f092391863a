#include "testmain.h"

#include "base/translations.h"
#include "decode/guardedreader.h"
#include "decode/pictureformats.h"
#include "prefs/desktopentry.h"
#include "prefs/keyfile.h"
#include "testfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTranslator>

namespace {
struct Run
{
    // Stays false unless the program ended normally with exit code 0.
    bool ok = false;
    // What the program printed, or the reason it gave no result.
    QString output;
};

Run run(const QString &program, const QStringList &arguments, int timeoutMs = 120000)
{
    QProcess process;
    // With stderr merged in, a complaint written there also counts where a check wants empty
    // output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(timeoutMs)) {
        result.output = program + QStringLiteral(" did not run: ") + process.errorString()
                        + QStringLiteral(" (scripts/setup.sh installs it)");
        // A program that ran out of time is still alive here. It is killed and waited for so that
        // the QProcess is not destroyed with a running child.
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    result.output = QString::fromUtf8(process.readAll());
    // The exit code means something only after a normal exit, so a crash is ruled out first.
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

    TestFolder dir;
    QString prefix;

    QString installed(const QString &relative) const
    {
        return prefix + QLatin1Char('/') + relative;
    }

private slots:
    void initTestCase()
    {
        prefix = dir.filePath(QStringLiteral("some prefix"));
        const Run install = run(QStringLiteral(VARNEL_CMAKE_COMMAND),
                                {QStringLiteral("--install"),
                                 QStringLiteral(VARNEL_BINARY_DIR),
                                 QStringLiteral("--prefix"),
                                 prefix});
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
        // Both %1 take the same number: size 48 gives share/icons/hicolor/48x48/apps/.
        const QString path = installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size)
                                       + appId + QStringLiteral(".png"));
        const QImage icon(path);
        QVERIFY2(!icon.isNull(), qPrintable(path));
        QCOMPARE(icon.size(), QSize(size, size));
        // Checked apart from the pixel below, because an image without an alpha channel also
        // reports 255 there.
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
        // Every type of the format table, in its order.
        QCOMPARE(KeyFile::listItems(entry.value(group, "MimeType")),
                 (QList<QByteArray> {"image/jpeg",          "image/png",
                                     "image/tiff",          "image/bmp",
                                     "image/gif",           "image/webp",
                                     "image/avif",          "image/heic",
                                     "image/heif",          "image/jxl",
                                     "image/x-canon-cr2",   "image/x-canon-cr3",
                                     "image/x-nikon-nef",   "image/x-nikon-nrw",
                                     "image/x-sony-arw",    "image/x-adobe-dng",
                                     "image/x-olympus-orf", "image/x-panasonic-rw2",
                                     "image/x-fuji-raf",    "image/x-pentax-pef",
                                     "image/x-samsung-srw"}));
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
                                 {QStringLiteral("validate"),
                                  QStringLiteral("--pedantic"),
                                  QStringLiteral("--no-net"),
                                  path});
        QVERIFY2(validate.ok, qPrintable(validate.output));
        // Errors and warnings fail the run above; what may stay is about the
        // component id alone (its capitals, its example domain), which the
        // desktop entry and the associations already written are named by.
        for (const QString &line : validate.output.split(QLatin1Char('\n'))) {
            const QString tag = line.section(QLatin1Char(' '), 0, 0);
            if (tag == QLatin1String("I:") || tag == QLatin1String("P:"))
                QVERIFY2(line.contains(QLatin1String(" cid-")), qPrintable(line));
        }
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
        const QString folder
                = Translations::catalogueFolders(installed(QStringLiteral("bin"))).first();
        QVERIFY2(QFileInfo(folder + QStringLiteral("/varnel_de.qm")).isFile(), qPrintable(folder));
        QTranslator german;
        QVERIFY(german.load(QStringLiteral("varnel_de"), folder));
        QCOMPARE(german.translate("MainActions", "&File"), QStringLiteral("&Datei"));
    }

    // The metainfo a software centre shows: a homepage, the screenshots the
    // project's own tool took (committed under data/screenshots, published
    // beside the homepage) at the size they are declared, and every format
    // of the desktop entry, named in the description too.
    void metainfoIsComplete()
    {
        QFile file(installed(QStringLiteral("share/metainfo/") + appId + ".metainfo.xml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString xml = QString::fromUtf8(file.readAll());
        QVERIFY(xml.contains(QLatin1String("<url type=\"homepage\">https://")));

        const QRegularExpression image(
                QStringLiteral("<image type=\"source\" width=\"(\\d+)\" height=\"(\\d+)\">"
                               "https://[^<]*/screenshots/([^<]+)</image>"));
        int shots = 0;
        for (auto it = image.globalMatch(xml); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString local
                    = QStringLiteral(VARNEL_SOURCE_DIR "/data/screenshots/") + m.captured(3);
            const QImage shot(local);
            QVERIFY2(!shot.isNull(), qPrintable(local));
            QCOMPARE(shot.size(), QSize(m.captured(1).toInt(), m.captured(2).toInt()));
            ++shots;
        }
        QVERIFY2(shots >= 2, qPrintable(xml));
        QVERIFY(xml.contains(QLatin1String("<screenshot type=\"default\">")));

        // The same types as the desktop entry.
        QFile entryFile(installed(QStringLiteral("share/applications/") + appId + ".desktop"));
        QVERIFY(entryFile.open(QIODevice::ReadOnly));
        const KeyFile entry(entryFile.readAll());
        QStringList entryTypes;
        for (const QByteArray &type : KeyFile::listItems(entry.value("Desktop Entry", "MimeType")))
            entryTypes.append(QString::fromLatin1(type));
        QStringList provided;
        const QRegularExpression mediatype(QStringLiteral("<mediatype>([^<]+)</mediatype>"));
        for (auto it = mediatype.globalMatch(xml); it.hasNext();)
            provided.append(it.next().captured(1));
        QCOMPARE(provided, entryTypes);

        // Every format read, by the name people know it by.
        const QString description = xml.section(QLatin1String("<description>"), 1, 1);
        QStringList names
                = {"JPEG", "PNG", "TIFF", "BMP", "GIF", "WebP", "AVIF", "HEIF", "HEIC", "JPEG XL"};
        for (const QString &suffix : PictureFormats::suffixes(GuardedReader::Raw))
            names.append(suffix.toUpper());
        for (const QString &name : qAsConst(names))
            QVERIFY2(description.contains(name), qPrintable(name));
    }

    // What Debian's policy asks of every package, also in a plain install:
    // the copyright file, the changelog and the manual page, compressed
    // without a name or time stamp; the page renders without a warning.
    void documentationInPlace()
    {
        QVERIFY(QFileInfo(installed("share/doc/varnel/copyright")).isFile());
        for (const char *gz : {"share/doc/varnel/changelog.gz", "share/man/man1/varnel.1.gz"}) {
            QFile file(installed(QLatin1String(gz)));
            QVERIFY2(file.open(QIODevice::ReadOnly), gz);
            const QByteArray head = file.read(10);
            QVERIFY2(head.startsWith("\x1f\x8b\x08"), gz);
            QCOMPARE(head.at(3) & 0x08, 0);                // no file name
            QCOMPARE(head.mid(4, 4), QByteArray(4, '\0')); // no time stamp
            QCOMPARE(int(head.at(8)), 2);                  // the best compression
        }
        const Run render = run(QStringLiteral("man"),
                               {QStringLiteral("--warnings"),
                                QStringLiteral("-l"),
                                QStringLiteral("-Tutf8"),
                                installed("share/man/man1/varnel.1.gz")});
        QVERIFY2(render.ok, qPrintable(render.output));
        QVERIFY2(!render.output.contains(QLatin1String("warning")), qPrintable(render.output));
        // Bold and italic come as overstrikes: a character, a backspace, a character.
        QString text = render.output;
        text.remove(QRegularExpression(QStringLiteral(".\\x08")));
        // The files it keeps, where the program keeps them.
        const QString settings
                = QDir(TestHome::instance()->configHome()).relativeFilePath(QSettings().fileName());
        const QString data = QDir(TestHome::instance()->dataHome())
                                     .relativeFilePath(QStandardPaths::writableLocation(
                                             QStandardPaths::AppLocalDataLocation));
        for (const QString &kept :
             QStringList {QStringLiteral("~/.config/") + settings,
                          QStringLiteral("~/.local/share/") + data + "/varnel.db"})
            QVERIFY2(text.contains(kept), qPrintable(kept));
    }
};

VARNEL_TEST_MAIN(TestInstall)
#include "tst_install.moc"
