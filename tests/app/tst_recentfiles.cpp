/*
 * Tests the Recent Files submenu against the list stored under Keys::RecentFileList. Tests open
 * pictures in a MainWindow, which puts each path at the top of the list, and then compare both the
 * setting and the visible menu entries. The menu, its entries and its switches are reached through
 * RecentFiles without naming a window, so tests that use them create a window first. Labels are
 * escaped and numbered for display, while the stored paths stay plain; entryTexts checks that
 * labelling without a window.
 */
#include "testmain.h"

#include "app/recentfiles.h"
#include "base/settingskeys.h"
#include "commandharness.h"
#include "promptlog.h"
#include "testfolder.h"

#include <QMenu>

using namespace CommandHarness;

namespace {
// The texts of the visible entries of the Recent Files submenu.
QStringList shownEntries()
{
    // Hidden actions are skipped, so the result holds one text for each entry the user would see,
    // in menu order.
    QStringList texts;
    for (QAction *entry : RecentFiles::entryActions()) {
        if (entry->isVisible())
            texts << entry->text();
    }
    return texts;
}
} // namespace

// The Recent Files submenu and the list behind it.
class TestRecentFiles : public QObject
{
    Q_OBJECT

    TestFolder dir;

    QString picture(const QString &name) const { return dir.filePath(name); }
    // The canonical path, as the image scene reports it.
    QString canonical(const QString &name) const
    {
        // Gives an empty string once the file is gone, so it must be called while the picture
        // still exists.
        return QFileInfo(picture(name)).canonicalFilePath();
    }

private slots:
    // Runs before each test and data row; the tests count on beginning with an empty list, as
    // emptyAtStart checks.
    void init() { TestHome::reset(); }

    void emptyAtStart()
    {
        MainWindow window;
        QVERIFY(RecentFiles::menu());
        QVERIFY(!RecentFiles::menu()->isEnabled());
        QVERIFY(shownEntries().isEmpty());
        QVERIFY(!RecentFiles::showLocationAction()->isChecked());
    }

    // 13 pictures opened: the 12 newest stay, newest first.
    void thirteenKeepTwelve()
    {
        QStringList names;
        // Padded to two digits: p01.png to p13.png.
        for (int i = 1; i <= 13; ++i)
            names << QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0'));
        QVERIFY(writePictures(dir.path(), names));
        MainWindow window;
        QVERIFY(start(window));
        // qAsConst keeps the loop from detaching the shared list.
        for (const QString &name : qAsConst(names))
            window.openFile(picture(name));
        const QStringList stored = Keys::RecentFileList.read();
        QCOMPARE(stored.size(), RecentFiles::limit);
        // Newest first: p13 leads, p02 is the twelfth, and p01, the oldest, has dropped out.
        QCOMPARE(stored.first(), canonical("p13.png"));
        QCOMPARE(stored.last(), canonical("p02.png"));
        QVERIFY(!stored.contains(canonical("p01.png")));
        const QStringList entries = shownEntries();
        QCOMPARE(entries.size(), RecentFiles::limit);
        QCOMPARE(entries.first(), QStringLiteral("&1. p13.png"));
        // Index 9 is the tenth newest, 13 - 9 = 4, hence p04. The "&" before the number marks the
        // menu's shortcut key.
        QCOMPARE(entries.at(9), QStringLiteral("&10. p04.png"));
        QCOMPARE(entries.last(), QStringLiteral("&12. p02.png"));
        QVERIFY(RecentFiles::menu()->isEnabled());
    }

    void reopenedMovesToTop()
    {
        QVERIFY(writePictures(dir.path(), {"a.png", "b.png", "c.png"}));
        MainWindow window;
        QVERIFY(start(window));
        // a.png is opened twice and must move, not appear twice: a, b, c, a leaves a, c, b.
        for (const char *name : {"a.png", "b.png", "c.png", "a.png"})
            window.openFile(picture(QLatin1String(name)));
        QCOMPARE(Keys::RecentFileList.read(),
                 QStringList({canonical("a.png"), canonical("c.png"), canonical("b.png")}));
        QCOMPARE(shownEntries(), QStringList({"&1. a.png", "&2. c.png", "&3. b.png"}));
    }

    // An entry opens its picture; with Show Location the label is the path.
    void entriesOpenAndShowLocation()
    {
        QVERIFY(writePictures(dir.path(), {"a.png", "b.png", "c.png"}));
        MainWindow window;
        QVERIFY(start(window));
        for (const char *name : {"a.png", "b.png", "c.png"})
            window.openFile(picture(QLatin1String(name)));
        RecentFiles::showLocationAction()->trigger();
        QVERIFY(Keys::ShowRecentFilePaths.read());
        // c.png was opened last, so a.png is third. Its label changes at once, without any picture
        // being opened again.
        QCOMPARE(shownEntries().at(2),
                 QStringLiteral("&3. ") + QDir::toNativeSeparators(canonical("a.png")));
        // Opening through the menu counts as opening: a.png goes from third place to first, which
        // the next label check relies on.
        RecentFiles::entryActions().at(2)->trigger();
        QCOMPARE(shownName(window), QStringLiteral("a.png"));
        QCOMPARE(shownEntries().first(),
                 QStringLiteral("&1. ") + QDir::toNativeSeparators(canonical("a.png")));
        RecentFiles::showLocationAction()->trigger();
        QVERIFY(!Keys::ShowRecentFilePaths.read());
        QCOMPARE(shownEntries().first(), QStringLiteral("&1. a.png"));

        // The setting is read again by the next window.
        RecentFiles::showLocationAction()->trigger();
        // Created after the switch was turned on again, so it has to take the state from the
        // setting.
        MainWindow again;
        QVERIFY(RecentFiles::showLocationAction()->isChecked());
        QCOMPARE(shownEntries().first(),
                 QStringLiteral("&1. ") + QDir::toNativeSeparators(canonical("a.png")));
    }

    // An entry whose file is gone: the error, the entry leaves, the view stays.
    void missingEntry()
    {
        QVERIFY(writePictures(dir.path(), {"kept.png", "gone.png"}));
        // Taken before the file is removed, while the path can still be resolved.
        const QString gone = canonical("gone.png");
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(picture("gone.png"));
        // Opened last, so it is the picture in view and gone.png is the second entry, index 1.
        window.openFile(picture("kept.png"));
        QVERIFY(QFile::remove(picture("gone.png")));
        // Drops earlier prompts, so the count below covers only the trigger.
        PromptLog::instance().clear();
        RecentFiles::entryActions().at(1)->trigger();
        QCOMPARE(PromptLog::instance().count(Prompts::Warning), 1);
        QCOMPARE(PromptLog::instance().last().title, QStringLiteral("Error"));
        QCOMPARE(PromptLog::instance().last().text,
                 QStringLiteral(
                         "<span style='font-weight: normal'>File could not be found: %1</span>")
                         .arg(gone));
        // The missing file leaves the stored list as well as the menu; otherwise the next window
        // would offer it again.
        QCOMPARE(Keys::RecentFileList.read(), QStringList({canonical("kept.png")}));
        QCOMPARE(shownEntries(), QStringList({"&1. kept.png"}));
        QCOMPARE(shownName(window), QStringLiteral("kept.png"));
    }

    void clearMenu()
    {
        QVERIFY(writePictures(dir.path(), {"a.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(picture("a.png"));
        QVERIFY(RecentFiles::menu()->isEnabled());
        // One trigger must empty the setting, hide the entries and disable the submenu, the same
        // state as at the first start.
        RecentFiles::clearMenuAction()->trigger();
        QVERIFY(Keys::RecentFileList.read().isEmpty());
        QVERIFY(shownEntries().isEmpty());
        QVERIFY(!RecentFiles::menu()->isEnabled());
    }

    // "&" in a name is shown as written; the stored path stays exact.
    void ampersandInName()
    {
        QVERIFY(writePictures(dir.path(), {"Tom & Jerry.png", "b&&w.png"}));
        MainWindow window;
        QVERIFY(start(window));
        window.openFile(picture("Tom & Jerry.png"));
        window.openFile(picture("b&&w.png"));
        // Qt takes a single "&" in a menu text as the shortcut mark and "&&" as a literal one, so
        // each is doubled: "b&&w.png" becomes "b&&&&w.png".
        QCOMPARE(shownEntries(), QStringList({"&1. b&&&&w.png", "&2. Tom && Jerry.png"}));
        // The action carries the unescaped path as its data; the label could not be used to find
        // the file.
        QCOMPARE(RecentFiles::entryActions().at(1)->data().toString(),
                 canonical("Tom & Jerry.png"));
        RecentFiles::entryActions().at(1)->trigger();
        QCOMPARE(shownName(window), QStringLiteral("Tom & Jerry.png"));
        // A window title has no shortcut marks, so the name appears there without doubling.
        QCOMPARE(window.windowTitle(), QStringLiteral("Tom & Jerry.png - Varnel"));
    }

    // A longer list written by another program shows its first 12 and is
    // shortened only by the next insertion.
    void longerListFromElsewhere()
    {
        QStringList fifteen;
        for (int i = 0; i < 15; ++i)
            fifteen << QStringLiteral("/pictures/x%1.jpg").arg(i);
        // Written before the window exists, so the window meets it as a list already stored. None
        // of these paths needs to exist to be listed.
        Keys::RecentFileList.write(fifteen);
        QVERIFY(writePictures(dir.path(), {"new.png"}));
        Keys::OpenMostRecent.write(false);
        MainWindow window;
        QVERIFY(start(window));
        QCOMPARE(shownEntries().size(), RecentFiles::limit);
        // Counting starts at x0, so the twelfth entry is x11.
        QCOMPARE(shownEntries().last(), QStringLiteral("&12. x11.jpg"));
        // Showing the list must not write it back: all 15 paths are still stored.
        QCOMPARE(Keys::RecentFileList.read(), fifteen);
        window.openFile(picture("new.png"));
        // The new path goes in front and the list is then cut to the limit, so older paths fall
        // off the end.
        QCOMPARE(Keys::RecentFileList.read().size(), RecentFiles::limit);
        QCOMPARE(Keys::RecentFileList.read().first(), canonical("new.png"));
    }

    void entryTexts_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("paths");
        QTest::addColumn<QString>("text");
        // The index counts from 0 and the label from 1, so 2 gives "&3.".
        QTest::newRow("name") << 2 << "/p/a.jpg" << false << "&3. a.jpg";
        QTest::newRow("path") << 2 << "/p/a.jpg" << true
                              << QStringLiteral("&3. ") + QDir::toNativeSeparators("/p/a.jpg");
        // Only the "&" of the path is doubled; the one before the number stays single so that it
        // still works as the shortcut mark.
        QTest::newRow("ampersand in the folder")
                << 0 << "/R&D/a.jpg" << true
                << QStringLiteral("&1. ") + QDir::toNativeSeparators("/R&&D/a.jpg");
        QTest::newRow("twelfth") << 11 << "/p/z.gif" << false << "&12. z.gif";
    }
    void entryTexts()
    {
        QFETCH(int, index);
        QFETCH(QString, path);
        QFETCH(bool, paths);
        // QTEST compares with the "text" column of the current row, so that column is not fetched
        // above.
        QTEST(RecentFiles::entryText(index, path, paths), "text");
    }
};

VARNEL_TEST_MAIN(TestRecentFiles)
#include "tst_recentfiles.moc"
