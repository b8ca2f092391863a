#include "testmain.h"

#include "../app/commandharness.h"
#include "base/settingskeys.h"
#include "imageview/slideshowplan.h"
#include "prefs/prefdialog.h"
#include "testfolder.h"

#include <QCheckBox>
#include <QFile>
#include <QSet>

using namespace CommandHarness;

namespace {
const QStringList folderPictures {"/p/a.png", "/p/b.png", "/p/c.png", "/p/d.png", "/p/e.png"};

SlideshowPlan::Options options(bool random, bool loop)
{
    SlideshowPlan::Options chosen;
    chosen.random = random;
    chosen.loop = loop;
    return chosen;
}

// The names the plan gives on steps steps; "stop" where it ends.
QString steps(SlideshowPlan &plan, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString path = plan.next();
        names << (path.isEmpty() ? QStringLiteral("stop") : QFileInfo(path).fileName());
    }
    return names.join(QLatin1Char(' '));
}
} // namespace

// The slideshow's options: random order, stopping at the end, the pictures
// of the sub-folders.
class TestSlideshow : public QObject
{
    Q_OBJECT

    TestFolder dir;

private slots:
    void init()
    {
        TestHome::reset();
        QVERIFY(dir.clear());
    }

    void inOrder_data()
    {
        QTest::addColumn<bool>("loop");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("loop wraps") << true << "/p/d.png" << 3 << "e.png a.png b.png";
        QTest::newRow("stop at the end") << false << "/p/c.png" << 4 << "d.png e.png stop stop";
        QTest::newRow("stop from the last") << false << "/p/e.png" << 1 << "stop";
    }

    void inOrder()
    {
        QFETCH(bool, loop);
        QFETCH(QString, start);
        SlideshowPlan plan;
        plan.begin(folderPictures, QStringLiteral("/p"), start, options(false, loop));
        QFETCH(int, count);
        QTEST(steps(plan, count), "expected");
    }

    // Each round shows every picture once, the first beginning with the
    // picture on show; no picture twice in a row across rounds.
    void randomRounds_data()
    {
        QTest::addColumn<quint32>("seed");
        for (const quint32 seed : {1u, 2u, 77u, 4096u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }

    void randomRounds()
    {
        QFETCH(quint32, seed);
        SlideshowPlan plan;
        plan.begin(folderPictures, QStringLiteral("/p"), "/p/c.png", options(true, true), seed);
        QStringList shown {QStringLiteral("/p/c.png")};
        for (int i = 0; i < 3 * folderPictures.size() - 1; ++i)
            shown << plan.next();
        for (int round = 0; round < 3; ++round) {
            const QStringList part
                    = shown.mid(round * folderPictures.size(), folderPictures.size());
            QCOMPARE(QSet<QString>(part.begin(), part.end()),
                     QSet<QString>(folderPictures.begin(), folderPictures.end()));
        }
        QCOMPARE(shown.first(), QStringLiteral("/p/c.png"));
        for (int i = 1; i < shown.size(); ++i)
            QVERIFY2(shown.at(i) != shown.at(i - 1), qPrintable(shown.join(' ')));
    }

    // In random order without beginning again: one round, then the end.
    void randomStops()
    {
        SlideshowPlan plan;
        plan.begin(folderPictures, QStringLiteral("/p"), "/p/a.png", options(true, false), 9);
        QStringList shown {QStringLiteral("/p/a.png")};
        for (int i = 0; i < folderPictures.size() - 1; ++i)
            shown << plan.next();
        QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), folderPictures.size());
        QCOMPARE(plan.next(), QString());
    }

    // The sub-folders' pictures: by folder name without regard to case,
    // depth first, each folder's own pictures by name before its
    // sub-folders'; other files and a link back up are left out.
    void subfolderOrder()
    {
        const QString root = dir.filePath("root");
        QVERIFY(writePictures(root, {"b.png", "a.png"}));
        QVERIFY(writePictures(root + "/Sub2", {"z.png"}));
        QVERIFY(writePictures(root + "/sub1", {"y.png", "X.png"}));
        QVERIFY(writePictures(root + "/sub1/deep", {"w.png"}));
        QFile notes(root + "/sub1/notes.txt");
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        QVERIFY(QFile::link(root, root + "/sub1/back"));
        QStringList relative;
        for (const QString &path : SlideshowPlan::subfolderPictures(root, {"*.png"}))
            relative << QDir(root).relativeFilePath(path);
        QCOMPARE(relative.join(' '),
                 QStringLiteral("sub1/X.png sub1/y.png sub1/deep/w.png Sub2/z.png"));
        // The same on every run.
        QCOMPARE(SlideshowPlan::subfolderPictures(root, {"*.png"}).size(), 4);
    }

    // In the window: the slideshow goes on into the sub-folder and, told to
    // stop at the end, stops on the last picture.
    void windowSubfoldersAndStop()
    {
        const QString root = dir.filePath("show");
        QVERIFY(writePictures(root, {"a.png", "b.png"}));
        QVERIFY(writePictures(root + "/inner", {"c.png"}));
        Keys::SlideSubfolders.write(true);
        Keys::SlideLoop.write(false);
        Keys::SlideInterval.write(PrefDialog::shortestSlide);
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(root + "/a.png");
        QCOMPARE(shownName(window), QStringLiteral("a.png"));
        action("Slideshow")->trigger();
        QCOMPARE(window.view(), int(ViewId::Slideshow));
        QTRY_COMPARE_WITH_TIMEOUT(shownName(window), QStringLiteral("b.png"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(shownName(window), QStringLiteral("c.png"), 5000);
        QVERIFY(window.imageScene()->currentFilePath().endsWith("/inner/c.png"));
        QCOMPARE(window.view(), int(ViewId::Slideshow));
        QTRY_COMPARE_WITH_TIMEOUT(window.view(), int(ViewId::Image), 5000);
        QCOMPARE(shownName(window), QStringLiteral("c.png"));
        QCOMPARE(action("Slideshow")->text(), QStringLiteral("Slideshow"));
    }

    // The preferences offer the options beside the delay and store them.
    void preferences()
    {
        PrefDialog dialog(nullptr, nullptr, nullptr);
        auto *random = dialog.findChild<QCheckBox *>(QStringLiteral("chkSlideRandom"));
        auto *loop = dialog.findChild<QCheckBox *>(QStringLiteral("chkSlideLoop"));
        auto *sub = dialog.findChild<QCheckBox *>(QStringLiteral("chkSlideSubfolders"));
        auto *shift = dialog.findChild<QCheckBox *>(QStringLiteral("chkShiftArrows"));
        QVERIFY(random && loop && sub && shift);
        QVERIFY(!random->isChecked());
        QVERIFY(loop->isChecked());
        QVERIFY(!sub->isChecked());
        QVERIFY(!shift->isChecked());
        QVERIFY(SlideshowPlan::stored().isPlain());
        random->click();
        loop->click();
        sub->click();
        shift->click();
        dialog.apply();
        const SlideshowPlan::Options stored = SlideshowPlan::stored();
        QVERIFY(stored.random && !stored.loop && stored.subfolders);
        QVERIFY(Keys::ShiftArrowsExtend.read());
    }
};

VARNEL_TEST_MAIN(TestSlideshow)
#include "tst_slideshow.moc"
