#include "app/mainwindow.h"
#include "app/quickiconstyle.h"
#include "fixtures.h"
#include "imageview/pic.h"
#include "imageview/picscene.h"
#include "testmain.h"

#include "testfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// Set in the environment of the child, which is started as the program is:
// with only the picture on its command line.
const char childVariable[] = "VARNEL_LIST_PLUGINS_CHILD";

// The image plugins mapped into this process, by file name.
QStringList mappedImagePlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no /proc/self/maps)")};
    QStringList plugins;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const int at = line.indexOf("/imageformats/");
        if (at < 0)
            continue;
        const QString name = QFileInfo(QString::fromLocal8Bit(line.mid(at))).fileName();
        if (!plugins.contains(name))
            plugins << name;
    }
    plugins.sort();
    return plugins;
}

// Starts as the program does with a picture on its command line, waits
// until the whole picture is decoded and the work left for the first idle
// moment is done (the window icon is its last), then prints the image
// plugins loaded.
int openAndListPlugins()
{
    QuickIconStyle::install();
    MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 3;
    window.imageScene()->picture()->completeNow();
    if (!QTest::qWaitFor([&window] { return !window.windowIcon().isNull(); }, 10000))
        return 4;
    QTextStream(stdout) << mappedImagePlugins().join(QLatin1Char(' ')) << '\n';
    return 0;
}

} // namespace

// With many image plugins installed (the desktop's codecs for HEIF, JPEG XL,
// raw files and more), starting on a picture loads only the plugin that reads
// it: a reader left to find the format, or one of the style's own icons,
// would load every plugin with its codec libraries before the first frame.
class TestStartupPlugins : public QObject
{
    Q_OBJECT

    TestFolder dir;

private slots:
    void onlyThePicturesPluginIsLoaded_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("jpeg") << "p.jpg" << QByteArray("jpeg") << "libqjpeg.so";
        QTest::newRow("tiff") << "p.tif" << QByteArray("tiff") << "libqtiff.so";
        QTest::newRow("png, read by Qt itself") << "p.png" << QByteArray("png") << "";
    }
    void onlyThePicturesPluginIsLoaded()
    {
#ifndef Q_OS_LINUX
        QSKIP("reads the process's mappings from /proc");
#endif
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(QString, expected);
        // Alone in its folder (a neighbour would be read ahead), and written
        // here, so the child writes nothing: writers load plugins too.
        const QString folder = dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(name);
        QVERIFY(Fixtures::writePicture(path, QSize(1200, 800), format));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {path});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed(), expected);
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(childVariable)) {
        // The parent's private home, through the environment.
        ProcessStart::prepare();
        QApplication app(argc, argv);
        TestHome::prepareApplication();
        return openAndListPlugins();
    }
    TestHome home;
    ProcessStart::prepare();
    QApplication app(argc, argv);
    TestHome::prepareApplication();
    TestStartupPlugins tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_startupplugins.moc"
