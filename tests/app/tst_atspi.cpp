#include "testmain.h"

#include "app/mainwindow.h"
#include "app/sessionbuswarmup.h"
#include "app/viewids.h"
#include "app/viewstack.h"
#include "browser/baseview.h"
#include "browser/thumb.h"
#include "browser/thumbscene.h"
#include "commandharness.h"
#include "fakeupdater.h"
#include "fileops/savedialog.h"
#include "imageview/toolids.h"
#include "prefs/prefdialog.h"
#include "testfolder.h"

#include <QAccessible>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>

#include <functional>
#include <memory>

// The program as a screen reader meets it: its accessibility tree read over
// AT-SPI by another process (tests/support/atspi-tree.py), while the window
// runs here. Run by with-atspi.sh: Xvfb, a private D-Bus session with the
// accessibility bus, Qt's bridge on.
namespace {
// AT-SPI roles a user acts on, which must be named.
const QStringList controlRoles = {"push button",
                                  "toggle button",
                                  "check box",
                                  "radio button",
                                  "combo box",
                                  "slider",
                                  "spin button",
                                  "text",
                                  "password text",
                                  "list",
                                  "list item",
                                  "page tab",
                                  "menu item",
                                  "check menu item",
                                  "radio menu item",
                                  "image",
                                  "table",
                                  "tree",
                                  "tree table"};

QJsonObject readTree()
{
    qRegisterMetaType<QProcess::ExitStatus>();
    QProcess reader;
    reader.start(qEnvironmentVariable("VARNEL_PYTHON", QStringLiteral("/usr/bin/python3")),
                 {QStringLiteral(VARNEL_SOURCE_DIR "/tests/support/atspi-tree.py"),
                  QString::number(QCoreApplication::applicationPid())});
    // The reader asks this process, so the event loop runs meanwhile.
    QSignalSpy done(&reader, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    if (!reader.waitForStarted(10000) || !done.wait(60000)) {
        qWarning("the AT-SPI reader did not finish");
        return {};
    }
    const QByteArray errors = reader.readAllStandardError();
    if (!errors.isEmpty())
        qWarning("reader: %s", errors.constData());
    const QJsonArray apps = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    return apps.isEmpty() ? QJsonObject() : apps.first().toObject();
}

bool hasState(const QJsonObject &node, const char *state)
{
    return node.value("states").toArray().contains(QLatin1String(state));
}

// Every node of the tree for which match is true, depth first.
void collect(const QJsonObject &node,
             const std::function<bool(const QJsonObject &)> &match,
             QList<QJsonObject> &out)
{
    if (match(node))
        out.append(node);
    for (const QJsonValue &child : node.value("children").toArray())
        collect(child.toObject(), match, out);
}

QList<QJsonObject> find(const QJsonObject &tree, const QString &role, const QString &name = {})
{
    QList<QJsonObject> out;
    collect(
            tree,
            [&](const QJsonObject &n) {
                return n.value("role").toString() == role
                       && (name.isEmpty() || n.value("name").toString() == name);
            },
            out);
    return out;
}

QString describe(const QJsonObject &n)
{
    return QStringLiteral("%1 \"%2\" [%3]")
            .arg(n.value("role").toString(),
                 n.value("name").toString(),
                 n.value("states").toVariant().toStringList().join(QLatin1Char(' ')));
}
} // namespace

// The accessibility events sent while installed (in place of the bridge).
struct EventLog
{
    struct Entry
    {
        QObject *object;
        QAccessible::Event type;
        QString name; // of the interface the event is about
    };
    static inline QList<Entry> seen;
    static void record(QAccessibleEvent *event)
    {
        QAccessibleInterface *iface = event->accessibleInterface();
        seen.append({event->object(),
                     event->type(),
                     iface ? iface->text(QAccessible::Name) : QString()});
    }
    static bool has(QAccessible::Event type, const QString &name)
    {
        for (const Entry &e : qAsConst(seen)) {
            if (e.type == type && e.name == name)
                return true;
        }
        return false;
    }
};

class TestAtspi : public QObject
{
    Q_OBJECT

    TestFolder dir;

private slots:
    void init() { TestHome::reset(); }
    void cleanup() { QAccessible::installUpdateHandler(nullptr); }

    // The main window and the dialogs with every control: none is unnamed,
    // and a combo box is read by its label, not by its value.
    void everyControlIsNamed()
    {
        QVERIFY(CommandHarness::writePictures(dir.filePath("pics"), {"a.png"}));
        MainWindow window;
        QVERIFY(ViewHarness::start(window));
        QApplication::setActiveWindow(&window);
        window.openFile(dir.filePath("pics/a.png"));
        FakeUpdater updater;
        PrefDialog prefs(&window, window.views()->view(ViewId::Image), &updater);
        prefs.show();
        QPixmap picture(64, 48);
        picture.fill(Qt::gray);
        SaveDialog save(&picture, QStringLiteral("a.jpg"), QRect(), 1.0, 0.0, 1, 1, &window);
        save.show();
        QVERIFY(QTest::qWaitForWindowExposed(&prefs) && QTest::qWaitForWindowExposed(&save));

        const QJsonObject tree = readTree();
        QVERIFY2(!tree.isEmpty(), "the program is not listed over AT-SPI");
        QList<QJsonObject> unnamed;
        collect(
                tree,
                [](const QJsonObject &n) {
                    const QString role = n.value("role").toString();
                    // A hidden menu item (an unused Recent Files place) is never met.
                    const bool met
                            = !role.contains(QLatin1String("menu item")) || hasState(n, "visible");
                    return controlRoles.contains(role) && met
                           && n.value("name").toString().trimmed().isEmpty();
                },
                unnamed);
        QStringList lines;
        for (const QJsonObject &n : qAsConst(unnamed))
            lines.append(describe(n));
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));

        // The controls the desktop's readers named by value or not at all.
        QCOMPARE(find(tree, "combo box", "Slideshow Delay:").size(), 1);
        QCOMPARE(find(tree, "combo box", "2 seconds").size(), 0);
        QCOMPARE(find(tree, "slider", "Quality:").size(), 1);
        QCOMPARE(find(tree, "combo box", "Format:").size(), 1);
        QCOMPARE(find(tree, "list", "File types").size(), 1);
    }

    // The picture view names the picture and describes the zoom, as they are now.
    void pictureViewIsRead()
    {
        QVERIFY(CommandHarness::writePictures(dir.filePath("pics"), {"a.png", "b.png"}));
        MainWindow window;
        QVERIFY(ViewHarness::start(window));
        window.openFile(dir.filePath("pics/a.png"));
        window.imageScene()->zoomBy(ZoomKind::ActualSize);
        ViewHarness::settle();
        QList<QJsonObject> views = find(readTree(), "image", "a.png");
        QCOMPARE(views.size(), 1);
        QCOMPARE(views.first().value("description").toString(), QStringLiteral("Zoom 100 %"));

        ViewHarness::view(window)->scaleBy(3, true);
        window.openFile(dir.filePath("pics/b.png"));
        window.imageScene()->zoomBy(ZoomKind::ActualSize);
        ViewHarness::view(window)->scaleBy(2, true);
        ViewHarness::settle();
        const QJsonObject tree = readTree();
        QCOMPARE(find(tree, "image", "a.png").size(), 0);
        views = find(tree, "image", "b.png");
        QCOMPARE(views.size(), 1);
        QCOMPARE(views.first().value("description").toString(), QStringLiteral("Zoom 200 %"));
    }

    // The thumbnail grid is a list of its cells, the selected one marked.
    void thumbnailGridIsRead()
    {
        QVERIFY(CommandHarness::writePictures(dir.filePath("grid"), {"a.png", "b.png", "c.png"}));
        MainWindow window;
        QVERIFY(ViewHarness::start(window));
        window.openFile(dir.filePath("grid/b.png"));
        window.showSyncedThumb();
        QTRY_COMPARE(window.browserScene()->thumbnails().size(), 4); // with the parent entry
        const QList<QJsonObject> lists = find(readTree(), "list", "Thumbnails of grid");
        QCOMPARE(lists.size(), 1);
        QStringList names;
        QStringList selected;
        for (const QJsonValue &value : lists.first().value("children").toArray()) {
            const QJsonObject cell = value.toObject();
            QCOMPARE(cell.value("role").toString(), QStringLiteral("list item"));
            names.append(cell.value("name").toString());
            if (hasState(cell, "selected"))
                selected.append(cell.value("name").toString());
        }
        QCOMPARE(names.mid(names.size() - 3), QStringList({"a.png", "b.png", "c.png"}));
        QCOMPARE(selected, QStringList({"b.png"}));
    }

    // What changes is announced, so that a screen reader speaks it: a new
    // picture, a new zoom, the cell a keyboard user moved to.
    void changesAreAnnounced()
    {
        QVERIFY(QAccessible::isActive());
        QVERIFY(CommandHarness::writePictures(dir.filePath("announce"), {"a.png", "b.png"}));
        MainWindow window;
        QVERIFY(ViewHarness::start(window));
        QApplication::setActiveWindow(&window);
        window.openFile(dir.filePath("announce/a.png"));
        window.imageScene()->zoomBy(ZoomKind::ActualSize);
        ViewHarness::settle();
        QVERIFY(!readTree().isEmpty()); // the view's interface is made

        EventLog::seen.clear();
        QAccessible::installUpdateHandler(&EventLog::record);
        ViewHarness::view(window)->scaleBy(2, true);
        QTRY_VERIFY(EventLog::has(QAccessible::DescriptionChanged, "a.png"));
        QVERIFY(!EventLog::has(QAccessible::NameChanged, "a.png"));
        window.openFile(dir.filePath("announce/b.png"));
        QTRY_VERIFY(EventLog::has(QAccessible::NameChanged, "b.png"));

        window.showSyncedThumb();
        ThumbScene *scene = window.browserScene();
        QTRY_COMPARE(scene->thumbnails().size(), 3); // with the parent entry
        BaseView *grid = window.views()->view(ViewId::Browser);
        grid->setFocus();
        QTRY_VERIFY(grid->hasFocus());
        QAccessible::queryAccessibleInterface(grid);
        EventLog::seen.clear();
        scene->clearSelection();
        scene->thumbnails().last()->setSelected(true);
        QVERIFY(EventLog::has(QAccessible::SelectionWithin, "Thumbnails of announce"));
        QVERIFY(EventLog::has(QAccessible::Focus, "b.png"));
    }
};

// As the program starts: the session bus connected on a thread while the
// window is built, and the bridge reaching the screen reader over it.
int main(int argc, char *argv[])
{
    FileNameCodec::install();
    TestHome home;
    ProcessStart::prepare();
    QApplication app(argc, argv);
    SessionBusWarmUp sessionBus;
    TestHome::prepareApplication();
    TestAtspi tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_atspi.moc"
